// What a document's XML declaration says of its encoding.
#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlInterfaces.h"

namespace AnsiXml {

std::string DeclaredEncoding(IXmlDocument& document) {
    const XmlPtr<IXmlNodeList> children = document.ChildNodes();
    for (int32_t i = 0; i < children->Count(); ++i) {
        const XmlPtr<IXmlNode> node = children->Item(i);
        // The declaration can stand only before the root element, so the search ends there; a
        // document without one gives an empty string.
        if (node->NodeType() == ELEMENT_NODE) break;
        if (node->NodeType() == PROCESSING_INSTRUCTION_NODE && node->NodeName() == "xml")
            return node->GetAttribute("encoding", "");
    }
    return {};
}

bool DeclaresOtherEncoding(IXmlDocument& document) {
    const std::string encoding = DeclaredEncoding(document);
    // No encoding given is not another encoding: only a name that differs from DefaultEncoding
    // counts.
    return !encoding.empty() && !SameText1251(encoding, DefaultEncoding);
}

}  // namespace AnsiXml
