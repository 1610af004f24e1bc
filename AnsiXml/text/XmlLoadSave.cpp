// Loading documents from strings, streams, files and resources, and saving
// them as XML text.
#include <cstring>
#include <new>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlResources.h"
#include "AnsiXml/XmlStream.h"
#include "binary/BinaryXml.h"
#include "model/XmlNodes.h"
#include "text/XmlSource.h"

namespace AnsiXml {

namespace {

// The buffer of text read from a stream.
constexpr int32_t StreamBufferSize = 65536;

// Runs one load. Running out of memory in it becomes the library's failure,
// like any other fault of the input; what was read stays in the document.
template <class F>
void GuardLoad(F&& load) {
    try {
        load();
    } catch (const std::bad_alloc&) {
        RaiseXmlError("Недостаточно памяти для загрузки документа");
    }
}

}  // namespace

// ---- Loading ------------------------------------------------------------------

void TXmlDocument::LoadFromStream(TXmlStream& stream) {
    GuardLoad([&] {
        ClearContent();
        if (stream.Size() > static_cast<int64_t>(BinaryXmlSignature.size())) {
            char head[14];
            stream.ReadBuffer(head, sizeof head);
            if (std::string_view(head, sizeof head) == BinaryXmlSignature) {
                LoadBinaryStream(*this, stream);
                return;
            }
            stream.SetPosition(stream.Position() - static_cast<int64_t>(sizeof head));
        }
        TXmlStmSource source(stream, StreamBufferSize);
        ChildList().ParseNodes(source, *NameTableObj, KeepWhitespace_);
    });
}

void TXmlDocument::Load(std::string_view fileName) {
    TXmlFileStream file(fileName, TXmlFileStream::Mode::OpenRead);
    LoadFromStream(file);
}

void TXmlDocument::LoadFromString(std::string_view text) {
    if (text.substr(0, BinaryXmlSignature.size()) == BinaryXmlSignature) {
        LoadBinaryFromString(text);
        return;
    }
    GuardLoad([&] {
        ClearContent();
        TXmlStrSource source(text);
        ChildList().ParseNodes(source, *NameTableObj, KeepWhitespace_);
    });
}

void TXmlDocument::LoadBinaryFromString(std::string_view text) {
    GuardLoad([&] {
        ClearContent();
        LoadBinaryString(*this, text);
    });
}

void TXmlDocument::LoadFromResource(std::string_view type, std::string_view name) {
    std::string bytes;
    if (!FindXmlResource(type, name, bytes)) return;
    LoadFromString(bytes);
}

// ---- Saving -------------------------------------------------------------------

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

}  // namespace AnsiXml
