// The safe replace-on-save: whatever fails, the old file stays byte for byte
// and no temporary file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "support/ChildProcess.h"
#include "support/Failures.h"
#include "support/FileFaults.h"
#include "support/Files.h"
#include "support/SampleClient.h"
#include "support/SaveInProgress.h"
#include "support/SystemReasons.h"

#ifdef _WIN32
#include "WinApi.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using AnsiXmlTest::FailureOf;
using AnsiXmlTest::PutFile;
using AnsiXmlTest::ReadBytes;
using AnsiXmlTest::SystemReasonOf;
#ifndef _WIN32
using AnsiXmlTest::TSaveInProgress;
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;
using AnsiXml::EXmlError;
using AnsiXml::TXmlFileStream;
using AnsiXml::TXmlStream;

using AnsiXmlTest::Reasons;
using AnsiXmlTest::SaveStage;
using AnsiXmlTest::TFaultyFiles;

// The old file: line ends, a zero byte and a high byte must all survive.
const std::string kOld = "<effects>\r\n\t<effect id=\"1\" tremble=\"1\"/>\0\xFF\n</effects>"s;

// A new content large enough for a write to stop in the middle of it.
std::string NewContent() {
    std::string content;
    // The loop is bounded by the size reached, not by a count; i only numbers the elements. The
    // bytes are the same on each call, so a test can call again for the expected content.
    for (int i = 0; content.size() < 70000; ++i)
        content += "<effect id=\"" + std::to_string(i) + "\"/>\r\n";
    return content;
}

// ---- Helpers ----

// A writer that puts the given bytes out in one exact write.
std::function<void(TXmlStream&)> Writes(std::string bytes) {
    // The closure owns the bytes, so it may outlive the argument and be called more than once.
    // Empty bytes still make one call, of length zero.
    return [bytes = std::move(bytes)](TXmlStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); };
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so comparisons with a fixed list need the
    // sort.
    std::sort(names.begin(), names.end());
    return names;
}

// Dates a file back, as one left behind by a save long ago.
void LeftLongAgo(const std::string& path) {
    // Two hours is far beyond the minute that a save waits before it takes a file for abandoned.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

// The names of the temporary files of saves in a folder, sorted.
std::vector<std::string> TempFiles(const fs::path& folder) {
    // Searching backwards from position 0 can match only at the start of the name, which makes it
    // a prefix test. Names like client.xml.tmp-ab12cd do not count here.
    std::vector<std::string> names;
    for (const std::string& name : Entries(folder))
        if (name.rfind(".ansixml-", 0) == 0) names.push_back(name);
    return names;
}

// Each test works in a temporary folder of its own, with client.xml as the usual target. The
// target does not exist until a test puts it there.
class SafeSave : public testing::Test {
protected:
    // The full path of a name in the test's folder.
    std::string In(const std::string& name) const { return (Folder / name).string(); }

    // The order of these three members matters: they are initialized from top to bottom, and each
    // is built from the one before it.
    const AnsiXmlTest::TTempFolder Temp;
    const fs::path Folder = Temp.Path();
    const std::string Target = (Folder / "client.xml").string();
};

// ---- Success ----

TEST_F(SafeSave, ReplacesOrCreatesTheFileAndLeavesNothingElse) {
    // An Old without a value means that no file stands at the target before the save.
    struct TCase {
        std::optional<std::string> Old;
        std::string New;
    };
    // The cases are a large content over a file, a file that is new, and an empty content over a
    // file.
    const TCase cases[] = {{kOld, NewContent()}, {std::nullopt, "<new/>"}, {kOld, ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.New.substr(0, 16));
        // The file of the previous case must go, or the case without an old file would not create
        // one. In the first round there is nothing to remove, which is no error.
        fs::remove(Target);
        if (c.Old) PutFile(Target, *c.Old);
        AnsiXml::SaveFileSafely(Target, Writes(c.New));
        EXPECT_EQ(ReadBytes(Target), c.New);
        EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
    }
#ifndef _WIN32
    // A new file gets the mode any newly created file gets.
    PutFile(In("reference"), "");
    // The keyword struct is needed, because stat is also the name of the function called below.
    struct stat made {
    }, reference{};
    ASSERT_EQ(stat(Target.c_str(), &made), 0);
    ASSERT_EQ(stat(In("reference").c_str(), &reference), 0);
    EXPECT_EQ(made.st_mode, reference.st_mode);
#endif
}

#ifndef _WIN32
TEST_F(SafeSave, TheNewFileKeepsTheOldPermissionBits) {
    // None of these modes is the 0644 that a new file gets under the common mask 022, so bits that
    // were not carried over would show.
    for (const mode_t mode : {0640, 0604, 0711}) {
        SCOPED_TRACE(mode);
        PutFile(Target, kOld);
        // The mode is set after creation because chmod, unlike creation, is not filtered by the
        // process's mask.
        ASSERT_EQ(chmod(Target.c_str(), mode), 0);
        AnsiXml::SaveFileSafely(Target, Writes("<saved/>"));
        struct stat info {};
        ASSERT_EQ(stat(Target.c_str(), &info), 0);
        // The mask 07777 drops the file type, which st_mode also holds, and keeps the permission
        // bits with setuid, setgid and sticky.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(ReadBytes(Target), "<saved/>");
    }
}

TEST_F(SafeSave, TheNewFileKeepsTheOldOwnerWhenRunAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    PutFile(Target, kOld);
    // A file created by root belongs to user 0, so any other id shows whether the owner was
    // carried over.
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
    // The text of a relative link is resolved from the link's own folder. chain.xml leads to
    // relative.xml and from there to real/client.xml, so links must be followed until a file is
    // reached; dangling.xml leads to a file that the save has to create.
    const TCase cases[] = {
        {"absolute.xml", (real / "client.xml").string(), real / "client.xml"},
        {"relative.xml", "real/client.xml", real / "client.xml"},
        {"chain.xml", "relative.xml", real / "client.xml"},
        {"dangling.xml", "real/new.xml", real / "new.xml"},
    };
    // All the links are made before the first save. A link may be created while what it leads to
    // does not exist.
    for (const TCase& c : cases)
        fs::create_symlink(c.LeadsTo, Folder / c.Link);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Link);
        const std::string content = "<saved through=\"" + c.Link + "\"/>";
        AnsiXml::SaveFileSafely(In(c.Link), Writes(content));
        // A save that replaced the path it was given would turn the link into an ordinary file and
        // leave the linked file with its old content.
        EXPECT_TRUE(fs::is_symlink(Folder / c.Link));
        EXPECT_EQ(fs::read_symlink(Folder / c.Link).string(), c.LeadsTo);
        EXPECT_EQ(ReadBytes(c.File.string()), content);
    }
    // Both real files are listed, and no temporary file stays beside them.
    EXPECT_EQ(Entries(real), (std::vector<std::string>{"client.xml", "new.xml"}));
    // The mode 0640 has survived the three saves that went through links to this file.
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
    // Prepare runs only when its case comes up. The read-only file of the first case stays through
    // the others, so the check after the loop covers all three.
    const TCase cases[] = {
        {"read-only file",
         [&] {
             PutFile(Target, kOld);
             // Only the write bits go; the file stays readable for the comparison at the end.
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
        // The listing is taken after Prepare, so that what the case itself created is not counted
        // as a change.
        const std::vector<std::string> before = Entries(Folder);
        bool wrote = false;
        // The writer only sets a flag: a refusal must come before it is called, and so before any
        // content is produced.
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(path, [&](TXmlStream&) { wrote = true; }); }),
                  "Cannot create file \"" + path + "\". " + c.Reason);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(Entries(Folder), before);
    }
    EXPECT_EQ(ReadBytes(Target), kOld);
    fs::permissions(Target, fs::perms::owner_write, fs::perm_options::add);  // so that the folder can go
}

TEST_F(SafeSave, RefusesAFileThatAStreamHoldsOpen) {
    PutFile(Target, kOld);
    {
        // The reader is closed at the end of this block. The same save succeeds after it, which
        // shows that the open stream was the only obstacle.
        TXmlFileStream reader(Target, TXmlFileStream::Mode::OpenRead);
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes("<new/>")); }),
                  "Cannot create file \"" + Target + "\". " + Reasons().Sharing);
    }
    EXPECT_EQ(ReadBytes(Target), kOld);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
    AnsiXml::SaveFileSafely(Target, Writes("<new/>"));
    EXPECT_EQ(ReadBytes(Target), "<new/>");
}

// ---- Failures on the way ----

TEST_F(SafeSave, AFaultAtAnyStageLeavesTheTargetAsItWas) {
    const std::string content = NewContent();
    const std::string createFailure = "Cannot create file \"" + Target + "\". ";
    struct TCase {
        SaveStage Stage;
        // Message is the full text of the failure, while Reason is the system's part alone, which
        // a write failure does not show in its text.
        std::string Message, Reason;
    };
    // Failures in creating the temporary file or in replacing the target name the target and give
    // the reason. Those of writing and flushing have the stream's fixed message.
    const TCase cases[] = {
        {SaveStage::CreateTemp, createFailure + Reasons().DiskFull, Reasons().DiskFull},
        {SaveStage::NamesTaken, createFailure + Reasons().FileExists, Reasons().FileExists},
        {SaveStage::Write, "Stream write error", Reasons().DiskFull},
        {SaveStage::Flush, "Stream write error", Reasons().DiskFull},
        {SaveStage::Replace, createFailure + Reasons().Denied, Reasons().Denied},
    };
    for (const auto& [stage, message, reason] : cases) {
        // With no file there before, a failed save must not leave the target behind either.
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(message + (existed ? " (over a file)" : " (new file)"));
            fs::remove(Target);
            if (existed) PutFile(Target, kOld);
            // This gets a value only if WriteBuffer itself throws inside the writer.
            std::optional<int64_t> partial;
            bool wrote = false;
            const auto write = [&](TXmlStream& stream) {
                wrote = true;
                try {
                    stream.WriteBuffer(content.data(), content.size());
                } catch (const EXmlError&) {
                    partial = stream.Position();  // what reached the file before the failure passes on
                    // Without the rethrow the save would take the writer for finished and go on
                    // with half the content.
                    throw;
                }
            };
            {
                TFaultyFiles fault(stage);
                EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, write); }), message);
            }
            {
                // The save is run again under a new fault, since each run ends in one exception,
                // and this time the system's reason is compared.
                TFaultyFiles fault(stage);
                EXPECT_EQ(SystemReasonOf([&] { AnsiXml::SaveFileSafely(Target, write); }), reason);
            }

            if (existed) {
                EXPECT_EQ(ReadBytes(Target), kOld);
                EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
            } else {
                EXPECT_EQ(Entries(Folder), std::vector<std::string>{});
            }
            // The writer runs once the temporary file exists, so only the two faults in creating
            // that file come before it.
            EXPECT_EQ(wrote, stage != SaveStage::CreateTemp && stage != SaveStage::NamesTaken);
            // Only this fault strikes while the writer is at work, after some of the content has
            // gone out but not all of it. Flush and Replace come after the writer has returned.
            if (stage == SaveStage::Write) {
                ASSERT_TRUE(partial.has_value());
                EXPECT_GT(*partial, 0);
                EXPECT_LT(*partial, static_cast<int64_t>(content.size()));
            } else {
                EXPECT_FALSE(partial.has_value());
            }
        }
    }
}

TEST_F(SafeSave, AFaultHoldsWhileItsFileSystemIsInForceAndOnItsThreadOnly) {
    PutFile(Target, kOld);
    {
        // A full disk fails the save even when the writer has nothing to write.
        TFaultyFiles fault(SaveStage::Write);
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes("")); }), "Stream write error");
        EXPECT_EQ(ReadBytes(Target), kOld);
        // This thread has no fault in force. If the fault reached it, the exception would leave
        // the thread's function and end the whole process.
        std::thread other([&] { AnsiXml::SaveFileSafely(In("other.xml"), Writes("<other/>")); });
        other.join();
        EXPECT_EQ(ReadBytes(In("other.xml")), "<other/>");
    }
    AnsiXml::SaveFileSafely(Target, Writes("<second/>"));
    EXPECT_EQ(ReadBytes(Target), "<second/>");
}

TEST_F(SafeSave, AFailureOfTheWriterPassesOnUnchanged) {
    PutFile(Target, kOld);
    const auto write = [](TXmlStream& stream) {
        // The 8 is the length of the text, so the temporary file has content by the time the
        // writer throws.
        stream.WriteBuffer("<partial", 8);
        throw std::runtime_error("the writer broke");
    };
    // The exception is caught here by its type, because it must arrive as the writer threw it and
    // not turned into a failure of the library.
    try {
        AnsiXml::SaveFileSafely(Target, write);
        ADD_FAILURE() << "the save succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the writer broke");
    }
    EXPECT_EQ(ReadBytes(Target), kOld);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
}

// ---- Temporary files ----

TEST_F(SafeSave, TheTemporaryFilesOfEarlierVersionsGoWhenTheirTargetIsSaved) {
    PutFile(Target, kOld);
    // These differ from the names removed below in one respect each: seven characters after the
    // dash, capital letters, or another target's name.
    const std::vector<std::string> kept = {"client.xml.tmp-1234567", "client.xml.tmp-ABCDEF", "other.xml.tmp-ab12cd"};
    for (const std::string& name : kept)
        PutFile(In(name), "not a temporary file of this target");
    for (const char* name : {"client.xml.tmp-ab12cd", "client.xml.tmp-zz99zz"}) {
        PutFile(In(name), "<half");
        LeftLongAgo(In(name));
    }
    AnsiXml::SaveFileSafely(Target, Writes("<saved/>"));
    // The expected names are sorted because Entries returns its list sorted.
    std::vector<std::string> expected = kept;
    expected.push_back("client.xml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(Folder), expected);
    EXPECT_EQ(ReadBytes(Target), "<saved/>");
}

// Holds a file open as a running save holds its temporary file.
class THeldFile {
public:
    explicit THeldFile(const std::string& path) {
#ifdef _WIN32
        // A share mode of 0 keeps others from opening the file for as long as the handle lives.
        Handle_ = CreateFileW(fs::path(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        // The close-on-exec flag keeps a program started meanwhile from inheriting the descriptor,
        // and with it the lock.
        Fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        // If the lock fails, the descriptor is closed and reset, so that Held tells of the lock
        // and not merely of an open file.
        if (Fd_ >= 0 && flock(Fd_, LOCK_EX) != 0) {
            close(Fd_);
            Fd_ = -1;
        }
#endif
    }
    ~THeldFile() {
#ifdef _WIN32
        if (Handle_ != INVALID_HANDLE_VALUE) CloseHandle(Handle_);
#else
        // Closing the descriptor also gives up the lock, since nothing else refers to the same
        // open file.
        if (Fd_ >= 0) close(Fd_);
#endif
    }
    // A copy would close the same handle a second time.
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

    // The constructor reports no failure of its own, so a test has to ask here before it relies on
    // the hold.
    bool Held() const {
#ifdef _WIN32
        return Handle_ != INVALID_HANDLE_VALUE;
#else
        return Fd_ >= 0;
#endif
    }

private:
#ifdef _WIN32
    HANDLE Handle_ = INVALID_HANDLE_VALUE;
#else
    int Fd_ = -1;
#endif
};

TEST_F(SafeSave, TemporaryFilesThatNoSaveHoldsGoWithTheNextSaveInTheFolder) {
    // The names of temporary files have 12 characters between the dash and .tmp, as stale0000000
    // and held00000000 do. The short one does not fit the pattern and stays, however old it is.
    for (const char* name : {".ansixml-stale0000000.tmp", ".ansixml-held00000000.tmp", ".ansixml-short.tmp"}) {
        PutFile(In(name), "<half");
        LeftLongAgo(In(name));
    }
    // A file just written may be on its way to replacing its target (Windows
    // closes it first): it stays until it is a minute old.
    PutFile(In(".ansixml-fresh0000000.tmp"), "<half");
    // The hold comes after the file has been written and dated, since on Windows it would shut
    // those steps out as well.
    const THeldFile held(In(".ansixml-held00000000.tmp"));
    ASSERT_TRUE(held.Held());
    // The target is another file: the cleanup covers the whole folder, not just the leftovers of
    // one target.
    AnsiXml::SaveFileSafely(In("other.xml"), Writes("<other/>"));
#ifdef _WIN32
    EXPECT_EQ(TempFiles(Folder), (std::vector<std::string>{".ansixml-fresh0000000.tmp", ".ansixml-held00000000.tmp",
                                                           ".ansixml-short.tmp"}));
#else
    // Here a running save is known by its lock, so the fresh file, which nobody holds, goes at
    // once whatever its age.
    EXPECT_EQ(TempFiles(Folder), (std::vector<std::string>{".ansixml-held00000000.tmp", ".ansixml-short.tmp"}));
#endif
    EXPECT_EQ(ReadBytes(In("other.xml")), "<other/>");
}

#ifndef _WIN32
TEST_F(SafeSave, AnyNameTheFolderTakesCanBeSaved) {
    // Common file systems allow 255 bytes for a name. A suffix such as .tmp-ab12cd adds 11, which
    // takes even 246 to 257, so the name of the temporary file cannot be built on that of the
    // target.
    for (const size_t length : {size_t{246}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        // The four characters of the extension are taken off first, so the whole name has exactly
        // the given length.
        const std::string name = std::string(length - 4, 'n') + ".xml";
        for (const bool existed : {false, true}) {
            if (existed) PutFile(In(name), kOld);
            AnsiXml::SaveFileSafely(In(name), Writes("<long/>"));
            EXPECT_EQ(ReadBytes(In(name)), "<long/>");
            EXPECT_EQ(Entries(Folder), std::vector<std::string>{name});
        }
        fs::remove(In(name));
    }
}

TEST_F(SafeSave, AWriteTheSystemRefusesFailsWithItsReasonAndKeepsTheTarget) {
    // A child process whose files may not grow beyond 4 KiB: its writes fail
    // as on a full disk ("File too large").
    PutFile(Target, kOld);
    // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot
    // be raised again without privileges, so they are confined to a child.
    const std::string outcome = AnsiXmlTest::OutcomeInChild([this] {
        const rlimit limit{4096, 4096};
        // By default this signal ends a process that writes beyond the limit. Once it is ignored,
        // the write returns an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        try {
            AnsiXml::SaveFileSafely(Target, Writes(NewContent()));
        } catch (const EXmlError& error) {
            // The child hands back a single string, so the message and the reason travel in it on
            // two lines.
            return error.Message() + "\n" + error.SystemReason();
        }
        return std::string("saved");
    });
    EXPECT_EQ(outcome, "Stream write error\nFile too large");
    EXPECT_EQ(ReadBytes(Target), kOld);
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
}

TEST_F(SafeSave, ADeviceIsWrittenInPlaceNeverReplaced) {
    // A save that renamed a file over the device would, when run as root, put an ordinary file in
    // its place.
    AnsiXml::SaveFileSafely("/dev/null", Writes(NewContent()));
    // Every write to this device fails as on a full disk.
    EXPECT_EQ(FailureOf([] { AnsiXml::SaveFileSafely("/dev/full", Writes("<x/>")); }), "Stream write error");
    EXPECT_EQ(SystemReasonOf([] { AnsiXml::SaveFileSafely("/dev/full", Writes("<x/>")); }), Reasons().DiskFull);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeSave, AKilledSaveLeavesNoTemporaryFileBeyondTheNextSave) {
    // Where the file system offers files without a name, a save can write with no entry in the
    // folder; the expected count below depends on it.
    const bool unnamed = AnsiXmlTest::HasUnnamedFiles(Folder);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary files" : "the system's temporary files");
        PutFile(Target, kOld);
        TSaveInProgress save(Target, named);
        ASSERT_TRUE(save.Writing());
        const std::vector<std::string> during = TempFiles(Folder);
        // One temporary file is visible when names are forced or the folder has no unnamed files;
        // otherwise there is none.
        EXPECT_EQ(during.size(), named || !unnamed ? 1u : 0u);
        for (const std::string& name : during)
            EXPECT_EQ(name.size(), std::string(".ansixml-123456789012.tmp").size()) << name;

        // Saves meanwhile leave the running save's file alone, and the
        // target it holds is refused.
        AnsiXml::SaveFileSafely(In("other.xml"), Writes("<other/>"));
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes("<new/>")); }),
                  "Cannot create file \"" + Target + "\". " + Reasons().Sharing);
        // The save of other.xml has cleaned the folder, yet the running save's file is still there
        // because it is held.
        EXPECT_EQ(TempFiles(Folder), during);

        // A killed process cannot clean up after itself, but the system closes its files, which
        // ends the hold on the temporary file.
        save.Kill();
        EXPECT_EQ(ReadBytes(Target), kOld);
        // A named file outlives its process. An unnamed one vanishes with it, and then both lists
        // are empty.
        EXPECT_EQ(TempFiles(Folder), during);  // what the killed save left
        // The leftover is only moments old, but nothing holds it any more, so this save removes
        // it.
        AnsiXml::SaveFileSafely(In("other.xml"), Writes("<next/>"));
        EXPECT_EQ(Entries(Folder), (std::vector<std::string>{"client.xml", "other.xml"}));
        EXPECT_EQ(ReadBytes(Target), kOld);
        fs::remove(In("other.xml"));
    }
}

TEST_F(SafeSave, NamedTemporaryFilesDoTheSameWork) {
    PutFile(Target, kOld);
    {
        // No stage is given, so nothing fails; the second argument alone makes the save use named
        // temporary files.
        TFaultyFiles named(std::nullopt, true);
        AnsiXml::SaveFileSafely(Target, Writes(NewContent()));
    }
    EXPECT_EQ(ReadBytes(Target), NewContent());
    {
        TFaultyFiles fault(SaveStage::Write, true);
        EXPECT_EQ(FailureOf([&] { AnsiXml::SaveFileSafely(Target, Writes(NewContent())); }), "Stream write error");
    }
    // The content of the first save is now the old file that the failed save must keep. Calling
    // NewContent again gives the same bytes.
    EXPECT_EQ(ReadBytes(Target), NewContent());
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"client.xml"});
}
#endif

}  // namespace
