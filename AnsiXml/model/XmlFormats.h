// The one seam between the model and its formats: the members that read or
// write XML text or binary XML (Xml, the loads, BinaryString,
// SaveBinaryToStream) call the formats through it, so that the model knows
// no reader or writer. The top folder of the library, formats/, implements
// it and defines its accessor. Internal to the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace AnsiXml {

class TXmlStream;
class TXmlNode;
class TXmlDocument;

// ----------------------------------------------------------------------------
// IXmlFormats
// ----------------------------------------------------------------------------

// The formats as the model reaches them. Each operation fails as its format
// does; a load that fails keeps what it read.
class IXmlFormats {
public:
    // Appends node and its subtree, written as XML text, to out.
    virtual void WriteXml(TXmlNode& node, std::string& out) = 0;
    // Replaces the document's content by the binary XML or XML text in text.
    virtual void LoadFromString(TXmlDocument& document, std::string_view text) = 0;
    // Replaces the document's content by the binary XML in text.
    virtual void LoadBinaryFromString(TXmlDocument& document, std::string_view text) = 0;
    // Replaces the document's content by the binary XML or XML text that the
    // stream holds from its position on.
    virtual void LoadFromStream(TXmlDocument& document, TXmlStream& stream) = 0;
    // The document in binary XML, options word 0.
    virtual std::string BinaryString(TXmlDocument& document) = 0;
    // Writes the document in binary XML with the options word to the stream.
    virtual void SaveBinaryToStream(TXmlDocument& document, TXmlStream& stream, uint32_t options) = 0;

protected:
    ~IXmlFormats() = default;
};

// The library's formats (formats/XmlFormats.cpp). Every object of the model
// that calls it pulls the formats into a program, so no link can lose them.
IXmlFormats& XmlFormats() noexcept;

}  // namespace AnsiXml
