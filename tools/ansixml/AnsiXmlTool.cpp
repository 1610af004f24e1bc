// ansixml: reads and rewrites the client's XML files from the command line.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "ConsoleText.h"

namespace {

using namespace AnsiXml;
using ConsoleText::EUsageError;
using ConsoleText::ExitDone;
using ConsoleText::ExitFailed;

constexpr const char* Usage =
    "usage: ansixml format [--keep-whitespace] FILE\n"
    "       ansixml to-text IN OUT\n"
    "       ansixml to-binary [--wide] [--options N] IN OUT\n"
    "       ansixml --help | --version\n";

constexpr const char* Help =
    "ansixml reads XML text or binary XML and writes it again.\n"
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
    "  --help, --version\n"
    "      Shows this text, or the version.\n"
    "\n"
    "OUT is replaced only once the new file is complete. A failure names the\n"
    "file (or standard output) on a first line, with the line and column of a\n"
    "reading failure or the system's reason for a file failure.\n"
    "\n"
    "Exit status: 0 done, 1 failure (the last line of standard error is the\n"
    "failure's message), 2 usage error.\n";

// ---- Failures -----------------------------------------------------------------

// The program's name in its reports.
constexpr std::string_view Program = "ansixml";

// Reports a failure that concerns the file at path; gives ExitFailed.
int Fail(const std::string& path, const std::exception& failure) {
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
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            text += "\\x";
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
    std::vector<TPending> pending{{XmlPtr<IXmlNode>(doc), {}}};
    while (!pending.empty()) {
        const TPending at = pending.back();
        pending.pop_back();
        const int32_t type = at.Node->NodeType();
        std::string path = at.Path;
        if (type == ELEMENT_NODE || type == PROCESSING_INSTRUCTION_NODE) {
            const std::string name = at.Node->NodeName();
            const char* kind = type == ELEMENT_NODE ? "element" : "processing instruction";
            const std::string where = at.Path.empty() ? "/" : at.Path;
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
        if (type != ELEMENT_NODE && type != DOCUMENT_NODE) continue;
        const XmlPtr<IXmlNodeList> children = at.Node->ChildNodes();
        for (int32_t i = children->Count() - 1; i >= 0; --i)
            pending.push_back({children->Item(i), path});
    }
}

// ---- Commands -----------------------------------------------------------------

// A new document on the default name table, loaded from path.
XmlPtr<IXmlDocument> LoadInput(const std::string& path, bool keepWhitespace) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->SetKeepWhitespace(keepWhitespace);
    doc->Load(path);
    return doc;
}

uint32_t ParseOptions(const std::string& text) {
    std::string digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    }
    char* end = nullptr;
    unsigned long long value = digits.empty() ? 0 : std::strtoull(digits.c_str(), &end, base);
    if (digits.empty() || *end != '\0' || digits[0] == '-' || digits[0] == '+' || value > 0xFFFFFFFFull) {
        throw EUsageError("--options takes a 32-bit number, not \"" + text + "\"");
    }
    return static_cast<uint32_t>(value);
}

int Run(const std::vector<std::string>& args) {
    if (args.size() < 2) throw EUsageError("no command given");
    const std::string& command = args[1];
    if (command == "--help" || command == "-h" || command == "help") {
        ConsoleText::WriteOut(std::string(Help) + "\n" + Usage);
        ConsoleText::CloseOutput();
        return ExitDone;
    }
    if (command == "--version") {
        ConsoleText::WriteOut("ansixml (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n");
        ConsoleText::CloseOutput();
        return ExitDone;
    }
    std::vector<std::string> operands;
    bool keepWhitespace = false;
    bool wide = false;
    uint32_t options = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (command == "format" && arg == "--keep-whitespace") {
            keepWhitespace = true;
        } else if (command == "to-binary" && arg == "--wide") {
            wide = true;
        } else if (command == "to-binary" && arg == "--options") {
            if (++i == args.size()) throw EUsageError("--options needs a number");
            options = ParseOptions(args[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            throw EUsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (command == "format") {
        if (operands.size() != 1) throw EUsageError("format takes one FILE");
        XmlPtr<IXmlDocument> doc;
        try {
            doc = LoadInput(operands[0], keepWhitespace);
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
            if (command == "to-text") RequireXmlNames(doc);
        } catch (const std::runtime_error& error) {
            return Fail(operands[0], error);
        } catch (const EXmlError& error) {
            return Fail(operands[0], error);
        }
        try {
            if (command == "to-text") {
                doc->Save(operands[1]);
            } else {
                doc->SaveBinary(operands[1], wide ? options | BinaryWideStrings : options);
            }
        } catch (const EXmlError& error) {
            return Fail(operands[1], error);
        }
        return ExitDone;
    }
    throw EUsageError("unknown command " + command);
}

}  // namespace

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
