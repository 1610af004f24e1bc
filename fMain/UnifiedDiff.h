// Unified diffs of two texts, as `diff -u` writes them: for the dry run to
// show what a run would change.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace DolmenTweaks {

// A text as the lines that a diff compares.
struct TDiffText {
    std::vector<std::string> Lines;  // without their line ends
    bool EndsWithLineEnd = true;     // false when the last line has none
};

// The lines of a text: a line ends at LF, and a CR just before the LF goes
// with it (CR LF is a plain line end); any other CR stays in the line.
TDiffText DiffLines(std::string_view text);

// The unified diff that turns before into after: the header lines "--- " and
// "+++ " with the labels, then hunks "@@ -a,b +c,d @@" of the changed lines
// ("-" removed, "+" added) with up to context unchanged lines (" ") around
// them; hunks whose context would touch are one hunk. A last line without a
// line end is followed by "\ No newline at end of file". Every line of the
// diff ends with LF. Gives "" when the texts are equal.
//
// The diff is a shortest one (the fewest lines removed and added), found by
// Myers' algorithm in linear space. Past some 50 million steps of the search
// (texts of many thousand lines that differ almost everywhere) what is left
// is shown as removed and added whole: still a correct diff, not the shortest.
std::string UnifiedDiff(const TDiffText& before, const TDiffText& after, std::string_view beforeLabel,
                        std::string_view afterLabel, size_t context = 3);

}  // namespace DolmenTweaks
