// The XML text reader: recursive descent with one byte of look-ahead, one
// method per construct, over a string or a stream source.
#include "text/XmlReader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlLimits.h"
#include "model/XmlAttrIndex.h"
#include "model/XmlNodes.h"
#include "text/XmlScan.h"
#include "text/XmlSource.h"
#include "values/NameClasses.h"

namespace AnsiXml {

// ---- TXmlStmSource ------------------------------------------------------------

TXmlStmSource::TXmlStmSource(TXmlStream& stream, int32_t bufferSize)
    : Stream_(stream),
      Buffer_(new char[static_cast<size_t>(bufferSize)]()),
      BufferSize_(bufferSize),
      Start_(stream.Position()),
      Size_(stream.Size()),
      ToFetch_(Size_) {
    WindowStart_ = Cur_ = End_ = Buffer_.get();
    if (ToFetch_ > 0) {
        // The first window does not count as a refill of an earlier one.
        WindowOffset_ = 0;
        auto n = static_cast<size_t>(std::min<int64_t>(ToFetch_, BufferSize_));
        Stream_.ReadBuffer(Buffer_.get(), n);
        End_ = Buffer_.get() + n;
        ToFetch_ -= static_cast<int64_t>(n);
    }
}

bool TXmlStmSource::Refill() {
    if (ToFetch_ == 0) return false;
    auto n = static_cast<size_t>(std::min<int64_t>(ToFetch_, BufferSize_));
    WindowOffset_ += End_ - WindowStart_;
    Stream_.ReadBuffer(Buffer_.get(), n);
    WindowStart_ = Cur_ = Buffer_.get();
    End_ = Buffer_.get() + n;
    ToFetch_ -= static_cast<int64_t>(n);
    return true;
}

void TXmlStmSource::Reload(int64_t offset) {
    Stream_.SetPosition(Start_ + offset);
    ToFetch_ = Size_ - offset;
    auto n = static_cast<size_t>(std::min<int64_t>(ToFetch_, BufferSize_));
    Stream_.ReadBuffer(Buffer_.get(), n);
    WindowOffset_ = offset;
    WindowStart_ = Cur_ = Buffer_.get();
    End_ = Buffer_.get() + n;
    ToFetch_ -= static_cast<int64_t>(n);
}

// ---- TXmlParser ---------------------------------------------------------------

namespace {

constexpr unsigned char Lt = '<';

// The first number above the Unicode range: what a longer character
// reference saturates to.
constexpr uint32_t NotACharacter = 0x110000;

// The value of a digit of a character reference, or a value above 15 for a
// byte that is none (hex: whether letters count).
inline uint32_t DigitValue(unsigned char c, bool hex) noexcept {
    const uint32_t decimal = uint32_t{c} - '0';
    if (decimal < 10) return decimal;
    const uint32_t letter = (uint32_t{c} | 0x20) - 'a';  // "A" to "F" as "a" to "f"
    return hex && letter < 6 ? letter + 10 : 16;
}

// A reference at p ("&") that lies wholly before end and is one of the five
// entities or a character reference of a byte value in at most three decimal
// or two hexadecimal digits: its byte, with p moved past it. False for
// anything else, which ReadReference then reads, failures included. The
// byte after "&" tells the forms apart.
bool QuickReference(const char*& p, const char* end, char& byte) noexcept {
    const auto room = end - p;
    if (room < 4) return false;
    switch (p[1]) {
        case 'l':
        case 'g':
            if (p[2] != 't' || p[3] != ';') return false;
            byte = p[1] == 'l' ? '<' : '>';
            p += 4;
            return true;
        case 'a':
            if (room >= 5 && std::memcmp(p + 2, "mp;", 3) == 0) {
                byte = '&';
                p += 5;
                return true;
            }
            if (room < 6 || std::memcmp(p + 2, "pos;", 4) != 0) return false;
            byte = '\'';
            p += 6;
            return true;
        case 'q':
            if (room < 6 || std::memcmp(p + 2, "uot;", 4) != 0) return false;
            byte = '"';
            p += 6;
            return true;
        case '#': {
            const bool hex = p[2] == 'x';
            const char* q = p + (hex ? 3 : 2);
            const char* const last = q + (hex ? 2 : 3);  // past the most digits taken here
            uint32_t value = DigitValue(static_cast<unsigned char>(*q), hex);
            if (value > 15 || q + 1 >= end) return false;
            for (++q; q < end && q < last; ++q) {
                const uint32_t digit = DigitValue(static_cast<unsigned char>(*q), hex);
                if (digit > 15) break;
                value = value * (hex ? 16 : 10) + digit;
            }
            if (q >= end || *q != ';' || value > 0xFF) return false;
            byte = static_cast<char>(value);
            p = q + 1;
            return true;
        }
        default:
            return false;
    }
}

// The parse of one input into one node list: the source, the name table and
// the keep-whitespace flag, plus two reusable token buffers (texts and names).
class TXmlParser {
public:
    TXmlParser(TXmlSource& source, TXmlArena& arena, TXmlNameTable& names, bool keep)
        : Src_(source), Arena_(arena), Names_(names), Keep_(keep) {
        arena.UseTable(names);
    }

    // Reads nodes into owner's children until the end of input or "</";
    // depth counts the enclosing elements.
    void ParseNodes(TXmlNode* owner, int32_t depth);

private:
    // ---- Lexical operations ----
    // Passes over blanks; the usual case, none, without a call.
    void SkipBlanks() {
        if (Src_.AtEnd() || Scan::IsNotBlank(*Src_.Cur())) return;
        SkipBlanksAny();
    }
    void SkipBlanksAny();
    std::string_view ReadName(uint32_t& hash);
    // The first byte from p on, before end, that is not a name part; hash
    // goes on with the table's hash over the bytes passed.
    const char* PassNameParts(const char* p, const char* end, uint32_t& hash) const noexcept {
        uint32_t h = hash;
        while (p < end && (Classes_[static_cast<unsigned char>(*p)] & NamePart))
            h = h * 33 + static_cast<unsigned char>(*p++);
        hash = h;
        return p;
    }
    // The id of the name that is read; the usual name, ended in the window,
    // without a call.
    int32_t ReadNameId() {
        const char* start = Src_.Cur();
        const char* end = Src_.End();
        if (start < end && (Classes_[static_cast<unsigned char>(*start)] & NameStart)) {
            uint32_t hash = static_cast<unsigned char>(*start);
            const char* p = PassNameParts(start + 1, end, hash);
            if (p < end) {
                Src_.Seek(p);
                return KnownNameId({start, static_cast<size_t>(p - start)}, hash);
            }
        }
        uint32_t hash;
        std::string_view name = ReadName(hash);
        return KnownNameId(name, hash);
    }
    // The id of a name with its hash: from the names met so far, which
    // nearly every name of a document is (at no call), or from the table.
    int32_t KnownNameId(std::string_view name, uint32_t hash) {
        const TKnownName& known = Known_[KnownIndex(hash)];
        if (known.Hash == hash && known.Length == name.size() && Scan::SameBytes(known.Bytes, name.data(), name.size()))
            return known.Id;
        return LearnName(name, hash);
    }
    int32_t LearnName(std::string_view name, uint32_t hash);
    uint32_t ReadDecimal();
    uint32_t ReadHexadecimal();
    void KeepReferenceDigit(unsigned char c);
    char ReadReference();
    char TakeReference(const char* p, const char* end);
    void ExpectChar(char c);
    void ExpectText(std::string_view s);
    std::string_view ReadQuotedValue(char quote);
    // The places in Known_ of the attribute names of the last element of a
    // name, in order: the elements of one name mostly repeat them, so a
    // name at its guessed place is known by its bytes, with no hash.
    static constexpr int32_t GuessedAttrs = 8;
    using TAttrNameGuess = std::array<uint8_t, GuessedAttrs>;
    void ReadAttributes(TXmlBranch& node, TAttrNameGuess* guess = nullptr);
    void ReadPlainAttributes(TXmlBranch& node, TAttrNameGuess* guess);
    std::string_view ReadUntil(std::string_view terminator);
    void SkipUntil(char terminator);
    bool ReadTextRun(XmlValue& value);
    bool SkipBlankText();
    void CollectText(XmlValue& value);

    // ---- Constructs ----
    void ParseText(TXmlNode* owner);
    void ParseInstruction(TXmlNode* owner);
    void ParseComment(TXmlNode* owner);
    void ParseCData(TXmlNode* owner);
    void SkipDocType();
    void ParseElement(TXmlNode* owner, int32_t depth);

    // Makes room in owner for one more child.
    void Room(TXmlNode* owner);

    // One remembered name of this parse: its hash, its id and its bytes.
    struct TKnownName {
        uint32_t Hash;
        int32_t Id;
        uint8_t Length;  // 0 for an unused entry (names are never empty)
        char Bytes[23];
    };
    static constexpr size_t KnownNameCount = 256;
    static size_t KnownIndex(uint32_t hash) noexcept { return (hash ^ (hash >> 8)) % KnownNameCount; }
    // The remembered name that the bytes from name on spell, ended before
    // end, when the guess for the attribute at place names it; or null.
    const TKnownName* GuessedName(const TAttrNameGuess* guess, int32_t place, const char* name,
                                  const char* end) const noexcept {
        if (guess == nullptr || place >= GuessedAttrs) return nullptr;
        const TKnownName& known = Known_[(*guess)[static_cast<size_t>(place)]];
        if (known.Length == 0 || end - name <= known.Length || !Scan::SameBytes(known.Bytes, name, known.Length))
            return nullptr;
        return (Classes_[static_cast<unsigned char>(name[known.Length])] & NamePart) ? nullptr : &known;
    }

    TXmlSource& Src_;
    TXmlArena& Arena_;  // of the nodes made
    TXmlNameTable& Names_;
    bool Keep_;
    const TNameClasses& Classes_ = NameClasses();
    std::string Text_;  // texts, values, comments, CDATA, instruction data
    std::string Name_;  // names cut by a window's end, reference names and digits
    TXmlAttrIndex AttrIndex_;
    // The names met so far, by hash: a document repeats a few names many
    // times, and ids never change within a table, so most names are found
    // here without a walk through the table.
    std::array<TKnownName, KnownNameCount> Known_{};
    // The attribute count of the last element read, by its name id: elements
    // of one name mostly carry the same attributes, so a new one gets room
    // for as many at once rather than growing step by step.
    std::array<uint8_t, KnownNameCount> AttrCountHint_{};
    // The attribute names of the last element of a name (GuessedName).
    std::array<TAttrNameGuess, KnownNameCount> AttrNameGuess_{};
    // The same for children: the child count of the last element of a name,
    // and the guess for the element whose first child comes next, which Room
    // uses when it makes that element's child list.
    std::array<uint8_t, KnownNameCount> ChildCountHint_{};
    int32_t NextListHint_ = 0;
};

// Every node of a parse is on the list owner's table (the document's), so a
// new node goes in with AppendNewChild: room first, then the node, then the one
// count, and nothing can fail in between.
void TXmlParser::Room(TXmlNode* owner) {
    owner->MakeChildRoom(std::exchange(NextListHint_, 0));
}

// ---- Lexical operations -------------------------------------------------------

void TXmlParser::SkipBlanksAny() {
    while (!Src_.AtEnd()) {
        const char* end = Src_.End();
        const char* p = Scan::SkipBlanks(Src_.Cur(), end);
        if (p < end) {
            Src_.Seek(p);
            return;
        }
        Src_.Seek(end);
    }
}

// A name; the view stays valid until the next name is read. The hash of the
// name table is computed on the way.
std::string_view TXmlParser::ReadName(uint32_t& hash) {
    const TNameClasses& classes = Classes_;
    if (!(classes[Src_.CurrentChar()] & NameStart)) Src_.Fail("Имя должно начинаться с буквы или \"_\"");
    const char* start = Src_.Cur();
    const char* end = Src_.End();
    uint32_t h = static_cast<unsigned char>(*start);
    const char* p = PassNameParts(start + 1, end, h);
    if (p < end || Src_.Stable()) {
        Src_.Seek(p);
        hash = h;
        return {start, static_cast<size_t>(p - start)};
    }
    // The name runs into the next window: collect it in the name token.
    Name_.assign(start, p);
    Src_.Seek(p);
    while (!Src_.AtEnd() && (classes[Src_.CurrentChar()] & NamePart)) {
        h = h * 33 + Src_.CurrentChar();
        Name_ += static_cast<char>(Src_.CurrentChar());
        Src_.Next();
    }
    hash = h;
    return Name_;
}

// The id of a name that is not among the names met so far, from the
// table; it is remembered in the place of the one of its hash before.
int32_t TXmlParser::LearnName(std::string_view name, uint32_t hash) {
    TKnownName& known = Known_[KnownIndex(hash)];
    int32_t id = Names_.NameToIdHashed(name, hash);
    if (name.size() <= sizeof known.Bytes) {
        known.Hash = hash;
        known.Id = id;
        known.Length = static_cast<uint8_t>(name.size());
        std::memcpy(known.Bytes, name.data(), name.size());
    }
    return id;
}

// The number of a character reference. It saturates at NotACharacter, so
// digits beyond 32 bits never wrap round to a character; the digits as
// written go to Name_ for a failure message.
uint32_t TXmlParser::ReadDecimal() {
    uint32_t value = 0;
    Name_.clear();
    for (unsigned char c = Src_.CurrentChar(); !Src_.AtEnd() && c >= '0' && c <= '9'; c = Src_.CurrentChar()) {
        value = std::min<uint32_t>(value * 10 + (c - '0'), NotACharacter);
        KeepReferenceDigit(c);
        Src_.Next();
    }
    if (Name_.empty()) Src_.Fail("Ожидается число");
    return value;
}

uint32_t TXmlParser::ReadHexadecimal() {
    uint32_t value = 0;
    Name_.clear();
    for (;;) {
        unsigned char c = Src_.CurrentChar();
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = std::min<uint32_t>(value * 16 + digit, NotACharacter);
        KeepReferenceDigit(c);
        Src_.Next();
    }
    if (Name_.empty()) Src_.Fail("Ожидается шестнадцатеричное число");
    return value;
}

// Keeps the first digits of a reference for its failure message; a long run
// of digits is shown cut, with "..." in place of the rest.
void TXmlParser::KeepReferenceDigit(unsigned char c) {
    constexpr size_t Shown = 24;
    if (Name_.size() < Shown) {
        Name_ += static_cast<char>(c);
    } else if (Name_.size() == Shown) {
        Name_ += "...";
    }
}

// A character or entity reference, as the byte it stands for. A character
// reference from 0 to 255 is the byte of that value, as files of the 8-bit
// page write them; above 255 only a Unicode character can be meant, which is
// stored as its windows-1251 byte. A character the page lacks, or a number
// that is no character at all, fails: the reader never makes up a byte.
char TXmlParser::ReadReference() {
    if (!Src_.Next()) Src_.Fail("Ожидается \"#\" или имя упрамляющего символа");
    if (Src_.CurrentChar() == '#') {
        if (!Src_.Next()) Src_.Fail("Ожидается число");
        const bool hex = Src_.CurrentChar() == 'x';
        if (hex) Src_.Next();
        const uint32_t value = hex ? ReadHexadecimal() : ReadDecimal();
        ExpectChar(';');
        if (value <= 0xFF) return static_cast<char>(value);
        char byte;
        if (value < NotACharacter && UnicodeToCp1251(value, byte)) return byte;
        const std::string reference = (hex ? "&#x" : "&#") + Name_ + ";";
        if (value >= NotACharacter || (value >= 0xD800 && value <= 0xDFFF))
            Src_.Fail(FillMessage("Ссылка \"%s\" не обозначает символ Юникода", {reference}));
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
        Src_.Fail(FillMessage("Символ \"%s\" (%s) отсутствует в кодовой странице windows-1251", {reference, code}));
    }
    // The name is judged after the semicolon, whose read may move the window.
    uint32_t hash;
    std::string_view name = ReadName(hash);
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};
    int character = -1;
    for (const auto& [entity, c] : Entities) {
        if (name == entity) character = static_cast<unsigned char>(c);
    }
    ExpectChar(';');
    if (character < 0) Src_.Fail("Некорректное имя управляющего символа");
    return static_cast<char>(character);
}

void TXmlParser::ExpectChar(char c) {
    if (Src_.AtEnd() || Src_.CurrentChar() != static_cast<unsigned char>(c)) {
        Src_.Fail(FillMessage("Ожидается \"%c\"", {Cp1251ToUtf8(std::string_view(&c, 1))}));
    }
    Src_.Next();
}

void TXmlParser::ExpectText(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (Src_.AtEnd() || Src_.CurrentChar() != static_cast<unsigned char>(s[i])) {
            Src_.Fail(FillMessage("Ожидается \"%s\"", {Cp1251ToUtf8(s.substr(i))}));
        }
        Src_.Next();
    }
}

// A quoted attribute value, references decoded (current char: the quote).
std::string_view TXmlParser::ReadQuotedValue(char quote) {
    Src_.Next();
    bool token = false;
    const char* start = Src_.Cur();
    for (;;) {
        const char* end = Src_.End();
        const char* p = Scan::FindValueStop(Src_.Cur(), end, quote);
        // The whole value in one run, which stays valid past the closing quote.
        if (!token && p < end && *p == quote && (p + 1 < end || Src_.Stable())) {
            Src_.Seek(p + 1);
            return {start, static_cast<size_t>(p - start)};
        }
        if (!token) Text_.clear();
        token = true;
        Text_.append(Src_.Cur(), p);
        Src_.Seek(p);
        if (Src_.AtEnd()) break;
        if (p == end) continue;  // a new window
        if (*p == quote) {
            Src_.Next();
            return Text_;
        }
        if (*p == '<') Src_.Fail("Символ \"<\" не может использоваться в значениях атрибутов");
        Text_ += TakeReference(p, end);
    }
    Src_.Fail(FillMessage("Ожидается \"%s\"", {std::string(1, quote)}));
}

// The usual attributes, name="value" written without blanks around "=" and
// without references, with a few blanks before each, read straight from the
// window while it holds them whole. The source is left at the first byte
// that this does not read: the end of the tag, or an attribute of another
// form or cut by the window's end, which the general steps of ReadAttributes
// then read, failures included.
void TXmlParser::ReadPlainAttributes(TXmlBranch& node, TAttrNameGuess* guess) {
    const TNameClasses& classes = Classes_;
    const char* p = Src_.Cur();
    const char* const end = Src_.End();
    for (;;) {
        p = Scan::SkipShortBlanks(p, end);
        if (p == end || !(classes[static_cast<unsigned char>(*p)] & NameStart)) break;
        const char* name = p;
        const int32_t place = node.AttrCount_;
        const TKnownName* guessed = GuessedName(guess, place, name, end);
        uint32_t hash = 0;
        const char* q;
        if (guessed != nullptr) {
            q = name + guessed->Length;
        } else {
            hash = static_cast<unsigned char>(*name);
            q = PassNameParts(name + 1, end, hash);
        }
        if (end - q < 2 || *q != '=' || (q[1] != '"' && q[1] != '\'')) break;
        const char quote = q[1];
        const char* value = q + 2;
        const char* stop = Scan::FindValueStop(value, end, quote);
        if (stop == end || *stop != quote) break;
        int32_t nameId;
        if (guessed != nullptr) {
            nameId = guessed->Id;
        } else {
            nameId = KnownNameId({name, static_cast<size_t>(q - name)}, hash);
            if (guess != nullptr && place < GuessedAttrs)
                (*guess)[static_cast<size_t>(place)] = static_cast<uint8_t>(KnownIndex(hash));
        }
        const auto size = static_cast<size_t>(stop - value);
        if (size <= TXmlArena::InlineText && static_cast<size_t>(end - value) >= TXmlArena::InlineText) {
            AttrIndex_.SetInlineText(node, nameId, value, size);  // most values: short, with more bytes after
        } else {
            AttrIndex_.SetText(node, nameId, Arena_, {value, size});
        }
        p = stop + 1;
    }
    Src_.Seek(p);  // only now: a stream's next window replaces these bytes
}

void TXmlParser::ReadAttributes(TXmlBranch& node, TAttrNameGuess* guess) {
    const TNameClasses& classes = Classes_;
    AttrIndex_.Begin();
    for (;;) {
        ReadPlainAttributes(node, guess);
        SkipBlanks();
        if (Src_.AtEnd() || !(classes[Src_.CurrentChar()] & NameStart)) return;
        int32_t nameId = ReadNameId();
        SkipBlanks();
        ExpectChar('=');
        SkipBlanks();
        if (Src_.AtEnd()) Src_.Fail("Ожидается значение атрибута");
        char quote = static_cast<char>(Src_.CurrentChar());
        if (quote != '\'' && quote != '"') Src_.Fail("Ожидается строковая константа");
        AttrIndex_.SetText(node, nameId, Arena_, ReadQuotedValue(quote));
    }
}

// Everything before the first occurrence of the terminator, which is consumed.
std::string_view TXmlParser::ReadUntil(std::string_view terminator) {
    // The usual case, the terminator in the window with a byte after it
    // (or in a string read in place): the bytes before it, where they lie,
    // valid until the source moves again.
    const char* start = Src_.Cur();
    const std::string_view rest(start, static_cast<size_t>(Src_.End() - start));
    const size_t at = rest.find(terminator);
    if (at != std::string_view::npos && (at + terminator.size() < rest.size() || Src_.Stable())) {
        Src_.Seek(start + at + terminator.size());
        return rest.substr(0, at);
    }
    Text_.clear();
    const char last = terminator.back();
    while (!Src_.AtEnd()) {
        const char* p = Src_.Cur();
        const char* end = Src_.End();
        const void* hit = std::memchr(p, last, static_cast<size_t>(end - p));
        if (hit == nullptr) {
            Text_.append(p, end);
            Src_.Seek(end);
            continue;
        }
        const char* q = static_cast<const char*>(hit);
        Text_.append(p, q + 1);
        Src_.Seek(q);
        Src_.Next();
        if (Text_.size() >= terminator.size() && std::string_view(Text_).ends_with(terminator)) {
            Text_.resize(Text_.size() - terminator.size());
            return Text_;
        }
    }
    Src_.Fail(FillMessage("Ожидается \"%s\"", {terminator}));
}

// Passes over a terminator byte and everything before it without storing
// any of it (what the reader drops).
void TXmlParser::SkipUntil(char terminator) {
    while (!Src_.AtEnd()) {
        const char* p = Src_.Cur();
        const void* hit = std::memchr(p, terminator, static_cast<size_t>(Src_.End() - p));
        if (hit == nullptr) {
            Src_.Seek(Src_.End());
            continue;
        }
        Src_.Seek(static_cast<const char*>(hit));
        Src_.Next();
        return;
    }
    Src_.Fail(FillMessage("Ожидается \"%s\"", {std::string_view(&terminator, 1)}));
}

// Character data up to the next "<" or the end, references decoded, as
// value. Unless whitespace is kept, blank text (bytes up to 0x20 and
// references to them), which makes no node, is only scanned, never stored,
// however long: the result is then false and value untouched. Text with any
// other byte is read again from its start.
bool TXmlParser::ReadTextRun(XmlValue& value) {
    if (!Keep_) {
        const int64_t start = Src_.Offset();
        if (SkipBlankText()) return false;
        Src_.Rewind(start);
    }
    CollectText(value);
    return true;
}

// The reference at p, where the source stands, as its byte; the source moves
// past it. One whole in the window is decoded in place.
char TXmlParser::TakeReference(const char* p, const char* end) {
    char c;
    if (const char* after = p; QuickReference(after, end, c)) {
        Src_.Seek(after);
        return c;
    }
    return ReadReference();
}

// Passes over blank character data; true when it ends at "<" or the end of
// input, false at the first byte (or reference) of another kind.
bool TXmlParser::SkipBlankText() {
    while (!Src_.AtEnd()) {
        const char* end = Src_.End();
        const char* p = Scan::SkipBlanks(Src_.Cur(), end);
        if (p == end) {
            Src_.Seek(end);
            continue;
        }
        if (*p != '&') {
            Src_.Seek(p);
            return *p == '<';
        }
        Src_.Seek(p);
        if (static_cast<unsigned char>(TakeReference(p, end)) > 0x20) return false;
    }
    return true;
}

// Where a text with references is decoded: the free room of the arena's
// page, from which the arena keeps it with one short copy, or, once it
// outgrows that room, Text_.
class TTextOut {
public:
    TTextOut(TXmlArena& arena, std::string& spill) noexcept : Arena_(arena), Spill_(spill) {
        size_t size;
        Room_ = Out_ = arena.TextRoom(size);
        End_ = Room_ + size;
    }
    // A text left unkept by a failure gives its room back.
    ~TTextOut() {
        if (!Kept_) Arena_.GiveBackTextRoom();
    }
    TTextOut(const TTextOut&) = delete;
    TTextOut& operator=(const TTextOut&) = delete;
    // Appends the n bytes at bytes, before readable, the end of the bytes
    // that may be read there. The usual run, short and with bytes to spare
    // on both sides, goes sixteen bytes at a time, past its end, without a
    // call.
    void Append(const char* bytes, size_t n, const char* readable) {
        constexpr size_t Chunk = 16;
        if (n + Chunk <= static_cast<size_t>(End_ - Out_) && n + Chunk <= static_cast<size_t>(readable - bytes)) {
            for (size_t i = 0; i < n; i += Chunk)
                std::memcpy(Out_ + i, bytes + i, Chunk);
            Out_ += n;
        } else if (n <= static_cast<size_t>(End_ - Out_)) {
            std::memcpy(Out_, bytes, n);
            Out_ += n;
        } else {
            SpillAppend(bytes, n);
        }
    }
    void Append(char c) {
        if (Out_ < End_) {
            *Out_++ = c;
        } else {
            SpillAppend(&c, 1);
        }
    }
    // Sets value to the text written.
    void Keep(XmlValue& value) {
        Kept_ = true;
        if (!Spilled_) {
            Arena_.KeepText(value, Room_, static_cast<size_t>(Out_ - Room_));
        } else {
            Arena_.KeepText(value, Room_, 0);  // the room goes back whole
            Arena_.SetText(value, Spill_);
        }
    }

private:
    void SpillAppend(const char* bytes, size_t n) {
        if (!Spilled_) {
            Spill_.assign(Room_, Out_);
            Spilled_ = true;
            End_ = Out_;  // nothing more fits in the room
        }
        Spill_.append(bytes, n);
    }

    TXmlArena& Arena_;
    std::string& Spill_;
    char* Room_;
    char* Out_;
    char* End_;
    bool Spilled_ = false;
    bool Kept_ = false;
};

// Character data up to the next "<" or the end, references decoded, as value.
void TXmlParser::CollectText(XmlValue& value) {
    const char* start = Src_.Cur();
    const char* end = Src_.End();
    const char* p = Scan::FindTextStop(start, end);
    if (p < end ? *p == Lt : Src_.Stable()) {  // one run
        Src_.Seek(p);
        Arena_.SetText(value, {start, static_cast<size_t>(p - start)});
        return;
    }
    TTextOut out(Arena_, Text_);
    for (;;) {
        // Runs and the references between them that the window holds whole
        // are decoded without moving the source.
        char c;
        for (const char* after = p; p < end && *p == '&' && QuickReference(after, end, c); after = p) {
            out.Append(start, static_cast<size_t>(p - start), end);
            out.Append(c);
            start = after;
            p = Scan::FindTextStop(start, end);
        }
        out.Append(start, static_cast<size_t>(p - start), end);
        Src_.Seek(p);
        if (Src_.AtEnd() || Src_.CurrentChar() == Lt) break;
        if (Src_.CurrentChar() == '&') {
            c = TakeReference(Src_.Cur(), Src_.End());
            out.Append(c);
        }
        start = Src_.Cur();
        end = Src_.End();
        p = Scan::FindTextStop(start, end);
    }
    out.Keep(value);
}

// ---- Constructs ---------------------------------------------------------------

void TXmlParser::ParseNodes(TXmlNode* owner, int32_t depth) {
    while (!Src_.AtEnd()) {
        ParseText(owner);
        if (Src_.CurrentChar() != Lt || !Src_.Next()) continue;
        switch (Src_.CurrentChar()) {
            case '/':
                return;
            case '?':
                ParseInstruction(owner);
                break;
            case '!':
                if (!Src_.Next()) continue;
                if (Src_.CurrentChar() == '-') {
                    ParseComment(owner);
                } else if (Src_.CurrentChar() == '[') {
                    ParseCData(owner);
                } else {
                    SkipDocType();
                }
                break;
            default:
                ParseElement(owner, depth);
                break;
        }
    }
}

void TXmlParser::ParseText(TXmlNode* owner) {
    XmlValue text;
    if (!Keep_) {
        // The usual cases, told by the first bytes of the window: a line
        // break and indentation up to markup make no node; text that begins
        // with a byte other than a blank or "&" is not blank text.
        const char* p = Src_.Cur();
        const char* end = Src_.End();
        const char* q = Scan::SkipShortBlanks(p, end);
        if (q < end && *q == Lt) {
            Src_.Seek(q);
            return;
        }
        if (q == p && *p != '&') {
            CollectText(text);
        } else if (!ReadTextRun(text)) {
            return;
        }
    } else {
        ReadTextRun(text);
    }
    // The text's bytes are cut before the node: a text decoded in the
    // arena's free room is kept before anything else is cut.
    Room(owner);
    owner->AppendNewChild(MakeObject<TXmlText>(&Arena_, Names_, std::move(text)));
}

void TXmlParser::ParseInstruction(TXmlNode* owner) {
    Src_.Next();
    int32_t targetId = ReadNameId();
    Room(owner);
    auto* instruction = MakeObject<TXmlProcessingInstruction>(&Arena_, Names_, targetId, XmlValue());
    owner->AppendNewChild(instruction);
    if (targetId == Names_.XmlId) {
        ReadAttributes(*instruction);
        ExpectText("?>");
    } else {
        instruction->Data = TNodeString(Arena_.Text(ReadUntil("?>")));
    }
}

void TXmlParser::ParseComment(TXmlNode* owner) {
    ExpectText("--");
    std::string_view text = ReadUntil("-->");
    Room(owner);
    owner->AppendNewChild(MakeObject<TXmlComment>(&Arena_, Names_, Arena_.Text(text)));
}

void TXmlParser::ParseCData(TXmlNode* owner) {
    ExpectText("[CDATA[");
    std::string_view text = ReadUntil("]]>");
    Room(owner);
    owner->AppendNewChild(MakeObject<TXmlCDATASection>(&Arena_, Names_, Arena_.Text(text)));
}

void TXmlParser::SkipDocType() {
    ExpectText("DOCTYPE");
    SkipUntil('>');
}

void TXmlParser::ParseElement(TXmlNode* owner, int32_t depth) {
    int32_t nameId = ReadNameId();
    if (Src_.AtEnd()) Src_.Fail("Не завершено определение элемента");
    unsigned char c = Src_.CurrentChar();
    if (c > 0x20 && c != '/' && c != '>') Src_.Fail("Некорретный символ в имени элемента");
    if (depth >= MaxNestingDepth) Src_.Fail("Превышена допустимая глубина вложенности элементов");
    Room(owner);
    auto* element = MakeObject<TXmlElement>(&Arena_, Names_, nameId);
    owner->AppendNewChild(element);
    const size_t slot = static_cast<uint32_t>(nameId) % KnownNameCount;
    uint8_t& hint = AttrCountHint_[slot];
    if (hint > 0) TXmlAttrIndex::Reserve(*element, Arena_, hint);
    ReadAttributes(*element, &AttrNameGuess_[slot]);
    if (element->AttrCount_ != element->Store_.AttrCapacity_) element->FitAttrs();
    hint = static_cast<uint8_t>(std::min<int32_t>(element->AttrCount_, 255));
    // The start tag's end, "/>" or ">", mostly whole in the window.
    const char* p = Src_.Cur();
    if (Src_.End() - p >= 2 && p[0] == '/' && p[1] == '>') {
        Src_.Seek(p + 2);
        return;
    }
    if (Src_.CurrentChar() == '/') {
        ExpectText("/>");
        return;
    }
    ExpectChar('>');
    uint8_t& childHint = ChildCountHint_[static_cast<uint32_t>(nameId) % KnownNameCount];
    NextListHint_ = childHint;
    ParseNodes(element, depth + 1);
    NextListHint_ = 0;
    childHint = static_cast<uint8_t>(std::min<int32_t>(element->ChildCount(), 255));
    const std::string& name = Names_.Name(nameId);
    p = Src_.Cur();
    // The usual end tag, "</name>" whole in the window (the source stands
    // at its "/"), is passed at once; any other goes step by step.
    if (static_cast<size_t>(Src_.End() - p) > name.size() + 1 && *p == '/' && p[name.size() + 1] == '>' &&
        Scan::SameBytes(p + 1, name.data(), name.size())) {
        Src_.Seek(p + name.size() + 2);
        return;
    }
    ExpectChar('/');
    p = Src_.Cur();
    if (static_cast<size_t>(Src_.End() - p) > name.size() && Scan::SameBytes(p, name.data(), name.size())) {
        Src_.Seek(p + name.size());  // the window holds a byte past the name: no refill
    } else {
        ExpectText(name);  // across a window's end, or the failure with its message
    }
    SkipBlanks();
    ExpectChar('>');
}

}  // namespace

// ---- Entry --------------------------------------------------------------------

void ReadXmlText(TXmlSource& source, TXmlNode& owner, bool keepWhitespace) {
    TXmlParser parser(source, owner.CreationArena(), *owner.NameTableObj, keepWhitespace);
    owner.ChildList();
    parser.ParseNodes(&owner, 0);
}

void LoadXmlString(TXmlDocument& document, std::string_view text) {
    TXmlStrSource source(text);
    ReadXmlText(source, document, document.KeepWhitespace_);
}

void LoadXmlStream(TXmlDocument& document, TXmlStream& stream) {
    constexpr int32_t BufferSize = 65536;
    TXmlStmSource source(stream, BufferSize);
    ReadXmlText(source, document, document.KeepWhitespace_);
}

}  // namespace AnsiXml
