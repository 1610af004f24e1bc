// What every fuzz target shares, through the library's public interfaces
// only: the checks that turn a broken invariant into a finding (a crash that
// libFuzzer reports and saves), and the outcome of an operation that bad
// input may make fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlError.h"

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

}  // namespace DolmenFuzz
