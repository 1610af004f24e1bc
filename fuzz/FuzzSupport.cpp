// What the fuzz targets share.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/TreeDump.h"
#include "text/XmlSource.h"

namespace DolmenFuzz {

using namespace AnsiXml;

// ---- Findings -------------------------------------------------------------------

std::string Visible(std::string_view bytes, size_t limit) {
    std::string out = AnsiXmlTest::Visible(bytes.substr(0, limit));
    if (bytes.size() > limit) out += "...";
    return out;
}

void Fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "\n==== FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
    std::abort();
}

void CheckSame(std::string_view what, std::string_view expected, std::string_view actual) {
    if (expected == actual) return;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    size_t from = at > 40 ? at - 40 : 0;
    std::string detail = "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
                         ", first difference at byte " + std::to_string(at) +
                         "\nexpected: " + Visible(expected.substr(from)) +
                         "\nactual:   " + Visible(actual.substr(from));
    Fail(what, detail);
}

void CheckSameOutcome(std::string_view what, const TOutcome& expected, const TOutcome& actual) {
    if (expected.Failed == actual.Failed && expected.Message == actual.Message && expected.Offset == actual.Offset)
        return;
    auto describe = [](const TOutcome& o) {
        return o.Failed ? "failed with \"" + o.Message + "\" at " + std::to_string(o.Offset) : std::string("succeeded");
    };
    Fail(what, "first " + describe(expected) + "\nthen  " + describe(actual));
}

// ---- Documents ----------------------------------------------------------------

XmlPtr<IXmlDocument> NewDocument(bool keepWhitespace, int32_t bucketCount) {
    XmlPtr<IXmlDocument> document = CreateXmlDocument({}, "1.0", {}, CreateNameTable(bucketCount));
    document->SetKeepWhitespace(keepWhitespace);
    return document;
}

TXmlDocument& DocumentObject(const XmlPtr<IXmlDocument>& document) {
    auto* object = dynamic_cast<TXmlDocument*>(document->ImplementingObject());
    Check(object != nullptr, "a document of the library is a TXmlDocument");
    return *object;
}

bool HoldsNothing(TXmlDocument& document) {
    return !document.HasChildren() && document.AttrCount_ == 0 && document.NameTableObj->NameCount() == 5;
}

void ParseString(TXmlDocument& document, std::string_view text) {
    TXmlStrSource source(text);
    document.ChildList().ParseNodes(source, *document.NameTableObj, document.KeepWhitespace_);
}

void CheckNameTable(TXmlNameTable& names) {
    const int32_t count = names.NameCount();
    for (int32_t id = 0; id < count; ++id) {
        const std::string name = names.Name(id);
        if (names.NameToId(name) != id) Fail("a name is found under its own id", "name: " + Visible(name));
    }
    Check(names.NameCount() == count, "looking names up adds none");
}

void DropInstructionBlanks(TXmlNode& root) {
    std::vector<TXmlNode*> stack{&root};
    while (!stack.empty()) {
        TXmlNode* node = stack.back();
        stack.pop_back();
        if (node->NodeType() == PROCESSING_INSTRUCTION_NODE) {
            auto& instruction = static_cast<TXmlProcessingInstruction&>(*node);
            if (!instruction.Data.empty()) {
                Check(instruction.Data[0] == ' ', "the data of an instruction read back begins with a blank");
                instruction.Data.erase(0, 1);
            }
        }
        if (node->ChildList_ == nullptr) continue;
        for (int32_t i = 0; i < node->ChildList_->Size(); ++i)
            stack.push_back(node->ChildList_->Get(i));
    }
}

}  // namespace DolmenFuzz
