// The XML text writer: every node written into one output buffer, in the
// indented layout or (with KeepWhitespace) the compact one. The tree is walked
// with an explicit stack, so any depth writes on a small stack.
#include "text/XmlWriter.h"

#include <cstring>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlLimits.h"
#include "model/XmlNodes.h"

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

void AppendEscaped(std::string& out, std::string_view s) {
    size_t runStart = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* entity = EntityOf(s[i]);
        if (entity == nullptr) continue;
        out.append(s.data() + runStart, i - runStart);
        out.append(entity);
        runStart = i + 1;
    }
    out.append(s.data() + runStart, s.size() - runStart);
}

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

}  // namespace

std::string EscapeXmlText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    AppendEscaped(out, s);
    return out;
}

std::string CDataXml(std::string_view s) {
    std::string out;
    AppendCData(out, s);
    return out;
}

// ---- TXmlWriter ---------------------------------------------------------------

namespace {

// Writes nodes into one buffer. Tracks the position of the last line-break
// byte written, so that an element can tell whether its content holds one
// without scanning it again.
class TXmlWriter {
public:
    explicit TXmlWriter(std::string& out) : Out_(out) {}

    // Writes node and its subtree with the layout of its owner document.
    void Write(TXmlNode& node);

private:
    // A node whose children are being written.
    struct TFrame {
        TXmlNode* Node;
        int32_t NextChild;    // its next child to write
        int32_t Depth;        // the node's own indentation depth
        bool Compact;         // the layout of its children
        size_t ContentStart;  // elements: where the content begins
        size_t OpenEnd;       // elements: where the start tag's ">" stands
    };

    void Append(std::string_view s);
    void MarkBreaks(size_t start);
    void AppendValue(const XmlValue& value);
    void AppendAttributes(const TXmlNode& node);
    void AppendIndent(int32_t depth) { Out_.append(static_cast<size_t>(depth), '\t'); }
    void WriteNode(TXmlNode& node, int32_t depth, bool compact);
    void WriteLeaf(TXmlNode& node);
    void CloseElement(const TFrame& frame);

    std::string& Out_;
    size_t LastBreak_ = std::string::npos;  // position of the last CR or LF
    std::vector<TFrame> Stack_;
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
    Out_.append(s);
    MarkBreaks(start);
}

void TXmlWriter::AppendValue(const XmlValue& value) {
    size_t start = Out_.size();
    if (value.Kind() == ValueKind::String) {
        AppendEscaped(Out_, value.StringPayload());
    } else {
        AppendEscaped(Out_, ValueToText(value));
    }
    MarkBreaks(start);
}

void TXmlWriter::AppendAttributes(const TXmlNode& node) {
    const TXmlNameTable& names = *node.NameTableObj;
    for (int32_t i = 0; i < node.AttrCount_; ++i) {
        const TXmlAttrData& attr = node.Attrs_[i];
        Out_ += ' ';
        if (attr.NameId >= 0) Append(names.Name(attr.NameId));
        Out_ += "=\"";
        AppendValue(attr.Value);
        Out_ += '"';
    }
}

void TXmlWriter::WriteLeaf(TXmlNode& node) {
    switch (node.NodeType()) {
        case TEXT_NODE:
            AppendValue(static_cast<TXmlText&>(node).Value);
            break;
        case COMMENT_NODE:
            Out_ += "<!--";
            Append(static_cast<TXmlComment&>(node).Data);
            Out_ += "-->";
            break;
        case CDATA_SECTION_NODE: {
            size_t start = Out_.size();
            AppendCData(Out_, static_cast<TXmlCDATASection&>(node).Data);
            MarkBreaks(start);
            break;
        }
        case PROCESSING_INSTRUCTION_NODE: {
            auto& instruction = static_cast<TXmlProcessingInstruction&>(node);
            Out_ += "<?";
            if (instruction.TargetId >= 0) Append(node.NameTableObj->Name(instruction.TargetId));
            if (!instruction.Data.empty()) {
                Out_ += ' ';
                Append(instruction.Data);
            } else {
                AppendAttributes(node);
            }
            Out_ += "?>";
            break;
        }
        default:
            break;
    }
}

// Writes a node; an element or document with children gets a frame, and its
// children follow from the loop in Write.
void TXmlWriter::WriteNode(TXmlNode& node, int32_t depth, bool compact) {
    if (node.NodeType() == ELEMENT_NODE) {
        auto& element = static_cast<TXmlElement&>(node);
        if (depth >= MaxNestingDepth) RaiseXmlError("Превышена допустимая глубина вложенности элементов");
        if (!compact) {
            Out_ += "\r\n";
            LastBreak_ = Out_.size() - 1;
            AppendIndent(depth);
        }
        Out_ += '<';
        if (element.NameId >= 0) Append(element.NameTableObj->Name(element.NameId));
        AppendAttributes(element);
        TFrame frame{&element, 0, depth, compact, 0, Out_.size()};
        Out_ += '>';
        frame.ContentStart = Out_.size();
        if (element.HasChildren()) {
            Stack_.push_back(frame);
            return;
        }
        if (!element.StoredValue.IsEmpty()) AppendValue(element.StoredValue);
        CloseElement(frame);
    } else if (TXmlDocument* document = node.DocumentObject()) {
        if (document->HasChildren()) Stack_.push_back({document, 0, depth - 1, document->KeepWhitespace_, 0, 0});
    } else {
        WriteLeaf(node);
    }
}

void TXmlWriter::CloseElement(const TFrame& frame) {
    size_t contentLength = Out_.size() - frame.ContentStart;
    if (contentLength == 0) {
        Out_.resize(frame.OpenEnd);
        Out_ += "/>";
        return;
    }
    if (!frame.Compact && LastBreak_ != std::string::npos && LastBreak_ >= frame.ContentStart) {
        bool endsWithBreak = contentLength > 1 && Out_.compare(Out_.size() - 2, 2, "\r\n") == 0;
        if (!endsWithBreak) {
            Out_ += "\r\n";
            LastBreak_ = Out_.size() - 1;
        }
        AppendIndent(frame.Depth);
    }
    Out_ += "</";
    auto& element = static_cast<TXmlElement&>(*frame.Node);
    if (element.NameId >= 0) Append(element.NameTableObj->Name(element.NameId));
    Out_ += '>';
}

void TXmlWriter::Write(TXmlNode& top) {
    WriteNode(top, 0, top.KeepsWhitespace());
    while (!Stack_.empty()) {
        TFrame& frame = Stack_.back();
        TXmlNodeList& children = *frame.Node->ChildList_;
        if (frame.NextChild < children.Size()) {
            TXmlNode* child = children.Get(frame.NextChild++);
            // A document's children stand at its own depth; an element's one deeper.
            WriteNode(*child, frame.Depth + 1, frame.Compact);
            continue;
        }
        TFrame done = frame;
        Stack_.pop_back();
        if (done.Node->NodeType() == ELEMENT_NODE) CloseElement(done);
    }
}

}  // namespace

// ---- Entry points -------------------------------------------------------------

void TXmlNode::WriteXml(std::string& out) {
    TXmlWriter(out).Write(*this);
}

std::string TXmlNodeList::Xml() {
    std::string out;
    for (int32_t i = 0; i < Count_; ++i)
        Items_[i]->WriteXml(out);
    return out;
}

}  // namespace AnsiXml
