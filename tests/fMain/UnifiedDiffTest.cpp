// Unified diffs: exact output for the shapes that matter, and on random
// texts a diff that turns one into the other with the fewest changed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fMain/UnifiedDiff.h"

namespace {

using namespace DolmenTweaks;

// The lines "1" to "n" with LF, with the named lines replaced.
std::string Numbered(int n, std::vector<std::pair<int, std::string>> replaced = {}) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        std::string line = std::to_string(i);
        // When a number is named twice, the later pair wins, because the scan runs on after a
        // match.
        for (const auto& [at, with] : replaced) {
            if (at == i) line = with;
        }
        // The replacement "<gone>" removes the line altogether, line end included: Numbered(3,
        // {{2, "<gone>"}}) gives "1\n3\n".
        if (line != "<gone>") text += line + "\n";
    }
    return text;
}

// Leaves the number of context lines at UnifiedDiff's default, which the expected hunks below fix
// at three.
std::string Diff(std::string_view before, std::string_view after) {
    return UnifiedDiff(DiffLines(before), DiffLines(after), "a/f", "b/f");
}

TEST(UnifiedDiff, WritesHunksAsDiffDoes) {
    struct TCase {
        const char* Name;
        std::string Before, After, Diff;
    };
    const TCase cases[] = {
        {"equal texts", "a\nb\n", "a\nb\n", ""},
        {"one line changed, context cut at the start", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\ne\n",
         "--- a/f\n+++ b/f\n@@ -1,5 +1,5 @@\n a\n-b\n+B\n c\n d\n e\n"},
        {"three lines of context each side", Numbered(12), Numbered(12, {{6, "six"}}),
         "--- a/f\n+++ b/f\n@@ -3,7 +3,7 @@\n 3\n 4\n 5\n-6\n+six\n 7\n 8\n 9\n"},
        {"changes six lines apart make one hunk", Numbered(20), Numbered(20, {{5, "x"}, {12, "y"}}),
         "--- a/f\n+++ b/f\n@@ -2,14 +2,14 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n 9\n 10\n 11\n-12\n+y\n 13\n 14\n 15\n"},
        {"changes seven lines apart make two", Numbered(20), Numbered(20, {{5, "x"}, {13, "y"}}),
         "--- a/f\n+++ b/f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n@@ -10,7 +10,7 @@\n 10\n 11\n "
         "12\n-13\n+y\n"
         " 14\n 15\n 16\n"},
        {"a line removed: the range of none names the line before", "a\nb\n", "a\n",
         "--- a/f\n+++ b/f\n@@ -1,2 +1 @@\n a\n-b\n"},
        {"a new file", "", "x\ny\n", "--- a/f\n+++ b/f\n@@ -0,0 +1,2 @@\n+x\n+y\n"},
        {"all removed", "x\n", "", "--- a/f\n+++ b/f\n@@ -1 +0,0 @@\n-x\n"},
        {"CR LF is a plain line end", "a\r\nb\r\n", "a\nb\n", ""},
        {"a CR elsewhere stays", "a\rb\n", "ab\n", "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\rb\n+ab\n"},
        {"the last line loses its line end", "a\nb\n", "a\nb",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
        {"no line end on both sides, an earlier change", "a\nb\nc", "A\nb\nc",
         "--- a/f\n+++ b/f\n@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n\\ No newline at end of file\n"},
        {"removed lines come before added ones", "k\na\nb\nk\n", "k\nc\nd\nk\n",
         "--- a/f\n+++ b/f\n@@ -1,4 +1,4 @@\n k\n-a\n-b\n+c\n+d\n k\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Diff(c.Before, c.After), c.Diff);
    }
}

// ---- Random texts ----

// The lines of a diff, less their LF.
std::vector<std::string> DiffLinesOf(const std::string& diff) {
    // Relies on a LF after every line, the last one included, since the next start is taken from
    // the position of the LF found.
    std::vector<std::string> lines;
    for (size_t start = 0; start < diff.size();) {
        const size_t end = diff.find('\n', start);
        lines.push_back(diff.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The after text rebuilt from before and the diff, checking that every
// context and removed line is before's own.
std::vector<std::string> Apply(const std::vector<std::string>& before, const std::string& diff) {
    const std::vector<std::string> lines = DiffLinesOf(diff);
    std::vector<std::string> after;
    // Counts the lines of before already dealt with, which makes it the zero-based index of the
    // next one.
    size_t next = 0;  // of before
    // Starts at 2 to pass over the "---" and "+++" header lines. An empty diff skips the loop, and
    // the result is before itself.
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("@@ -", 0) == 0) {
            // "@@ -A,B +C,D @@": a range of no lines (B = 0) comes after line A.
            size_t used = 0;
            // Parsing starts behind the four characters "@@ -", and used receives the number of
            // digits. For "@@ -10,7 +10,7 @@" first is 10 and used is 2, so the count is looked
            // for at position 6.
            const size_t first = std::stoul(line.substr(4), &used);
            const bool none = line.compare(4 + used, 3, ",0 ") == 0;
            while (next < (none ? first : first - 1))
                after.push_back(before.at(next++));
        } else if (line[0] == ' ' || line[0] == '-') {
            // A context or removed line uses up one line of before. Running past its end makes
            // at() throw, which fails the test as well.
            EXPECT_EQ(before.at(next), line.substr(1));
            ++next;
        }
        if (line[0] == ' ' || line[0] == '+') after.push_back(line.substr(1));
    }
    // What follows the last hunk is unchanged and is taken over as it stands.
    while (next < before.size())
        after.push_back(before[next++]);
    return after;
}

// The length of the longest common subsequence, by the table.
size_t CommonLength(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // table[i][j] holds the result for the first i lines of a and the first j lines of b. Row 0
    // and column 0 stay zero, since an empty text has nothing in common with another.
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i) {
        // Equal last lines extend the best result without them; otherwise the better result of
        // leaving out one of the two counts. For "a b c" against "a c" the last cell is 2.
        for (size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

TEST(UnifiedDiff, RandomTextsGetAShortestDiffThatApplies) {
    // A fixed seed gives the same generator sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        // Few distinct lines, so that much is in common and paths cross.
        const int alphabet = 2 + round % 5;
        // Every third round allows up to 40 lines, the others up to 12. Length 0 is possible, so
        // empty texts take part too.
        std::uniform_int_distribution<int> length(0, round % 3 == 0 ? 40 : 12), letter(0, alphabet - 1);
        TDiffText a, b;
        for (int i = length(random); i > 0; --i)
            a.Lines.push_back(std::string(1, static_cast<char>('a' + letter(random))));
        for (int i = length(random); i > 0; --i)
            b.Lines.push_back(std::string(1, static_cast<char>('a' + letter(random))));
        SCOPED_TRACE(::testing::PrintToString(a.Lines) + " to " + ::testing::PrintToString(b.Lines));
        // The context runs through 0, 1, 2 and 3 lines. With none, a pure insertion has an empty
        // range on the before side, which exercises the special case in Apply.
        const std::string diff = UnifiedDiff(a, b, "a/f", "b/f", round % 4);
        if (a.Lines == b.Lines) {
            // Equal texts give no header lines either. The checks below step over two header lines
            // and so can't be run on this empty diff.
            EXPECT_EQ(diff, "");
            continue;
        }
        EXPECT_EQ(Apply(a.Lines, diff), b.Lines);
        const std::vector<std::string> lines = DiffLinesOf(diff);
        // The "--- a/f" header starts with a minus too, so counting begins after the two header
        // lines.
        const auto removed =
            std::count_if(lines.begin() + 2, lines.end(), [](const std::string& line) { return line[0] == '-'; });
        // A shortest diff keeps a longest common subsequence and removes the rest of a: from "a b
        // c" to "a c" two lines are common and one is removed. As Apply has already rebuilt b, the
        // least number of removed lines means the least number of added ones too.
        EXPECT_EQ(static_cast<size_t>(removed), a.Lines.size() - CommonLength(a.Lines, b.Lines));
    }
}

TEST(UnifiedDiff, LargeTextsThatDifferEverywhereStayCorrect) {
    // 20000 lines against 20000 others: the search gives up early and the
    // diff removes and adds everything, in one hunk.
    TDiffText a, b;
    // The prefixes keep the two texts without a single common line.
    for (int i = 0; i < 20000; ++i) {
        a.Lines.push_back("a" + std::to_string(i));
        b.Lines.push_back("b" + std::to_string(i));
    }
    const std::string diff = UnifiedDiff(a, b, "a/f", "b/f");
    // Looks at the start of the output alone: the headers, one hunk over both whole texts, and the
    // first removed line. Apply checks the remainder.
    EXPECT_EQ(diff.rfind("--- a/f\n+++ b/f\n@@ -1,20000 +1,20000 @@\n-a0\n", 0), 0u);
    EXPECT_EQ(Apply(a.Lines, diff), b.Lines);
}

}  // namespace
