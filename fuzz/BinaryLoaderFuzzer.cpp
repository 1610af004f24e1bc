// Fuzz target binary-loader: the binary XML loader over a string and over a
// stream.
//
// Input: what follows the 14-byte signature (the target puts the signature in
// front, so that every input reaches the binary reader): the options word,
// the name table block and the document body. Inputs that would leave the
// stream 14 bytes long (read as XML text by design) are skipped.
//
// Invariants: LoadBinaryFromString, LoadFromString (which must recognise the
// signature), LoadFromStream, and a stream reader with a buffer of 1 to 64
// bytes (picked by the input's length, so that reads straddle the buffer's
// end) end alike on the same bytes (same success, or same message), leave
// documents with the same binary form and the same XML text (or the same
// writer failure), and the streams' positions stay within the streams.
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
std::string XmlOrFailure(const XmlPtr<IXmlDocument>& document) {
    std::string xml;
    const TOutcome outcome = Attempt([&] { xml = document->Xml(); });
    return outcome.Failed ? "failure: " + outcome.Message : "xml: " + xml;
}

// What a document holds: its binary form and its XML text (or failure).
struct TContent {
    std::string Binary;  // BinaryString, or the bucket count of an empty document
    std::string Xml;     // the XML text or the writer's failure
};

// The content of a document. An empty one is told by its bucket count alone,
// which spares the binary writer's walk over thousands of empty buckets.
TContent ContentOf(const XmlPtr<IXmlDocument>& document) {
    TXmlDocument& object = DocumentObject(document);
    if (HoldsNothing(object)) return {"nothing, buckets: " + std::to_string(object.NameTableObj->BucketCount()), {}};
    std::string binary;
    MustSucceed("a document that a load leaves saves", [&] { binary = document->BinaryString(); });
    return {binary, XmlOrFailure(document)};
}

// Fails unless the two documents hold the same content.
void CheckSameContent(std::string_view what, const TContent& expected, const TContent& actual) {
    CheckSame(what, expected.Binary, actual.Binary);
    CheckSame(what, expected.Xml, actual.Xml);
}

}  // namespace

// ---- Entry ----

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(BinaryXmlSignature);
    bytes.append(reinterpret_cast<const char*>(data), size);

    XmlPtr<IXmlDocument> fromBinaryString = NewDocument(false);
    const TOutcome binaryStringOutcome = Attempt([&] { fromBinaryString->LoadBinaryFromString(bytes); });

    XmlPtr<IXmlDocument> fromString = NewDocument(false);
    const TOutcome stringOutcome = Attempt([&] { fromString->LoadFromString(bytes); });

    XmlPtr<IXmlDocument> fromStream = NewDocument(false);
    TXmlStringStream stream(bytes);
    const TOutcome streamOutcome = Attempt([&] { fromStream->LoadFromStream(stream); });

    XmlPtr<IXmlDocument> fromSmallBuffer = NewDocument(false);
    TXmlStringStream smallStream(bytes);
    const TOutcome smallBufferOutcome = Attempt([&] {
        TXmlDocument& document = DocumentObject(fromSmallBuffer);
        smallStream.SetPosition(static_cast<int64_t>(BinaryXmlSignature.size()));
        document.ReplaceWithFreshNameTable();
        TStmXmlReader reader(smallStream, static_cast<int32_t>(1 + size % 64));
        ReadBinaryDocument(reader, document);
    });

    CheckSameOutcome("LoadBinaryFromString and LoadFromString end alike", binaryStringOutcome, stringOutcome);
    CheckSameOutcome("LoadBinaryFromString and LoadFromStream end alike", binaryStringOutcome, streamOutcome);
    CheckSameOutcome("LoadBinaryFromString and a small stream buffer end alike", binaryStringOutcome,
                     smallBufferOutcome);
    Check(stream.Position() >= 0 && stream.Position() <= stream.Size(), "the stream stays within its bytes");
    Check(smallStream.Position() >= 0 && smallStream.Position() <= smallStream.Size(),
          "the small buffer's stream stays within its bytes");

    const TContent expected = ContentOf(fromBinaryString);
    CheckSameContent("LoadFromString loads what LoadBinaryFromString loads", expected, ContentOf(fromString));
    CheckSameContent("LoadFromStream loads what LoadBinaryFromString loads", expected, ContentOf(fromStream));
    CheckSameContent("a small stream buffer loads what LoadBinaryFromString loads", expected,
                     ContentOf(fromSmallBuffer));
    return 0;
}
