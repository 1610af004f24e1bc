// Windows names on a case-sensitive file system: the client's folders are
// Windows folders, and on Linux they lie on a file system that tells "Data"
// from "data". Names here compare as Windows and Wine compare the names of
// files, folders, registry keys and values, and are found among a folder's
// entries as Wine finds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace DolmenTweaks {

// ---- Letter case ----

// The folding rule. Windows and Wine compare names one UTF-16 code unit at a
// time through the Unicode case mapping. Here a small letter folds to its
// capital where the two form a one-to-one pair of that mapping in the Latin
// (Basic Latin, Latin-1 Supplement, Latin Extended-A), Greek and Coptic, and
// Cyrillic (with Cyrillic Supplement) blocks, which holds every letter of the
// alphabets a player's folders are named in. Every other code unit stays as
// it is, and so does a letter whose mapping goes one way only (final sigma,
// dotless i, long s, the micro sign): two names that match here are the same
// name to Windows, never the other way round.
char16_t FoldedCase(char16_t c) noexcept;

// True when both names are equal under the folding rule. UTF-8 names are
// compared as their UTF-16 text; a name that is not valid UTF-8 (a file name
// on Linux may be any bytes) equals only the very same bytes.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept;
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// ---- Folder entries ----

// The entry of folder ("" for the current folder) that a name finds, as a
// case-insensitive file system finds it: the entry of exactly that name when
// present, else the byte-wise smallest one equal to it by SameNameIgnoringCase.
// None when the folder holds neither or cannot be listed; a listing that
// fails midway counts what it listed so far.
std::optional<std::string> MatchingEntry(const std::string& folder, std::string_view name);

// The path of name inside folder, with one "/" between them; the name alone
// when folder is "".
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace DolmenTweaks
