// ansixml: reads and rewrites the client's XML files from the command line.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "ConsoleText.h"
#include "ElementPath.h"
#include "XmlEdits.h"

namespace {

using namespace AnsiXml;
using namespace AnsiXmlTool;
using ConsoleText::EUsageError;
using ConsoleText::ExitDone;
using ConsoleText::ExitFailed;

// Printed after a usage error and again at the end of --help. A new command or option needs its
// line here, in Help, in TakesOption and in Run.
constexpr const char* Usage =
    "usage: ansixml format [--keep-whitespace] FILE\n"
    "       ansixml to-text IN OUT\n"
    "       ansixml to-binary [--wide] [--options N] IN OUT\n"
    "       ansixml select [--raw] FILE PATH\n"
    "       ansixml get [--raw] FILE PATH ATTR\n"
    "       ansixml set FILE PATH ATTR VALUE\n"
    "       ansixml remove FILE PATH [ATTR]\n"
    "       ansixml edit FILE SCRIPT\n"
    "       ansixml --help | --version\n";

// Run prints this text, then an empty line, then Usage, so it must end with exactly one line end.
constexpr const char* Help =
    "ansixml reads XML text or binary XML and writes it again, and selects and\n"
    "edits its elements.\n"
    "\n"
    "  format [--keep-whitespace] FILE\n"
    "      Writes FILE's XML text to standard output, byte for byte what saving\n"
    "      it would write. --keep-whitespace keeps whitespace-only text and adds\n"
    "      no line breaks or indentation.\n"
    "  to-text IN OUT\n"
    "      Loads IN (XML text or binary XML) and saves it as XML text to OUT.\n"
    "      A tree with a name that XML text cannot hold (binary XML may have\n"
    "      one) is refused by both, and nothing is written.\n"
    "  to-binary [--wide] [--options N] IN OUT\n"
    "      Loads IN and saves it as binary XML to OUT. --wide stores names and\n"
    "      texts as UTF-16; --options N gives the whole options word (decimal or\n"
    "      0x-hexadecimal).\n"
    "  select [--raw] FILE PATH\n"
    "      Prints the elements that PATH finds, each as XML text and followed by\n"
    "      a line end. PATH is element names separated by \"/\", each optionally\n"
    "      narrowed by [attr=value] (more than one may follow a name; quote the\n"
    "      value with \" or ' when it holds \"]\"), such as Sky/type[id=day]: the\n"
    "      first name is a child of the document element, each next one a child\n"
    "      of the one before, and every element that fits is taken. A PATH that\n"
    "      begins with \"/\" names the document element first (/environment/Sky).\n"
    "  get [--raw] FILE PATH ATTR\n"
    "      Prints the value of ATTR of each element that PATH finds and has it.\n"
    "  set FILE PATH ATTR VALUE\n"
    "      Sets ATTR to VALUE on every element that PATH finds (VALUE may begin\n"
    "      with \"-\").\n"
    "  remove FILE PATH [ATTR]\n"
    "      Removes ATTR from every element that PATH finds, or without ATTR the\n"
    "      elements themselves. Nothing found is nothing to remove.\n"
    "  edit FILE SCRIPT\n"
    "      Applies the set and remove lines of the UTF-8 file SCRIPT in order,\n"
    "      one per line with the same words (set PATH ATTR VALUE, remove PATH\n"
    "      [ATTR]), and saves FILE once, only when every line succeeded. Words\n"
    "      are separated by blanks; \"...\" holds blanks (\\\" and \\\\ inside it are\n"
    "      \" and \\), '...' holds anything but '; # begins a comment.\n"
    "  --help, --version\n"
    "      Shows this text, or the version.\n"
    "\n"
    "Names and values are given in UTF-8 and stored in windows-1251; one that\n"
    "windows-1251 cannot hold is refused. select and get print UTF-8, or with\n"
    "--raw the document's windows-1251 bytes. set, remove and edit fail, leaving\n"
    "FILE untouched, when a PATH that they set finds nothing; FILE is written\n"
    "only when something changed, in its own form: binary XML as binary XML\n"
    "(the same options), XML text laid out as this tool writes it the same way,\n"
    "and any other XML text with its whitespace kept, so that nothing but the\n"
    "edits changes.\n"
    "\n"
    "OUT and FILE are replaced only once the new file is complete. A failure\n"
    "names the file (or standard output, or the script's line) on a first line,\n"
    "with the line and column of a reading failure or the system's reason for a\n"
    "file failure.\n"
    "\n"
    "Exit status: 0 done, 1 failure (the last line of standard error is the\n"
    "failure's message), 2 usage error.\n";

// ---- Failures -----------------------------------------------------------------

// The program's name in its reports.
constexpr std::string_view Program = "ansixml";

// Reports a failure that concerns the file at path; gives ExitFailed.
int Fail(const std::string& path, const std::exception& failure) {
    // The first path is the name to report, the second the file itself. Reports whose name is no
    // file path, such as standard output or a script line, pass {} for the second.
    ConsoleText::ReportFailure(Program, path, path, failure);
    return ExitFailed;
}

// Reports a failure to write standard output; gives ExitFailed.
int FailOutput(const ConsoleText::EOutputError& failure) {
    ConsoleText::ReportFailure(Program, ConsoleText::StandardOutputName, {}, failure);
    return ExitFailed;
}

// ---- Names ----------------------------------------------------------------------

// A name as a failure message quotes it: UTF-8, control bytes as \xNN.
std::string QuotedName(const std::string& name) {
    std::string text = "\"";
    for (const char c : Cp1251ToUtf8(name)) {
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would
        // be negative there, count as below 0x20 and be escaped. Quotes and backslashes are
        // escaped too, so that the quoted name has one clear end.
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            text += "\\x";
            // The high half of the byte comes first: a tab, 0x09, gives digits 0 and 9 and is
            // shown as \x09, and a quote, 0x22, as \x22.
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Refuses a tree that XML text cannot hold: the first element, attribute or
// instruction whose name is no XML name fails, the message naming the node
// by the path of its elements from the root.
void RequireXmlNames(const XmlPtr<IXmlDocument>& doc) {
    struct TPending {
        XmlPtr<IXmlNode> Node;
        std::string Path;  // of the node's parent, "" for the document
    };
    // The tree is walked with an explicit stack instead of recursion, so a deeply nested document
    // does not use up the call stack.
    std::vector<TPending> pending{{XmlPtr<IXmlNode>(doc), {}}};
    while (!pending.empty()) {
        // A copy, not a reference: pop_back destroys the entry, and the pushes further down may
        // move the vector's storage.
        const TPending at = pending.back();
        pending.pop_back();
        const int32_t type = at.Node->NodeType();
        std::string path = at.Path;
        if (type == ELEMENT_NODE || type == PROCESSING_INSTRUCTION_NODE) {
            const std::string name = at.Node->NodeName();
            const char* kind = type == ELEMENT_NODE ? "element" : "processing instruction";
            const std::string where = at.Path.empty() ? "/" : at.Path;
            // The name is checked before it joins the path, so every path in a message is built
            // from valid names and only the offending name needs quoting.
            if (!IsXmlName(name)) {
                throw std::runtime_error(std::string("the ") + kind + " name " + QuotedName(name) + " in " + where +
                                         " is not an XML name: XML text cannot hold it");
            }
            path += "/" + Cp1251ToUtf8(name);
            for (int32_t i = 0; i < at.Node->AttrCount(); ++i) {
                const std::string attribute = at.Node->AttrName(i);
                if (!IsXmlName(attribute)) {
                    throw std::runtime_error("the attribute name " + QuotedName(attribute) + " of " + path +
                                             " is not an XML name: XML text cannot hold it");
                }
            }
        }
        // Other nodes, such as texts and comments, end here without a name check, and instructions
        // after theirs. Only elements and the document have their children walked.
        if (type != ELEMENT_NODE && type != DOCUMENT_NODE) continue;
        const XmlPtr<IXmlNodeList> children = at.Node->ChildNodes();
        // Pushed last to first, because the stack gives back the newest entry. With children A, B
        // and C, A is taken first and everything below it before B, so the failure reported is the
        // first one in document order.
        for (int32_t i = children->Count() - 1; i >= 0; --i)
            pending.push_back({children->Item(i), path});
    }
}

// ---- Commands -----------------------------------------------------------------

// A new document on the default name table, loaded from path.
XmlPtr<IXmlDocument> LoadInput(const std::string& path, bool keepWhitespace) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    // Set before Load, since it decides which whitespace-only texts the reading keeps.
    doc->SetKeepWhitespace(keepWhitespace);
    doc->Load(path);
    return doc;
}

// Turns the operand of --options into the options word. "16" and "0x10" both give 16, and "010"
// gives 10, since a leading zero does not mean octal here. Text that does not fit is a usage
// error.
uint32_t ParseOptions(const std::string& text) {
    std::string digits = text;
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal text, where the number
    // stops at the x and is refused below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    char* end = nullptr;
    unsigned long long value = digits.empty() ? 0 : std::strtoull(digits.c_str(), &end, base);
    // The empty test must come first, because end is still null then. strtoull itself accepts a
    // sign and wraps negative numbers around, hence the test for a leading one. A number too long
    // for it comes back as its largest value, which is above 0xFFFFFFFF and so refused as well.
    if (digits.empty() || *end != '\0' || digits[0] == '-' || digits[0] == '+' || value > 0xFFFFFFFFull) {
        throw EUsageError("--options takes a 32-bit number, not \"" + text + "\"");
    }
    return static_cast<uint32_t>(value);
}

// ---- Selecting and editing ------------------------------------------------------

// The path of a command-line argument; a path the tool cannot take is a usage
// error.
TElementPath PathArgument(const std::string& text) {
    try {
        return ParsePath(text);
    } catch (const EEditError& error) {
        // Rethrown as a usage error, so that a malformed path ends in exit status 2 with the usage
        // text, and not as a failure of the file.
        throw EUsageError(error.what());
    }
}

// The document's bytes as the output shows them: UTF-8 with CR LF as plain
// line ends, or with raw the windows-1251 bytes as they are.
std::string Shown(const std::string& bytes, bool raw) {
    if (raw) return bytes;
    std::string text;
    for (const char c : Cp1251ToUtf8(bytes)) {
        // Each CR is dropped, also one without an LF after it: "a", CR, LF, "b" becomes "a", LF,
        // "b".
        if (c == '\r') continue;
        text += c;
    }
    return text;
}

// Writes the results, each followed by a line end, in the chosen form.
void PrintResults(const std::vector<std::string>& results, bool raw) {
    std::string out;
    for (const std::string& result : results)
        out += Shown(result, raw) + "\n";
    // Raw results are windows-1251 bytes and not UTF-8 text, so they must not go through WriteOut.
    if (raw) {
        ConsoleText::WriteBytes(out);
    } else {
        ConsoleText::WriteOut(out);
    }
    ConsoleText::CloseOutput();
}

// select and get: the elements that the path finds, or an attribute of each.
int Query(const std::string& file, const TElementPath& path, const std::string* attribute, bool raw) {
    std::vector<std::string> results;
    try {
        std::string name;
        if (attribute) {
            // The document holds its names in windows-1251, so the UTF-8 argument has to be
            // converted before it can be compared with them.
            name = ToCp1251(*attribute, "the attribute name \"" + *attribute + "\"");
        }
        const XmlPtr<IXmlDocument> doc = LoadInput(file, false);
        const std::vector<XmlPtr<IXmlElement>> elements = SelectPath(doc, path);
        // Finding nothing is a failure for a query, unlike for remove, where it means there is
        // nothing to do.
        if (elements.empty()) throw EEditError("no element matches \"" + path.Text + "\"");
        for (const XmlPtr<IXmlElement>& element : elements) {
            if (!attribute) {
                // Less the line break that the writer puts before an element.
                std::string xml = element->Xml();
                // Searching backwards from position 0 can match only at the very start, so this
                // tests for a prefix. Line breaks further inside the element stay.
                if (xml.rfind("\r\n", 0) == 0) xml.erase(0, 2);
                results.push_back(std::move(xml));
            } else if (element->HasAttribute(name)) {
                // An attribute that is present but empty still gives a result, printed as an empty
                // line. Elements without the attribute give none.
                results.push_back(element->GetAttribute(name, ""));
            }
        }
        if (attribute && results.empty()) {
            throw EEditError("no element that \"" + path.Text + "\" finds has the attribute \"" + *attribute + "\"");
        }
    } catch (const EXmlError& error) {
        return Fail(file, error);
    } catch (const EEditError& error) {
        return Fail(file, error);
    }
    // Printing starts only when all results are gathered, so a failed query prints nothing. It
    // stands outside the try so that an output failure goes on to main and is reported for
    // standard output, not for the input file.
    PrintResults(results, raw);
    return ExitDone;
}

// set, remove and edit: the edits applied in order on one loaded document,
// which is saved once, when they all succeeded and one changed it. A failing
// edit of a script names its line in the script.
int Edit(const std::string& file, const std::vector<TScriptEdit>& edits, const std::string& script) {
    TEditedFile edited;
    try {
        edited = LoadForEdit(file);
    } catch (const EXmlError& error) {
        return Fail(file, error);
    }
    bool changed = false;
    for (const TScriptEdit& edit : edits) {
        try {
            // ApplyEdit must stay on the left of the ||. With changed first, the evaluation would
            // stop there once one edit had changed something, and the later edits would be
            // skipped.
            changed = ApplyEdit(edited.Document, edit.Edit) || changed;
        } catch (const std::exception& error) {
            // An empty script name marks the single edit of a set or remove command, which has no
            // line to name, so the failure is reported for the file.
            if (script.empty()) return Fail(file, error);
            ConsoleText::ReportFailure(Program, script + ": line " + std::to_string(edit.Line), {}, error);
            // Leaving here drops the edits already made in memory. Saving comes after the loop, so
            // the file keeps its old content.
            return ExitFailed;
        }
    }
    // Without a change the file is not written at all, so its bytes stay exactly as they were.
    if (!changed) return ExitDone;
    try {
        SaveEdited(edited, file);
    } catch (const EXmlError& error) {
        return Fail(file, error);
    }
    return ExitDone;
}

// The edits of a script file; a failure names the script (and the line).
std::vector<TScriptEdit> ReadScript(const std::string& script) {
    // A script that cannot be read fails with EXmlError and a faulty line with EScriptError. Run
    // reports them apart, since only the second has a line number.
    return ParseScript(ReadFileBytes(script));
}

// ---- Commands -----------------------------------------------------------------

// The options that each command takes.
bool TakesOption(const std::string& command, const std::string& option) {
    // An option of another command gives false just like an unknown one. A new option needs a line
    // here and a branch in Run, whose last branch takes whatever is left as --options.
    if (option == "--keep-whitespace") return command == "format";
    if (option == "--wide" || option == "--options") return command == "to-binary";
    if (option == "--raw") return command == "select" || command == "get";
    return false;
}

// Carries out one command line and gives its exit status. Options and operands are first sorted in
// one pass, in any order, and then the command checks its operand count. Misuse is thrown as
// EUsageError, which main turns into the usage report.
int Run(const std::vector<std::string>& args) {
    if (args.size() < 2) throw EUsageError("no command given");
    const std::string& command = args[1];
    if (command == "--help" || command == "-h" || command == "help") {
        ConsoleText::WriteOut(std::string(Help) + "\n" + Usage);
        ConsoleText::CloseOutput();
        return ExitDone;
    }
    if (command == "--version") {
        // The version macro is joined to its neighbours at compile time, so it must be a string
        // literal.
        ConsoleText::WriteOut("ansixml (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n");
        ConsoleText::CloseOutput();
        return ExitDone;
    }
    std::vector<std::string> operands;
    bool keepWhitespace = false;
    bool wide = false;
    bool raw = false;
    bool optionsEnded = false;
    uint32_t options = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // set's VALUE is taken as it is, also when it begins with "-".
        const bool isValue = command == "set" && operands.size() == 3;
        // An empty argument and a lone "-" count as operands. In "set a.xml Sky x -5" three
        // operands are already held when "-5" comes, so it is taken as the value and not as an
        // option.
        if (optionsEnded || isValue || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!TakesOption(command, arg)) {
            throw EUsageError("unknown option " + arg);
        } else if (arg == "--keep-whitespace") {
            keepWhitespace = true;
        } else if (arg == "--wide") {
            wide = true;
        } else if (arg == "--raw") {
            raw = true;
        } else {  // --options
            // The increment consumes the number, so the next round does not see it as an operand.
            // In "--options --wide" the second word is taken as the number and refused.
            if (++i == args.size()) throw EUsageError("--options needs a number");
            options = ParseOptions(args[i]);
        }
    }
    if (command == "format") {
        if (operands.size() != 1) throw EUsageError("format takes one FILE");
        XmlPtr<IXmlDocument> doc;
        try {
            doc = LoadInput(operands[0], keepWhitespace);
            // Checked before anything is printed, so a refused tree leaves standard output empty.
            RequireXmlNames(doc);
        } catch (const std::runtime_error& error) {
            return Fail(operands[0], error);
        } catch (const EXmlError& error) {
            return Fail(operands[0], error);
        }
        ConsoleText::WriteBytes(doc->Xml());
        ConsoleText::CloseOutput();
        return ExitDone;
    }
    if (command == "to-text" || command == "to-binary") {
        if (operands.size() != 2) throw EUsageError(command + " takes IN and OUT");
        XmlPtr<IXmlDocument> doc;
        try {
            doc = LoadInput(operands[0], false);
            // Only XML text needs valid names. Binary XML can hold the others, so to-binary lets
            // them through.
            if (command == "to-text") RequireXmlNames(doc);
        } catch (const std::runtime_error& error) {
            return Fail(operands[0], error);
        } catch (const EXmlError& error) {
            return Fail(operands[0], error);
        }
        // Separate from the reading above, so that a failure here names OUT and one there names
        // IN.
        try {
            if (command == "to-text") {
                doc->Save(operands[1]);
            } else {
                // --wide adds its bit to the word that --options gave, whichever of the two came
                // first on the command line.
                doc->SaveBinary(operands[1], wide ? options | BinaryWideStrings : options);
            }
        } catch (const EXmlError& error) {
            return Fail(operands[1], error);
        }
        return ExitDone;
    }
    if (command == "select") {
        if (operands.size() != 2) throw EUsageError("select takes FILE PATH");
        return Query(operands[0], PathArgument(operands[1]), nullptr, raw);
    }
    if (command == "get") {
        if (operands.size() != 3) throw EUsageError("get takes FILE PATH ATTR");
        // The attribute's address is what tells Query to print values. select passes a null
        // pointer and gets whole elements.
        return Query(operands[0], PathArgument(operands[1]), &operands[2], raw);
    }
    if (command == "set" || command == "remove") {
        if (command == "set" && operands.size() != 4) throw EUsageError("set takes FILE PATH ATTR VALUE");
        if (command == "remove" && operands.size() != 2 && operands.size() != 3)
            throw EUsageError("remove takes FILE PATH [ATTR]");
        // Rebuilds the words of a script line, so that ParseEdit serves both forms: "set a.xml Sky
        // x 5" becomes set, Sky, x, 5. The operand counts checked above ensure that there is a
        // FILE to leave out.
        std::vector<std::string> words{command};
        words.insert(words.end(), operands.begin() + 1, operands.end());
        TEdit edit;
        try {
            edit = ParseEdit(words);
        } catch (const EEditError& error) {
            throw EUsageError(error.what());
        }
        return Edit(operands[0], {{0, std::move(edit)}}, {});
    }
    if (command == "edit") {
        if (operands.size() != 2) throw EUsageError("edit takes FILE SCRIPT");
        std::vector<TScriptEdit> edits;
        try {
            // The whole script is parsed before FILE is opened, so a faulty line anywhere in it
            // stops the command before any edit is applied.
            edits = ReadScript(operands[1]);
        } catch (const EScriptError& error) {
            ConsoleText::ReportFailure(Program, operands[1] + ": line " + std::to_string(error.Line()), {}, error);
            return ExitFailed;
        } catch (const EXmlError& error) {
            return Fail(operands[1], error);
        }
        return Edit(operands[0], edits, operands[1]);
    }
    // Reached only after the options were sorted, so an unknown command followed by an option is
    // reported for the option instead.
    throw EUsageError("unknown command " + command);
}

}  // namespace

// Turns what Run throws into an exit status. The special exception types are caught before
// std::exception, which would otherwise take those derived from it and lose their own reports.
int main(int argc, char** argv) {
    try {
        return Run(ConsoleText::Utf8Arguments(argc, argv));
    } catch (const EUsageError& error) {
        return ConsoleText::ReportUsageError(Program, error, Usage);
    } catch (const ConsoleText::EOutputError& error) {
        return FailOutput(error);
    } catch (const std::exception& error) {
        ConsoleText::WriteError(std::string(Program) + ": " + error.what() + "\n");
        return ExitFailed;
    }
}
