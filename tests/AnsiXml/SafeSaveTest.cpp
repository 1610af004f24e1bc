// The safe replace-on-save: whatever fails, the old file stays byte for byte
// and no temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "support/Failures.h"
#include "support/SystemReasons.h"
#include "text/FileFaults.h"

#ifdef _WIN32
#include "WinApi.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using AnsiXmlTest::FailureOf;

namespace fs = std::filesystem;
using namespace std::string_literals;
using AnsiXml::EXmlError;
using AnsiXml::SaveStage;
using AnsiXml::TXmlFileStream;
using AnsiXml::TXmlStream;

using AnsiXmlTest::Reasons;

// The old file: line ends, a zero byte and a high byte must all survive.
const std::string kOld = "<effects>\r\n\t<effect id=\"1\" tremble=\"1\"/>\0\xFF\n</effects>"s;

// A new content large enough for a write to stop in the middle of it.
std::string NewContent() {
    // The loop stops once the size reaches 70000, and it adds whole elements, so the result runs
    // slightly past that figure. Two calls give the same bytes.
    std::string content;
    for (int i = 0; content.size() < 70000; ++i)
        content += "<effect id=\"" + std::to_string(i) + "\"/>\r\n";
    return content;
}

// ---- Helpers ----

void PutFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps "\r\n" and the zero byte as given on every platform. The stream closes
    // when the function returns, so the file is complete before the test goes on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file. Tests that need
// to tell the two apart also check Entries.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer that puts the given bytes out in one exact write.
std::function<void(TXmlStream&)> Writes(std::string bytes) {
    // The closure owns its bytes, so the writer stays usable after the argument that it was made
    // from is gone.
    return [bytes = std::move(bytes)](TXmlStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); };
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with literal lists.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder of its own, so that a full listing of it shows any file a save left
// behind.
class SafeSave : public testing::Test {
protected:
    SafeSave() {
        std::random_device device;
        // The counter separates the tests of one process, and the random number separates
        // processes that run at the same time. The expected messages quote Target, so the folder
        // is made absolute and normal before any path is built from it.
        Folder = fs::absolute(fs::temp_directory_path()).lexically_normal() /
                 ("AnsiXmlSafeSave-" + std::to_string(device()) + "-" + std::to_string(++Counter));
        fs::create_directories(Folder);
        Target = (Folder / "client.xml").string();
    }
    ~SafeSave() override {
        // An armed fault lives outside the fixture. A test that stopped before its save would
        // otherwise hand the fault on to the next test.
        AnsiXml::ClearSaveFaults();
        std::error_code ignored;  // a leftover scratch folder must not fail the test run
        fs::remove_all(Folder, ignored);
    }

    // The full path of a name in the test's folder.
    std::string In(const std::string& name) const { return (Folder / name).string(); }

    // The size of the one temporary file beside the target, if there is one.
    std::optional<uintmax_t> TempFileSize() const {
        // rfind with start position 0 can match only at the front, so this is a prefix test. The
        // target itself, "client.xml", does not match.
        for (const std::string& name : Entries(Folder))
            if (name.rfind("client.xml.tmp-", 0) == 0) return fs::file_size(Folder / name);
        return std::nullopt;
    }

    // Shared by all fixtures of the process. It is incremented before use, so the first folder
    // ends in 1.
    static inline std::atomic<int> Counter{0};
    fs::path Folder;
    std::string Target;
};

// ---- Success ----

TEST_F(SafeSave, ReplacesOrCreatesTheFileAndLeavesNothingElse) {
    struct TCase {
        std::optional<std::string> Old;
        std::string New;
    };
    // A replacement, a new file, and a replacement by nothing. In the last case the content check
    // alone would also pass for a missing file, and the listing after it rules that out.
    const TCase cases[] = {{kOld, NewContent()}, {std::nullopt, "<new/>"}, {kOld, ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.New.substr(0, 16));
        // Takes away what the case before left, so that the case without an old file really starts
        // without one. Removing a missing file is no error.
        fs::remove(Target);
        if (c.Old) PutFile(Target, *c.Old);
        AnsiXml::SaveFileSafely(Target, Writes(c.New));
        EXPECT_EQ(FileBytes(Target), c.New);
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
    }
#ifndef _WIN32
    // A new file gets the mode any newly created file gets.
    PutFile(In("reference"), "");
    struct stat made {
    }, reference{};
    // The expected mode depends on the process's umask, so it is taken from a file made here by
    // ordinary means and not written as a number.
    ASSERT_EQ(stat(Target.c_str(), &made), 0);
    ASSERT_EQ(stat(In("reference").c_str(), &reference), 0);
    EXPECT_EQ(made.st_mode, reference.st_mode);
#endif
}

#ifndef _WIN32
TEST_F(SafeSave, TheNewFileKeepsTheOldPermissionBits) {
    // Each mode keeps the owner's write bit. The save refuses a file without write permission, and
    // PutFile has to open the same file again in the next round.
    for (const mode_t mode : {0640, 0604, 0711}) {
        SCOPED_TRACE(mode);
        PutFile(Target, kOld);
        // chmod is not filtered by the umask, so the old file has exactly these bits before the
        // save.
        ASSERT_EQ(chmod(Target.c_str(), mode), 0);
        AnsiXml::SaveFileSafely(Target, Writes("<saved/>"));
        struct stat info {};
        ASSERT_EQ(stat(Target.c_str(), &info), 0);
        // st_mode also holds the file type. The mask 07777 leaves the permission bits together
        // with the set-id and sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(FileBytes(Target), "<saved/>");
    }
}

TEST_F(SafeSave, TheNewFileKeepsTheOldOwnerWhenRunAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    PutFile(Target, kOld);
    // The id only has to differ from root's 0: a replacement that kept its creator as owner would
    // then fail the checks below.
    ASSERT_EQ(chown(Target.c_str(), 65534, 65534), 0);
    AnsiXml::SaveFileSafely(Target, Writes("<saved/>"));
    struct stat info {};
    ASSERT_EQ(stat(Target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(SafeSave, SavesThroughSymbolicLinksIntoTheFileTheyLeadTo) {
    const fs::path real = Folder / "real";
    fs::create_directory(real);
    PutFile((real / "client.xml").string(), kOld);
    ASSERT_EQ(chmod((real / "client.xml").c_str(), 0640), 0);
    struct TCase {
        std::string Link;
        std::string LeadsTo;  // the link's own text
        fs::path File;        // the file that is saved
    };
    // A relative link is resolved from the folder that holds it, not from the working directory.
    // "chain.xml" leads through a second link, and "dangling.xml" leads to a file that the save
    // has to create.
    const TCase cases[] = {
        {"absolute.xml", (real / "client.xml").string(), real / "client.xml"},
        {"relative.xml", "real/client.xml", real / "client.xml"},
        {"chain.xml", "relative.xml", real / "client.xml"},
        {"dangling.xml", "real/new.xml", real / "new.xml"},
    };
    for (const TCase& c : cases)
        fs::create_symlink(c.LeadsTo, Folder / c.Link);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        // Three of the links lead to one file. With the link's name in the content, a save that
        // never arrived would show the text of the case before.
        const std::string content = "<saved through=\"" + c.Link + "\"/>";
        AnsiXml::SaveFileSafely(In(c.Link), Writes(content));
        // A rename onto the link's own path would leave a regular file here and the real file
        // unchanged.
        EXPECT_TRUE(fs::is_symlink(Folder / c.Link));
        EXPECT_EQ(fs::read_symlink(Folder / c.Link).string(), c.LeadsTo);
        EXPECT_EQ(FileBytes(c.File.string()), content);
    }
    // The listing covers the folder of the real files, where a leftover temporary file would also
    // break the test.
    EXPECT_EQ(Entries(real), (std::vector<std::string>{"client.xml", "new.xml"}));
    // These are the bits of 0640, still in place after three saves through different links.
    EXPECT_EQ(fs::status(real / "client.xml").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

// ---- Refusals ----

TEST_F(SafeSave, RefusesATargetThatCannotBeWrittenAndTouchesNothing) {
    struct TCase {
        const char* Name;
        std::function<std::string()> Prepare;  // gives the path to save to
        std::string Reason;
    };
    // The order matters: the first case leaves its read-only file in the folder, and the check
    // after the loop reads it once the other refusals are over. On POSIX a rename is governed by
    // the folder's permissions, so replacing alone would not refuse that file.
    const TCase cases[] = {
        {"read-only file",
         [&] {
             PutFile(Target, kOld);
             fs::permissions(Target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
             return Target;
         },
         Reasons().Denied},
        {"missing folder", [&] { return In("gone") + std::string(1, fs::path::preferred_separator) + "client.xml"; },
         Reasons().PathNotFound},
        {"folder",
         [&] {
             fs::create_directory(In("folder"));
             return In("folder");
         },
         Reasons().IsDirectory},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = c.Prepare();
        // Listed after Prepare, so that what the case itself creates does not count as a change.
        const std::vector<std::string> before = Entries(Folder);
        // Stays false only if the refusal comes before the writer is called.
        bool wrote = false;
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(path, [&](TXmlStream&) { wrote = true; }); }),
                  "Cannot create file \"" + path + "\". " + c.Reason);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(Entries(Folder), before);
    }
    EXPECT_EQ(FileBytes(Target), kOld);
    fs::permissions(Target, fs::perms::owner_write, fs::perm_options::add);  // so that the folder can go
}

TEST_F(SafeSave, RefusesAFileThatAStreamHoldsOpen) {
    PutFile(Target, kOld);
    {
        // The inner scope closes the reader. The same save then succeeds, which shows that the
        // open stream was the cause of the refusal.
        TXmlFileStream reader(Target, TXmlFileStream::Mode::OpenRead);
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes("<new/>")); }),
                  "Cannot create file \"" + Target + "\". " + Reasons().Sharing);
    }
    EXPECT_EQ(FileBytes(Target), kOld);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
    AnsiXml::SaveFileSafely(Target, Writes("<new/>"));
    EXPECT_EQ(FileBytes(Target), "<new/>");
}

// ---- Failures on the way ----

TEST_F(SafeSave, AFaultAtAnyStageLeavesTheTargetAsItWas) {
    const std::string content = NewContent();
    const std::string createFailure = "Cannot create file \"" + Target + "\". ";
    // Failures to create or replace name the file and give a reason, while failures to write or
    // flush carry the stream's plain message.
    const std::pair<SaveStage, std::string> cases[] = {
        {SaveStage::CreateTemp, createFailure + Reasons().DiskFull},
        {SaveStage::Write, "Stream write error"},
        {SaveStage::Flush, "Stream write error"},
        {SaveStage::Replace, createFailure + Reasons().Denied},
    };
    for (const auto& [stage, message] : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(message + (existed ? " (over a file)" : " (new file)"));
            fs::remove(Target);
            if (existed) PutFile(Target, kOld);
            std::optional<uintmax_t> partial;
            bool wrote = false;
            // Records that it ran and looks at the temporary file while that still exists. The
            // bare throw passes the same exception on, so the message check sees the original.
            const auto write = [&](TXmlStream& stream) {
                wrote = true;
                try {
                    stream.WriteBuffer(content.data(), content.size());
                } catch (const EXmlError&) {
                    partial = TempFileSize();  // what reached the disk, measured before the failure passes on
                    throw;
                }
            };
            AnsiXml::InjectSaveFault(stage);
            EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, write); }), message);

            if (existed) {
                EXPECT_EQ(FileBytes(Target), kOld);
                EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
            } else {
                EXPECT_EQ(Entries(Folder), std::vector<std::string>{});
            }
            // Only the creation of the temporary file comes before the writer. The other three
            // stages fail during its run or after it.
            EXPECT_EQ(wrote, stage != SaveStage::CreateTemp);
            // Only a write fault is raised inside the writer. There the temporary file holds more
            // than nothing and less than the whole content, so the save really broke off midway.
            // Flush and replace fail after the writer has returned, which leaves partial empty.
            if (stage == SaveStage::Write) {
                ASSERT_TRUE(partial.has_value());
                EXPECT_GT(*partial, 0u);
                EXPECT_LT(*partial, content.size());
            } else {
                EXPECT_FALSE(partial.has_value());
            }
        }
    }
}

TEST_F(SafeSave, AFaultHoldsForTheNextSaveOnly) {
    PutFile(Target, kOld);
    // A write fault fails the save even when the writer has nothing to write.
    AnsiXml::InjectSaveFault(SaveStage::Write);
    EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes("")); }), "Stream write error");
    EXPECT_EQ(FileBytes(Target), kOld);
    // Nothing clears the fault here: the failed save has used it up.
    AnsiXml::SaveFileSafely(Target, Writes("<second/>"));
    EXPECT_EQ(FileBytes(Target), "<second/>");

    // The fault is armed and then withdrawn before any save, so the third save goes through.
    AnsiXml::InjectSaveFault(SaveStage::Flush);
    AnsiXml::ClearSaveFaults();
    AnsiXml::SaveFileSafely(Target, Writes("<third/>"));
    EXPECT_EQ(FileBytes(Target), "<third/>");
}

TEST_F(SafeSave, AFailureOfTheWriterPassesOnUnchanged) {
    PutFile(Target, kOld);
    // The eight bytes go out before the throw, so the failure meets a save already under way. The
    // exception is deliberately not an EXmlError, and its type and text must both arrive.
    const auto write = [](TXmlStream& stream) {
        stream.WriteBuffer("<partial", 8);
        throw std::runtime_error("the writer broke");
    };
    try {
        AnsiXml::SaveFileSafely(Target, write);
        // ADD_FAILURE records the failure without throwing, so the checks of the file below still
        // run.
        ADD_FAILURE() << "the save succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the writer broke");
    }
    EXPECT_EQ(FileBytes(Target), kOld);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
}

}  // namespace
