// The sample client and the expected results of runs on it, temporary
// folders to run in, and files as bytes: shared by every test program of the
// tool (no test framework needed).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "support/Files.h"

namespace AnsiXmlTest {

namespace fs = std::filesystem;

// ---- The sample client ----

// The sample client's folder.
inline fs::path SampleClient() {
    return fs::path(TEST_DATA_DIR) / "client";
}

// The expected client folder after the run of that name.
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

// Copies the sample client into folder/client; gives that folder.
inline fs::path CopySampleClient(const fs::path& folder) {
    const fs::path client = folder / "client";
    fs::copy(SampleClient(), client, fs::copy_options::recursive);
    return client;
}
inline fs::path CopySampleClient(const TTempFolder& folder) {
    return CopySampleClient(folder.Path());
}

// ---- Files ----

// Every file below folder by its "/"-separated relative path, with its bytes;
// with lowerCase the paths are in ASCII lower case (for Windows, which does
// not tell "Data" from "data").
inline std::map<std::string, std::string> ReadTree(const fs::path& folder, bool lowerCase = false) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().lexically_relative(folder).generic_string();
        if (lowerCase) {
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
        }
        tree[name] = ReadBytes(entry.path());
    }
    return tree;
}

}  // namespace AnsiXmlTest
