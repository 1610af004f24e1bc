// What the fuzz targets share: documents.
#include "FuzzSupport.h"

#include <vector>

#include "text/XmlReader.h"
#include "text/XmlSource.h"

namespace DolmenFuzz {

using namespace AnsiXml;

// ---- Documents ----------------------------------------------------------------

XmlPtr<IXmlDocument> NewDocument(bool keepWhitespace, int32_t bucketCount) {
    XmlPtr<IXmlDocument> document = CreateXmlDocument({}, "1.0", {}, CreateNameTable(bucketCount));
    document->SetKeepWhitespace(keepWhitespace);
    return document;
}

TXmlDocument& DocumentObject(const XmlPtr<IXmlDocument>& document) {
    // The cast gives null for an object of another class, so the check must come before the
    // dereference. The reference returned keeps nothing alive: the caller goes on holding
    // document.
    auto* object = dynamic_cast<TXmlDocument*>(document->ImplementingObject());
    Check(object != nullptr, "a document of the library is a TXmlDocument");
    return *object;
}

bool HoldsNothing(TXmlDocument& document) {
    return !document.HasChildren() && document.AttrCount_ == 0 && document.NameTableObj->NameCount() == 5;
}

void ParseString(TXmlDocument& document, std::string_view text) {
    TXmlStrSource source(text);
    // KeepWhitespace_ is read at the call, so SetKeepWhitespace has to come before it.
    ReadXmlText(source, document, document.KeepWhitespace_);
}

void CheckNameTable(TXmlNameTable& names) {
    const int32_t count = names.NameCount();
    for (int32_t id = 0; id < count; ++id) {
        const std::string name = names.Name(id);
        // A name held under ids 5 and 6 is found under one of them at most, so the other id fails
        // here.
        if (names.NameToId(name) != id) Fail("a name is found under its own id", "name: " + Visible(name));
    }
    // The count was taken before the loop, so a lookup that adds a name shows up here.
    Check(names.NameCount() == count, "looking names up adds none");
}

void DropInstructionBlanks(TXmlNode& root) {
    // An explicit stack keeps deep trees off the call stack.
    std::vector<TXmlNode*> stack{&root};
    while (!stack.empty()) {
        TXmlNode* node = stack.back();
        stack.pop_back();
        if (node->NodeType() == PROCESSING_INSTRUCTION_NODE) {
            auto& instruction = static_cast<TXmlProcessingInstruction&>(*node);
            if (!instruction.Data.empty()) {
                Check(instruction.Data[0] == ' ', "the data of an instruction read back begins with a blank");
                // " bar" becomes "bar". Run this once per tree, since a second run would fail the
                // check above.
                instruction.SetText(instruction.Data.View().substr(1));
            }
        }
        for (int32_t i = 0; i < node->ChildCount(); ++i)
            stack.push_back(node->ChildAt(i));
    }
}

}  // namespace DolmenFuzz
