// Fuzz target binary-roundtrip: a document loaded from binary input, saved
// and loaded again.
//
// Input: what follows the 14-byte signature, as for binary-loader. The load
// may fail: the nodes read up to the failure stay and make a document too,
// unless nothing at all was read.
//
// Invariants: the document, partial or not, saves (BinaryString) without a
// failure; that binary form loads without a failure into a document whose
// BinaryString is the same bytes; saved to a stream with BinaryWideStrings
// (names and texts as UTF-16) and loaded back through LoadFromStream it gives
// the same bytes again. The reloaded document writes the same XML text as the
// first (or fails alike). The string and the stream writer with a buffer of
// 1 to 64 bytes (picked by the input's length, so that writes straddle and
// bypass the buffer) write what BinaryString writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlStream.h"
#include "FuzzSupport.h"
#include "binary/BinaryXml.h"

using namespace AnsiXml;
using namespace DolmenFuzz;

namespace {

// ---- Comparison ----

// The document's XML text, or the writer's failure message.
std::string XmlOrFailure(IXmlNode& node) {
    std::string xml;
    const TOutcome outcome = Attempt([&] { xml = node.Xml(); });
    return outcome.Failed ? "failure: " + outcome.Message : "xml: " + xml;
}

}  // namespace

// ---- Entry ----

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(BinaryXmlSignature);
    input.append(reinterpret_cast<const char*>(data), size);
    XmlPtr<IXmlDocument> original = NewDocument(false);
    const TOutcome loaded = Attempt([&] { original->LoadBinaryFromString(input); });  // may leave a partial document
    if (loaded.Failed && HoldsNothing(DocumentObject(original))) return 0;
    std::string saved;
    MustSucceed("a document that a load leaves saves", [&] { saved = original->BinaryString(); });
    const std::string xml = XmlOrFailure(*original);

    XmlPtr<IXmlDocument> reloaded = NewDocument(false);
    MustSucceed("a saved document loads again", [&] { reloaded->LoadBinaryFromString(saved); });
    CheckSame("a reloaded document saves the same bytes", saved, reloaded->BinaryString());
    CheckSame("a reloaded document writes the same XML text", xml, XmlOrFailure(*reloaded));

    const auto smallBuffer = static_cast<int32_t>(1 + size % 64);
    TXmlDocument& reloadedObject = DocumentObject(reloaded);
    TStrXmlWriter stringWriter(0, smallBuffer);
    WriteBinaryDocument(stringWriter, reloadedObject);
    stringWriter.Flush();
    CheckSame("a string writer with a small buffer writes what BinaryString writes", saved, stringWriter.Result);
    TXmlStringStream small;
    {
        TStmXmlWriter streamWriter(small, 0, smallBuffer);
        WriteBinaryDocument(streamWriter, reloadedObject);
        streamWriter.Finish();
    }
    CheckSame("a stream writer with a small buffer writes what BinaryString writes", saved, small.Data());

    TXmlStringStream wide;
    reloaded->SaveBinaryToStream(wide, BinaryWideStrings);
    wide.SetPosition(0);
    XmlPtr<IXmlDocument> fromWide = NewDocument(false);
    MustSucceed("a document saved with wide strings loads from a stream", [&] { fromWide->LoadFromStream(wide); });
    CheckSame("wide strings carry every byte of names and texts", saved, fromWide->BinaryString());
    return 0;
}
