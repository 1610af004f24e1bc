// Fuzz target chat-line: the chat panel's line edit on a file of any bytes.
//
// Input: the whole content of the chat file. The target writes it to a file
// in a folder of its own, runs EditChatLine on it and reads the file back.
//
// Invariants, against the target's own reading of the lines (a line ends at
// CR, LF or CR LF; the content ends at the first NUL; a final line end starts
// no further line):
// - anything but NUL bytes after the first NUL byte: the edit fails naming
//   the file and the file is untouched;
// - fewer than three lines: the edit fails with "List index out of bounds (2)"
//   and the file is untouched;
// - a third line without "transparent=": the edit writes nothing;
// - otherwise the file is rewritten as every line followed by CR LF, the same
//   lines but for the third, in which exactly the "1"s between the first and
//   the second double quote after the first "transparent=" became "0".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "fMain/ChatLine.h"
#include "fMain/TweakError.h"

using namespace DolmenFuzz;

namespace {

// ---- The file ----

// The folder of this process's chat file, made at start, removed at exit.
std::string Folder;
// The chat file.
std::string ChatPath;

// Removes the chat file and its folder.
void RemoveFolder() {
    std::remove(ChatPath.c_str());
    rmdir(Folder.c_str());
}

// The file's bytes (the target's own read, not the tool's).
std::string ReadFile() {
    std::string content;
    std::FILE* file = std::fopen(ChatPath.c_str(), "rb");
    Check(file != nullptr, "the chat file can be read back");
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, n);
    std::fclose(file);
    return content;
}

// Replaces the file's bytes.
void WriteFile(std::string_view content) {
    std::FILE* file = std::fopen(ChatPath.c_str(), "wb");
    Check(file != nullptr, "the chat file can be written");
    Check(std::fwrite(content.data(), 1, content.size(), file) == content.size(), "the chat file takes the input");
    Check(std::fclose(file) == 0, "the chat file closes");
}

// ---- The expected edit ----

// The lines of a file's content.
std::vector<std::string> Lines(std::string_view content) {
    content = content.substr(0, content.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // bytes met since the last line end
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

// The third line as the edit must leave it.
std::string EditedLine(std::string line) {
    const size_t found = line.find("transparent=");
    const size_t open = line.find('"', found);
    if (open == std::string::npos) return line;
    const size_t close = line.find('"', open + 1);
    for (size_t i = open + 1; i < line.size() && i < close; ++i) {
        if (line[i] == '1') line[i] = '0';
    }
    return line;
}

}  // namespace

// ---- Entry ----

// Called by libFuzzer once at start: makes the folder of the chat file, on a
// memory file system when there is one (the edit flushes what it writes).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/chat-line-fuzz.XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "a folder for the chat file can be made");
    Folder = pattern;
    ChatPath = Folder + "/chat.xml";
    std::atexit(RemoveFolder);
    return 0;
}

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = Lines(input);
    WriteFile(input);

    const size_t nul = input.find('\0');
    const bool dataAfterNul = nul != std::string::npos && input.find_first_not_of('\0', nul) != std::string::npos;
    bool wrote = false;
    try {
        wrote = DolmenTweaks::EditChatLine(ChatPath);
    } catch (const DolmenTweaks::ETweakError& e) {  // the tool's answer to such files, checked here
        if (dataAfterNul) {
            CheckSame("data after a NUL byte is refused naming the file",
                      "В файле \"" + ChatPath + "\" после нулевого байта есть данные: файл не изменён", e.what());
            CheckSame("a refused file stays untouched", input, ReadFile());
            return 0;
        }
        Check(lines.size() < 3, "only a file of fewer than three lines is refused");
        CheckSame("a short file is refused with the list index failure", "List index out of bounds (2)", e.what());
        CheckSame("a refused file stays untouched", input, ReadFile());
        return 0;
    }
    Check(!dataAfterNul, "a file with data after a NUL byte is refused");
    Check(lines.size() >= 3, "a file of fewer than three lines is refused");
    const bool marked = lines[2].find("transparent=") != std::string::npos;
    if (!wrote) {
        Check(!marked, "a third line with \"transparent=\" is edited");
        CheckSame("a file without \"transparent=\" on its third line stays untouched", input, ReadFile());
        return 0;
    }
    Check(marked, "only a third line with \"transparent=\" is edited");
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        expected += i == 2 ? EditedLine(lines[i]) : lines[i];
        expected += "\r\n";
    }
    CheckSame("the edited file is the lines with CR LF and the third line's value cleared", expected, ReadFile());
    return 0;
}
