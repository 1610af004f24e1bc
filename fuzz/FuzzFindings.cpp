// What every fuzz target shares: findings and outcomes.
#include "FuzzFindings.h"

#include <cstdio>
#include <cstdlib>

#include "support/TreeDump.h"

namespace DolmenFuzz {

// ---- Findings -------------------------------------------------------------------

std::string Visible(std::string_view bytes, size_t limit) {
    // The cut comes before the escaping, so limit counts input bytes. The text returned can be
    // longer, since one escaped byte takes four characters, and "..." marks the cut.
    std::string out = AnsiXmlTest::Visible(bytes.substr(0, limit));
    if (bytes.size() > limit) out += "...";
    return out;
}

void Fail(std::string_view what, std::string_view detail) {
    // A string_view need not end in NUL, so the length goes along as the precision of %.*s.
    std::fprintf(stderr, "\n==== FINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    // abort() need not flush streams, so the report is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void CheckSame(std::string_view what, std::string_view expected, std::string_view actual) {
    if (expected == actual) return;
    size_t at = 0;
    // Where one string is the start of the other, at ends as the shorter one's size.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Shows up to 40 bytes of context: a difference at byte 100 prints from byte 60. As from never
    // passes at, neither substr below can throw.
    size_t from = at > 40 ? at - 40 : 0;
    std::string detail = "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
                         ", first difference at byte " + std::to_string(at) +
                         "\nexpected: " + Visible(expected.substr(from)) +
                         "\nactual:   " + Visible(actual.substr(from));
    Fail(what, detail);
}

void CheckSameOutcome(std::string_view what, const TOutcome& expected, const TOutcome& actual) {
    // Two successes compare equal here because Attempt returns the defaults for them.
    if (expected.Failed == actual.Failed && expected.Message == actual.Message && expected.Offset == actual.Offset)
        return;
    auto describe = [](const TOutcome& o) {
        return o.Failed ? "failed with \"" + o.Message + "\" at " + std::to_string(o.Offset) : std::string("succeeded");
    };
    Fail(what, "first " + describe(expected) + "\nthen  " + describe(actual));
}

}  // namespace DolmenFuzz
