// Fuzz target text-roundtrip: XML text read, written, and read again.
//
// Input: one byte of settings (bit 0: KeepWhitespace of the first read), then
// the XML text. The read may fail: the nodes read up to the failure stay and
// make a document too.
//
// Invariants. The writer adds only whitespace between markup (the indented
// layout) or nothing (the compact one), escapes what the reader decodes, and
// puts one blank between an instruction's target and its data, which the
// reader keeps as part of the data. So the first document's text W, read
// again with KeepWhitespace on, must read without a failure and, once that
// one blank is taken from each instruction's data, write W again in the
// compact layout: a fixed point, whatever the first read's flag was. (A read
// with the flag off is no fixed point: text next to an element absorbs the
// layout's line breaks and indentation on every trip.)
// The first document must save as binary XML, and that form must load again
// and write W too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

using namespace AnsiXml;
using namespace DolmenFuzz;

// ---- Entry ----

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool keep = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    XmlPtr<IXmlDocument> first = NewDocument(keep, FewBuckets);
    Attempt([&] { ParseString(DocumentObject(first), text); });  // a failure leaves a partial document
    const std::string written = first->Xml();

    XmlPtr<IXmlDocument> second = NewDocument(true, FewBuckets);
    TXmlDocument& secondObject = DocumentObject(second);
    MustSucceed("the writer's text reads back", [&] { ParseString(secondObject, written); });
    DropInstructionBlanks(secondObject);
    CheckSame("the writer's text read back with whitespace kept writes the same text", written, second->Xml());

    XmlPtr<IXmlDocument> binary = NewDocument(keep, FewBuckets);
    std::string saved;
    MustSucceed("a document read from text saves as binary XML", [&] { saved = first->BinaryString(); });
    MustSucceed("the binary form of a document read from text loads", [&] { binary->LoadBinaryFromString(saved); });
    CheckSame("the binary form keeps the document's text", written, binary->Xml());
    CheckSame("the binary form loads to the same bytes", saved, binary->BinaryString());
    return 0;
}
