#pragma once
// The library's XML tree: elements with an 8-bit name, an ordered attribute list and one UTF-16
// value; no namespaces, no mixed content, no DTD. The text reader is lenient (it stops or skips,
// it never rejects a document for its syntax) but never reads outside its input; it refuses only
// text in an encoding it cannot read. The text writer has one layout chosen by four flags and
// refuses a character XML has no form for. Loading also reads the two binary forms by their magic
// ("SXML", "BXML"); saving writes text or SXML by the settings.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/DateTime.h"
#include "Platform/System/Encoding.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Utils.Common.h"

ZRL_EXCEPTION_CLASS(EZRLXMLDocument, Exception);

// The readers take elements nested at most this deep: the tree's own walks (writing, copying,
// comparing, freeing) recurse, and a file from outside must not exhaust the stack. Deeper input
// raises EZRLXMLDocument "The XML elements are nested more than 1000 levels deep".
inline constexpr int32_t kZRLXMLMaxDepth = 1000;
[[noreturn]] void RaiseXMLTooDeep();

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

// The memory of one read: what the readers make (nodes, attributes, their lists, names' texts and
// values) lives in one store owned by the document and goes at once with it, not block by block.
// Defined in the .cpp.
struct TZRLXMLStore;

namespace ZRLXMLDetail {

// A value: the text a reader put into its document's store, or a copy of its own on the heap once
// set through the model.
class TText {
 public:
  TText() = default;
  // Text that lives as long as the object holding this value (in the same store).
  TText(const Char* AData, uint32_t ALength) noexcept : FData(AData), FLength(ALength) {}
  TText(const TText&) = delete;
  TText& operator=(const TText&) = delete;
  ~TText() { Release(); }

  std::u16string_view View() const noexcept { return {FData, FLength}; }
  bool Empty() const noexcept { return FLength == 0; }
  bool Owned() const noexcept { return FOwned; }
  void Assign(std::u16string_view AValue);
  // Text that lives as long as the object holding this value (in the same store).
  void Refer(const Char* AData, size_t ALength);
  // The same for a value that holds no copy of its own.
  void Set(const Char* AData, uint32_t ALength) noexcept {
    FData = ALength > 0 ? AData : nullptr;
    FLength = ALength;
  }

 private:
  void Release() noexcept;

  const Char* FData = nullptr;
  uint32_t FLength = 0;
  bool FOwned = false;

 public:
  // Flags of the node or attribute holding this value, here where they cost no room: its name is
  // its own (not shared in its store); it was made in a store (kept for attributes); a node made in
  // a store is of exactly this class of the two here (1 the node, 2 the document), 0 for any other.
  bool OwnsName = false;
  bool InStore = false;
  uint8_t KnownClass = 0;
};

// An ordered array of pointers: in the store while a reader fills its document, else on the heap.
class TPointers {
 public:
  TPointers() = default;
  TPointers(const TPointers&) = delete;
  TPointers& operator=(const TPointers&) = delete;
  ~TPointers() {
    if (FHeap) ::operator delete(FData);
  }

  int32_t Count() const noexcept { return FCount; }
  int32_t Capacity() const noexcept { return FCapacity; }
  void* const* Data() const noexcept { return FData; }
  void* At(int32_t AIndex) const noexcept { return FData[AIndex]; }
  // Room for ACount more, in AStore when it is still being filled.
  void Reserve(int32_t ACount, TZRLXMLStore* AStore) {
    if (int64_t{FCount} + ACount > FCapacity) Grow(ACount, AStore);
  }
  void Add(void* AItem, TZRLXMLStore* AStore) {
    if (FCount == FCapacity) Reserve(FCount > 0 ? FCount : 1, AStore);
    FData[FCount++] = AItem;
  }
  int32_t IndexOf(const void* AItem) const noexcept;
  void Delete(int32_t AIndex) noexcept;
  void Move(int32_t AFrom, int32_t ATo) noexcept;
  void Reset() noexcept;  // empties it and gives back heap memory

 private:
  void Grow(int32_t ACount, TZRLXMLStore* AStore);

  void** FData = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  bool FHeap = false;
};

}  // namespace ZRLXMLDetail

class TZRLXMLAttribute final : public TObject {
  ZRL_CLASS(TZRLXMLAttribute, TObject)
 public:
  // Made on the heap or in a store; Free releases either.
  static void* operator new(size_t ASize);
  static void* operator new(size_t ASize, TZRLXMLStore* AStore);
  static void operator delete(void* AObject) noexcept;
  static void operator delete(void* AObject, TZRLXMLStore* AStore) noexcept;

  TZRLXMLAttribute() : TZRLXMLAttribute(std::string(), std::u16string_view()) {}
  TZRLXMLAttribute(std::string AName, std::u16string_view AValue);
  ~TZRLXMLAttribute() override;

  const std::string& Name() const noexcept { return *FName; }
  std::u16string_view Value() const noexcept { return FValue.View(); }
  void SetValue(std::u16string_view AValue);
  void Assign(const TZRLXMLAttribute* ASource);
  // ADefaultValue when the value is no decimal integer.
  int32_t GetValueAsInteger(int32_t ADefaultValue) const;

 private:
  friend class TZRLXMLAttributes;
  friend class TZRLXMLReading;
  // A name read into a store is shared by all its attributes there.
  TZRLXMLAttribute(const std::string* ASharedName, const Char* AValue, uint32_t AValueLength) noexcept
      : FName(const_cast<std::string*>(ASharedName)), FValue(AValue, AValueLength) {
    FValue.InStore = true;
  }
  void SetName(std::string_view AName);
  // Before name or value get a copy of their own: a store learns that not all of its attributes
  // are as read.
  void Changing() noexcept;

  std::string* FName;
  ZRLXMLDetail::TText FValue;
};

// The attributes of one node, in order; the list owns them. Names compare exactly; Add never checks
// for duplicates and every lookup takes the first attribute of a name.
class TZRLXMLAttributes : public TObject {
  ZRL_CLASS(TZRLXMLAttributes, TObject)
 public:
  TZRLXMLAttributes() = default;
  ~TZRLXMLAttributes() override;

  int32_t Count() const noexcept { return FItems.Count(); }
  // nullptr outside the list.
  TZRLXMLAttribute* Items(int32_t AIndex) const noexcept {
    return AIndex >= 0 && AIndex < Count() ? At(AIndex) : nullptr;
  }
  TZRLXMLAttribute* const* begin() const noexcept { return reinterpret_cast<TZRLXMLAttribute* const*>(FItems.Data()); }
  TZRLXMLAttribute* const* end() const noexcept { return begin() + Count(); }

  TZRLXMLAttribute* Add();
  TZRLXMLAttribute* Add(std::string_view AName, std::u16string_view AValue);
  TZRLXMLAttribute* Add(std::string_view AName, int32_t AValue);
  bool Find(std::string_view AName, TZRLXMLAttribute*& AAttr) const noexcept;
  TZRLXMLAttribute* Find(std::string_view AName) const noexcept;
  bool Contains(std::string_view AName) const noexcept { return Find(AName) != nullptr; }
  int32_t IndexOf(const TZRLXMLAttribute* AAttr) const noexcept { return FItems.IndexOf(AAttr); }
  TZRLXMLAttribute* Last() const noexcept { return Count() > 0 ? At(Count() - 1) : nullptr; }
  UnicodeString GetValue(std::string_view AName) const;
  bool GetValue(std::string_view AName, UnicodeString& AValue) const;
  UnicodeString GetValueDef(std::string_view AName, std::u16string_view ADefault) const;
  bool Remove(std::string_view AName);
  bool Remove(TZRLXMLAttribute* AAttr);
  // Frees the attribute at AIndex; raises EArgumentOutOfRangeException outside the list.
  void Delete(int32_t AIndex);
  // Takes the attribute out of the list without freeing it: the caller owns it then. nullptr when
  // it is not in the list.
  TZRLXMLAttribute* Extract(TZRLXMLAttribute* AAttr);
  void Clear();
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
  friend class TZRLXMLNode;
  friend class TZRLXMLReading;
  TZRLXMLAttribute* At(int32_t AIndex) const noexcept { return static_cast<TZRLXMLAttribute*>(FItems.At(AIndex)); }
  void Destroy(TZRLXMLAttribute* AAttr) noexcept;
  // Before memory of the heap comes into the list: its node's store, if any, learns that its tree
  // is no longer as read.
  void Changing() noexcept;

  ZRLXMLDetail::TPointers FItems;
  bool FOnlyRead = true;  // every attribute here was made by a reader in a store
  TZRLXMLStore* FStore = nullptr;  // the store the node holding the list was made in
};

class TZRLXMLNode;
class TZRLXMLDocument;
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
  // Clear, the attributes, copies of the children, then name and value. The source may be a
  // descendant or an ancestor of this node: it is then copied as it was before the call.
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

  // Made in a store (by a reader) or on the heap; Free releases either.
  static void* operator new(size_t ASize);
  static void* operator new(size_t ASize, TZRLXMLStore* AStore);
  static void operator delete(void* AObject) noexcept;
  static void operator delete(void* AObject, TZRLXMLStore* AStore) noexcept;

  TZRLXMLAttributes* Attributes() const noexcept { return &FAttributes; }
  int32_t Count() const noexcept { return FSubNodes.Count(); }
  bool Empty() const noexcept { return FAttributes.Count() == 0 && Count() == 0 && FNodeValue.Empty(); }
  // -1 without a parent. Setting moves the node inside its parent's list.
  int32_t Index() const noexcept;
  void SetIndex(int32_t AValue);
  const std::string& NodeName() const noexcept { return *FNodeName; }
  void SetNodeName(std::string AValue);
  std::u16string_view NodeValue() const noexcept { return FNodeValue.View(); }
  void SetNodeValue(std::u16string_view AValue);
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
  // Makes a node of class T for AParent: in the store AParent's document is reading into, else on
  // the heap. For CreateNode.
  template <class T>
  static T* MakeNode(TZRLXMLNode* AParent);
  // Appends an existing child.
  void AppendChild(TZRLXMLNode* ANode);

 private:
  friend class TZRLXMLDocument;
  friend class TZRLXMLReading;
  bool IsAncestorOf(const TZRLXMLNode* ANode) const noexcept;
  // Frees the children, keeping the first error of a release in AErrors, and empties the list.
  void ReleaseChildren(TReleaseErrors& AErrors);
  // The store still being filled that this node's children go into, if any.
  TZRLXMLStore* ChildrenStore() const noexcept;
  // The same for the node's own texts and lists: the store it was made in, while it is filled.
  TZRLXMLStore* OwnStore() const noexcept;
  // The store the list of children grows in: OwnStore, or the heap (which the node's store then
  // learns of, see Changing).
  TZRLXMLStore* ListStore() noexcept;
  // Before the node holds memory of its own (a name, a value, a list, a child from elsewhere): its
  // store learns that its tree is no longer as read, so that dropping it visits every node.
  void Changing() noexcept;
  // AKnown: the node is of one of the two classes here, which have no release steps of their own.
  static TZRLXMLNode* Placed(TZRLXMLNode* ANode, TZRLXMLStore* AStore, bool AKnown);

  ZRLXMLDetail::TPointers FSubNodes;
  mutable TZRLXMLAttributes FAttributes;
  // Shared in the store a reader made the node in (or the one empty name), until set: then its own,
  // which FNodeValue.OwnsName tells.
  std::string* FNodeName;
  ZRLXMLDetail::TText FNodeValue;
  TZRLXMLNode* FParent;
  TZRLXMLStore* FStore = nullptr;        // the store this node was made in
  TZRLXMLStore* FLoadedStore = nullptr;  // a document's: what it read last, one reference held
};

template <class T>
T* TZRLXMLNode::MakeNode(TZRLXMLNode* AParent) {
  static_assert(DeclaredClass<T>, "a class that is made must declare ZRL_CLASS itself");
  TZRLXMLStore* store = AParent ? AParent->ChildrenStore() : nullptr;
  if (!store) return Construct<T>(AParent);
  constexpr bool known = std::is_same_v<T, TZRLXMLNode> || std::is_same_v<T, TZRLXMLDocument>;
  return static_cast<T*>(Placed(new (store) T(AParent), store, known));
}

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
  // Also lets go of the memory of the last read once its nodes are gone.
  void Clear() override;

  // Text, SXML or BXML by the first four bytes; 4 bytes or fewer left load as an empty document.
  // Text that declares no encoding is UTF-8 when its bytes are valid UTF-8, else read in
  // ADefaultEncoding (the system's 8-bit code page by default). UTF-16 is told by its byte order
  // mark or by the zero bytes around its first character. An encoding the reader cannot read
  // (UTF-32, multi-byte pages such as Shift_JIS) raises EZRLXMLDocument naming it.
  void LoadFromStream(TStream* AStream) { LoadFromStream(AStream, TZRLXMLEncoding{}); }
  virtual void LoadFromStream(TStream* AStream, TZRLXMLEncoding ADefaultEncoding);
  // Text XML in the string's bytes, UTF-8 unless declared otherwise (or UTF-16, as above).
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
  // backslash right before one of those characters becomes "&#92;". A carriage return becomes
  // "&#13;" (read raw, it would be a line feed); in an attribute value (AInAttribute) line feeds
  // and tabs become "&#10;" and "&#9;" too (read raw, they would be spaces). A character XML 1.0
  // has no form for (a control character other than those three, U+FFFE, U+FFFF, a surrogate
  // without its partner) raises EZRLXMLDocument.
  static UnicodeString EncodeString(std::u16string_view S, bool AInAttribute = false);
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
  void WriteAttribute(const TZRLXMLNode* ANode, std::string_view AName, std::u16string_view AValue, int32_t ALevel);
  void WriteTabs(int32_t ACount) { FOutput.append(static_cast<size_t>(ACount), '\t'); }
  // The node's value, or with AAttribute the value of that attribute of it.
  void WriteText(const TZRLXMLNode* ANode, std::string_view AAttribute, std::u16string_view AValue);

  std::string FOutput;
};

// What the readers use to make a tree in the store of the document they fill.
class TZRLXMLReading {
 public:
  // Starts a read into ADocument (which is empty): a new store for what follows, sized for a tree
  // read from AInputBytes bytes when that is known.
  static void Begin(TZRLXMLDocument* ADocument, size_t AInputBytes = 0);
  // The read is over: later changes go to the heap.
  static void End(TZRLXMLDocument* ADocument) noexcept;
  // The store ANode's texts and lists go into while its document is read, or nullptr.
  static TZRLXMLStore* StoreOf(const TZRLXMLNode* ANode) noexcept { return ANode->OwnStore(); }
  // The same without a call, for the readers' units (defined with the store).
  static TZRLXMLStore* StoreOfRead(const TZRLXMLNode* ANode) noexcept;
  // The store ADocument is reading into.
  static TZRLXMLStore* ReadingStore(const TZRLXMLDocument* ADocument) noexcept;
  // A node without a parent for what a reader reads but keeps in no tree (a declaration): its
  // texts and lists go into the store ADocument is reading into, and go with it.
  static TOwned<TZRLXMLNode> MakeScratchNode(TZRLXMLDocument* ADocument);
  // AName kept once in AStore.
  static const std::string* SharedName(TZRLXMLStore* AStore, std::string_view AName);
  // ACount names kept in AStore as they are, for names known to be distinct (a binary image's
  // table): the first of them, the others after it. For the readers' units (defined with the store).
  static const std::string* ListedNames(TZRLXMLStore* AStore, const std::string_view* ANames, size_t ACount);
  // ALength characters in AStore, for a value about to be written there.
  static Char* Characters(TZRLXMLStore* AStore, size_t ALength);
  // The value at AData (in AStore when it is not nullptr, else copied).
  static void SetNodeValue(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const Char* AData, size_t ALength);
  // Room for ACount attributes, and one appended (in AStore when it is not nullptr).
  static void ReserveAttributes(TZRLXMLNode* ANode, TZRLXMLStore* AStore, int32_t ACount);
  static TZRLXMLAttribute* AddAttribute(TZRLXMLNode* ANode, TZRLXMLStore* AStore, std::string_view AName,
                                        const Char* AValue, size_t AValueLength);
  // The same with a name from SharedName (of the same store).
  static TZRLXMLAttribute* AddAttribute(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const std::string* AName,
                                        const Char* AValue, size_t AValueLength);
  // An attribute as a binary reader finds it: a name from SharedName and a value of Length UTF-16
  // code units at Units, little-endian.
  struct TUnitsAttribute {
    const std::string* Name;
    const uint8_t* Units;
    size_t Length;
  };
  // ACount attributes appended to ANode at once, made in one piece of AStore: AEach(i, name, value,
  // length) gives the i-th one's name (from SharedName of AStore) and value (in AStore). Defined
  // with the store, for the readers' units.
  template <class TEach>
  static void AddAttributesEach(TZRLXMLNode* ANode, TZRLXMLStore* AStore, size_t ACount, TEach AEach);
  // ACount of them appended to ANode at once, in AStore.
  static void AddAttributesUnits(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const TUnitsAttribute* AAttributes,
                                 size_t ACount);
  // A value so given (ALength code units at AUnits), into ANode's store when AStore is not nullptr.
  static void SetNodeValueUnits(TZRLXMLNode* ANode, TZRLXMLStore* AStore, const uint8_t* AUnits, size_t ALength);
  // Room for ACount children.
  static void ReserveChildren(TZRLXMLNode* ANode, int32_t ACount);
  // The name of a node just made, shared in its store when it has one.
  static void SetNodeName(TZRLXMLNode* ANode, std::string_view AName);
  // A child appended to AParent and named ASharedName, a name from SharedName of AStore (copied when
  // the child is not in AStore).
  static TZRLXMLNode* AddChild(TZRLXMLNode* AParent, TZRLXMLStore* AStore, const std::string* ASharedName);
  // A new last child of AParent without a name, what AParent->Add("") gives. Where that Add and
  // CreateNode are the library's own (a node of the two classes here made in the store being
  // filled, so not a document that allows one root), it is made there without the two calls.
  static TZRLXMLNode* NewChild(TZRLXMLNode* AParent);

  // Begin when made, End when gone.
  class TRead {
   public:
    explicit TRead(TZRLXMLDocument* ADocument, size_t AInputBytes = 0) : FDocument(ADocument) {
      Begin(ADocument, AInputBytes);
    }
    TRead(const TRead&) = delete;
    TRead& operator=(const TRead&) = delete;
    ~TRead() { End(FDocument); }

   private:
    TZRLXMLDocument* FDocument;
  };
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
  // The encoding a declaration names: one the reader claims, or EZRLXMLDocument.
  void DeclareEncoding(std::u16string_view AName);
  // Whether the whole input is valid UTF-8 (worked out once, when first needed).
  bool InputIsUTF8();
  // Attributes written name="value" (or with apostrophes) from the position, one after another:
  // read, and whether there was one.
  bool ReadAttributes();
  TTagResult ReadTag(TZRLXMLNode* ANode);
  // AReadable: the bytes from AStart that may be read, ALength or more.
  std::u16string_view DecodedText(const char* AStart, size_t ALength, TZRLXMLStore* AStore, size_t AReadable);
  void StoreText(TZRLXMLNode* ANode, const char* AStart, const char* AEnd, bool APreserve);
  // AInInput: the text lies in the input, whose bytes after it may be read too.
  void SetText(TZRLXMLNode* ANode, const char* AStart, size_t ALength, bool AInInput);
  void SetEncoding(TZRLXMLEncoding AEncoding);

  const char* FData = nullptr;
  size_t FDataLength = 0;
  std::string_view FInput;  // all of it, for InputIsUTF8
  const char* FInputEnd = nullptr;
  TZRLXMLDocument* FDocument;
  TZRLXMLEncoding FEncoding;
  bool FEncodingDeclared = false;  // by a declaration, or by UTF-16's form
  bool FFromUTF16 = false;         // the input is the UTF-8 form of UTF-16 text
  int8_t FInputIsUTF8 = -1;        // not known yet
  TEncoding* FCodePage = nullptr;  // for mxeNone and mxeWindows
  std::vector<TAttributeTokens> FAttributeTokens;
  UnicodeString FScratch;  // decoded text on its way to a node without a store
  std::string FJoinedText;  // the pieces of a text run around processing instructions
  std::string FLineEnds;    // a text run with its line ends made line feeds
};
