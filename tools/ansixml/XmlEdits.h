// The edits of ansixml (set and remove), their script, and the file they
// edit, loaded and saved in its own layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"
#include "ElementPath.h"

namespace AnsiXmlTool {

// ---- Edits ----

// One edit of every element that a path finds.
struct TEdit {
    enum class TKind { Set, Remove } Kind;
    TElementPath Path;
    std::string Attribute;      // windows-1251; empty for "remove PATH": the elements go
    std::string AttributeText;  // the same as given, UTF-8
    std::string Value;          // windows-1251, for Set
};

// The edit of the command-line words after the command: "set" PATH ATTR VALUE
// or "remove" PATH [ATTR], all UTF-8. Fails with EEditError naming what is
// wrong (the number of words, the path, a name that is no XML name, a value
// that windows-1251 cannot hold).
TEdit ParseEdit(const std::vector<std::string>& words);

// Applies the edit to the document; gives true when it changed anything.
// "set" fails with EEditError when the path finds no element, or when it
// would put text beyond ASCII into a document that declares another encoding
// than windows-1251; so does "remove" of the document element; "remove" of what is not there changes
// nothing and succeeds. An element removed from a document whose whitespace
// is kept takes with it the whitespace text just before it (its line's
// indentation), so that no blank line is left.
bool ApplyEdit(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document, const TEdit& edit);

// ---- Scripts ----

// The words of one script line: separated by blanks and tabs; "..." holds
// blanks, with \" and \\ for a quote and a backslash; '...' holds anything
// but '; a word that begins with # starts a comment to the end of the line.
// Fails with EEditError on a quote without its end.
std::vector<std::string> ScriptWords(std::string_view line);

// One edit of a script, with the number of its line (from 1).
struct TScriptEdit {
    int Line;
    TEdit Edit;
};

// The edits of a script's UTF-8 text (a byte-order mark is skipped; lines end
// at LF or CR LF; empty lines and comments are skipped). Fails with
// EScriptError at the first line that is no edit.
std::vector<TScriptEdit> ParseScript(std::string_view text);

// A script line that failed: its number and why.
class EScriptError : public EEditError {
public:
    EScriptError(int line, const std::string& problem) : EEditError(problem), Line_(line) {}
    // The number of the line, from 1.
    int Line() const noexcept { return Line_; }

private:
    int Line_;
};

// ---- The file edited ----

// A document loaded for editing, with how to save it in the file's layout.
struct TEditedFile {
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> Document;
    bool Binary = false;   // binary XML, saved again with Options
    uint32_t Options = 0;  // the options word of a binary file
};

// Loads the file at path (UTF-8): binary XML when it begins with the binary
// signature; else XML text, read as the library writes it when it is laid out
// exactly so (the tool's and the tweak run's own files), and otherwise with
// its whitespace kept, so that a save changes no more than the edits. Fails
// with the library's failures.
TEditedFile LoadForEdit(const std::string& path);

// Saves the document over the file at path safely, in the layout it was read
// in.
void SaveEdited(const TEditedFile& file, const std::string& path);

}  // namespace AnsiXmlTool
