// Whole files as bytes, for tests that set up or check what is on disk.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace AnsiXmlTest {

// Replaces the file's content with the bytes exactly.
inline void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The file's bytes, or nothing for a file that cannot be read.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace AnsiXmlTest
