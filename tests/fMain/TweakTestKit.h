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

namespace DolmenTweaksTest {

namespace fs = std::filesystem;

// The sample client and the expected results of runs on it.
inline fs::path SampleClient() {
    return fs::path(TEST_DATA_DIR) / "client";
}
inline fs::path ExpectedClient(std::string_view name) {
    return fs::path(TEST_DATA_DIR) / "client-expected" / name;
}

// ---- Temporary folders ----

// A new empty folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TTempFolder {
public:
    TTempFolder() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        Path_ =
            fs::temp_directory_path() / ("dolmen-tweaks-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(Path_);
    }
    ~TTempFolder() {
        std::error_code error;  // a leftover temporary folder harms no test
        fs::remove_all(Path_, error);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder.
    const fs::path& Path() const { return Path_; }
    // The folder as the UTF-8 text a user would type.
    std::string Text() const { return Path_.string(); }

private:
    fs::path Path_;
};

// ---- Files ----

// The bytes of a file.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates or replaces a file with the bytes, making its folders.
inline void WriteBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file) << "cannot write " << path;
}

// Every file below folder by its relative path ("/"-separated), with its bytes.
inline std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) tree[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry);
    }
    return tree;
}

// Copies the sample client into folder; gives the client folder.
inline fs::path CopySampleClient(const TTempFolder& folder) {
    const fs::path client = folder.Path() / "client";
    fs::copy(SampleClient(), client, fs::copy_options::recursive);
    return client;
}

// A client file's path below the client folder.
inline fs::path ClientFile(const fs::path& client, std::string_view relative) {
    return client / "data" / relative;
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
