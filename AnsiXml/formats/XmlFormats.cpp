// The formats behind the model: XML text (text/) and binary XML (binary/),
// told apart by the binary signature, and the rule that a load that runs out
// of memory fails like any other.
#include "model/XmlFormats.h"

#include <new>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "binary/BinaryXml.h"
#include "model/XmlNodes.h"
#include "text/XmlReader.h"
#include "text/XmlWriter.h"

namespace AnsiXml {

namespace {

// Runs one load into an emptied document. Running out of memory in it
// becomes the library's failure, like any other fault of the input; what was
// read stays in the document.
template <class F>
void GuardLoad(TXmlDocument& document, F&& load) {
    try {
        document.ClearContent();
        load();
    } catch (const std::bad_alloc&) {
        RaiseXmlError("Недостаточно памяти для загрузки документа");
    }
}

// True when the text begins with the binary signature.
bool IsBinary(std::string_view text) noexcept {
    return text.substr(0, BinaryXmlSignature.size()) == BinaryXmlSignature;
}

// ---- TXmlFormats ----

class TXmlFormats final : public IXmlFormats {
public:
    constexpr TXmlFormats() noexcept = default;

    void WriteXml(TXmlNode& node, std::string& out) override { WriteXmlText(node, out); }

    void LoadFromString(TXmlDocument& document, std::string_view text) override {
        if (IsBinary(text)) {
            LoadBinaryFromString(document, text);
            return;
        }
        GuardLoad(document, [&] { LoadXmlString(document, text); });
    }

    void LoadBinaryFromString(TXmlDocument& document, std::string_view text) override {
        GuardLoad(document, [&] { LoadBinaryString(document, text); });
    }

    // A stream longer than the signature that begins with it is binary XML;
    // any other is read as text from where it stood.
    void LoadFromStream(TXmlDocument& document, TXmlStream& stream) override {
        GuardLoad(document, [&] {
            if (stream.Size() > static_cast<int64_t>(BinaryXmlSignature.size())) {
                char head[BinaryXmlSignature.size()];
                stream.ReadBuffer(head, sizeof head);
                if (IsBinary({head, sizeof head})) {
                    LoadBinaryStream(document, stream);
                    return;
                }
                stream.SetPosition(stream.Position() - static_cast<int64_t>(sizeof head));
            }
            LoadXmlStream(document, stream);
        });
    }

    std::string BinaryString(TXmlDocument& document) override { return SaveBinaryString(document); }

    void SaveBinaryToStream(TXmlDocument& document, TXmlStream& stream, uint32_t options) override {
        SaveBinaryStream(document, stream, options);
    }
};

// Made before any code runs: usable from static initialisers too.
constinit TXmlFormats Formats;

}  // namespace

IXmlFormats& XmlFormats() noexcept {
    return Formats;
}

}  // namespace AnsiXml
