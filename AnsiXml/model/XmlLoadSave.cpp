// The document's loads and saves: its formats through the model's seam
// (model/XmlFormats.h), files, streams and resources through io/.
#include "AnsiXml/XmlResources.h"
#include "AnsiXml/XmlStream.h"
#include "model/XmlFormats.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Loading ------------------------------------------------------------------

void TXmlDocument::LoadFromStream(TXmlStream& stream) {
    XmlFormats().LoadFromStream(*this, stream);
}

void TXmlDocument::Load(std::string_view fileName) {
    TXmlFileStream file(fileName, TXmlFileStream::Mode::OpenRead);
    LoadFromStream(file);
}

void TXmlDocument::LoadFromString(std::string_view text) {
    XmlFormats().LoadFromString(*this, text);
}

void TXmlDocument::LoadBinaryFromString(std::string_view text) {
    XmlFormats().LoadBinaryFromString(*this, text);
}

void TXmlDocument::LoadFromResource(std::string_view type, std::string_view name) {
    std::string bytes;
    if (!FindXmlResource(type, name, bytes)) return;
    LoadFromString(bytes);
}

// ---- Saving -------------------------------------------------------------------

// The text is made whole before the stream or file is touched: a tree that
// cannot be written changes nothing.
void TXmlDocument::SaveToStream(TXmlStream& stream) {
    std::string xml = Xml();
    if (!xml.empty()) stream.WriteBuffer(xml.data(), xml.size());
}

void TXmlDocument::Save(std::string_view fileName) {
    std::string xml = Xml();
    SaveFileSafely(fileName, [&xml](TXmlStream& file) {
        if (!xml.empty()) file.WriteBuffer(xml.data(), xml.size());
    });
}

std::string TXmlDocument::BinaryString() {
    return XmlFormats().BinaryString(*this);
}

void TXmlDocument::SaveBinaryToStream(TXmlStream& stream, uint32_t options) {
    XmlFormats().SaveBinaryToStream(*this, stream, options);
}

void TXmlDocument::SaveBinary(std::string_view fileName, uint32_t options) {
    SaveFileSafely(fileName, [&](TXmlStream& file) { SaveBinaryToStream(file, options); });
}

}  // namespace AnsiXml
