// Fuzz target xml-reader: the XML text reader through its two sources.
//
// Input: one byte of settings, then the XML text. The low six bits of the
// settings byte give the stream buffer's size (1 to 64 bytes, so that every
// construct gets cut by a window's end somewhere); bit 6 is KeepWhitespace.
//
// Invariants: reading the text in place (string source) and through the
// small stream buffer ends alike: both succeed, or both fail with the same
// message at the same offset, which lies within the input. The trees read,
// partial ones after a failure included, write the same XML text, and both
// name tables hold the same names in the same order, each found again under
// its own id. The public loads, LoadFromString and LoadFromStream (with the
// library's own buffer), read the same as the string source, unless the text
// begins with the binary signature.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlStream.h"
#include "FuzzSupport.h"
#include "binary/BinaryXml.h"
#include "text/XmlReader.h"
#include "text/XmlSource.h"

using namespace AnsiXml;
using namespace DolmenFuzz;

// ---- Entry ----

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t bufferSize = (data[0] & 63) + 1;
    const bool keep = (data[0] & 64) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    XmlPtr<IXmlDocument> inPlace = NewDocument(keep, FewBuckets);
    TXmlDocument& inPlaceObject = DocumentObject(inPlace);
    const TOutcome inPlaceOutcome = Attempt([&] { ParseString(inPlaceObject, text); });

    XmlPtr<IXmlDocument> streamed = NewDocument(keep, FewBuckets);
    TXmlDocument& streamedObject = DocumentObject(streamed);
    TXmlStringStream stream{std::string(text)};
    const TOutcome streamedOutcome = Attempt([&] {
        TXmlStmSource source(stream, bufferSize);
        ReadXmlText(source, streamedObject, keep);
    });

    CheckSameOutcome("the string and the stream source end alike", inPlaceOutcome, streamedOutcome);
    if (inPlaceOutcome.Failed) {
        Check(inPlaceOutcome.Offset >= 0 && inPlaceOutcome.Offset <= static_cast<int64_t>(text.size()),
              "a reader failure's offset lies within the input");
    }
    CheckSame("the string and the stream source read the same tree", inPlace->Xml(), streamed->Xml());

    if (!text.starts_with(BinaryXmlSignature)) {
        XmlPtr<IXmlDocument> loaded = NewDocument(keep, FewBuckets);
        CheckSameOutcome("LoadFromString reads as the string source", inPlaceOutcome,
                         Attempt([&] { loaded->LoadFromString(text); }));
        CheckSame("LoadFromString reads the same tree", inPlace->Xml(), loaded->Xml());
        TXmlStringStream file{std::string(text)};
        CheckSameOutcome("LoadFromStream reads as the string source", inPlaceOutcome,
                         Attempt([&] { loaded->LoadFromStream(file); }));
        CheckSame("LoadFromStream reads the same tree", inPlace->Xml(), loaded->Xml());
    }

    TXmlNameTable& inPlaceNames = *inPlaceObject.NameTableObj;
    TXmlNameTable& streamedNames = *streamedObject.NameTableObj;
    Check(inPlaceNames.NameCount() == streamedNames.NameCount(), "both sources intern as many names");
    for (int32_t id = 0; id < inPlaceNames.NameCount(); ++id)
        CheckSame("both sources intern the same names in order", inPlaceNames.Name(id), streamedNames.Name(id));
    CheckNameTable(inPlaceNames);
    CheckNameTable(streamedNames);
    return 0;
}
