// Binary XML: the byte readers and writers, the name table block, node bodies
// and child records, and the loads and saves of whole documents.
#include "binary/BinaryXml.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlLimits.h"
#include "AnsiXml/XmlStream.h"
#include "model/XmlNodes.h"
#include "model/XmlTreeWalk.h"

namespace AnsiXml {

// ---- Messages -----------------------------------------------------------------

namespace {

constexpr const char* ReadFailure = "Ошибка чтения данных.";
constexpr const char* BadNameId = "Ошибка чтения двоичного XML: некорректный номер имени";
constexpr const char* BadNameTable = "Ошибка чтения двоичного XML: некорректная таблица имён";
constexpr const char* TooLarge = "Ошибка чтения двоичного XML: объём данных не меньше 2 ГБ";
constexpr const char* TooDeep = "Превышена допустимая глубина вложенности элементов";

// The fewest bytes that a stored name (a length and a byte), an attribute (a
// name id and the Empty kind) and a child record (a text node's type byte and
// the Empty kind) take.
constexpr int32_t MinNameBytes = 2;
constexpr int32_t MinAttrBytes = 2;
constexpr int32_t MinChildBytes = 2;

void CheckInputSize(int64_t size) {
    if (size > MaxInputSize) RaiseXmlError(TooLarge);
}

}  // namespace

// ---- TBinXmlReader ------------------------------------------------------------

int32_t TBinXmlReader::ReadPackedIntSlow() {
    unsigned char b;
    ReadRaw(&b, 1);
    if (b < 0x80) return b;
    if (b == 0xFF) {
        unsigned char v[4];
        ReadRaw(v, 4);
        return static_cast<int32_t>(static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                                    static_cast<uint32_t>(v[2]) << 16 | static_cast<uint32_t>(v[3]) << 24);
    }
    unsigned char c;
    ReadRaw(&c, 1);
    return (b - 0x80) * 256 + c;
}

void TBinXmlReader::RaiseCountFailure() {
    RaiseXmlError(ReadFailure);
}

std::string TBinXmlReader::ReadByteString() {
    int32_t n = ReadCount(1);
    std::string text(static_cast<size_t>(n), '\0');
    if (n > 0) ReadRaw(text.data(), n);
    return text;
}

std::u16string TBinXmlReader::ReadUtf16String() {
    int32_t n = ReadCount(2);
    std::u16string text(static_cast<size_t>(n), u'\0');
    if (n > 0) {
        std::string bytes(static_cast<size_t>(n) * 2, '\0');
        ReadRaw(bytes.data(), n * 2);
        for (int32_t i = 0; i < n; ++i) {
            text[static_cast<size_t>(i)] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        }
    }
    return text;
}

std::string TBinXmlReader::ReadOptionString() {
    if (Options & BinaryWideStrings) return Utf16ToCp1251(ReadUtf16String());
    return ReadByteString();
}

// An 8-bit text goes from the window to the arena without a copy in between.
XmlValue TBinXmlReader::ReadAnyOptionText(TXmlArena& arena) {
    if (Options & BinaryWideStrings) return arena.Text(ReadOptionString());
    const int32_t n = ReadCount(1);
    if (n <= End_ - Cur_) {
        XmlValue text = arena.Text({reinterpret_cast<const char*>(Cur_), static_cast<size_t>(n)});
        Skip(n);
        return text;
    }
    std::string text(static_cast<size_t>(n), '\0');
    if (n > 0) ReadRaw(text.data(), n);
    return arena.Text(text);
}

namespace {

// A fixed-size little-endian payload.
template <class T>
T ReadScalar(TBinXmlReader& reader) {
    unsigned char bytes[sizeof(T)];
    reader.ReadRaw(bytes, sizeof(T));
    uint64_t bits = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        bits = bits << 8 | bytes[i];
    T value;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&value, &bits, 8);
    } else {
        auto narrow = static_cast<
            std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    }
    return value;
}

}  // namespace

void TBinXmlReader::ReadAnyValue(XmlValue& value, TXmlArena* arena) {
    if (!value.IsEmpty()) value.Clear();  // an Empty value holds nothing to release
    auto kind = static_cast<uint16_t>(ReadPackedInt());
    switch (static_cast<ValueKind>(kind)) {
        case ValueKind::Empty:
            return;
        case ValueKind::Null:
            value = XmlValue::MakeNull();
            return;
        case ValueKind::Int16:
            value = XmlValue::FromInt16(ReadScalar<int16_t>(*this));
            return;
        case ValueKind::Int32:
            value = XmlValue::FromInt32(ReadScalar<int32_t>(*this));
            return;
        case ValueKind::Float32:
            value = XmlValue::FromFloat32(ReadScalar<float>(*this));
            return;
        case ValueKind::Float64:
            value = XmlValue::FromFloat64(ReadScalar<double>(*this));
            return;
        case ValueKind::Currency:
            value = XmlValue::FromCurrency(ReadScalar<int64_t>(*this));
            return;
        case ValueKind::DateTime:
            value = XmlValue::FromDateTime(ReadScalar<double>(*this));
            return;
        case ValueKind::WideString:
            value = XmlValue::FromWideString(ReadUtf16String());
            if (arena != nullptr) value = arena->Adopt(std::move(value));
            return;
        case ValueKind::Boolean:
            value = XmlValue::FromBooleanBits(ReadScalar<uint16_t>(*this));
            return;
        case ValueKind::Int8:
            value = XmlValue::FromInt8(ReadScalar<int8_t>(*this));
            return;
        case ValueKind::UInt8:
            value = XmlValue::FromUInt8(ReadScalar<uint8_t>(*this));
            return;
        case ValueKind::UInt16:
            value = XmlValue::FromUInt16(ReadScalar<uint16_t>(*this));
            return;
        case ValueKind::UInt32:
            value = XmlValue::FromUInt32(ReadScalar<uint32_t>(*this));
            return;
        case ValueKind::Int64:
            value = XmlValue::FromInt64(ReadScalar<int64_t>(*this));
            return;
        case ValueKind::String: {
            int32_t n = ReadCount(1);
            std::string copy;
            std::string_view text;
            if (n <= End_ - Cur_) {  // straight from the window, without a copy in between
                text = {reinterpret_cast<const char*>(Cur_), static_cast<size_t>(n)};
                Skip(n);
            } else {
                copy.assign(static_cast<size_t>(n), '\0');
                ReadRaw(copy.data(), n);
                text = copy;
            }
            value = arena != nullptr ? arena->Text(text) : XmlValue::FromString(text);
            return;
        }
        case ValueKind::ByteArray:
            value = XmlValue::FromByteArray(ReadByteString());
            if (arena != nullptr) value = arena->Adopt(std::move(value));
            return;
    }
    RaiseXmlError("Ошибка чтения значения: некорректный тип.");
}

// ---- TStrXmlReader ------------------------------------------------------------

// The window is the whole rest of the string.
TStrXmlReader::TStrXmlReader(std::string_view text) {
    CheckInputSize(static_cast<int64_t>(text.size()));
    Cur_ = reinterpret_cast<const unsigned char*>(text.data());
    End_ = Cur_ + text.size();
    BytesLeft_ = static_cast<int32_t>(text.size());
    char skipped[14];
    ReadRaw(skipped, sizeof skipped);
    unsigned char options[4];
    ReadRaw(options, 4);
    Options = static_cast<uint32_t>(options[0]) | static_cast<uint32_t>(options[1]) << 8 |
              static_cast<uint32_t>(options[2]) << 16 | static_cast<uint32_t>(options[3]) << 24;
}

// Only reached for more bytes than are left (or a negative count).
void TStrXmlReader::ReadRawSlow(void*, int32_t) {
    RaiseXmlError(ReadFailure);
}

// ---- TStmXmlReader ------------------------------------------------------------

TStmXmlReader::TStmXmlReader(TXmlStream& stream, int32_t bufferSize)
    : Stream_(stream), Buffer_(new char[static_cast<size_t>(bufferSize)]()), BufferSize_(bufferSize) {
    Cur_ = End_ = reinterpret_cast<const unsigned char*>(Buffer_.get());
    CheckInputSize(stream.Size());
    int64_t left = stream.Size() - stream.Position();
    BytesLeft_ = static_cast<int32_t>(std::max<int64_t>(left, 0));
    unsigned char options[4];
    ReadRaw(options, 4);
    Options = static_cast<uint32_t>(options[0]) | static_cast<uint32_t>(options[1]) << 8 |
              static_cast<uint32_t>(options[2]) << 16 | static_cast<uint32_t>(options[3]) << 24;
}

// A read that the buffer cannot serve: the buffered bytes, the rest straight
// from the stream, then the buffer refilled (never past the stream's end).
void TStmXmlReader::ReadRawSlow(void* buffer, int32_t count) {
    if (count < 0 || count > BytesLeft_) RaiseXmlError(ReadFailure);
    auto buffered = static_cast<int32_t>(End_ - Cur_);
    std::memcpy(buffer, Cur_, static_cast<size_t>(buffered));
    Stream_.ReadBuffer(static_cast<char*>(buffer) + buffered, static_cast<size_t>(count - buffered));
    BytesLeft_ -= count;
    Cur_ = End_ = reinterpret_cast<const unsigned char*>(Buffer_.get());
    int32_t refill = std::min(BufferSize_, BytesLeft_);
    Stream_.ReadBuffer(Buffer_.get(), static_cast<size_t>(refill));
    End_ = Cur_ + refill;
}

// ---- TBinXmlWriter ------------------------------------------------------------

namespace {

// The little-endian bytes of a fixed-size payload.
template <class T>
void WriteScalar(TBinXmlWriter& writer, T value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    unsigned char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    writer.WriteRaw(bytes, sizeof(T));
}

}  // namespace

void TBinXmlWriter::WriteHeader() {
    WriteRaw(BinaryXmlSignature.data(), static_cast<int32_t>(BinaryXmlSignature.size()));
    WriteScalar<uint32_t>(*this, Options);
}

void TBinXmlWriter::WritePackedIntSlow(int32_t v) {
    if (v >= 0 && v <= 127) {
        auto b = static_cast<unsigned char>(v);
        WriteRaw(&b, 1);
    } else if (v >= 128 && v <= 32511) {
        unsigned char b[2] = {static_cast<unsigned char>(0x80 + v / 256), static_cast<unsigned char>(v % 256)};
        WriteRaw(b, 2);
    } else {
        unsigned char b = 0xFF;
        WriteRaw(&b, 1);
        WriteScalar<int32_t>(*this, v);
    }
}

void TBinXmlWriter::WriteByteString(std::string_view text) {
    WritePackedInt(static_cast<int32_t>(text.size()));
    if (!text.empty()) WriteRaw(text.data(), static_cast<int32_t>(text.size()));
}

void TBinXmlWriter::WriteUtf16String(std::u16string_view text) {
    WritePackedInt(static_cast<int32_t>(text.size()));
    if (text.empty()) return;
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    WriteRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TBinXmlWriter::WriteOptionString(std::string_view text) {
    if (Options & BinaryWideStrings) {
        WriteUtf16String(Cp1251ToUtf16(text));
    } else {
        WriteByteString(text);
    }
}

void TBinXmlWriter::WriteValue(const XmlValue& value) {
    ValueKind kind = value.Kind();
    WritePackedInt(static_cast<uint16_t>(kind));
    switch (kind) {
        case ValueKind::Empty:
        case ValueKind::Null:
            return;
        case ValueKind::Int16:
            WriteScalar<int16_t>(*this, static_cast<int16_t>(value.IntegerPayload()));
            return;
        case ValueKind::Int32:
            WriteScalar<int32_t>(*this, static_cast<int32_t>(value.IntegerPayload()));
            return;
        case ValueKind::Float32:
            WriteScalar<float>(*this, value.Float32Payload());
            return;
        case ValueKind::Float64:
        case ValueKind::DateTime:
            WriteScalar<double>(*this, value.Float64Payload());
            return;
        case ValueKind::Currency:
            WriteScalar<int64_t>(*this, value.CurrencyPayload());
            return;
        case ValueKind::WideString:
            WriteUtf16String(value.WideStringPayload());
            return;
        case ValueKind::Boolean:
            WriteScalar<uint16_t>(*this, value.BooleanPayload());
            return;
        case ValueKind::Int8:
            WriteScalar<int8_t>(*this, static_cast<int8_t>(value.IntegerPayload()));
            return;
        case ValueKind::UInt8:
            WriteScalar<uint8_t>(*this, static_cast<uint8_t>(value.IntegerPayload()));
            return;
        case ValueKind::UInt16:
            WriteScalar<uint16_t>(*this, static_cast<uint16_t>(value.IntegerPayload()));
            return;
        case ValueKind::UInt32:
            WriteScalar<uint32_t>(*this, static_cast<uint32_t>(value.IntegerPayload()));
            return;
        case ValueKind::Int64:
            WriteScalar<int64_t>(*this, value.IntegerPayload());
            return;
        case ValueKind::String:
            WriteByteString(value.StringPayload());
            return;
        case ValueKind::ByteArray:
            WriteByteString(value.ByteArrayPayload());
            return;
    }
    RaiseXmlError("Ошибка записи значения: некорректный тип.");
}

// ---- TStmXmlWriter ------------------------------------------------------------

TStmXmlWriter::TStmXmlWriter(TXmlStream& stream, uint32_t options, int32_t bufferSize)
    : TBinXmlWriter(options),
      Stream_(stream),
      Buffer_(new char[static_cast<size_t>(bufferSize)]),
      BufferSize_(bufferSize) {
    Start_ = Pos_ = Buffer_.get();
    End_ = Start_ + BufferSize_;
    WriteHeader();
}

TStmXmlWriter::~TStmXmlWriter() {
    try {
        Finish();
    } catch (const EXmlError&) {
        // Only reached while an earlier failure is already on its way out:
        // that failure is the one the caller gets.
    }
}

// Bytes that do not fit the room: the buffer goes out, then the bytes.
void TStmXmlWriter::WriteRawSlow(const void* buffer, int32_t count) {
    Finish();
    Stream_.WriteBuffer(buffer, static_cast<size_t>(count));
}

void TStmXmlWriter::Finish() {
    int32_t n = TakeBuffered();
    if (n == 0) return;
    Stream_.WriteBuffer(Buffer_.get(), static_cast<size_t>(n));
}

// ---- TStrXmlWriter ------------------------------------------------------------

TStrXmlWriter::TStrXmlWriter(uint32_t options, int32_t bufferSize)
    : TBinXmlWriter(options), Buffer_(new char[static_cast<size_t>(bufferSize)]), BufferSize_(bufferSize) {
    Start_ = Pos_ = Buffer_.get();
    End_ = Start_ + BufferSize_;
    WriteHeader();
}

// Bytes that do not fit the room: the result grows by the buffer and them.
void TStrXmlWriter::WriteRawSlow(const void* buffer, int32_t count) {
    int32_t n = TakeBuffered();
    Result.append(Buffer_.get(), static_cast<size_t>(n));
    Result.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
}

void TStrXmlWriter::Flush() {
    int32_t n = TakeBuffered();
    Result.append(Buffer_.get(), static_cast<size_t>(n));
}

// ---- Name table block ---------------------------------------------------------

void WriteNameTable(TBinXmlWriter& writer, const TXmlNameTable& table) {
    writer.WritePackedInt(table.NameCount());
    for (int32_t id = 0; id < table.NameCount(); ++id)
        writer.WriteOptionString(table.Name(id));
    writer.WritePackedInt(table.BucketCount());
    int32_t used = 0;
    for (int32_t i = 0; i < table.BucketCount(); ++i)
        used += table.Bucket(i).empty() ? 0 : 1;
    writer.WritePackedInt(used);
    for (int32_t i = 0; i < table.BucketCount(); ++i) {
        const TNameIndexArray& bucket = table.Bucket(i);
        if (bucket.empty()) continue;
        writer.WritePackedInt(i);
        writer.WritePackedInt(static_cast<int32_t>(bucket.size()));
        for (int32_t id : bucket)
            WriteScalar<int32_t>(writer, id);
    }
}

// A stored table must be one this library could have made: the five starting
// names first, no name empty or held twice, ids within the names, bucket
// indexes within the buckets. Each fault is refused as soon as it is read.
// The buckets are kept as stored, for the next save; the lookup is made from
// the names, so names are found whatever the buckets hold.
void ReadNameTable(TBinXmlReader& reader, TXmlNameTable& table) {
    static constexpr std::string_view Starting[] = {"#text", "#cdata-section", "#comment", "#document", "xml"};
    const int32_t count = reader.ReadCount(1);
    if (count < 5) RaiseXmlError(BadNameTable);
    std::vector<std::string> names;
    const int32_t room = reader.Reservation(count, MinNameBytes);
    names.reserve(static_cast<size_t>(room));
    TNameLookup lookup;
    for (int32_t id = 0; id < count; ++id) {
        if (id < room) reader.Arrived(MinNameBytes);
        std::string name = reader.ReadOptionString();
        if (id < 5 ? name != Starting[id] : name.empty()) RaiseXmlError(BadNameTable);
        const uint32_t hash = TXmlNameTable::Hash(name);
        if (lookup.Find(name, hash, names) >= 0) RaiseXmlError(BadNameTable);
        lookup.MakeRoom();
        names.push_back(std::move(name));
        lookup.Add(id, hash);
    }
    int32_t bucketCount = reader.ReadPackedInt();
    if (bucketCount < 1 || bucketCount > std::max(MaxBinaryBuckets, count)) RaiseXmlError(BadNameTable);
    std::vector<TNameIndexArray> buckets(static_cast<size_t>(bucketCount));
    int32_t used = reader.ReadCount(1);
    for (int32_t i = 0; i < used; ++i) {
        int32_t index = reader.ReadPackedInt();
        if (index < 0 || index >= bucketCount) RaiseXmlError(BadNameTable);
        int32_t length = reader.ReadCount(4);
        TNameIndexArray ids(static_cast<size_t>(length));
        for (int32_t& id : ids) {
            id = ReadScalar<int32_t>(reader);
            if (id < 0 || id >= count) RaiseXmlError(BadNameTable);
        }
        buckets[static_cast<size_t>(index)] = std::move(ids);
    }
    table.Assign(std::move(names), std::move(buckets), std::move(lookup));
}

// ---- Node bodies and child records: writing --------------------------------------

namespace {

// The ids that a document's binary form writes. A node of the tree may stand
// on another name table than the document's: added to a second parent on
// another table, it moved there while staying in this tree. Its names are
// written as the document's ids of the same names, which Intern adds to the
// document's table before the table is written.
class TBinaryIds {
public:
    explicit TBinaryIds(TXmlNameTable& table) noexcept : Table_(table) {}

    // The id that the written table gives name id of the node's own table.
    int32_t Of(const TXmlNode& node, int32_t id) const {
        if (node.NameTableObj == &Table_ || id < 0) return id;
        return Table_.NameToId(node.NameTableObj->Name(id));
    }

    // Adds to the document's table the names of every node below root that
    // stands on another table.
    void Intern(const TXmlNode& root) const {
        std::vector<const TXmlNode*> stack{&root};
        while (!stack.empty()) {
            const TXmlNode* node = stack.back();
            stack.pop_back();
            if (node->NameTableObj != &Table_) {
                Of(*node, const_cast<TXmlNode*>(node)->NodeNameId());
                for (int32_t i = 0; i < node->AttrCount_; ++i)
                    Of(*node, node->Attrs()[i].NameId);
            }
            for (int32_t i = 0; i < node->ChildCount(); ++i)
                stack.push_back(node->ChildAt(i));
        }
    }

private:
    TXmlNameTable& Table_;
};

// Writes the nodes of a document as its body and their child records, each
// at its nesting depth, refusing what could not be read back: elements nest
// up to the bound, and an instruction in the deepest element has its body
// one level below it. The walk visits the document as its top, whose body
// stands at depth 0; a document below it has no record.
class TBinaryTreeWriter {
public:
    // The nesting depth of a node's body (-1 above the top).
    struct TState {
        int32_t Depth;
    };

    TBinaryTreeWriter(TBinXmlWriter& writer, const TBinaryIds& ids) noexcept : Writer_(writer), Ids_(ids) {}

    bool Enter(const TXmlDocument& document, const TState& parent, TState& own) {
        if (parent.Depth >= 0) {
            WriteType(DOCUMENT_NODE);
            RaiseXmlError("Ошибка записи двоичного XML: некорректный тип узла");
        }
        own.Depth = 0;
        WriteBody(document, own.Depth);
        return true;
    }

    bool Enter(const TXmlElement& element, const TState& parent, TState& own) {
        if (parent.Depth >= MaxNestingDepth) RaiseXmlError(TooDeep);
        WriteType(ELEMENT_NODE);
        Writer_.WritePackedInt(Ids_.Of(element, element.Store_.OwnNameId));
        Writer_.WriteValue(element.HasChildren() ? XmlValue() : element.StoredValue());
        own.Depth = parent.Depth + 1;
        WriteBody(element, own.Depth);
        return element.HasChildren();
    }

    bool Enter(const TXmlProcessingInstruction& instruction, const TState& parent, TState& own) {
        WriteType(PROCESSING_INSTRUCTION_NODE);
        Writer_.WritePackedInt(Ids_.Of(instruction, instruction.Store_.OwnNameId));
        Writer_.WriteOptionString(instruction.Data);
        own.Depth = parent.Depth + 1;
        WriteBody(instruction, own.Depth);
        return instruction.HasChildren();
    }

    bool Enter(const TXmlText& text, const TState&, TState&) {
        WriteType(TEXT_NODE);
        Writer_.WriteValue(text.Value);
        return false;
    }

    bool Enter(const TXmlCDATASection& cdata, const TState&, TState&) {
        WriteType(CDATA_SECTION_NODE);
        Writer_.WriteOptionString(cdata.Data);
        return false;
    }

    bool Enter(const TXmlComment& comment, const TState&, TState&) {
        WriteType(COMMENT_NODE);
        Writer_.WriteOptionString(comment.Data);
        return false;
    }

    template <class TNode>
    void Leave(const TNode&, TState&) {}

private:
    void WriteType(int32_t type) {
        auto typeByte = static_cast<unsigned char>(type);
        Writer_.WriteRaw(&typeByte, 1);
    }

    // The attributes and the child count of a node's body; its child records
    // follow from the walk.
    void WriteBody(const TXmlNode& node, int32_t depth) {
        if (depth > MaxNestingDepth + 1) RaiseXmlError(TooDeep);
        Writer_.WritePackedInt(node.AttrCount_);
        const TXmlAttrData* attrs = node.Attrs();
        for (int32_t i = 0; i < node.AttrCount_; ++i) {
            Writer_.WritePackedInt(Ids_.Of(node, attrs[i].NameId));
            Writer_.WriteValue(attrs[i].Value);
        }
        Writer_.WritePackedInt(node.ChildCount());
    }

    TBinXmlWriter& Writer_;
    const TBinaryIds& Ids_;
};

// ---- Node bodies and child records: reading -------------------------------------

// Reads the nodes of a document's body. Every node it makes lies in the
// arena of the document's content, on the document's table, so it goes into
// its list counted by a plain store (AppendOwn, or AppendNew in the
// document's list) into room made before it is made, and a node's
// attributes are written in place into records made once for the stored
// count. Room for a stored count is a guess that the bytes left must back
// (TBinXmlReader::Reservation and Room); past it the records and lists grow
// as items come. On a failure, what was read stays: each node is in its list
// before its contents are read, and an attribute counts once its value has
// been read.
class TBinaryTreeReader {
public:
    TBinaryTreeReader(TBinXmlReader& reader, TXmlDocument& document)
        : Reader_(reader), Names_(*document.NameTableObj), NameCount_(Names_.NameCount()) {}

    // Reads the document's body into the document, which is empty. Its
    // attributes' bytes lie on the heap, as the document does; the arena of
    // its content is made for the first child.
    void Read(TXmlDocument& document) {
        const int32_t attrCount = Reader_.ReadCount(MinAttrBytes);
        if (attrCount > 0) ReadAttributes(document, attrCount, nullptr);
        const int32_t childCount = Reader_.ReadCount(1);
        if (childCount == 0) return;
        Arena_ = &document.CreationArena();
        Arena_->UseTable(Names_);
        ReadChildren(document, childCount, 0);
    }

private:
    // Where a name last stood among the attributes of a node being read.
    struct TSeen {
        uint32_t Round;  // the node's round; another round's entry says nothing
        int32_t Index;   // of the node's record
    };

    // A name id of the input, which must name one of the table's names.
    int32_t ReadNameId() {
        const int32_t id = Reader_.ReadPackedInt();
        if (id < 0 || id >= NameCount_) RaiseXmlError(BadNameId);
        return id;
    }

    // Reads a NodeBody into a node just made, with depth levels above.
    void ReadBody(TXmlBranch& node, int32_t depth) {
        if (depth > MaxNestingDepth + 1) RaiseXmlError(TooDeep);  // an instruction in the deepest element
        const int32_t attrCount = Reader_.ReadCount(MinAttrBytes);
        if (attrCount > 0) ReadAttributes(node, attrCount, Arena_);
        const int32_t childCount = Reader_.ReadCount(1);
        if (childCount > 0) ReadChildren(node, childCount, depth);
    }

    // Reads count attributes into node, which has none. A name given twice
    // keeps its first place and takes the later value, as SetAttr would. A
    // node of few attributes knows a new name by its bit and finds one that
    // may be held by a scan of its records; one of many finds them through
    // the round stamps of the names.
    void ReadAttributes(TXmlBranch& node, int32_t count, TXmlArena* arena) {
        const int32_t room = Reader_.Room(count, MinAttrBytes);
        if (arena != nullptr && room > 0) {
            // A node just made in the arena holds no records: cut them at once.
            node.Store_.Attrs_ =
                static_cast<TXmlAttrData*>(arena->Allocate(sizeof(TXmlAttrData) * static_cast<size_t>(room)));
            node.Store_.AttrCapacity_ = room;
        } else {
            node.ReserveAttrs(room);
        }
        THeldNames held{count <= ScannedAttrs, 0};
        if (!held.Scan) NextRound();
        const bool usual = held.Scan && arena != nullptr;
        int32_t i = usual ? ReadUsualAttributes(node, count, held.Bits, *arena) : 0;
        while (i < count) {
            ReadAttribute(node, held, arena);
            ++i;
            if (usual && i < count) i += ReadUsualAttributes(node, count - i, held.Bits, *arena);
        }
    }

    // How the names that a node being read holds are known.
    struct THeldNames {
        bool Scan;      // a node of few attributes: by a scan of its records
        uint64_t Bits;  // and then a bit for each name held, by its id modulo 64
    };

    // The index that a name stands at among the attributes of node, or -1.
    int32_t Held(const TXmlBranch& node, int32_t nameId, const THeldNames& held) const noexcept {
        if (held.Scan) return (held.Bits >> (nameId & 63) & 1) != 0 ? Find(node, nameId) : -1;
        const TSeen& seen = Seen_[static_cast<size_t>(nameId)];
        return seen.Round == Round_ ? seen.Index : -1;
    }

    // Appends an attribute of a name that node does not hold, into room
    // made for it, with the Empty value for the caller to write in place.
    TXmlAttrData& NewAttribute(TXmlBranch& node, int32_t nameId) {
        TXmlNodeStore& store = node.Store_;
        if (node.AttrCount_ == store.AttrCapacity_) node.ReserveAttrs(GrowCapacity(store.AttrCapacity_));
        return *new (&store.Attrs_[node.AttrCount_]) TXmlAttrData{nameId, XmlValue()};
    }

    // Counts an attribute of NewAttribute whose value has been read.
    void Settle(TXmlBranch& node, int32_t nameId, THeldNames& held) {
        if (held.Scan) {
            held.Bits |= uint64_t{1} << (nameId & 63);
        } else {
            Seen_[static_cast<size_t>(nameId)] = {Round_, node.AttrCount_};
        }
        ++node.AttrCount_;
    }

    // Reads one attribute of any form through the reader.
    void ReadAttribute(TXmlBranch& node, THeldNames& names, TXmlArena* arena) {
        const int32_t nameId = ReadNameId();
        const int32_t held = Held(node, nameId, names);
        if (held >= 0) {
            XmlValue value;
            Reader_.ReadValue(value, arena);
            node.Store_.Attrs_[held].Value = std::move(value);
            return;
        }
        TXmlAttrData& attr = NewAttribute(node, nameId);
        try {
            Reader_.ReadValue(attr.Value, arena);
        } catch (...) {
            attr.~TXmlAttrData();
            throw;
        }
        Settle(node, nameId, names);
    }

    // Reads up to count attributes of the usual forms straight from the
    // window, with a cursor of its own, into the room that the records of
    // node (one of few attributes, whose names bits holds) have: a name not
    // held yet (nor sharing its bit with one held) of a one- or two-byte
    // id, and an Empty value or a String of up to 127 bytes. Gives how many
    // it read; it stops before any other form, which ReadAttribute reads
    // (and refuses, when it is broken). The cursor, the count and the bits
    // stay in registers: nothing is written back to the reader or the node
    // until it stops, and the inner loop makes no call (a text too long to
    // lie inline leaves it for the arena's copy, then the loop goes on).
    int32_t ReadUsualAttributes(TXmlBranch& node, int32_t count, uint64_t& names, TXmlArena& arena) {
        uint64_t bits = names;
        TXmlAttrData* const records = node.Store_.Attrs_;
        const int32_t first = node.AttrCount_;
        const int32_t last = first + std::min(count, node.Store_.AttrCapacity_ - first);
        int32_t held = first;
        const unsigned char* cur = Reader_.Cursor();
        const unsigned char* const end = Reader_.WindowEnd();
        // The most that one record of these forms reads before its text's
        // length is known: two bytes of id, three of kind and length, and
        // the inline text's bytes, read whatever its length.
        constexpr ptrdiff_t Ahead = 2 + 3 + static_cast<ptrdiff_t>(TXmlArena::InlineText);
        for (;;) {
            const unsigned char* longText = nullptr;  // where the inner loop left a text for the arena
            int32_t nameId = 0;
            size_t size = 0;
            uint64_t bit = 0;
            for (; held < last && end - cur >= Ahead; ++held) {
                const unsigned char* at = cur;
                nameId = *at++;
                if (nameId >= 0x80) {
                    if (nameId == 0xFF) break;
                    nameId = (nameId - 0x80) * 256 + *at++;
                }
                bit = uint64_t{1} << (nameId & 63);
                if (nameId >= NameCount_ || (bits & bit) != 0) break;
                if (at[0] == 0x00) {
                    new (&records[held]) TXmlAttrData{nameId, XmlValue()};
                    cur = at + 1;
                } else if (at[0] == 0x81 && at[1] == 0x00 && at[2] < 0x80) {
                    size = at[2];
                    if (static_cast<ptrdiff_t>(size) > end - at - 3) break;
                    if (size > TXmlArena::InlineText) {
                        longText = at + 3;
                        break;
                    }
                    TXmlAttrData& attr = *new (&records[held]) TXmlAttrData{nameId, XmlValue()};
                    TXmlArena::SetInlineText(attr.Value, reinterpret_cast<const char*>(at + 3), size);
                    cur = at + 3 + size;
                } else {
                    break;
                }
                bits |= bit;
            }
            if (longText == nullptr) break;
            TXmlAttrData& attr = *new (&records[held]) TXmlAttrData{nameId, XmlValue()};
            try {
                arena.SetText(attr.Value, {reinterpret_cast<const char*>(longText), size});
            } catch (...) {
                attr.~TXmlAttrData();
                Stop(node, held, names, bits, cur);
                throw;
            }
            cur = longText + size;
            bits |= bit;
            ++held;
        }
        Stop(node, held, names, bits, cur);
        return held - first;
    }

    // Writes back what ReadUsualAttributes kept in registers.
    void Stop(TXmlBranch& node, int32_t held, uint64_t& names, uint64_t bits, const unsigned char* cur) noexcept {
        node.AttrCount_ = held;
        names = bits;
        Reader_.Advance(cur);
    }

    // Reads an element's record after its type byte into list (of the
    // arena when own), with depth levels above its body. The usual head (a name id of one or two bytes,
    // the Empty value and an attribute count of one byte) is checked in the
    // window and passed over at once; any other goes the general way, where
    // each fault is refused as it is met.
    void ReadElement(TXmlNodeList& list, bool own, int32_t depth) {
        const unsigned char* cur = Reader_.Cursor();
        if (Reader_.WindowEnd() - cur >= 4) {
            int32_t nameId = cur[0];
            int32_t head = 1;
            if (nameId >= 0x80 && nameId != 0xFF) {
                nameId = (nameId - 0x80) * 256 + cur[1];
                head = 2;
            }
            const int32_t attrCount = cur[head + 1];
            if ((nameId < 0x80 || head == 2) && nameId < NameCount_ && cur[head] == 0x00 && attrCount < 0x80 &&
                attrCount * MinAttrBytes <= Reader_.BytesLeft() - (head + 2)) {
                auto* element = MakeObject<TXmlElement>(Arena_, Names_, nameId);
                Append(list, own, element);
                Reader_.Advance(cur + head + 2);
                if (attrCount > 0) ReadAttributes(*element, attrCount, Arena_);
                const int32_t childCount = Reader_.ReadCount(1);
                if (childCount > 0) ReadChildren(*element, childCount, depth);
                return;
            }
        }
        const int32_t nameId = ReadNameId();
        auto* element = MakeObject<TXmlElement>(Arena_, Names_, nameId);
        Append(list, own, element);
        XmlValue stored;
        Reader_.ReadValue(stored, Arena_);
        if (!stored.IsEmpty()) element->NeedStoredValue() = std::move(stored);
        ReadBody(*element, depth);
    }

    // Appends a node just made to list, of the arena when own.
    static void Append(TXmlNodeList& list, bool own, TXmlNode* node) noexcept {
        if (own) {
            list.AppendOwn(node);
        } else {
            list.AppendNew(node);
        }
    }

    // The record of node holding nameId, or -1.
    static int32_t Find(const TXmlBranch& node, int32_t nameId) noexcept {
        const TXmlAttrData* attrs = node.Store_.Attrs_;
        for (int32_t i = 0; i < node.AttrCount_; ++i) {
            if (attrs[i].NameId == nameId) return i;
        }
        return -1;
    }

    // Starts the round of the next node of many attributes; the stamps are
    // made on the first (one for each name of the table, which the bytes
    // read have backed).
    void NextRound() {
        if (Seen_.empty()) Seen_.assign(static_cast<size_t>(NameCount_), TSeen{0, 0});
        if (++Round_ == 0) {  // wrapped around: no stamp may look current
            std::fill(Seen_.begin(), Seen_.end(), TSeen{0, 0});
            Round_ = 1;
        }
    }

    // Reads count child records into the node's list, with depth levels
    // above.
    void ReadChildren(TXmlNode& owner, int32_t count, int32_t depth) {
        const int32_t room = Reader_.Reservation(count, MinChildBytes);
        // A node of the arena gets its list there, made with the room; the
        // document's list lies on the heap.
        const bool own = owner.InArena();
        TXmlNodeList& list = own ? TXmlNodeList::MakeChildList(owner, *Arena_, room) : owner.ChildList();
        if (!own) list.Reserve(room);
        for (int32_t i = 0; i < count; ++i) {
            if (i < room) Reader_.Arrived(MinChildBytes);
            list.MakeRoom();  // before the node is made, so that it cannot be lost
            unsigned char type;
            Reader_.ReadRaw(&type, 1);
            switch (type) {
                case ELEMENT_NODE: {
                    // Refused before it is made: a failed load leaves no tree
                    // deeper than the bound, so what it kept can still be saved.
                    if (depth >= MaxNestingDepth) RaiseXmlError(TooDeep);
                    ReadElement(list, own, depth + 1);
                    break;
                }
                case TEXT_NODE: {
                    auto* text = MakeObject<TXmlText>(Arena_, Names_, XmlValue());
                    Append(list, own, text);
                    Reader_.ReadValue(text->Value, Arena_);
                    break;
                }
                case CDATA_SECTION_NODE:
                    Append(list, own, MakeObject<TXmlCDATASection>(Arena_, Names_, Reader_.ReadOptionText(*Arena_)));
                    break;
                case PROCESSING_INSTRUCTION_NODE: {
                    // Its body may stand one level below the deepest element.
                    if (depth > MaxNestingDepth) RaiseXmlError(TooDeep);
                    const int32_t targetId = ReadNameId();
                    auto* instruction = MakeObject<TXmlProcessingInstruction>(Arena_, Names_, targetId,
                                                                              Reader_.ReadOptionText(*Arena_));
                    Append(list, own, instruction);
                    ReadBody(*instruction, depth + 1);
                    break;
                }
                case COMMENT_NODE:
                    Append(list, own, MakeObject<TXmlComment>(Arena_, Names_, Reader_.ReadOptionText(*Arena_)));
                    break;
                default:
                    RaiseXmlError("Ошибка чтения двоичного XML: некорректный тип узла");
            }
        }
    }

    // The attributes a node may hold for a scan of its records to find a
    // name given twice: a scan of this many integers costs less than a
    // stamp in a table of all names.
    static constexpr int32_t ScannedAttrs = 16;

    TBinXmlReader& Reader_;
    TXmlNameTable& Names_;
    const int32_t NameCount_;
    TXmlArena* Arena_ = nullptr;  // of the document's content, once it has a child
    std::vector<TSeen> Seen_;     // by name id, once a node of many attributes comes
    uint32_t Round_ = 0;
};

}  // namespace

// ---- Documents ----------------------------------------------------------------

void WriteBinaryDocument(TBinXmlWriter& writer, TXmlDocument& document) {
    const TBinaryIds ids(*document.NameTableObj);
    ids.Intern(document);
    WriteNameTable(writer, *document.NameTableObj);
    TBinaryTreeWriter tree(writer, ids);
    WalkTree(document, TBinaryTreeWriter::TState{-1}, tree);
}

void ReadBinaryDocument(TBinXmlReader& reader, TXmlDocument& document) {
    ReadNameTable(reader, *document.NameTableObj);
    TBinaryTreeReader(reader, document).Read(document);
}

void LoadBinaryString(TXmlDocument& document, std::string_view text) {
    TStrXmlReader reader(text);
    document.ReplaceWithFreshNameTable();
    ReadBinaryDocument(reader, document);
}

void LoadBinaryStream(TXmlDocument& document, TXmlStream& stream) {
    document.ReplaceWithFreshNameTable();
    TStmXmlReader reader(stream, BinaryBufferSize);
    ReadBinaryDocument(reader, document);
}

std::string SaveBinaryString(TXmlDocument& document) {
    TStrXmlWriter writer(0, BinaryBufferSize);
    WriteBinaryDocument(writer, document);
    writer.Flush();
    return std::move(writer.Result);
}

void SaveBinaryStream(TXmlDocument& document, TXmlStream& stream, uint32_t options) {
    TStmXmlWriter writer(stream, options, BinaryBufferSize);
    WriteBinaryDocument(writer, document);
    writer.Finish();
}

}  // namespace AnsiXml
