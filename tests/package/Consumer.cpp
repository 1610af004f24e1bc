// A program of another project: builds, reads and writes documents through
// the public API, reaching everything that crosses a shared library's
// boundary (functions, classes, the exception's and the interfaces' type
// information). Exit status 0 when all of it works.
#include <cstdio>
#include <string>

#include "AnsiXml/AnsiXml.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
}

}  // namespace

int main() {
    using namespace AnsiXml;

    // A document built and written.
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    doc->DocumentElement()->SetIntAttribute("answer", 42);
    const std::string xml = doc->Xml();
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    Check(xml.find("answer=\"42\"") != std::string::npos, "the attribute is not written");

    // Interfaces found by dynamic_cast, in the consumer, on the library's objects.
    XmlPtr<IXmlNode> node = doc->DocumentElement();
    Check(node->Query<IXmlElement>() != nullptr, "an element is no IXmlElement");
    Check(node->Query<IXmlDocument>() == nullptr, "an element is an IXmlDocument");

    // A library failure caught as the library's own exception type.
    try {
        doc->LoadFromString("<root a=1/>");
        Check(false, "a broken document loads");
    } catch (const EXmlError& error) {
        Check(error.Offset() >= 0 && !error.Message().empty(), "the failure has no message or offset");
    }

    // A stream class of the library, through its base class.
    TXmlStringStream stream;
    doc->LoadFromString("<r><a/></r>");
    doc->SaveToStream(stream);
    Check(stream.Data().find("<a/>") != std::string::npos, "the stream holds no element");

    // Values and code pages.
    Check(ValueToText(XmlValue::FromInt32(7)) == "7", "an integer value's text");
    const XmlValue text = XmlValue::FromString("a text too long to be held inline");
    Check(XmlValue(text).Kind() == ValueKind::String, "a copied text value");
    Check(Cp1251ToUtf8("\xC0") == "\xD0\x90", "windows-1251 to UTF-8");
    return failures == 0 ? 0 : 1;
}
