// The XML text writer: every node written into one output buffer, in the
// indented layout or (with KeepWhitespace) the compact one. The tree is walked
// as the binary writer walks it (model/XmlTreeWalk.h), on a stack of its own,
// so any depth writes on a small stack.
#include "text/XmlWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlLimits.h"
#include "model/XmlNodes.h"
#include "model/XmlTreeWalk.h"
#include "text/XmlScan.h"

namespace AnsiXml {

// ---- Escaping -----------------------------------------------------------------

namespace {

// The entity that stands for one of the bytes " & < >.
constexpr std::string_view EntityOf(char c) noexcept {
    switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        default:
            return "&gt;";
    }
}

// ---- Copies ----

// Copies n bytes: most pieces of the text (names, values, markup) are
// short, and two word moves that may overlap copy them without a call.
inline void CopyBytes(char* to, const char* from, size_t n) noexcept {
    const auto move = [to, from, n]<class TWord>(TWord) {
        TWord head, tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    };
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        move(uint64_t{});
    } else if (n >= 4) {
        move(uint32_t{});
    } else if (n >= 2) {
        move(uint16_t{});
    } else if (n == 1) {
        *to = *from;
    }
}

// ---- Indentation ----

// A line break and the indentation of the deepest element: the bytes in
// front of a start tag at depth d are its first 2 + d, those in front of an
// end tag without a break its d tabs.
constexpr std::array<char, 2 + MaxNestingDepth> BreakAndTabs = [] {
    std::array<char, 2 + MaxNestingDepth> t{};
    t[0] = '\r';
    t[1] = '\n';
    for (size_t i = 2; i < t.size(); ++i)
        t[i] = '\t';
    return t;
}();

// The size of the last whole document written on this thread: the room that
// the next one takes at once, since a program mostly writes one document
// again or another much like it. Other nodes grow their room as they go, so
// that the text of a small node never takes the room of a large document.
thread_local size_t LastDocumentSize = 0;

// ---- TXmlWriter ---------------------------------------------------------------

// Writes nodes into one buffer: the caller's string, grown ahead of the
// writing and filled through a cursor, then cut to what was written. Tracks
// the position of the last line-break byte written, so that an element can
// tell whether its content holds one without scanning it again.
class TXmlWriter {
public:
    // What the walk keeps of a node whose children are written.
    struct TState {
        int32_t Depth;        // the node's own indentation depth; its children's less one
        bool Compact;         // the layout of its children
        size_t ContentStart;  // elements: where the content begins
        size_t OpenEnd;       // elements: where the start tag's ">" stands
    };

    // Writes after what out holds; a document into an empty string takes
    // the room of the last one written at once.
    TXmlWriter(std::string& out, bool document);
    // Cuts out to what was written (also when a failure passes through).
    ~TXmlWriter();
    TXmlWriter(const TXmlWriter&) = delete;
    TXmlWriter& operator=(const TXmlWriter&) = delete;

    // Writes node and its subtree with the layout of its owner document.
    void Write(TXmlNode& top) { WalkTree(top, TState{-1, top.KeepsWhitespace(), 0, 0}, *this); }

    // ---- The walk's visits ----
    bool Enter(TXmlElement& element, const TState& parent, TState& own);
    void Leave(TXmlElement& element, TState& own) { CloseElement(element, own); }
    bool Enter(TXmlDocument& document, const TState& parent, TState& own);
    bool Enter(TXmlText& text, const TState&, TState&);
    bool Enter(TXmlComment& comment, const TState&, TState&);
    bool Enter(TXmlCDATASection& cdata, const TState&, TState&);
    bool Enter(TXmlProcessingInstruction& instruction, const TState&, TState&);
    template <class TNode>
    void Leave(TNode&, TState&) {}

private:
    // ---- The buffer ----
    // Room for n more bytes at the cursor.
    char* Room(size_t n) {
        if (static_cast<size_t>(Limit_ - Cur_) < n) Grow(n);
        return Cur_;
    }
    void Grow(size_t n);
    // The offset of the cursor in the string.
    size_t Size() const noexcept { return static_cast<size_t>(Cur_ - Out_.data()); }
    // Bytes whose line breaks the layout need not note (markup, plain names).
    void Put(std::string_view s) {
        CopyBytes(Room(s.size()), s.data(), s.size());
        Cur_ += s.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++Cur_;
    }
    // A line break and the indentation of depth.
    void PutBreakAndIndent(int32_t depth) {
        Put({BreakAndTabs.data(), 2 + static_cast<size_t>(depth)});
        LastBreak_ = Size() - 1 - static_cast<size_t>(depth);
    }
    void PutIndent(int32_t depth) { Put({BreakAndTabs.data() + 2, static_cast<size_t>(depth)}); }

    // ---- Text ----
    void Append(std::string_view s);
    // True for a name id without a line break in its name.
    bool PlainName(const TXmlNameTable& names, int32_t id) {
        auto index = static_cast<size_t>(id);
        if (&names == NamesSeen_ && id >= 0 && index < NameBreaks_.size() && NameBreaks_[index] != 0)
            return NameBreaks_[index] == 1;
        return LookAtName(names, id);
    }
    bool LookAtName(const TXmlNameTable& names, int32_t id);
    void AppendName(const TXmlNameTable& names, int32_t id);
    void AppendEscaped(std::string_view s);
    void MarkBreaks(size_t start);
    void AppendValue(const XmlValue& value);
    void AppendAttributes(const TXmlNode& node);
    void CloseElement(const TXmlElement& element, const TState& state);

    std::string& Out_;
    const size_t Base_;                     // where this writer's bytes begin
    const bool WholeDocument_;              // a document alone in the string
    char* Cur_;                             // the cursor
    char* Limit_;                           // the end of the room
    size_t LastBreak_ = std::string::npos;  // position of the last CR or LF
    // Per name id of NamesSeen_: 0 not yet looked at, 1 a name without a line
    // break, 2 one with (names set through the interfaces may hold any byte).
    const TXmlNameTable* NamesSeen_ = nullptr;
    std::vector<unsigned char> NameBreaks_;
};

// The room is reserved, and filled only as it is written.
TXmlWriter::TXmlWriter(std::string& out, bool document)
    : Out_(out), Base_(out.size()), WholeDocument_(document && Base_ == 0) {
    if (WholeDocument_ && LastDocumentSize > Out_.capacity()) Out_.reserve(LastDocumentSize);
    Cur_ = Limit_ = Out_.data() + Base_;
}

// A text much smaller than its room gives the rest back (the room of a
// larger text written before it).
TXmlWriter::~TXmlWriter() {
    const size_t size = Size();
    Out_.resize(size);
    if (WholeDocument_) LastDocumentSize = size;
    if (Out_.capacity() - size > size + 65536) Out_.shrink_to_fit();
}

// The string is filled ahead of the cursor a step at a time, so that the
// zeros that resize writes are still in the cache when the text overwrites
// them; past its capacity it doubles (or takes n, when more).
constexpr size_t FillStep = 64 * 1024;

void TXmlWriter::Grow(size_t n) {
    const size_t used = Size();
    if (Out_.capacity() - used < n) Out_.reserve(std::max(used + n, 2 * Out_.capacity()));
    Out_.resize(std::min(Out_.capacity(), used + std::max(n, FillStep)));
    Cur_ = Out_.data() + used;
    Limit_ = Out_.data() + Out_.size();
}

// Notes the last line break among the bytes written from start on.
void TXmlWriter::MarkBreaks(size_t start) {
    const char* begin = Out_.data();
    for (const char* p = begin + start; (p = Scan::FindLineBreak(p, Cur_)) < Cur_; ++p)
        LastBreak_ = static_cast<size_t>(p - begin);
}

void TXmlWriter::Append(std::string_view s) {
    size_t start = Size();
    Put(s);
    MarkBreaks(start);
}

// Looks at a name id not met yet (PlainName): each id of the document's
// table is looked at once.
bool TXmlWriter::LookAtName(const TXmlNameTable& names, int32_t id) {
    if (id < 0) return false;
    if (&names != NamesSeen_) {
        NamesSeen_ = &names;
        NameBreaks_.clear();
    }
    auto index = static_cast<size_t>(id);
    if (index >= NameBreaks_.size()) NameBreaks_.resize(index + 1, 0);
    if (NameBreaks_[index] == 0) NameBreaks_[index] = names.Name(id).find_first_of("\r\n") == std::string::npos ? 1 : 2;
    return NameBreaks_[index] == 1;
}

// A name, with its line breaks noted when it has any.
void TXmlWriter::AppendName(const TXmlNameTable& names, int32_t id) {
    if (id < 0) return;
    if (PlainName(names, id)) {
        Put(names.Name(id));
    } else {
        Append(names.Name(id));
    }
}

// Runs of bytes that need no care go out whole, an entity stands for each of
// " & < >, and a CR or LF is noted for the layout.
void TXmlWriter::AppendEscaped(std::string_view s) {
    const char* q = s.data();
    const char* end = q + s.size();
    for (;;) {
        const char* run = q;
        q = Scan::FindEscapeOrBreak(q, end);
        const auto length = static_cast<size_t>(q - run);
        // The run and the longest entity, in one piece of room.
        char* p = Room(length + 6);
        CopyBytes(p, run, length);
        p += length;
        if (q == end) {
            Cur_ = p;
            return;
        }
        if (*q == '\r' || *q == '\n') {
            *p++ = *q;
            LastBreak_ = static_cast<size_t>(p - Out_.data()) - 1;
        } else {
            const std::string_view entity = EntityOf(*q);
            std::memcpy(p, entity.data(), entity.size());
            p += entity.size();
        }
        Cur_ = p;
        ++q;
    }
}

void TXmlWriter::AppendValue(const XmlValue& value) {
    if (value.Kind() == ValueKind::String) {
        AppendEscaped(value.StringPayload());
    } else {
        AppendEscaped(ValueToText(value));
    }
}

// The usual attribute, a String whose bytes need no care and a name without
// a line break, goes out in one piece; any other through the general steps.
void TXmlWriter::AppendAttributes(const TXmlNode& node) {
    const TXmlNameTable& names = *node.NameTableObj;
    const TXmlAttrData* attrs = node.Attrs();
    for (int32_t i = 0; i < node.AttrCount_; ++i) {
        const TXmlAttrData& attr = attrs[i];
        if (attr.Value.Kind() == ValueKind::String && PlainName(names, attr.NameId)) {
            std::string_view name = names.Name(attr.NameId);
            std::string_view value = attr.Value.StringPayload();
            if (Scan::FindEscapeOrBreak(value.data(), value.data() + value.size()) == value.data() + value.size()) {
                char* p = Room(name.size() + value.size() + 4);
                *p++ = ' ';
                CopyBytes(p, name.data(), name.size());
                p += name.size();
                *p++ = '=';
                *p++ = '"';
                CopyBytes(p, value.data(), value.size());
                p += value.size();
                *p++ = '"';
                Cur_ = p;
                continue;
            }
        }
        Put(' ');
        AppendName(names, attr.NameId);
        Put("=\"");
        AppendValue(attr.Value);
        Put('"');
    }
}

// ---- Leaves ----

bool TXmlWriter::Enter(TXmlText& text, const TState&, TState&) {
    AppendValue(text.Value);
    return false;
}

bool TXmlWriter::Enter(TXmlComment& comment, const TState&, TState&) {
    Put("<!--");
    Append(comment.Data);
    Put("-->");
    return false;
}

// The text as one or more sections, split so that none holds "]]>".
bool TXmlWriter::Enter(TXmlCDATASection& cdata, const TState&, TState&) {
    const size_t start = Size();
    std::string_view s = cdata.Data;
    for (size_t end; (end = s.find("]]>")) != std::string_view::npos; s.remove_prefix(end + 1)) {
        Put("<![CDATA[");
        Put(s.substr(0, end + 1));
        Put("]]>");
    }
    Put("<![CDATA[");
    Put(s);
    Put("]]>");
    MarkBreaks(start);
    return false;
}

bool TXmlWriter::Enter(TXmlProcessingInstruction& instruction, const TState&, TState&) {
    Put("<?");
    AppendName(*instruction.NameTableObj, instruction.Store_.OwnNameId);
    if (!instruction.Data.empty()) {
        Put(' ');
        Append(instruction.Data);
    } else {
        AppendAttributes(instruction);
    }
    Put("?>");
    return false;
}

// ---- Elements and documents ----

// A document's children stand at its own depth, an element's one deeper.
bool TXmlWriter::Enter(TXmlDocument& document, const TState& parent, TState& own) {
    own = {parent.Depth, document.KeepWhitespace_, 0, 0};
    return true;
}

// An element with children has them written next, then its end tag.
bool TXmlWriter::Enter(TXmlElement& element, const TState& parent, TState& own) {
    const int32_t depth = parent.Depth + 1;
    if (depth >= MaxNestingDepth) RaiseXmlError("Превышена допустимая глубина вложенности элементов");
    if (!parent.Compact) PutBreakAndIndent(depth);
    Put('<');
    AppendName(*element.NameTableObj, element.Store_.OwnNameId);
    AppendAttributes(element);
    own = {depth, parent.Compact, 0, Size()};
    Put('>');
    own.ContentStart = Size();
    if (element.HasChildren()) return true;
    if (!element.StoredValue().IsEmpty()) AppendValue(element.StoredValue());
    CloseElement(element, own);
    return false;
}

void TXmlWriter::CloseElement(const TXmlElement& element, const TState& state) {
    size_t contentLength = Size() - state.ContentStart;
    if (contentLength == 0) {
        Cur_ = Out_.data() + state.OpenEnd;
        Put("/>");
        return;
    }
    if (!state.Compact && LastBreak_ != std::string::npos && LastBreak_ >= state.ContentStart) {
        bool endsWithBreak = contentLength > 1 && Cur_[-2] == '\r' && Cur_[-1] == '\n';
        if (endsWithBreak) {
            PutIndent(state.Depth);
        } else {
            PutBreakAndIndent(state.Depth);
        }
    }
    Put("</");
    AppendName(*element.NameTableObj, element.Store_.OwnNameId);
    Put('>');
}

}  // namespace

// ---- Entry points -------------------------------------------------------------

void WriteXmlText(TXmlNode& node, std::string& out) {
    TXmlWriter(out, node.NodeType() == DOCUMENT_NODE).Write(node);
}

}  // namespace AnsiXml
