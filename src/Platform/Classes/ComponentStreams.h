#pragma once
// Component streams: a component's stored published properties in a binary form of our own.
//
//   "TPF0", the class name, the component's name, then its properties, each a name and a tagged
//   value, ended by an empty name; then its children (TComponent::GetChildren), each its class
//   name, its name, its properties and its own children, ended by an empty name.
//
// Properties go in the class's declaration order. Only stored values that differ from their
// default are written, so a property left out keeps the value the reader's component has. An
// object held by a property (not a component) is written as its own properties, each named after
// the path to it ("Resource.Value"); a collection is one value holding its items, each a list of
// properties. After the published properties a class may write properties of its own through
// DefineProperties (TFiler::DefineProperty), which a reader meets under the same names.
//
// Every length is checked against the stream before anything is allocated. A reader that meets an
// unknown property, a value the property cannot hold or a stream that ends early raises EReadError
// naming the property ("Items[2].Resource.Value") and stops; what it set so far stays set, so a
// caller that must keep its data whole reads into a new component. A child is made from its class
// name through the class registry and the parent's CreateStreamedChild, and added after the
// children the parent has; an unknown class, or one the parent holds no child of, raises
// EReadError as well.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/Classes/Forward.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Object.h"
#include "Platform/System/Properties.h"

class TReader;
class TWriter;

class TFiler : public TObject {
  ZRL_CLASS(TFiler, TObject)

 public:
  using TReaderProc = std::function<void(TReader* AReader)>;
  using TWriterProc = std::function<void(TWriter* AWriter)>;
  using TStreamProc = std::function<void(TStream* AStream)>;

  // The filer reads or writes AStream from its position; it does not own it.
  explicit TFiler(TStream* AStream) : FStream(AStream) {}
  TStream* Stream() const noexcept { return FStream; }

  // A property that the class reads and writes itself, called from its DefineProperties. AReadData
  // reads the value with the reader's Read calls when the stream holds AName; AWriteData writes
  // exactly one value with the writer's Write calls, and only when AHasData. A name that is only
  // read (one older streams hold) passes no writer.
  virtual void DefineProperty(std::u16string_view AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                              bool AHasData) = 0;
  // The same for a block of bytes: AWriteData fills the stream it is given, AReadData reads the
  // block from a stream of its own.
  virtual void DefineBinaryProperty(std::u16string_view AName, const TStreamProc& AReadData,
                                    const TStreamProc& AWriteData, bool AHasData) = 0;

 protected:
  static void DefinePropertiesOf(TPersistent* AInstance, TFiler* AFiler);

 private:
  TStream* FStream;
};

class TWriter : public TFiler {
  ZRL_CLASS(TWriter, TFiler)

 public:
  using TFiler::TFiler;

  // Writes the signature, the class name, the component's name and its properties. Properties that
  // refer to other components and events are not written. EWriteError names a property whose value
  // has no form in the stream.
  void WriteComponent(TComponent* AInstance);

  // The values of a class's own properties.
  void WriteInteger(int64_t AValue);
  void WriteBoolean(bool AValue);
  void WriteFloat(double AValue);
  void WriteString(std::u16string_view AValue);
  // An identifier: ASCII letters, digits and "_", at most 255 of them.
  void WriteIdent(std::u16string_view AValue);

  void DefineProperty(std::u16string_view AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                      bool AHasData) override;
  void DefineBinaryProperty(std::u16string_view AName, const TStreamProc& AReadData, const TStreamProc& AWriteData,
                            bool AHasData) override;

 private:
  void WriteProperties(TPersistent* AInstance);
  void WriteProperty(TPersistent* AInstance, PPropInfo AProp);
  void WriteChildren(TComponent* AInstance);
  void WriteCollection(std::u16string_view AName, TCollection* ACollection);
  void WritePropName(std::u16string_view AName);
  void WriteName(std::u16string_view AName);
  void WriteTag(uint8_t ATag);
  void WriteText(std::u16string_view AValue);
  void WriteBytes(const void* ABuffer, int64_t ACount);
  [[noreturn]] void Fail(std::u16string_view AName, std::u16string_view ACause) const;

  UnicodeString FNamePrefix;  // the path of the object written, as the stream names it ("Resource.")
  UnicodeString FPathPrefix;  // the same with the collection items above it, for messages
  int32_t FValues = 0;        // values written, to check that a class's own property wrote one
};

class TReader : public TFiler {
  ZRL_CLASS(TReader, TFiler)

 public:
  using TFiler::TFiler;

  // Reads a stream that WriteComponent made into AInstance, which is loading (csLoading,
  // csReading) meanwhile and told Loaded when the whole stream was read. The class name and the
  // component's name in the stream are checked for their form only: a stream is read into any
  // component that has its properties, and the component keeps its own name.
  void ReadComponent(TComponent* AInstance);

  // The values of a class's own properties; a value of another kind raises EReadError.
  int32_t ReadInteger();
  int64_t ReadInt64();
  bool ReadBoolean();
  // A floating-point value; an integer is taken as one.
  double ReadFloat();
  UnicodeString ReadString();
  UnicodeString ReadIdent();

  void DefineProperty(std::u16string_view AName, const TReaderProc& AReadData, const TWriterProc& AWriteData,
                      bool AHasData) override;
  void DefineBinaryProperty(std::u16string_view AName, const TStreamProc& AReadData, const TStreamProc& AWriteData,
                            bool AHasData) override;

 private:
  void ReadProperties(TPersistent* AInstance);
  void ReadProperty(TPersistent* AInstance, std::u16string_view AName);
  void ReadChildren(TComponent* AInstance);
  // Loading ends for every component read: AFailed only takes the flags away, else each is told
  // Loaded, the root first.
  void EndLoading(bool AFailed);
  void ReadPropValue(TPersistent* AInstance, PPropInfo AProp);
  void ReadCollection(TCollection* ACollection);
  uint8_t ReadTag();
  int64_t ReadIntegerOf(uint8_t ATag);
  double ReadFloatOf(uint8_t ATag);
  UnicodeString ReadName(bool AAllowEmpty, bool AAllowDots);
  UnicodeString ReadText();
  TBytes ReadBytes(uint64_t ACount);
  [[noreturn]] void Fail(std::u16string_view ACause);

  UnicodeString FPathPrefix;   // the collection items above the object read ("Items[2]."), for messages
  UnicodeString FPropName;     // the property being read, as the stream names it
  UnicodeString FDefinedName;  // the class's own property DefineProperty is asked for
  bool FDefinedPending = false;
  int32_t FValues = 0;         // values read, to check that a class's own property read one
  int32_t FDepth = 0;          // collections inside collections, children inside children
  std::vector<TComponent*> FLoading;  // the root and the children made, in the order read
  bool FFailed = false;        // the error on its way names the property already
};

// A colour as component streams write it: the name of one of the named colours (claNull, claBlack,
// claWhite, claGray, claSilver, claNavy, claMaroon, and the other basic colours), or "x" and the
// eight hex digits AARRGGBB.
UnicodeString AlphaColorToIdent(TAlphaColor AColor);
// Reads either form (names and hex digits in any ASCII case); False for any other text.
bool IdentToAlphaColor(std::u16string_view AIdent, TAlphaColor& AColor);
