// Unified diffs of two texts.
#include "fMain/UnifiedDiff.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace DolmenTweaks {

namespace {

// The search steps that one diff may take before it stops looking for the
// shortest script (a step is one diagonal of one round of the search).
constexpr int64_t kStepBudget = 50'000'000;

// ---- Lines as numbers ----

// Each line as a number, equal lines alike in both texts; a last line without
// a line end differs from the same line with one, as diff has it.
void NumberLines(const TDiffText& before, const TDiffText& after, std::vector<int32_t>& a, std::vector<int32_t>& b) {
    std::unordered_map<std::string, int32_t> numbers;
    const auto number = [&numbers](const TDiffText& text, std::vector<int32_t>& out) {
        out.reserve(text.Lines.size());
        for (size_t i = 0; i < text.Lines.size(); ++i) {
            // A line holds no LF, so the key of a line with a line end (LF
            // added) never meets that of one without.
            std::string key = text.Lines[i];
            if (i + 1 < text.Lines.size() || text.EndsWithLineEnd) key += '\n';
            out.push_back(numbers.emplace(std::move(key), static_cast<int32_t>(numbers.size())).first->second);
        }
    };
    number(before, a);
    number(after, b);
}

// ---- The search ----

// Part of both sequences: a[A0, A1) against b[B0, B1).
struct TRange {
    size_t A0, A1, B0, B1;
};

// A point on a shortest edit path of the range that lies strictly inside it
// (Myers' middle snake, searched from both ends at once), or none when the
// range has nothing in common or the budget is spent. The range has no
// common first or last line.
std::optional<std::pair<size_t, size_t>> MiddlePoint(const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                                                     const TRange& range, std::vector<int64_t>& forward,
                                                     std::vector<int64_t>& backward, int64_t& budget) {
    const int64_t n = static_cast<int64_t>(range.A1 - range.A0);
    const int64_t m = static_cast<int64_t>(range.B1 - range.B0);
    const int32_t* x = a.data() + range.A0;
    const int32_t* y = b.data() + range.B0;
    const int64_t maxD = (n + m + 1) / 2;
    const int64_t offset = maxD;
    const int64_t length = 2 * maxD + 2;
    // forward[offset + k]: furthest x on diagonal k from the start;
    // backward[offset + k]: furthest x from the end, counted backwards.
    forward.assign(static_cast<size_t>(length), -1);
    backward.assign(static_cast<size_t>(length), -1);
    forward[static_cast<size_t>(offset + 1)] = 0;
    backward[static_cast<size_t>(offset + 1)] = 0;
    const int64_t delta = n - m;
    const bool odd = (delta % 2) != 0;  // the paths meet while going forward
    // Diagonals that have run off an edge are not searched again.
    int64_t forwardStart = 0, forwardEnd = 0, backwardStart = 0, backwardEnd = 0;
    const auto at = [](std::vector<int64_t>& v, int64_t index) -> int64_t& { return v[static_cast<size_t>(index)]; };

    for (int64_t d = 0; d < maxD; ++d) {
        budget -= 2 * d + 2;
        if (budget < 0) return std::nullopt;
        for (int64_t k = -d + forwardStart; k <= d - forwardEnd; k += 2) {
            const int64_t index = offset + k;
            int64_t px = (k == -d || (k != d && at(forward, index - 1) < at(forward, index + 1)))
                             ? at(forward, index + 1)
                             : at(forward, index - 1) + 1;
            int64_t py = px - k;
            while (px < n && py < m && x[px] == y[py]) {
                ++px;
                ++py;
            }
            at(forward, index) = px;
            if (px > n) {
                forwardEnd += 2;
            } else if (py > m) {
                forwardStart += 2;
            } else if (odd) {
                const int64_t other = offset + delta - k;
                if (other >= 0 && other < length && at(backward, other) != -1 && px >= n - at(backward, other)) {
                    if ((px == 0 && py == 0) || (px == n && py == m)) return std::nullopt;
                    return std::pair{range.A0 + static_cast<size_t>(px), range.B0 + static_cast<size_t>(py)};
                }
            }
        }
        for (int64_t k = -d + backwardStart; k <= d - backwardEnd; k += 2) {
            const int64_t index = offset + k;
            int64_t px = (k == -d || (k != d && at(backward, index - 1) < at(backward, index + 1)))
                             ? at(backward, index + 1)
                             : at(backward, index - 1) + 1;
            int64_t py = px - k;
            while (px < n && py < m && x[n - px - 1] == y[m - py - 1]) {
                ++px;
                ++py;
            }
            at(backward, index) = px;
            if (px > n) {
                backwardEnd += 2;
            } else if (py > m) {
                backwardStart += 2;
            } else if (!odd) {
                const int64_t other = offset + delta - k;
                if (other >= 0 && other < length && at(forward, other) != -1) {
                    const int64_t fx = at(forward, other);
                    const int64_t fy = fx - (other - offset);
                    if (fx >= n - px) {
                        if ((fx == 0 && fy == 0) || (fx == n && fy == m)) return std::nullopt;
                        return std::pair{range.A0 + static_cast<size_t>(fx), range.B0 + static_cast<size_t>(fy)};
                    }
                }
            }
        }
    }
    return std::nullopt;
}

// Marks the lines of a and b that a shortest edit script keeps. The ranges
// still to split wait on a list of their own: no recursion.
void MarkKept(const std::vector<int32_t>& a, const std::vector<int32_t>& b, std::vector<bool>& keptA,
              std::vector<bool>& keptB) {
    keptA.assign(a.size(), false);
    keptB.assign(b.size(), false);
    std::vector<int64_t> forward, backward;
    int64_t budget = kStepBudget;
    std::vector<TRange> pending{{0, a.size(), 0, b.size()}};
    while (!pending.empty()) {
        TRange range = pending.back();
        pending.pop_back();
        while (range.A0 < range.A1 && range.B0 < range.B1 && a[range.A0] == b[range.B0]) {
            keptA[range.A0++] = true;
            keptB[range.B0++] = true;
        }
        while (range.A0 < range.A1 && range.B0 < range.B1 && a[range.A1 - 1] == b[range.B1 - 1]) {
            keptA[--range.A1] = true;
            keptB[--range.B1] = true;
        }
        if (range.A0 == range.A1 || range.B0 == range.B1) continue;
        const auto point = MiddlePoint(a, b, range, forward, backward, budget);
        if (!point) continue;  // nothing kept here
        pending.push_back({range.A0, point->first, range.B0, point->second});
        pending.push_back({point->first, range.A1, point->second, range.B1});
    }
}

// ---- Writing ----

// One line of the edit script.
struct TEdit {
    char Mark;     // ' ' kept, '-' removed, '+' added
    size_t Index;  // of the line in its text (the kept line's in before)
};

// The range of a hunk as diff writes it: "first,count", "first" for one
// line, and the line before with ",0" for none.
std::string HunkRange(size_t first, size_t count) {
    if (count == 0) return std::to_string(first) + ",0";
    if (count == 1) return std::to_string(first + 1);
    return std::to_string(first + 1) + "," + std::to_string(count);
}

}  // namespace

// ---- Lines ----

TDiffText DiffLines(std::string_view text) {
    TDiffText lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.Lines.emplace_back(text.substr(start));
            lines.EndsWithLineEnd = false;
            break;
        }
        const size_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.Lines.emplace_back(text.substr(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

// ---- The diff ----

std::string UnifiedDiff(const TDiffText& before, const TDiffText& after, std::string_view beforeLabel,
                        std::string_view afterLabel, size_t context) {
    std::vector<int32_t> a, b;
    NumberLines(before, after, a, b);
    std::vector<bool> keptA, keptB;
    MarkKept(a, b, keptA, keptB);

    // The kept lines pair up in order; between two pairs the removed lines
    // come before the added ones.
    std::vector<TEdit> script;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && !keptA[i]) {
            script.push_back({'-', i++});
        } else if (j < b.size() && !keptB[j]) {
            script.push_back({'+', j++});
        } else {
            script.push_back({' ', i});
            ++i;
            ++j;
        }
    }

    std::string diff;
    const auto line = [&](const TEdit& edit) {
        const TDiffText& text = edit.Mark == '+' ? after : before;
        diff += edit.Mark;
        diff += text.Lines[edit.Index];
        diff += '\n';
        if (edit.Index + 1 == text.Lines.size() && !text.EndsWithLineEnd) diff += "\\ No newline at end of file\n";
    };
    size_t at = 0;
    // Lines of before and after that come before the hunk (between hunks,
    // before script[at]).
    size_t lineA = 0, lineB = 0;
    while (at < script.size()) {
        // The next change, and the hunk around it and the changes near it.
        size_t change = at;
        while (change < script.size() && script[change].Mark == ' ')
            ++change;
        if (change == script.size()) break;
        // The hunk begins up to context kept lines before its first change.
        const size_t start = change - std::min(context, change - at);
        lineA += start - at;
        lineB += start - at;
        size_t end = change;  // one past the last change of the hunk
        for (;;) {
            while (end < script.size() && script[end].Mark != ' ')
                ++end;
            size_t next = end;
            while (next < script.size() && script[next].Mark == ' ')
                ++next;
            if (next == script.size() || next - end > 2 * context) break;
            end = next;
        }
        const size_t stop = std::min(script.size(), end + context);
        size_t countA = 0, countB = 0;
        for (size_t k = start; k < stop; ++k) {
            countA += script[k].Mark != '+';
            countB += script[k].Mark != '-';
        }
        if (diff.empty()) {
            diff += "--- " + std::string(beforeLabel) + "\n";
            diff += "+++ " + std::string(afterLabel) + "\n";
        }
        diff += "@@ -" + HunkRange(lineA, countA) + " +" + HunkRange(lineB, countB) + " @@\n";
        for (size_t k = start; k < stop; ++k)
            line(script[k]);
        lineA += countA;
        lineB += countB;
        at = stop;
    }
    return diff;
}

}  // namespace DolmenTweaks
