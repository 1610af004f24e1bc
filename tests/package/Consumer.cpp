// Builds a document through the public API and prints it.
#include <cstdio>

#include "AnsiXml/AnsiXml.h"

int main() {
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument("root");
    doc->DocumentElement()->SetIntAttribute("answer", 42);
    std::string xml = doc->Xml();
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    return xml.find("answer=\"42\"") == std::string::npos;
}
