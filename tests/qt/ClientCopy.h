// Fresh copies of the sample client for window tests, and their files' bytes.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace DolmenTweaksQtTest {

namespace fs = std::filesystem;

// The sample client and the expected results of runs on it.
inline fs::path SampleClient() {
    return fs::path(TEST_DATA_DIR) / "client";
}
inline fs::path ExpectedClient(const char* name) {
    return fs::path(TEST_DATA_DIR) / "client-expected" / name;
}

// The bytes of a file.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file below folder by its "/"-separated relative path, with its bytes.
inline std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) tree[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry);
    }
    return tree;
}

// A copy of the sample client in a temporary folder, removed with the object.
class TClientCopy {
public:
    // A copy in a folder of that name (UTF-8).
    explicit TClientCopy(const char* name = "client") : Folder_(fs::path(Temp_.path().toStdString()) / name) {
        fs::copy(SampleClient(), Folder_, fs::copy_options::recursive);
    }

    // The client folder.
    const fs::path& Folder() const { return Folder_; }
    // The client folder as the user would type it.
    QString Text() const { return QString::fromStdString(Folder_.string()); }
    // A client file below data/.
    fs::path File(const char* relative) const { return Folder_ / "data" / relative; }

private:
    QTemporaryDir Temp_;
    fs::path Folder_;
};

}  // namespace DolmenTweaksQtTest
