// The XML text writer: every node written into one output buffer, in the
// indented layout or (with KeepWhitespace) the compact one. The tree is walked
// as the binary writer walks it (model/XmlTreeWalk.h), on a stack of its own,
// so any depth writes on a small stack.
#include "text/XmlWriter.h"

#include <array>
#include <cstring>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlLimits.h"
#include "model/XmlNodes.h"
#include "model/XmlTreeWalk.h"

namespace AnsiXml {

// ---- Escaping -----------------------------------------------------------------

namespace {

// The entity of a byte that needs one, or null.
inline const char* EntityOf(char c) noexcept {
    switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

// Per byte: the bytes its entity adds beyond the one it replaces (EntityOf),
// and LineBreakBit for CR and LF.
constexpr unsigned char LineBreakBit = 0x80;
constexpr std::array<unsigned char, 256> ByteClasses = [] {
    std::array<unsigned char, 256> t{};
    t[static_cast<unsigned char>('"')] = 5;
    t[static_cast<unsigned char>('&')] = 4;
    t[static_cast<unsigned char>('<')] = 3;
    t[static_cast<unsigned char>('>')] = 3;
    t[static_cast<unsigned char>('\r')] = LineBreakBit;
    t[static_cast<unsigned char>('\n')] = LineBreakBit;
    return t;
}();

// The text as one or more CDATA sections, split so that none holds "]]>".
void AppendCData(std::string& out, std::string_view s) {
    for (;;) {
        size_t end = s.find("]]>");
        if (end == std::string_view::npos) break;
        out += "<![CDATA[";
        out.append(s.substr(0, end + 1));
        out += "]]>";
        s.remove_prefix(end + 1);
    }
    out += "<![CDATA[";
    out.append(s);
    out += "]]>";
}

// ---- TXmlWriter ---------------------------------------------------------------

// Writes nodes into one buffer. Tracks the position of the last line-break
// byte written, so that an element can tell whether its content holds one
// without scanning it again.
class TXmlWriter {
public:
    // What the walk keeps of a node whose children are written.
    struct TState {
        int32_t Depth;        // the node's own indentation depth; its children's less one
        bool Compact;         // the layout of its children
        size_t ContentStart;  // elements: where the content begins
        size_t OpenEnd;       // elements: where the start tag's ">" stands
    };

    explicit TXmlWriter(std::string& out) : Out_(out) {}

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
    void Put(std::string_view s) { Out_.append(s); }
    void Put(char c) { Out_ += c; }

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
    void AppendIndent(int32_t depth) { Out_.append(static_cast<size_t>(depth), '\t'); }
    void CloseElement(const TXmlElement& element, const TState& state);

    std::string& Out_;
    size_t LastBreak_ = std::string::npos;  // position of the last CR or LF
    // Per name id of NamesSeen_: 0 not yet looked at, 1 a name without a line
    // break, 2 one with (names set through the interfaces may hold any byte).
    const TXmlNameTable* NamesSeen_ = nullptr;
    std::vector<unsigned char> NameBreaks_;
};

// Notes the last line break among the bytes written from start on.
void TXmlWriter::MarkBreaks(size_t start) {
    for (size_t i = Out_.size(); i-- > start;) {
        if (Out_[i] == '\r' || Out_[i] == '\n') {
            LastBreak_ = i;
            return;
        }
    }
}

void TXmlWriter::Append(std::string_view s) {
    size_t start = Out_.size();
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

// One pass: runs of bytes that need no care go out whole, an entity stands
// for each of " & < >, and a CR or LF is noted for the layout.
void TXmlWriter::AppendEscaped(std::string_view s) {
    const char* q = s.data();
    const char* end = q + s.size();
    size_t start = Out_.size();
    bool breaks = false;
    while (q < end) {
        const char* run = q;
        while (q < end && ByteClasses[static_cast<unsigned char>(*q)] == 0)
            ++q;
        Put({run, static_cast<size_t>(q - run)});
        if (q == end) break;
        unsigned byteClass = ByteClasses[static_cast<unsigned char>(*q)];
        if (byteClass & LineBreakBit) {
            breaks = true;
            Put(*q);
        } else {
            Put({EntityOf(*q), byteClass + 1});
        }
        ++q;
    }
    if (breaks) MarkBreaks(start);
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
    for (int32_t i = 0; i < node.AttrCount_; ++i) {
        const TXmlAttrData& attr = node.Attrs_[i];
        if (attr.Value.Kind() == ValueKind::String && PlainName(names, attr.NameId)) {
            std::string_view name = names.Name(attr.NameId);
            std::string_view value = attr.Value.StringPayload();
            bool plain = true;
            for (char c : value)
                plain &= ByteClasses[static_cast<unsigned char>(c)] == 0;
            if (plain) {
                size_t at = Out_.size();
                Out_.resize(at + name.size() + value.size() + 4);
                char* p = Out_.data() + at;
                *p++ = ' ';
                std::memcpy(p, name.data(), name.size());
                p += name.size();
                *p++ = '=';
                *p++ = '"';
                std::memcpy(p, value.data(), value.size());
                p[value.size()] = '"';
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

bool TXmlWriter::Enter(TXmlCDATASection& cdata, const TState&, TState&) {
    size_t start = Out_.size();
    AppendCData(Out_, cdata.Data);
    MarkBreaks(start);
    return false;
}

bool TXmlWriter::Enter(TXmlProcessingInstruction& instruction, const TState&, TState&) {
    Put("<?");
    AppendName(*instruction.NameTableObj, instruction.TargetId);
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
    if (!parent.Compact) {
        Put("\r\n");
        LastBreak_ = Out_.size() - 1;
        AppendIndent(depth);
    }
    Put('<');
    AppendName(*element.NameTableObj, element.NameId);
    AppendAttributes(element);
    own = {depth, parent.Compact, 0, Out_.size()};
    Put('>');
    own.ContentStart = Out_.size();
    if (element.HasChildren()) return true;
    if (!element.StoredValue.IsEmpty()) AppendValue(element.StoredValue);
    CloseElement(element, own);
    return false;
}

void TXmlWriter::CloseElement(const TXmlElement& element, const TState& state) {
    size_t contentLength = Out_.size() - state.ContentStart;
    if (contentLength == 0) {
        Out_.resize(state.OpenEnd);
        Put("/>");
        return;
    }
    if (!state.Compact && LastBreak_ != std::string::npos && LastBreak_ >= state.ContentStart) {
        bool endsWithBreak = contentLength > 1 && Out_.compare(Out_.size() - 2, 2, "\r\n") == 0;
        if (!endsWithBreak) {
            Put("\r\n");
            LastBreak_ = Out_.size() - 1;
        }
        AppendIndent(state.Depth);
    }
    Put("</");
    AppendName(*element.NameTableObj, element.NameId);
    Put('>');
}

}  // namespace

// ---- Entry points -------------------------------------------------------------

void WriteXmlText(TXmlNode& node, std::string& out) {
    TXmlWriter(out).Write(node);
}

}  // namespace AnsiXml
