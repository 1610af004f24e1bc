// What the tweak tests share: temporary folders, whole-file bytes, copies of
// the sample client, and documents parsed from inline text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlInterfaces.h"
#include "support/Failures.h"
#include "support/SampleClient.h"

namespace DolmenTweaksTest {

namespace fs = std::filesystem;

using AnsiXmlTest::CopySampleClient;
using AnsiXmlTest::ExpectedClient;
using AnsiXmlTest::ReadBytes;
using AnsiXmlTest::ReadTree;
using AnsiXmlTest::SampleClient;
using AnsiXmlTest::TTempFolder;

// ---- Files ----

// Creates or replaces a file with the bytes, making its folders.
inline void WriteBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file) << "cannot write " << path;
}

// A client file's path below the client folder.
inline fs::path ClientFile(const fs::path& client, std::string_view relative) {
    return client / "data" / relative;
}

// A client file's path as the run names it below the client folder, from its
// "/"-separated form: with backslashes on Windows.
inline std::string InClient(std::string relative) {
#ifdef _WIN32
    for (char& c : relative) {
        if (c == '/') c = '\\';
    }
#endif
    return relative;
}

// ---- Documents ----

// windows-1251 bytes of UTF-8 text.
inline std::string Cp1251(std::string_view utf8) {
    return AnsiXml::Utf8ToCp1251(utf8);
}

// A document parsed from XML text.
inline AnsiXml::XmlPtr<AnsiXml::IXmlDocument> Parse(std::string_view xml) {
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> document = AnsiXml::CreateXmlDocument();
    document->LoadFromString(xml);
    return document;
}

// The document element as the writer gives it, less its added line breaks and
// tabs, so that an expectation fits on one line.
inline std::string Flat(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document) {
    std::string text;
    for (const char c : document->DocumentElement()->Xml()) {
        if (c != '\r' && c != '\n' && c != '\t') text += c;
    }
    return text;
}

// The message of the failure (the library's or the tool's) that action
// raises, or "" when it raises none.
template <class Action>
std::string FailureOf(Action&& action) {
    return AnsiXmlTest::FailureOf<std::exception>(std::forward<Action>(action));
}

}  // namespace DolmenTweaksTest
