/*
 * Turns an XML tree into a binary image and back. Writing walks the tree recursively into one
 * buffer, gathers the names on the way, then patches the section size, appends the name table and
 * hands the buffer to the stream in a single call. Reading puts the rest of the stream in memory
 * and moves through it with a reader that checks a length before it takes the bytes. SXML nodes
 * refer to names by index, so the table behind them is read first. The stream is positioned after
 * the image only when reading succeeds.
 */
#include "ZRL/Base/ZRL.FileFormats.BinaryXML.h"

#include <bit>
#include <cstring>
#include <vector>

#include "ZRL/Base/ZRL.FileFormats.XML.Store.h"

ZRL_IMPLEMENT_CLASS(TZRLBinaryXMLBuilder)

namespace {

[[noreturn]] void RaiseInvalidData() { throw EZRLXMLDocument(u"Invalid binary XML data"); }

// The bytes of a binary image, read in memory. Running out of bytes is the stream's read error;
// a count that promises more than is left is invalid data.
class TBinaryReader {
 public:
  TBinaryReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}

  size_t Position() const noexcept { return FPosition; }
  size_t Left() const noexcept { return FSize - FPosition; }

  // Runs before the position moves, so a failed read leaves the reader where it was.
  void Need(size_t ACount) const {
    if (ACount > Left()) throw EReadError(u"Stream read error");
  }
  uint8_t Byte() {
    Need(1);
    return FData[FPosition++];
  }
  // Builds the value from its highest byte down, so the byte order of the host plays no part: the
  // bytes 34 12 give 0x12, then 0x1234.
  template <class T>
  T Fixed() {
    Need(sizeof(T));
    std::make_unsigned_t<T> value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
      value = static_cast<std::make_unsigned_t<T>>((value << 8) | FData[FPosition + i]);
    FPosition += sizeof(T);
    return static_cast<T>(value);
  }
  // 7 bits a byte, lowest first; at most 5 bytes, as the writer never needs more.
  uint32_t VarInt() {
    // Most are one byte: indices into a short table, short values.
    if (FPosition < FSize && FData[FPosition] < 0x80) return FData[FPosition++];
    // The longer form: C8 01 gives 0x48 from the first byte plus 1 << 7, which is 200.
    uint64_t value = 0;
    for (int32_t shift = 0; shift < 35; shift += 7) {
      const uint8_t b = Byte();
      value |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) {
        // Five bytes carry 35 bits, hence the 64-bit sum: FF FF FF FF 0F is exactly UINT32_MAX,
        // while a last byte of 10 gives 2^32 and is refused.
        if (value > UINT32_MAX) RaiseInvalidData();
        return static_cast<uint32_t>(value);
      }
    }
    // Reached when the fifth byte still announces another one.
    RaiseInvalidData();
  }
  // A count of items that take at least AItemSize bytes each.
  uint32_t Count(uint32_t ACount, size_t AItemSize) const {
    // Multiplied in 64 bits, so a huge count cannot wrap past the test. With 10 bytes left, 6
    // items of 2 bytes need 12 and are refused. Callers reserve memory by this count, so the test
    // also ties that memory to the size of the input.
    if (uint64_t{ACount} * AItemSize > Left()) RaiseInvalidData();
    return ACount;
  }
  // The result points into the image and lasts only as long as the image's memory.
  std::string_view Bytes(size_t ACount) {
    if (ACount > Left()) RaiseInvalidData();
    const std::string_view result(reinterpret_cast<const char*>(FData + FPosition), ACount);
    FPosition += ACount;
    return result;
  }
  // ACount UTF-16 code units, little-endian.
  const uint8_t* Units(size_t ACount) {
    // Halving what is left, instead of doubling ACount, cannot overflow; with 5 bytes left, 2
    // units are allowed.
    if (ACount > Left() / 2) RaiseInvalidData();
    // Moves the position on and answers the address of the old one. That address may be odd, so
    // the units are copied out and not read through a Char pointer.
    return std::exchange(FPosition, FPosition + 2 * ACount) + FData;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPosition = 0;
};

// The rest of a stream in memory: a memory stream's own block, else a copy.
class TStreamBytes {
 public:
  // The start is noted before anything is read, because Finish counts from it.
  explicit TStreamBytes(TStream* AStream) : FStream(AStream), FStart(AStream->Position()) {
    if (auto* memory = Cast<TCustomMemoryStream>(AStream)) {
      const int64_t size = memory->Size();
      FData = static_cast<const uint8_t*>(memory->Memory()) + FStart;
      // A position beyond the end gives an empty range instead of a negative size turned into a
      // huge one.
      FSize = size > FStart ? static_cast<size_t>(size - FStart) : 0;
    } else {
      FCopy = ReadStreamToEnd(AStream);
      FData = FCopy.data();
      FSize = FCopy.size();
    }
  }
  const uint8_t* Data() const noexcept { return FData; }
  size_t Size() const noexcept { return FSize; }
  // Leaves the stream after what was read.
  void Finish(size_t AConsumed) { FStream->Seek(FStart + static_cast<int64_t>(AConsumed), soBeginning); }

 private:
  TStream* FStream;
  int64_t FStart;
  TBytes FCopy;
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
};

// Bits of the flags byte in both formats. They don't give the order of the parts: value comes
// first, then attributes, then children.
enum : uint8_t { NodeHasAttributes = 1, NodeHasChildren = 2, NodeHasValue = 4 };

// ACount code units at AUnits as text: in AStore when there is one, else in AScratch.
std::u16string_view Widen(const uint8_t* AUnits, size_t ACount, TZRLXMLStore* AStore, UnicodeString& AScratch) {
  // Text in the scratch string lasts only until the next call with the same scratch, which
  // overwrites it.
  Char* text;
  if (AStore) {
    text = TZRLXMLReading::Characters(AStore, ACount);
  } else {
    AScratch.resize(ACount);
    text = AScratch.data();
  }
  // A little-endian host already has the units in the order of the image, so a plain copy does,
  // whatever the alignment of AUnits.
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(text, AUnits, 2 * ACount);
  else
    for (size_t i = 0; i < ACount; ++i) text[i] = static_cast<Char>(AUnits[2 * i] | (AUnits[2 * i + 1] << 8));
  return {text, ACount};
}

// The readers' shared part: a value and an attribute into a node, and the depth of the children
// being read (the readers recurse).
class TNodeFiller {
 protected:
  // Limits the recursion, so deeply nested input ends in an error and not in an exhausted call
  // stack. An exception skips LeaveChildren, which does not matter because a reader serves a
  // single Parse.
  void EnterChildren() {
    if (++FDepth > kZRLXMLMaxDepth) RaiseXMLTooDeep();
  }
  void LeaveChildren() noexcept { --FDepth; }

  template <class TName>
  void AddAttribute(TZRLXMLNode* ANode, TZRLXMLStore* AStore, TName AName, const uint8_t* AUnits, size_t ACount) {
    const std::u16string_view text = Widen(AUnits, ACount, AStore, FScratch);
    TZRLXMLReading::AddAttribute(ANode, AStore, AName, text.data(), text.size());
  }

 private:
  UnicodeString FScratch;
  int32_t FDepth = 0;
};

// Reads nodes as name index, flags, then the parts the flags announce. An index addresses two
// parallel lists: FNames with views into the image, and FStoreNames with the same names in the
// store.
class TSXMLReader : TNodeFiller {
 public:
  // AStoreNames: the same names kept in AStore, the store the document reads into, in order.
  TSXMLReader(TBinaryReader& AReader, const std::vector<std::string_view>& ANames, TZRLXMLStore* AStore,
              const std::string* AStoreNames)
      : FReader(AReader), FNames(ANames), FStore(AStore), FStoreNames(AStoreNames) {}

  void ReadChildren(TZRLXMLNode* AParent) {
    // A node takes at least its index and flags.
    const uint32_t count = FReader.Count(FReader.VarInt(), 2);
    if (count == 0) return;
    EnterChildren();
    TZRLXMLReading::ReserveChildren(AParent, static_cast<int32_t>(count));
    // Names from the table are shared in the store already: no lookup per node.
    for (uint32_t i = 0; i < count; ++i) {
      // The node joins its parent before its body is read, so a fault in the body leaves the node
      // in the tree with what it had received.
      const uint32_t name = NameIndex();
      ReadBody(FStore ? TZRLXMLReading::AddChild(AParent, FStore, FStoreNames + name) : AParent->Add(FNames[name]));
    }
    LeaveChildren();
  }

 private:
  // The only range check on an index; the uses of FNames and FStoreNames rely on it.
  uint32_t NameIndex() {
    const uint32_t index = FReader.VarInt();
    if (index >= FNames.size()) RaiseInvalidData();
    return index;
  }
  void ReadBody(TZRLXMLNode* ANode) {
    TZRLXMLStore* store = TZRLXMLReading::StoreOfRead(ANode);
    const uint8_t flags = FReader.Byte();
    if (flags & NodeHasValue) {
      const uint32_t length = FReader.VarInt();
      TZRLXMLReading::SetNodeValueUnits(ANode, store, FReader.Units(length), length);
    }
    if (flags & NodeHasAttributes) {
      const uint32_t count = FReader.Count(FReader.VarInt(), 2);
      TZRLXMLReading::ReserveAttributes(ANode, store, static_cast<int32_t>(count));
      // FStoreNames belongs to FStore, so its pointers serve only nodes of that same store; other
      // nodes get their names as text.
      if (store && store == FStore) {
        // Gathered, then made together; what was read before a fault is still added.
        FAttributes.clear();
        try {
          for (uint32_t i = 0; i < count; ++i) {
            const uint32_t name = NameIndex();
            const uint32_t length = FReader.VarInt();
            FAttributes.push_back({FStoreNames + name, FReader.Units(length), length});
          }
        } catch (...) {
          TZRLXMLReading::AddAttributesUnits(ANode, store, FAttributes.data(), FAttributes.size());
          throw;
        }
        TZRLXMLReading::AddAttributesUnits(ANode, store, FAttributes.data(), FAttributes.size());
      } else {
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t name = NameIndex();
          const uint32_t length = FReader.VarInt();
          AddAttribute(ANode, store, FNames[name], FReader.Units(length), length);
        }
      }
    }
    // Children come last, when FAttributes has been used up. That is why one vector can serve the
    // whole recursion although each child with attributes clears it.
    if (flags & NodeHasChildren) ReadChildren(ANode);
  }

  TBinaryReader& FReader;
  const std::vector<std::string_view>& FNames;  // in the image
  TZRLXMLStore* FStore;
  const std::string* FStoreNames;
  std::vector<TZRLXMLReading::TUnitsAttribute> FAttributes;  // of the node being read
};

// Here names stand in the nodes themselves, with a 16-bit length, and counts are signed 32-bit
// numbers. A child named "a" without content takes 2 + 1 + 1 = 4 bytes.
class TBXMLReader : TNodeFiller {
 public:
  explicit TBXMLReader(TBinaryReader& AReader) : FReader(AReader) {}

  void ReadChildren(TZRLXMLNode* AParent) {
    // A child takes at least its name length and flags.
    const int32_t count = FReader.Fixed<int32_t>();
    // A negative count is read as no children, not as an error.
    if (count <= 0) return;
    // Called for its check alone: 4 children need at least 12 bytes, so with 10 left this raises
    // before anything is reserved.
    FReader.Count(static_cast<uint32_t>(count), 3);
    EnterChildren();
    TZRLXMLReading::ReserveChildren(AParent, count);
    for (int32_t i = 0; i < count; ++i) {
      const uint16_t length = FReader.Fixed<uint16_t>();
      ReadBody(AParent->Add(FReader.Bytes(length)));
    }
    LeaveChildren();
  }

 private:
  void ReadBody(TZRLXMLNode* ANode) {
    TZRLXMLStore* store = TZRLXMLReading::StoreOfRead(ANode);
    const uint8_t flags = FReader.Byte();
    if (flags & NodeHasValue) {
      const int32_t length = FReader.Fixed<int32_t>();
      // A length of zero or less leaves the value unset and takes no further bytes.
      if (length > 0) {
        const size_t units = static_cast<size_t>(length);
        TZRLXMLReading::SetNodeValueUnits(ANode, store, FReader.Units(units), units);
      }
    }
    if (flags & NodeHasAttributes) {
      const int32_t count = FReader.Fixed<int32_t>();
      if (count > 0) {
        // An attribute takes at least its two 16-bit lengths, 4 bytes.
        FReader.Count(static_cast<uint32_t>(count), 4);
        TZRLXMLReading::ReserveAttributes(ANode, store, count);
        for (int32_t i = 0; i < count; ++i) {
          const std::string_view name = FReader.Bytes(FReader.Fixed<uint16_t>());
          const uint16_t length = FReader.Fixed<uint16_t>();
          AddAttribute(ANode, store, name, FReader.Units(length), length);
        }
      }
    }
    if (flags & NodeHasChildren) ReadChildren(ANode);
  }

  TBinaryReader& FReader;
};

}  // namespace

// ---- Writing SXML ----

void TZRLBinaryXMLBuilder::WriteCount(uint32_t AValue) {
  // Seven bits at a time, with the high bit set while more follow: 300 is written as AC 02.
  while (AValue >= 0x80) {
    FOutput += static_cast<char>((AValue & 0x7F) | 0x80);
    AValue >>= 7;
  }
  FOutput += static_cast<char>(AValue);
}

// The index offered is the next free one and is ignored when the name is known: "a", "b", "a" are
// written as 0, 1, 0.
void TZRLBinaryXMLBuilder::WriteName(const std::string& AName) {
  auto [entry, added] = FStringTable.try_emplace(AName, static_cast<uint32_t>(FNames.size()));
  // The list points at the keys inside the map, which stay in place when an unordered_map grows.
  if (added) FNames.push_back(&entry->first);
  WriteCount(entry->second);
}

// The count is in code units, not bytes: "ab" becomes 02 61 00 62 00.
void TZRLBinaryXMLBuilder::WriteValue(std::u16string_view AValue) {
  WriteCount(static_cast<uint32_t>(AValue.size()));
  const size_t start = FOutput.size();
  FOutput.resize(start + 2 * AValue.size());
  for (size_t i = 0; i < AValue.size(); ++i) {
    FOutput[start + 2 * i] = static_cast<char>(AValue[i] & 0xFF);
    FOutput[start + 2 * i + 1] = static_cast<char>(AValue[i] >> 8);
  }
}

// Must write the parts in the order TSXMLReader::ReadBody takes them. An empty value gets no flag
// and no bytes.
void TZRLBinaryXMLBuilder::WriteNode(const TZRLXMLNode* ANode) {
  WriteName(ANode->NodeName());
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  uint8_t flags = 0;
  if (!ANode->NodeValue().empty()) flags |= NodeHasValue;
  if (attributes->Count() > 0) flags |= NodeHasAttributes;
  if (ANode->Count() > 0) flags |= NodeHasChildren;
  FOutput += static_cast<char>(flags);
  if (flags & NodeHasValue) WriteValue(ANode->NodeValue());
  if (flags & NodeHasAttributes) {
    WriteCount(static_cast<uint32_t>(attributes->Count()));
    for (const TZRLXMLAttribute* attribute : *attributes) {
      WriteName(attribute->Name());
      WriteValue(attribute->Value());
    }
  }
  if (flags & NodeHasChildren) {
    WriteCount(static_cast<uint32_t>(ANode->Count()));
    for (int32_t i = 0; i < ANode->Count(); ++i) WriteNode(ANode->Nodes(i));
  }
}

void TZRLBinaryXMLBuilder::Build() {
  // The length is given because the literal contains zeros: 4 bytes of magic and 8 that are filled
  // in once the section size is known.
  FOutput.assign("SXML\0\0\0\0\0\0\0\0", 12);
  WriteCount(static_cast<uint32_t>(FDocument->Count()));
  for (int32_t i = 0; i < FDocument->Count(); ++i) WriteNode(FDocument->Nodes(i));
  // Measured before the table is appended, so it covers the root count and the nodes only.
  uint64_t sectionSize = FOutput.size() - 12;
  for (size_t i = 0; i < 8; ++i, sectionSize >>= 8) FOutput[4 + i] = static_cast<char>(sectionSize & 0xFF);
  // The table has to follow the nodes, as writing them is what collects the names.
  WriteCount(static_cast<uint32_t>(FNames.size()));
  for (const std::string* name : FNames) {
    WriteCount(static_cast<uint32_t>(name->size()));
    FOutput += *name;
  }
  FStream->WriteBuffer(FOutput.data(), static_cast<int64_t>(FOutput.size()));
}

// ---- Reading ----

void TZRLBinaryXMLParser::Parse(TZRLXMLDocument* ADocument, TStream* AStream) {
  TStreamBytes bytes(AStream);
  TZRLXMLReading::TRead read(ADocument, bytes.Size());
  TBinaryReader reader(bytes.Data(), bytes.Size());
  const int64_t sectionSize = reader.Fixed<int64_t>();
  // The sign is tested first, since the cast would turn a negative size into a huge positive one.
  if (sectionSize < 0 || static_cast<uint64_t>(sectionSize) > reader.Left()) RaiseInvalidData();
  const size_t nodesStart = reader.Position();

  // A second reader jumps over the nodes to the table while the first position stays known.
  TBinaryReader table(bytes.Data() + nodesStart + sectionSize, reader.Left() - static_cast<size_t>(sectionSize));
  const uint32_t count = table.Count(table.VarInt(), 1);
  std::vector<std::string_view> names;
  names.reserve(count);
  // The views point into bytes, which therefore has to outlive the reading of the nodes.
  for (uint32_t i = 0; i < count; ++i) names.push_back(table.Bytes(table.VarInt()));

  const std::string* storeNames = nullptr;
  TZRLXMLStore* store = TZRLXMLReading::ReadingStore(ADocument);
  if (store) {
    // The table holds each name once: kept as it is, not looked up.
    storeNames = TZRLXMLReading::ListedNames(store, names.data(), names.size());
  }

  // Limited to the section, so a damaged node cannot read on into the name table.
  TBinaryReader nodes(bytes.Data() + nodesStart, static_cast<size_t>(sectionSize));
  TSXMLReader(nodes, names, store, storeNames).ReadChildren(ADocument);
  // The 8-byte size, the section and the table: with a section of 10 and a table of 5 the stream
  // ends up 23 bytes after its start, even if the nodes used less than their section.
  bytes.Finish(nodesStart + static_cast<size_t>(sectionSize) + table.Position());
}

// Without a table or a section size, one pass forward is enough, and the end of the image is
// simply where the last node ended.
void TZRLLegacyBinaryXMLParser::Parse(TZRLXMLDocument* ADocument, TStream* AStream) {
  TZRLXMLReading::TRead read(ADocument);
  TStreamBytes bytes(AStream);
  TBinaryReader reader(bytes.Data(), bytes.Size());
  TBXMLReader(reader).ReadChildren(ADocument);
  bytes.Finish(reader.Position());
}
