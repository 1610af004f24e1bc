// The edits of the XML tweaks: each is given a loaded client document (or
// elements of it) and changes it in place; the run loads and saves.
//
// An edit that needs an element the file lacks raises ETweakError naming the
// element and the file (fileName serves that message only) before it touches
// anything through that element.
#pragma once

#include <string_view>

#include "AnsiXml/XmlInterfaces.h"

namespace DolmenTweaks {

using AnsiXml::IXmlDocument;
using AnsiXml::IXmlElement;
using AnsiXml::IXmlNode;
using AnsiXml::XmlPtr;

// ---- Required elements ----

// The document element, or the failure that the file has none.
XmlPtr<IXmlElement> NeedDocumentElement(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// ---- Step 1: no screen shake ----

// Removes tremble from every effect child of the root.
void EditTremble(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// ---- Step 2: stretchable bag ----

// Sets resize of the root's first style child to the integer 1.
void EditInventory(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// ---- Step 3: always day ----

// Keeps only the "day" type entries of Sky and appends morning, evening and
// night copies of the last one.
void EditDayOnly(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// Appends a deep copy of source to parent and gives the copy.
XmlPtr<IXmlNode> AppendCopy(const XmlPtr<IXmlNode>& parent, const XmlPtr<IXmlNode>& source);

// ---- Step 4: full clan name in the target panel ----

// Applies EditInfoPanel to every panel child of the root with id "InfoPanel".
void EditFullEnemyInfo(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// Moves the edit lines, the hypertext and the statistic panel of an InfoPanel.
void EditInfoPanel(const XmlPtr<IXmlNode>& panel, std::string_view fileName);

// Sets healthmode 0 on the pk and honor progress bars of a target_Stat panel.
void EditTargetStat(const XmlPtr<IXmlNode>& panel, std::string_view fileName);

// ---- Step 5: light arrow ----

// Sets effect to "light_arrow" on the effect children with id 67 or 68.
void EditEarthArrow(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// ---- Step 6: auto-reply file ----

// A new document: the declaration and a root element holding the reply text.
XmlPtr<IXmlDocument> CreateAutoreplayDocument();

// ---- Step 7: private-message button ----

// Adds the private-message button to style/panel; true when it was added.
bool EditClanChar(const XmlPtr<IXmlDocument>& document, std::string_view fileName);

// Appends the groupprivate button unless the panel has one; true when added.
bool AddPrivateButton(const XmlPtr<IXmlNode>& panel);

}  // namespace DolmenTweaks
