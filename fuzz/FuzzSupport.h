// What the fuzz targets share: fresh documents, the outcome of an operation
// that bad input may make fail, and the checks that turn a broken invariant
// into a finding (a crash that libFuzzer reports and saves).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlInterfaces.h"
#include "model/XmlNodes.h"

namespace DolmenFuzz {

// ---- Findings ----

// Reports a broken invariant with some detail and aborts: a finding.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
// Fails unless ok.
inline void Check(bool ok, std::string_view what) {
    if (!ok) Fail(what);
}
// Fails unless the two byte strings are equal, showing where they part.
void CheckSame(std::string_view what, std::string_view expected, std::string_view actual);
// The bytes with controls and bytes from 0x7F up as \xNN, cut to a readable length.
std::string Visible(std::string_view bytes, size_t limit = 160);

// ---- Outcomes ----

// How an operation that bad input may make fail ended.
struct TOutcome {
    bool Failed = false;  // it raised AnsiXml::EXmlError
    std::string Message;  // the failure's message
    int64_t Offset = -1;  // the failure's input offset, or -1
};

// Runs f; an AnsiXml::EXmlError is the expected answer to bad input and is
// returned as the outcome. Any other exception passes on and is a finding.
template <class F>
TOutcome Attempt(F&& f) {
    try {
        f();
        return {};
    } catch (const AnsiXml::EXmlError& e) {  // the library's answer to bad input
        return {true, e.Message(), e.Offset()};
    }
}

// Runs f, which must not fail: an AnsiXml::EXmlError is reported as a finding.
template <class F>
void MustSucceed(std::string_view what, F&& f) {
    TOutcome outcome = Attempt(f);
    if (outcome.Failed) Fail(what, outcome.Message);
}

// Fails unless both operations ended alike: both succeeded, or both failed
// with the same message at the same offset.
void CheckSameOutcome(std::string_view what, const TOutcome& expected, const TOutcome& actual);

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
