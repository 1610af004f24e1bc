// Paths of elements, and UTF-8 text for windows-1251 documents.
#include "ElementPath.h"

#include "AnsiXml/CodePage.h"

namespace AnsiXmlTool {

using AnsiXml::IXmlElement;
using AnsiXml::IXmlNode;
using AnsiXml::XmlPtr;

// ---- Text ----

std::string ToCp1251(std::string_view utf8, std::string_view what) {
    const std::u16string wide = AnsiXml::Utf8ToUtf16(utf8);
    // Valid UTF-8 comes back unchanged; anything else went to U+FFFD.
    if (AnsiXml::Utf16ToUtf8(wide) != utf8) throw EEditError(std::string(what) + " is not valid UTF-8");
    std::string bytes;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        size_t units = 1;
        // A surrogate pair is joined into one code point, so that a failure names the whole
        // character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and units = 2 makes
        // the message quote both halves.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            units = 2;
        }
        char byte = 0;
        if (!AnsiXml::UnicodeToCp1251(c, byte)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string code;
            // Digits come off the low end and go in at the front until the number is used up and
            // there are at least four: 0xE9 becomes "00E9", 0x1F600 becomes "1F600".
            for (char32_t rest = c; rest != 0 || code.size() < 4; rest >>= 4)
                code.insert(code.begin(), kHex[rest & 15]);
            throw EEditError(std::string(what) + " holds \"" +
                             AnsiXml::Utf16ToUtf8(std::u16string_view(wide).substr(i, units)) + "\" (U+" + code +
                             "), which windows-1251 lacks");
        }
        bytes += byte;
        i += units - 1;
    }
    return bytes;
}

// ---- Parsing paths ----

namespace {

// Reads a path one character at a time.
class TPathParser {
public:
    explicit TPathParser(std::string_view text) : Text_(text) {}

    TElementPath Parse() {
        TElementPath path;
        path.Text = std::string(Text_);
        // Only one leading "/" is taken here: "/Sky/type" gives the steps Sky and type, while
        // "//Sky" fails in Step on an empty name.
        if (At('/')) {
            path.FromDocument = true;
            ++Pos_;
        }
        for (;;) {
            // Step returns only at the end of the text or on a "/" with more text behind it, so
            // the ++Pos_ below lands on the start of another step.
            path.Steps.push_back(Step());
            if (Pos_ == Text_.size()) break;
            ++Pos_;  // the "/" that Step stopped at
        }
        return path;
    }

private:
    bool At(char c) const { return Pos_ < Text_.size() && Text_[Pos_] == c; }

    [[noreturn]] void Fail(const std::string& problem) const {
        throw EEditError("the path \"" + std::string(Text_) + "\" " + problem);
    }

    // The text up to the first of the stop characters (or the end), as a name.
    std::string Name(std::string_view stops, const char* what) {
        const size_t start = Pos_;
        while (Pos_ < Text_.size() && stops.find(Text_[Pos_]) == std::string_view::npos)
            ++Pos_;
        const std::string_view name = Text_.substr(start, Pos_ - start);
        if (name.empty()) Fail(std::string("has an empty ") + what);
        // Conversion comes first because IsXmlName is given windows-1251 bytes, the form in which
        // the step is later compared with the document.
        const std::string bytes = ToCp1251(name, "the name \"" + std::string(name) + "\"");
        if (!AnsiXml::IsXmlName(bytes)) Fail("names \"" + std::string(name) + "\", which is no XML name");
        return bytes;
    }

    // name, then any number of [attr=value].
    TPathStep Step() {
        TPathStep step;
        step.Name = Name("/[", "step");
        while (At('[')) {
            ++Pos_;
            // Stopping at "]" and "/" as well catches a missing "=" early: "type[id]" reads the
            // name id, stands on "]" and fails at the next check.
            std::string attribute = Name("=]/", "attribute name");
            if (!At('=')) Fail("lacks \"=\" after the attribute name in brackets");
            ++Pos_;
            std::string value;
            if (At('"') || At('\'')) {
                const char quote = Text_[Pos_++];
                const size_t end = Text_.find(quote, Pos_);
                if (end == std::string_view::npos) Fail("has a quoted value without its closing quote");
                value = Text_.substr(Pos_, end - Pos_);
                Pos_ = end + 1;
                if (!At(']')) Fail("lacks \"]\" after a quoted value");
            } else {
                const size_t end = Text_.find(']', Pos_);
                if (end == std::string_view::npos) Fail("lacks the \"]\" that closes \"[\"");
                value = Text_.substr(Pos_, end - Pos_);
                Pos_ = end;
            }
            // Both branches must leave Pos_ on the "]": in a[b='c'] the closing quote is at 6 and
            // Pos_ becomes 7; in a[b=c] the find gives 5.
            ++Pos_;  // the "]"
            step.Conditions.emplace_back(std::move(attribute), ToCp1251(value, "the value \"" + value + "\""));
        }
        if (Pos_ < Text_.size() && !At('/')) Fail("has \"" + std::string(1, Text_[Pos_]) + "\" after \"]\"");
        if (At('/') && Pos_ + 1 == Text_.size()) Fail("ends with \"/\"");
        return step;
    }

    std::string_view Text_;
    size_t Pos_ = 0;
};

// True when the element has every attribute of the step with its value.
bool Matches(const XmlPtr<IXmlNode>& element, const TPathStep& step) {
    for (const auto& [attribute, value] : step.Conditions) {
        // HasAttribute is needed because GetAttribute gives "" for a missing attribute, which
        // would otherwise satisfy a condition with an empty value such as "[id=]".
        if (!element->HasAttribute(attribute) || element->GetAttribute(attribute, "") != value) return false;
    }
    return true;
}

}  // namespace

TElementPath ParsePath(std::string_view text) {
    if (text.empty()) throw EEditError("the path is empty");
    return TPathParser(text).Parse();
}

// ---- Selecting ----

std::vector<XmlPtr<IXmlElement>> SelectPath(const XmlPtr<AnsiXml::IXmlDocument>& document, const TElementPath& path) {
    std::vector<XmlPtr<IXmlNode>> current;
    // A relative path in a document without a document element leaves current empty, so the result
    // is empty and not a failure.
    if (path.FromDocument) {
        current.emplace_back(document);
    } else if (XmlPtr<IXmlElement> root = document->DocumentElement()) {
        current.emplace_back(root);
    }
    // The search goes level by level: for "type[id=day]/item" the first pass keeps the matching
    // type elements, the second gathers their item children. Once a step finds nothing, later
    // steps have no nodes to visit. The finished list is separate from the tree, so ApplyEdit can
    // remove elements while it walks the list.
    for (const TPathStep& step : path.Steps) {
        std::vector<XmlPtr<IXmlNode>> next;
        for (const XmlPtr<IXmlNode>& node : current) {
            const XmlPtr<AnsiXml::IXmlNodeList> children = node->SelectNodes(step.Name);
            for (int32_t i = 0; i < children->Count(); ++i) {
                XmlPtr<IXmlNode> child = children->Item(i);
                if (Matches(child, step)) next.push_back(std::move(child));
            }
        }
        current = std::move(next);
    }
    std::vector<XmlPtr<IXmlElement>> elements;
    for (const XmlPtr<IXmlNode>& node : current)
        elements.push_back(node->AsElement());
    return elements;
}

}  // namespace AnsiXmlTool
