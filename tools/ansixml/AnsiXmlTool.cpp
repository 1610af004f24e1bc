// ansixml: reads and rewrites the client's XML files from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "ConsoleText.h"

namespace {

using namespace AnsiXml;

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
    "  to-binary [--wide] [--options N] IN OUT\n"
    "      Loads IN and saves it as binary XML to OUT. --wide stores names and\n"
    "      texts as UTF-16; --options N gives the whole options word (decimal or\n"
    "      0x-hexadecimal).\n"
    "  --help, --version\n"
    "      Shows this text, or the version.\n"
    "\n"
    "Exit status: 0 done, 1 failure (the last line of standard error is the\n"
    "failure's message), 2 usage error.\n";

// ---- Failures -----------------------------------------------------------------

// A usage error: exit status 2.
struct TUsageError {
    std::string Message;
};

// Line and column (1-based) of a byte offset in a file's bytes.
std::string Position(const std::string& path, int64_t offset) {
    std::string bytes;
    try {
        TXmlFileStream file(path, TXmlFileStream::Mode::OpenRead);
        bytes.resize(static_cast<size_t>(std::min<int64_t>(file.Size(), offset)));
        file.ReadBuffer(bytes.data(), bytes.size());
    } catch (const EXmlError&) {
        return "byte " + std::to_string(offset + 1);  // the file went away since
    }
    int64_t line = 1, column = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (bytes[i] != '\r') {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reports a failure in file: where, then the message as the last line.
int Fail(const std::string& path, const EXmlError& error) {
    std::string where = "ansixml: " + path;
    if (error.Offset() >= 0) where += ": " + Position(path, error.Offset());
    ConsoleText::Write(stderr, where + "\n" + error.Message() + "\n");
    return 1;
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
        throw TUsageError{"ansixml: --options takes a 32-bit number, not \"" + text + "\""};
    }
    return static_cast<uint32_t>(value);
}

int Run(const std::vector<std::string>& args) {
    if (args.size() < 2) throw TUsageError{"ansixml: no command given"};
    const std::string& command = args[1];
    if (command == "--help" || command == "-h" || command == "help") {
        ConsoleText::Write(stdout, std::string(Help) + "\n" + Usage);
        return 0;
    }
    if (command == "--version") {
        ConsoleText::Write(stdout, "ansixml (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n");
        return 0;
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
            if (++i == args.size()) throw TUsageError{"ansixml: --options needs a number"};
            options = ParseOptions(args[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            throw TUsageError{"ansixml: unknown option " + arg};
        } else {
            operands.push_back(arg);
        }
    }
    if (command == "format") {
        if (operands.size() != 1) throw TUsageError{"ansixml: format takes one FILE"};
        XmlPtr<IXmlDocument> doc;
        try {
            doc = LoadInput(operands[0], keepWhitespace);
        } catch (const EXmlError& error) {
            return Fail(operands[0], error);
        }
        ConsoleText::WriteBytes(doc->Xml());
        return 0;
    }
    if (command == "to-text" || command == "to-binary") {
        if (operands.size() != 2) throw TUsageError{"ansixml: " + command + " takes IN and OUT"};
        XmlPtr<IXmlDocument> doc;
        try {
            doc = LoadInput(operands[0], false);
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
        return 0;
    }
    throw TUsageError{"ansixml: unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(ConsoleText::Utf8Arguments(argc, argv));
    } catch (const TUsageError& error) {
        ConsoleText::Write(stderr, error.Message + "\n" + Usage);
        return 2;
    } catch (const std::exception& error) {
        ConsoleText::Write(stderr, std::string("ansixml: ") + error.what() + "\n");
        return 1;
    }
}
