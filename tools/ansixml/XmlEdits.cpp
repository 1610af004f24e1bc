// The edits of ansixml, their script, and the file they edit.
#include "XmlEdits.h"

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlStream.h"

namespace AnsiXmlTool {

using AnsiXml::IXmlDocument;
using AnsiXml::IXmlElement;
using AnsiXml::IXmlNode;
using AnsiXml::XmlPtr;

namespace {

// The 14 bytes that begin every binary XML document, and the options word
// that follows them.
constexpr std::string_view kBinarySignature = "< binary-xml >";
constexpr size_t kOptionsSize = 4;

// The name of the attribute as the tool takes it: an XML name in
// windows-1251.
std::string AttributeName(const std::string& utf8) {
    std::string name = ToCp1251(utf8, "the attribute name \"" + utf8 + "\"");
    if (!AnsiXml::IsXmlName(name)) throw EEditError("the attribute name \"" + utf8 + "\" is no XML name");
    return name;
}

// True when the node is a text node of blanks, tabs and line ends only.
bool IsWhitespaceText(const XmlPtr<IXmlNode>& node) {
    if (node->NodeType() != AnsiXml::TEXT_NODE) return false;
    return node->Text().find_first_not_of(" \t\r\n") == std::string::npos;
}

// Removes the element from its parent, with the whitespace text just before it.
void RemoveElement(const XmlPtr<IXmlElement>& element) {
    const XmlPtr<IXmlNode> parent = element->ParentNode();
    const int32_t position = parent->RemoveChild(element);
    if (position <= 0) return;
    const XmlPtr<IXmlNode> before = parent->ChildNodes()->Item(position - 1);
    if (IsWhitespaceText(before)) parent->RemoveChild(before);
}

// True when the text holds a byte beyond ASCII.
bool HasHighBytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Refuses a set that would put windows-1251 letters beyond ASCII into a
// document that declares another encoding: they would read as other
// characters there. ASCII reads the same in the encodings such files use.
void RefuseOtherEncoding(const XmlPtr<IXmlDocument>& document, const TEdit& edit) {
    const bool high = HasHighBytes(edit.Attribute) || HasHighBytes(edit.Value);
    if (!high || !AnsiXml::DeclaresOtherEncoding(*document)) return;
    throw EEditError("the file declares the encoding \"" + AnsiXml::Cp1251ToUtf8(AnsiXml::DeclaredEncoding(*document)) +
                     "\", which windows-1251 text beyond ASCII cannot go into");
}

}  // namespace

// ---- Edits ----

TEdit ParseEdit(const std::vector<std::string>& words) {
    if (words.empty()) throw EEditError("no edit given");
    TEdit edit{};
    const std::string& command = words[0];
    if (command == "set") {
        if (words.size() != 4) throw EEditError("set takes PATH ATTR VALUE");
        edit.Kind = TEdit::TKind::Set;
    } else if (command == "remove") {
        if (words.size() != 2 && words.size() != 3) throw EEditError("remove takes PATH [ATTR]");
        edit.Kind = TEdit::TKind::Remove;
    } else {
        throw EEditError("unknown edit " + command + " (set or remove)");
    }
    edit.Path = ParsePath(words[1]);
    if (words.size() > 2) {
        edit.AttributeText = words[2];
        edit.Attribute = AttributeName(words[2]);
    }
    if (words.size() > 3) edit.Value = ToCp1251(words[3], "the value \"" + words[3] + "\"");
    return edit;
}

bool ApplyEdit(const XmlPtr<IXmlDocument>& document, const TEdit& edit) {
    const std::vector<XmlPtr<IXmlElement>> elements = SelectPath(document, edit.Path);
    if (edit.Kind == TEdit::TKind::Set && elements.empty()) {
        throw EEditError("no element matches \"" + edit.Path.Text + "\"");
    }
    if (edit.Kind == TEdit::TKind::Set) RefuseOtherEncoding(document, edit);
    bool changed = false;
    for (const XmlPtr<IXmlElement>& element : elements) {
        if (edit.Kind == TEdit::TKind::Set) {
            // The same text stays as it is, kind included.
            if (element->HasAttribute(edit.Attribute) && element->GetAttribute(edit.Attribute, "") == edit.Value)
                continue;
            element->SetAttribute(edit.Attribute, edit.Value);
            changed = true;
        } else if (!edit.Attribute.empty()) {
            if (!element->HasAttribute(edit.Attribute)) continue;
            element->RemoveAttribute(edit.Attribute);
            changed = true;
        } else {
            if (element->ParentNode()->NodeType() == AnsiXml::DOCUMENT_NODE)
                throw EEditError("\"" + edit.Path.Text + "\" is the document element, which remove keeps");
            RemoveElement(element);
            changed = true;
        }
    }
    return changed;
}

// ---- Scripts ----

std::vector<std::string> ScriptWords(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size() || line[at] == '#') return words;
        std::string word;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            const char c = line[at++];
            if (c == '\'') {
                const size_t end = line.find('\'', at);
                if (end == std::string_view::npos) throw EEditError("a ' without its closing '");
                word += line.substr(at, end - at);
                at = end + 1;
            } else if (c == '"') {
                for (;;) {
                    if (at == line.size()) throw EEditError("a \" without its closing \"");
                    const char inside = line[at++];
                    if (inside == '"') break;
                    if (inside == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\')) {
                        word += line[at++];
                    } else {
                        word += inside;
                    }
                }
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
}

std::vector<TScriptEdit> ParseScript(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::vector<TScriptEdit> edits;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        ++number;
        try {
            const std::vector<std::string> words = ScriptWords(line);
            if (!words.empty()) edits.push_back({number, ParseEdit(words)});
        } catch (const EEditError& error) {
            throw EScriptError(number, error.what());
        }
    }
    return edits;
}

// ---- The file edited ----

TEditedFile LoadForEdit(const std::string& path) {
    const std::string bytes = AnsiXml::ReadFileBytes(path);
    // As a file loads: from a stream, binary XML when it is longer than the
    // signature and begins with it.
    const auto load = [&bytes](bool keepWhitespace) {
        XmlPtr<IXmlDocument> document = AnsiXml::CreateXmlDocument();
        document->SetKeepWhitespace(keepWhitespace);
        AnsiXml::TXmlStringStream stream(bytes);
        document->LoadFromStream(stream);
        return document;
    };
    TEditedFile edited;
    if (bytes.size() > kBinarySignature.size() && bytes.compare(0, kBinarySignature.size(), kBinarySignature) == 0) {
        edited.Document = load(false);
        edited.Binary = true;
        for (size_t i = kOptionsSize; i > 0; --i)  // little-endian, and the load read it whole
            edited.Options = (edited.Options << 8) | static_cast<unsigned char>(bytes[kBinarySignature.size() + i - 1]);
        return edited;
    }
    edited.Document = load(false);
    if (edited.Document->Xml() != bytes) edited.Document = load(true);
    return edited;
}

void SaveEdited(const TEditedFile& file, const std::string& path) {
    if (file.Binary) {
        file.Document->SaveBinary(path, file.Options);
    } else {
        file.Document->Save(path);
    }
}

}  // namespace AnsiXmlTool
