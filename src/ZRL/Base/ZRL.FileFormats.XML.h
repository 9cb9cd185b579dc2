#pragma once
// The library's XML tree: elements with an 8-bit name, an ordered attribute list and one UTF-16
// value; no namespaces, no mixed content, no DTD. The text reader is lenient (it stops or skips,
// it never rejects a document for its syntax) but never reads outside its input; the text writer
// has one layout chosen by four flags. Loading also reads the two binary forms by their magic
// ("SXML", "BXML"); saving writes text or SXML by the settings.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_EXCEPTION_CLASS(EZRLXMLDocument, Exception);

// 'Unexpected token was found ("%s" in "%s")'; a NUL token (the end of the text) shows as "#0".
class EZRLXMLUnexpectedToken : public EZRLXMLDocument {
 public:
  EZRLXMLUnexpectedToken(Char AToken, std::u16string_view AStringForParsing);
  const char16_t* ClassName() const noexcept override { return u"EZRLXMLUnexpectedToken"; }
};

// mxeNone is the system's 8-bit code page; the code page counts only with mxeWindows.
enum TZRLXMLEncodingType : uint8_t { mxeNone, mxeUTF8, mxeWindows };

struct TZRLXMLEncoding {
  int32_t CodePage = 0;
  TZRLXMLEncodingType Encoding = mxeNone;
};

struct TZRLXMLDocumentFormatSettings {
  bool TextMode = true;  // false: the binary form (SXML)
  bool AttributeOnNewLine = false;
  bool AutoIndents = true;
  bool NodeOnNewLine = true;

  static TZRLXMLDocumentFormatSettings Binary() noexcept { return {false, false, false, false}; }
  static TZRLXMLDocumentFormatSettings Text(bool AAutoIndents, bool ANodeOnNewLine, bool AAttributeOnNewLine) noexcept {
    return {true, AAttributeOnNewLine, AAutoIndents, ANodeOnNewLine};
  }
  // Indented, one element per line, attributes on the element's line.
  static TZRLXMLDocumentFormatSettings Default() noexcept { return Text(true, true, false); }
};

struct TZRLXMLAttributeBlock;

class TZRLXMLAttribute : public TObject {
  ZRL_CLASS(TZRLXMLAttribute, TObject)
 public:
  // An attribute is made on its own or in the block a reader made for its element's attributes;
  // either way Free releases it, and a block goes with its last attribute.
  static void* operator new(size_t ASize);
  static void* operator new(size_t ASize, TZRLXMLAttributeBlock* ABlock);
  static void operator delete(void* AObject) noexcept;
  static void operator delete(void* AObject, TZRLXMLAttributeBlock* ABlock) noexcept;

  TZRLXMLAttribute() = default;
  TZRLXMLAttribute(std::string AName, UnicodeString AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}

  const std::string& Name() const noexcept { return FName; }
  const UnicodeString& Value() const noexcept { return FValue; }
  void SetValue(UnicodeString AValue) { FValue = std::move(AValue); }
  void Assign(const TZRLXMLAttribute* ASource);
  // ADefaultValue when the value is no decimal integer.
  int32_t GetValueAsInteger(int32_t ADefaultValue) const;

 private:
  friend class TZRLXMLAttributes;
  std::string FName;
  UnicodeString FValue;
};

// The attributes of one node, in order. Names compare exactly; Add never checks for duplicates and
// every lookup takes the first attribute of a name.
class TZRLXMLAttributes : public TZRLObjectList<TZRLXMLAttribute> {
  ZRL_CLASS(TZRLXMLAttributes, TZRLObjectList<TZRLXMLAttribute>)
 public:
  TZRLXMLAttributes() : TZRLObjectList<TZRLXMLAttribute>(true) {}
  ~TZRLXMLAttributes() override;

  // nullptr outside the list.
  TZRLXMLAttribute* Items(int32_t AIndex) const noexcept { return IsValid(AIndex) ? GetItem(AIndex) : nullptr; }

  TZRLXMLAttribute* Add();
  TZRLXMLAttribute* Add(std::string_view AName, std::u16string_view AValue);
  TZRLXMLAttribute* Add(std::string_view AName, int32_t AValue);
  // Add that takes over the texts instead of copying them (for the readers).
  TZRLXMLAttribute* Append(std::string AName, UnicodeString AValue);
  // For the readers: room for ACount more attributes, which the next Appends make in one block.
  void Reserve(int32_t ACount);
  bool Find(std::string_view AName, TZRLXMLAttribute*& AAttr) const noexcept;
  TZRLXMLAttribute* Find(std::string_view AName) const noexcept;
  bool Contains(std::string_view AName) const noexcept { return Find(AName) != nullptr; }
  TZRLXMLAttribute* Last() const noexcept { return Count() > 0 ? inherited::Last() : nullptr; }
  UnicodeString GetValue(std::string_view AName) const;
  bool GetValue(std::string_view AName, UnicodeString& AValue) const;
  UnicodeString GetValueDef(std::string_view AName, std::u16string_view ADefault) const;
  bool Remove(std::string_view AName);
  bool Remove(TZRLXMLAttribute* AAttr);
  // False when ANewName is taken or no attribute is named AOldName.
  bool Rename(std::string_view AOldName, std::string_view ANewName);
  // Replaces the first attribute's value, or appends one.
  void SetValue(std::string_view AName, std::u16string_view AValue);
  void Assign(const TZRLXMLAttributes* ASource);
  // Adds the attributes of ASource whose names are not here yet.
  void MergeWith(const TZRLXMLAttributes* ASource);
  // The same count, and every attribute here has its value under its name in AObj; order aside.
  bool Equals(const TObject* AObj) const override;

  int32_t GetValueAsInteger(std::string_view AName, int32_t ADefault) const;
  void SetValueAsInteger(std::string_view AName, int32_t AValue);
  int64_t GetValueAsInt64(std::string_view AName, int64_t ADefault) const;
  void SetValueAsInt64(std::string_view AName, int64_t AValue);
  bool GetValueAsBoolean(std::string_view AName, bool ADefault) const;
  void SetValueAsBoolean(std::string_view AName, bool AValue);
  // Missing gives Default; Default removes the attribute.
  TZRLBoolean GetValueAsBooleanEx(std::string_view AName) const;
  void SetValueAsBooleanEx(std::string_view AName, TZRLBoolean AValue);
  // Invariant settings; a value that is no number raises EConvertError.
  double GetValueAsDouble(std::string_view AName, double ADefault) const;
  void SetValueAsDouble(std::string_view AName, double AValue);
  // ISO 8601 in UTC ("2022-01-24T08:00:00.500Z"); the value is local time.
  TDateTime GetValueAsDateTime(std::string_view AName, TDateTime ADefault) const;
  void SetValueAsDateTime(std::string_view AName, TDateTime AValue);
  TRect GetValueAsRect(std::string_view AName) const;
  void SetValueAsRect(std::string_view AName, const TRect& AValue);
  TSize GetValueAsSize(std::string_view AName) const;
  void SetValueAsSize(std::string_view AName, const TSize& AValue);
  // The value keeps its type in a companion attribute, the name with "Type" appended. An empty or
  // null variant removes both; a type without a text form raises EInvalidOperation.
  Variant GetValueAsVariant(std::string_view AName) const;
  void SetValueAsVariant(std::string_view AName, const Variant& AValue);

 private:
  TZRLXMLAttributeBlock* FBlock = nullptr;  // the block Append fills, while it has room
};

class TZRLXMLNode;
using TZRLXMLNodeEnumProc = std::function<void(TZRLXMLNode* ANode)>;
using TZRLXMLNodeFindProc = std::function<bool(TZRLXMLNode* ANode)>;
using TZRLXMLNodeSortProc = std::function<int32_t(TZRLXMLNode* ALeft, TZRLXMLNode* ARight)>;
using TZRLXMLNodePath = std::initializer_list<std::string_view>;

class TZRLXMLNode : public TObject {
  ZRL_CLASS(TZRLXMLNode, TObject)
 public:
  // Sets the parent only: the node does not put itself into the parent's list.
  explicit TZRLXMLNode(TZRLXMLNode* AParent);
  // Takes the node out of its parent's list, so freeing a child is safe.
  void BeforeDestruction() override;
  ~TZRLXMLNode() override;

  // A new last child of this node's own class.
  virtual TZRLXMLNode* Add(std::string_view AName);
  // Clear, the attributes, copies of the children, then name and value.
  virtual void Assign(const TZRLXMLNode* ANode);
  // Frees the children; attributes and value stay.
  virtual void Clear();
  // Exactly the same class, attributes, name, value and children in order.
  bool Equals(const TObject* AObj) const override;

  // AProc for each child in order; with ARecursive, then each child's subtree the same way. An
  // EAbort from AProc ends only the Enum call that ran it.
  void Enum(const TZRLXMLNodeEnumProc& AProc, bool ARecursive);
  void Enum(TZRLXMLNodePath ANodesNames, const TZRLXMLNodeEnumProc& AProc);
  // The first child of exactly that name; nullptr when none.
  TZRLXMLNode* FindNode(std::string_view ANodeName) const noexcept;
  bool FindNode(std::string_view ANodeName, TZRLXMLNode*& ANode) const noexcept;
  // The path one child name per level; with ACanCreate, missing levels are added. Empty: nullptr.
  TZRLXMLNode* FindNode(TZRLXMLNodePath ANodesNames, bool ACanCreate);
  bool FindNode(TZRLXMLNodePath ANodesNames, TZRLXMLNode*& ANode, bool ACanCreate);
  bool FindNode(TZRLXMLNode*& ANode, const TZRLXMLNodeFindProc& AFindProc, bool ARecursive);
  UnicodeString NodeValueByName(std::string_view ANodeName) const;
  UnicodeString NodeValueByName(TZRLXMLNodePath ANodesNames);
  int32_t NodeValueByNameAsInteger(std::string_view ANodeName) const;
  // Not stable.
  void Sort(const TZRLXMLNodeSortProc& ASortProc);

  TZRLXMLAttributes* Attributes() const noexcept { return FAttributes.get(); }
  int32_t Count() const noexcept { return FSubNodes ? FSubNodes->Count() : 0; }
  bool Empty() const noexcept { return FAttributes->Count() == 0 && Count() == 0 && FNodeValue.empty(); }
  // -1 without a parent. Setting moves the node inside its parent's list.
  int32_t Index() const noexcept;
  void SetIndex(int32_t AValue);
  const std::string& NodeName() const noexcept { return FNodeName; }
  void SetNodeName(std::string AValue) { FNodeName = std::move(AValue); }
  const UnicodeString& NodeValue() const noexcept { return FNodeValue; }
  void SetNodeValue(UnicodeString AValue) { FNodeValue = std::move(AValue); }
  int32_t NodeValueAsInteger() const;
  void SetNodeValueAsInteger(int32_t AValue);
  TZRLXMLNode* Parent() const noexcept { return FParent; }
  // Nothing when AValue is this node, its parent already or one of its descendants; nullptr
  // detaches the node (its owner is then the caller).
  void SetParent(TZRLXMLNode* AValue);
  // nullptr outside 0 .. Count - 1.
  TZRLXMLNode* Nodes(int32_t AIndex) const noexcept;

 protected:
  // A node of this node's own class with AParent as parent; the "virtual constructor".
  virtual TZRLXMLNode* CreateNode(TZRLXMLNode* AParent) const;
  // Appends an existing child, creating the list on the first one.
  void AppendChild(TZRLXMLNode* ANode);

 private:
  bool IsAncestorOf(const TZRLXMLNode* ANode) const noexcept;

  TOwned<TZRLObjectList<TZRLXMLNode>> FSubNodes;
  TOwned<TZRLXMLAttributes> FAttributes;
  std::string FNodeName;
  UnicodeString FNodeValue;
  TZRLXMLNode* FParent;
};

// The document is the invisible top node; its children are the top-level elements, normally one.
class TZRLXMLDocument : public TZRLXMLNode {
  ZRL_CLASS(TZRLXMLDocument, TZRLXMLNode)
 public:
  // A document that allows one top-level element.
  TZRLXMLDocument();
  // The children of a document are documents too, without that check.
  explicit TZRLXMLDocument(TZRLXMLNode* AParent) : TZRLXMLNode(AParent) {}
  void BeforeDestruction() override;

  static TOwned<TZRLXMLDocument> CreateEx(TStream* AStream);
  static TOwned<TZRLXMLDocument> CreateEx(const UnicodeString& AFileName);

  // Raises EZRLXMLDocument "Only one Root available" for a second top-level element.
  TZRLXMLNode* Add(std::string_view AName) override;

  // Text, SXML or BXML by the first four bytes; 4 bytes or fewer left load as an empty document.
  // Text without a declaration is read in ADefaultEncoding (the system's 8-bit code page by default).
  void LoadFromStream(TStream* AStream) { LoadFromStream(AStream, TZRLXMLEncoding{}); }
  virtual void LoadFromStream(TStream* AStream, TZRLXMLEncoding ADefaultEncoding);
  // Text XML in the string's bytes, UTF-8 unless declared otherwise.
  virtual void LoadFromString(std::string_view AString);
  // A file that cannot be opened leaves the document empty, without an error.
  void LoadFromFile(const UnicodeString& AFileName) { LoadFromFile(AFileName, TZRLXMLEncoding{}); }
  void LoadFromFile(const UnicodeString& AFileName, TZRLXMLEncoding ADefaultEncoding);
  // Raises EResNotFound for a missing resource.
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AType);

  // Writes from the stream's position.
  void SaveToStream(TStream* AStream) { SaveToStream(AStream, TZRLXMLDocumentFormatSettings::Default()); }
  virtual void SaveToStream(TStream* AStream, const TZRLXMLDocumentFormatSettings& ASettings);
  // Through SaveFileSafely; raises the save error.
  void SaveToFile(const UnicodeString& AFileName) { SaveToFile(AFileName, TZRLXMLDocumentFormatSettings::Default()); }
  void SaveToFile(const UnicodeString& AFileName, const TZRLXMLDocumentFormatSettings& ASettings);

 protected:
  TZRLXMLNode* CreateNode(TZRLXMLNode* AParent) const override;

 private:
  bool FValidation = false;
};

class TZRLXMLHelper {
 public:
  // A decimal integer is True unless 0; other text is True only for "true" in any case.
  static bool DecodeBoolean(std::u16string_view S);
  // & > < " ' become references; a reference already in the text is kept as it is, and a
  // backslash right before one of those characters becomes "&#92;".
  static UnicodeString EncodeString(std::u16string_view S);
  static UnicodeString DecodeString(std::u16string_view S);
  // With AP just after an "&": moves over "#", digits and letters; True when it then stands on ";".
  static bool IsHTMLCode(const Char*& AP, int32_t& AL) noexcept;
  // A leading or trailing tab, line break or space, or a line break anywhere.
  static bool IsPreserveSpacesModeNeeded(std::u16string_view S) noexcept;
};

// Writers: made for one save and freed after it.
class TZRLXMLBuilder : public TObject {
  ZRL_CLASS(TZRLXMLBuilder, TObject)
 public:
  TZRLXMLBuilder(TStream* AStream, const TZRLXMLDocumentFormatSettings& ASettings, const TZRLXMLDocument* ADocument)
      : FDocument(ADocument), FSettings(ASettings), FStream(AStream) {}
  virtual void Build() = 0;

 protected:
  const TZRLXMLDocument* FDocument;
  TZRLXMLDocumentFormatSettings FSettings;
  TStream* FStream;
};

class TZRLTextXMLBuilder : public TZRLXMLBuilder {
  ZRL_CLASS(TZRLTextXMLBuilder, TZRLXMLBuilder)
 public:
  using TZRLXMLBuilder::TZRLXMLBuilder;
  void Build() override;

 private:
  void WriteNode(const TZRLXMLNode* ANode, int32_t ALevel, bool AParentPreserves);
  void WriteAttribute(std::string_view AName, std::u16string_view AValue, int32_t ALevel);
  void WriteTabs(int32_t ACount) { FOutput.append(static_cast<size_t>(ACount), '\t'); }
  void WriteText(std::u16string_view AValue);

  std::string FOutput;
};

// Reads the bytes of a text document into it (see the reader's rules in the .cpp).
class TZRLTextXMLParser : public TObject {
  ZRL_CLASS(TZRLTextXMLParser, TObject)
 public:
  TZRLTextXMLParser(TZRLXMLDocument* ADocument, TZRLXMLEncoding AEncoding);
  void Parse(const char* AScan, int64_t ACount);

 private:
  enum TTokenKind : uint8_t { tkText, tkEquals, tkTagOpen, tkTagClose, tkEmptyEnd, tkEndTagOpen, tkComment, tkCData };
  struct TToken {
    const char* Start;
    size_t Length;
    TTokenKind Kind;
  };
  enum TTagResult : uint8_t { trOpen, trComplete, trFailed, trEnded };
  // An attribute of the tag being read; a value token never seen has no data.
  struct TAttributeTokens {
    std::string_view Name;
    std::string_view Value;
  };

  bool NextToken(TToken& AToken) noexcept;
  TTagResult ReadTag(TZRLXMLNode* ANode);
  UnicodeString DecodedText(const char* AStart, size_t ALength) const;
  void StoreText(TZRLXMLNode* ANode, const char* AStart, const char* AEnd, bool APreserve) const;
  void SetEncoding(TZRLXMLEncoding AEncoding);

  const char* FData = nullptr;
  size_t FDataLength = 0;
  TZRLXMLDocument* FDocument;
  TZRLXMLEncoding FEncoding;
  TEncoding* FCodePage = nullptr;  // for mxeNone and mxeWindows
  std::vector<TAttributeTokens> FAttributeTokens;
};
