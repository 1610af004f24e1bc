// Fresh copies of the sample client for window tests, and their files' bytes.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/SampleClient.h"

namespace DolmenTweaksQtTest {

namespace fs = std::filesystem;

using AnsiXmlTest::ExpectedClient;
using AnsiXmlTest::ReadBytes;
using AnsiXmlTest::ReadTree;
using AnsiXmlTest::SampleClient;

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
