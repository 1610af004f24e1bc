// The edits of the XML tweaks.
#include "fMain/TweakEdits.h"

#include <string>
#include <vector>

#include "AnsiXml/CodePage.h"
#include "fMain/TweakError.h"

namespace DolmenTweaks {

using AnsiXml::IXmlNodeList;

namespace {

// ---- Required elements ----

// The failure for an element that the edit needs and the file lacks; where is
// the element's path below the root, "name[id=value]" for one picked by id.
[[noreturn]] void RaiseMissingElement(std::string_view fileName, std::string_view where) {
    throw ETweakError("В файле \"" + std::string(fileName) + "\" не найден элемент \"" + std::string(where) + "\"");
}

// The first child element named name, or the missing-element failure.
XmlPtr<IXmlNode> NeedChild(const XmlPtr<IXmlNode>& parent, std::string_view name, std::string_view fileName,
                           std::string_view where) {
    XmlPtr<IXmlNode> child = parent->SelectSingleNode(name);
    if (!child) RaiseMissingElement(fileName, where);
    return child;
}

// The id attribute's text, empty when missing.
std::string IdOf(const XmlPtr<IXmlNode>& node) {
    return node->GetAttribute("id", "");
}

// ---- Enemy info layout ----

// What EditInfoPanel sets on the edit line of a given number.
void EditLine(const XmlPtr<IXmlNode>& line, int number) {
    switch (number) {
        case 0:
        case 1:
            line->SetIntAttribute("y", 110);
            break;
        case 2:
            line->SetIntAttribute("y", 110);
            line->SetAttribute("color", "ff3333");
            break;
        case 3:
        case 4:
            line->SetIntAttribute("y", 122);
            break;
        case 5:
        case 6:
            line->SetIntAttribute("y", 134);
            break;
        case 7:
            line->SetIntAttribute("x", 150);
            line->SetIntAttribute("y", 90);
            line->SetIntAttribute("width", 125);
            break;
        default:
            break;
    }
}

// The private-message button's attributes, in the order they are set.
struct TButtonAttribute {
    const char* Name;
    const char* Text;  // UTF-8
};
constexpr TButtonAttribute PrivateButton[] = {
    {"id", "groupprivate"},
    {"x", "155"},
    {"y", "26"},
    {"height", "36"},
    {"width", "36"},
    {"texture", "./new2/fb_speak_normal.png"},
    {"pressedtexture", "./new2/fb_speak_pressed.png"},
    {"disabledtexture", "./new2/fb_speak_dis.png"},
    {"mouseovertexture", "./new2/fb_speak_over.png"},
    {"action", "clan_private"},
    {"description", "Приват с выбранным персонажем"},
};

// ---- Always day ----

// Takes every entry of types (the type children of sky, in order) whose id
// is not "day" out of sky; its other children and the day entries stay in
// their order. One pass over the children and one rebuild of the list:
// removing the entries one by one would search and close up the list each
// time, which grows with the square of a long list.
void RemoveAllButDay(const XmlPtr<IXmlNode>& sky, IXmlNodeList& types) {
    const XmlPtr<IXmlNodeList> children = sky->ChildNodes();
    std::vector<XmlPtr<IXmlNode>> kept;
    kept.reserve(static_cast<size_t>(children->Count()));
    int32_t next = 0;  // the next entry of types among the children
    for (int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXmlNode> child = children->Item(i);
        if (next < types.Count() && child == types.Item(next)) {
            ++next;
            if (IdOf(child) != "day") continue;
        }
        kept.push_back(std::move(child));
    }
    if (static_cast<int32_t>(kept.size()) == children->Count()) return;
    sky->RemoveAllChildren();
    for (const XmlPtr<IXmlNode>& child : kept)
        sky->AppendChild(child);
}

}  // namespace

// ---- Required elements ----

XmlPtr<IXmlElement> NeedDocumentElement(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    XmlPtr<IXmlElement> root = document->DocumentElement();
    if (!root) throw ETweakError("В файле \"" + std::string(fileName) + "\" не найден корневой элемент");
    return root;
}

// ---- Step 1: no screen shake ----

void EditTremble(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    const XmlPtr<IXmlNodeList> effects = NeedDocumentElement(document, fileName)->SelectNodes("effect");
    for (int32_t i = 0; i < effects->Count(); ++i)
        effects->Item(i)->RemoveAttribute("tremble");
}

// ---- Step 2: stretchable bag ----

void EditInventory(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    NeedChild(NeedDocumentElement(document, fileName), "style", fileName, "style")->SetIntAttribute("resize", 1);
}

// ---- Step 3: always day ----

XmlPtr<IXmlNode> AppendCopy(const XmlPtr<IXmlNode>& parent, const XmlPtr<IXmlNode>& source) {
    XmlPtr<IXmlNode> copy = source->CloneNode(true);
    parent->AppendChild(copy);
    return copy;
}

void EditDayOnly(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    const XmlPtr<IXmlNode> sky = NeedChild(NeedDocumentElement(document, fileName), "Sky", fileName, "Sky");
    const XmlPtr<IXmlNodeList> types = sky->SelectNodes("type");
    // The last day entry is the one copied; without any the step has nothing
    // to copy and stops before it removes anything.
    XmlPtr<IXmlNode> day;
    for (int32_t i = 0; i < types->Count(); ++i) {
        if (IdOf(types->Item(i)) == "day") day = types->Item(i);
    }
    if (!day) RaiseMissingElement(fileName, "Sky/type[id=day]");
    RemoveAllButDay(sky, *types);
    for (const char* id : {"morning", "evening", "night"})
        AppendCopy(sky, day)->SetAttribute("id", id);
}

// ---- Step 4: full clan name in the target panel ----

void EditFullEnemyInfo(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    const XmlPtr<IXmlNodeList> panels = NeedDocumentElement(document, fileName)->SelectNodes("panel");
    for (int32_t i = 0; i < panels->Count(); ++i) {
        const XmlPtr<IXmlNode> panel = panels->Item(i);
        if (IdOf(panel) == "InfoPanel") EditInfoPanel(panel, fileName);
    }
}

void EditInfoPanel(const XmlPtr<IXmlNode>& panel, std::string_view fileName) {
    const XmlPtr<IXmlNodeList> lines = panel->SelectNodes("editline");
    for (int32_t i = 0; i < lines->Count(); ++i)
        EditLine(lines->Item(i), i);

    NeedChild(panel, "hypertext", fileName, "panel[id=InfoPanel]/hypertext")->SetIntAttribute("height", 50);

    const XmlPtr<IXmlNodeList> children = panel->SelectNodes("panel");
    for (int32_t i = 0; i < children->Count(); ++i) {
        const XmlPtr<IXmlNode> child = children->Item(i);
        const std::string id = IdOf(child);
        if (id == "target_Stat") {
            EditTargetStat(child, fileName);
        } else if (id == "statistic") {
            child->SetIntAttribute("y", 148);
        }
    }
}

void EditTargetStat(const XmlPtr<IXmlNode>& panel, std::string_view fileName) {
    const XmlPtr<IXmlNodeList> children = panel->SelectNodes("panel");
    for (int32_t i = 0; i < children->Count(); ++i) {
        const XmlPtr<IXmlNode> bar = NeedChild(children->Item(i), "progressbar", fileName,
                                               "panel[id=InfoPanel]/panel[id=target_Stat]/panel/progressbar");
        const std::string id = IdOf(bar);
        if (id == "pk" || id == "honor") bar->SetIntAttribute("healthmode", 0);
    }
}

// ---- Step 5: light arrow ----

void EditEarthArrow(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    const XmlPtr<IXmlNodeList> effects = NeedDocumentElement(document, fileName)->SelectNodes("effect");
    for (int32_t i = 0; i < effects->Count(); ++i) {
        const XmlPtr<IXmlNode> effect = effects->Item(i);
        const int32_t id = effect->GetIntAttribute("id", 0);
        if (id == 67 || id == 68) effect->SetAttribute("effect", "light_arrow");
    }
}

// ---- Step 6: auto-reply file ----

XmlPtr<IXmlDocument> CreateAutoreplayDocument() {
    XmlPtr<IXmlDocument> document = AnsiXml::CreateXmlDocument("root", "1.0");
    document->DocumentElement()->SetText(AnsiXml::Utf8ToCp1251("Здравствуй, %name%!"));
    return document;
}

// ---- Step 7: private-message button ----

bool EditClanChar(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    const XmlPtr<IXmlNode> style = NeedChild(NeedDocumentElement(document, fileName), "style", fileName, "style");
    return AddPrivateButton(NeedChild(style, "panel", fileName, "style/panel"));
}

bool AddPrivateButton(const XmlPtr<IXmlNode>& panel) {
    const XmlPtr<IXmlNodeList> buttons = panel->SelectNodes("button");
    for (int32_t i = 0; i < buttons->Count(); ++i) {
        if (IdOf(buttons->Item(i)) == "groupprivate") return false;
    }
    const XmlPtr<IXmlElement> button = panel->OwnerDocument()->CreateElement("button");
    for (const TButtonAttribute& attribute : PrivateButton) {
        button->SetAttribute(attribute.Name, AnsiXml::Utf8ToCp1251(attribute.Text));
    }
    panel->AppendChild(button);
    return true;
}

}  // namespace DolmenTweaks
