// The tree dump of the tests.
#include "support/TreeDump.h"

#include <cstdio>
#include <vector>

namespace AnsiXmlTest {

using namespace AnsiXml;

// The backslash is escaped as well, so text that already looks like an escape stays distinct: the
// four characters \x41 come out as \x5Cx41. Reading the bytes as unsigned char keeps those from
// 0x80 up positive, so 0xC0 prints as \xC0 with two digits.
std::string Visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// Writes the node's own line first and then calls itself for the children one level deeper, so
// each child follows its parent with two more spaces of indent.
void DumpNode(IXmlNode& node, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    switch (node.NodeType()) {
        case ELEMENT_NODE:
            out += "E " + node.NodeName();
            break;
        case TEXT_NODE:
            out += "T";
            break;
        case CDATA_SECTION_NODE:
            out += "D";
            break;
        case COMMENT_NODE:
            out += "C";
            break;
        case PROCESSING_INSTRUCTION_NODE:
            out += "P " + node.NodeName();
            break;
        case DOCUMENT_NODE:
            out += "#document";
            break;
        default:
            out += "?";
            break;
    }
    if (node.AttrCount() > 0) {
        out += " [";
        for (int32_t i = 0; i < node.AttrCount(); ++i) {
            if (i > 0) out += ' ';
            std::string name = node.AttrName(i);
            out += Visible(name) + "=\"" + Visible(node.GetAttribute(name, "")) + "\"";
        }
        out += "]";
    }
    int type = node.NodeType();
    // A processing instruction without text gets no quoted value, while an empty comment still
    // shows as C "".
    if (type == TEXT_NODE || type == CDATA_SECTION_NODE || type == COMMENT_NODE ||
        (type == PROCESSING_INSTRUCTION_NODE && !node.Text().empty())) {
        // Raw content: the untrimmed text of comments and CDATA.
        std::string raw = type == TEXT_NODE ? node.Text() : node.Xml();
        // Xml() includes the delimiters: 4 characters in front and 3 behind, so <!-- a --> with
        // its 10 characters leaves the 3 of " a ", blanks included.
        if (type == COMMENT_NODE) raw = raw.substr(4, raw.size() - 7);
        // The CDATA delimiters take 9 characters in front and 3 behind, 12 together.
        if (type == CDATA_SECTION_NODE) raw = raw.substr(9, raw.size() - 12);
        if (type == PROCESSING_INSTRUCTION_NODE) raw = node.Text();
        out += " \"" + Visible(raw) + "\"";
    }
    out += '\n';
    XmlPtr<IXmlNodeList> children = node.ChildNodes();
    for (int32_t i = 0; i < children->Count(); ++i)
        DumpNode(*children->Item(i), depth + 1, out);
}

}  // namespace

std::string DumpTree(IXmlNode& node) {
    std::string out;
    DumpNode(node, 0, out);
    return out;
}

std::string DumpList(IXmlNodeList& list) {
    std::string out;
    for (int32_t i = 0; i < list.Count(); ++i)
        DumpNode(*list.Item(i), 0, out);
    return out;
}

}  // namespace AnsiXmlTest
