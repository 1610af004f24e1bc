// What the fuzz targets share: fresh documents and their parts, for the
// targets that look inside the library's objects. The findings and outcomes
// of any target are in FuzzFindings.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlInterfaces.h"
#include "FuzzFindings.h"
#include "model/XmlNodes.h"

namespace DolmenFuzz {

// ---- Documents ----

// A bucket count for name tables of documents read from text: few, so that
// names collide in the buckets.
constexpr int32_t FewBuckets = 61;

// A new, empty document on a name table of its own with the given number of
// buckets, so that no run leaves names behind for the next one (the shared
// default table would grow). Few buckets keep the binary writer's walk over
// them short; 4096 is what a binary load gives a document.
AnsiXml::XmlPtr<AnsiXml::IXmlDocument> NewDocument(bool keepWhitespace, int32_t bucketCount = 4096);
// The library object behind a document made by NewDocument.
AnsiXml::TXmlDocument& DocumentObject(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document);
// True when the document holds no node, no attribute and only the five names
// every name table starts with: what a binary load that failed before the
// name table was complete leaves.
bool HoldsNothing(AnsiXml::TXmlDocument& document);
// Reads XML text into the document's child list through the string source.
void ParseString(AnsiXml::TXmlDocument& document, std::string_view text);
// Fails unless every name of the table is found again under its own id (no
// name is held twice, no name sits in the wrong bucket).
void CheckNameTable(AnsiXml::TXmlNameTable& names);
// Takes from every processing instruction under root that holds data the one
// blank that the writer puts between target and data and that the reader
// keeps as the data's first byte.
void DropInstructionBlanks(AnsiXml::TXmlNode& root);

}  // namespace DolmenFuzz
