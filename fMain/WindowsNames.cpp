// Windows names on a case-sensitive file system.
#include "fMain/WindowsNames.h"

#include <filesystem>
#include <system_error>

#include "AnsiXml/CodePage.h"

namespace DolmenTweaks {

namespace {

// ---- Case pairs ----

// A run of small letters whose capitals lie Delta code units away: every
// Step-th code unit from First to Last.
struct TCaseRun {
    char16_t First;
    char16_t Last;
    int Step;
    int Delta;
};

// The one-to-one case pairs of Unicode's mapping in the folded blocks, by
// their small letters in ascending order.
constexpr TCaseRun CaseRuns[] = {
    // Basic Latin, Latin-1 Supplement (not the division sign), Latin Extended-A
    {u'\u0061', u'\u007A', 1, -32},  // a-z
    {u'\u00E0', u'\u00F6', 1, -32},  // à-ö
    {u'\u00F8', u'\u00FE', 1, -32},  // ø-þ
    {u'\u00FF', u'\u00FF', 1, 121},  // ÿ: Ÿ
    {u'\u0101', u'\u012F', 2, -1},   // ā-į
    {u'\u0133', u'\u0137', 2, -1},   // ĳ-ķ
    {u'\u013A', u'\u0148', 2, -1},   // ĺ-ň
    {u'\u014B', u'\u0177', 2, -1},   // ŋ-ŷ
    {u'\u017A', u'\u017E', 2, -1},   // ź-ž
    // Greek and Coptic
    {u'\u0371', u'\u0373', 2, -1},    // heta, archaic sampi
    {u'\u0377', u'\u0377', 1, -1},    // pamphylian digamma
    {u'\u037B', u'\u037D', 1, 130},   // reversed lunate sigmas
    {u'\u03AC', u'\u03AC', 1, -38},   // ά
    {u'\u03AD', u'\u03AF', 1, -37},   // έ-ί
    {u'\u03B1', u'\u03C1', 1, -32},   // α-ρ
    {u'\u03C3', u'\u03CB', 1, -32},   // σ-ϋ
    {u'\u03CC', u'\u03CC', 1, -64},   // ό
    {u'\u03CD', u'\u03CE', 1, -63},   // ύ-ώ
    {u'\u03D7', u'\u03D7', 1, -8},    // kai
    {u'\u03D9', u'\u03EF', 2, -1},    // archaic koppa to Coptic dei
    {u'\u03F2', u'\u03F2', 1, 7},     // lunate sigma
    {u'\u03F3', u'\u03F3', 1, -116},  // yot
    {u'\u03F8', u'\u03F8', 1, -1},    // sho
    {u'\u03FB', u'\u03FB', 1, -1},    // san
    // Cyrillic, Cyrillic Supplement
    {u'\u0430', u'\u044F', 1, -32},  // а-я
    {u'\u0450', u'\u045F', 1, -80},  // ѐ-џ
    {u'\u0461', u'\u0481', 2, -1},   // ѡ-ҁ
    {u'\u048B', u'\u04BF', 2, -1},   // ҋ-ҿ
    {u'\u04C2', u'\u04CE', 2, -1},   // ӂ-ӎ
    {u'\u04CF', u'\u04CF', 1, -15},  // palochka
    {u'\u04D1', u'\u052F', 2, -1},   // ӑ-ԯ
};

// ---- Names ----

// The UTF-16 text of a UTF-8 name, or none when the name is not valid UTF-8.
std::optional<std::u16string> Utf16Name(std::string_view name) {
    std::u16string text = AnsiXml::Utf8ToUtf16(name);
    if (AnsiXml::Utf16ToUtf8(text) != name) return std::nullopt;  // a byte became U+FFFD
    return text;
}

}  // namespace

// ---- Letter case ----

char16_t FoldedCase(char16_t c) noexcept {
    if (c < u'a' || c > u'\u052F') return c;
    for (const TCaseRun& run : CaseRuns) {
        if (c < run.First) return c;
        if (c <= run.Last && (c - run.First) % run.Step == 0) return static_cast<char16_t>(c + run.Delta);
    }
    return c;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldedCase(a[i]) != FoldedCase(b[i])) return false;
    }
    return true;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::optional<std::u16string> wideA = Utf16Name(a);
    const std::optional<std::u16string> wideB = wideA ? Utf16Name(b) : std::nullopt;
    return wideB && SameNameIgnoringCase(*wideA, *wideB);
}

// ---- Folder entries ----

std::optional<std::string> MatchingEntry(const std::string& folder, std::string_view name) {
    std::error_code error;
    std::filesystem::directory_iterator entries(std::filesystem::path(folder.empty() ? "." : folder), error);
    if (error) return std::nullopt;
    const std::optional<std::u16string> wanted = Utf16Name(name);
    std::optional<std::string> best;
    const std::filesystem::directory_iterator end;
    while (entries != end) {
        const std::string entry = entries->path().filename().string();
        if (entry == name) return entry;
        if (wanted && (!best || entry < *best)) {
            const std::optional<std::u16string> wide = Utf16Name(entry);
            if (wide && SameNameIgnoringCase(*wanted, *wide)) best = entry;
        }
        entries.increment(error);
        if (error) break;  // what was listed so far still counts
    }
    return best;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace DolmenTweaks
