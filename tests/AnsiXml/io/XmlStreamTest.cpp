// Streams, file streams, the path helpers and the resource registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlResources.h"
#include "AnsiXml/XmlStream.h"
#include "support/Failures.h"
#include "support/Files.h"
#include "support/SampleClient.h"
#include "support/SystemReasons.h"

#ifdef _WIN32
#include "WinApi.h"
#else
#include <cerrno>
#endif

namespace {

using AnsiXmlTest::FailureOf;
using AnsiXmlTest::PutFile;
using AnsiXmlTest::ReadBytes;

namespace fs = std::filesystem;
using AnsiXml::EXmlError;
using AnsiXml::TXmlFileStream;
using AnsiXml::TXmlStream;
using AnsiXml::TXmlStringStream;
using Mode = TXmlFileStream::Mode;

using AnsiXmlTest::Reasons;

// ---- Helpers ----

// A folder of its own for each test, removed afterwards.
class TScratch : public AnsiXmlTest::TTempFolder {
public:
    // The full path of a name in the folder, as the library spells it.
    std::string operator/(const std::string& name) const { return (Path() / name).string(); }
};

// A stream that moves at most Step bytes per call and holds at most Capacity.
class TTrickleStream : public TXmlStream {
public:
    // Data must not be longer than capacity: Write subtracts the two as unsigned numbers, and the
    // difference would wrap round to a huge one.
    TTrickleStream(std::string data, size_t step, size_t capacity)
        : Data(std::move(data)), Step(step), Capacity(capacity) {}

    int64_t Size() override { return static_cast<int64_t>(Data.size()); }
    int64_t Position() override { return static_cast<int64_t>(At); }
    // Takes the position unchecked. It must lie from 0 to Data.size(), because Read subtracts it
    // from the size without a sign.
    void SetPosition(int64_t position) override { At = static_cast<size_t>(position); }
    // Gives the smallest of what is asked, Step and what is left, so a short count is normal and 0
    // means the end. With "wxyz" and Step 1, a request for 4 bytes returns 1 and moves At to 1.
    size_t Read(void* buffer, size_t count) override {
        const size_t n = std::min({count, Step, Data.size() - At});
        Data.copy(static_cast<char*>(buffer), n, At);
        At += n;
        return n;
    }
    // Appends at the end wherever At stands and leaves At alone, so reading and writing do not
    // disturb each other. Once Data has reached Capacity it returns 0, which is how the stream
    // shows that it is full.
    size_t Write(const void* buffer, size_t count) override {
        const size_t n = std::min({count, Step, Capacity - Data.size()});
        Data.append(static_cast<const char*>(buffer), n);
        return n;
    }

    std::string Data;
    // The read position only; Write neither uses nor moves it.
    size_t At = 0;
    size_t Step;
    size_t Capacity;
};

// ---- TXmlStringStream ----

TEST(XmlStream, StringStreamReadsAndWritesAtItsPosition) {
    TXmlStringStream stream("hello");
    EXPECT_EQ(stream.Position(), 0);
    stream.SetPosition(1);
    // Overwrites in place: the bytes at 1 and 2 change, the length stays 5, and the position moves
    // on to 1 + 2 = 3.
    EXPECT_EQ(stream.Write("EY", 2), 2u);
    EXPECT_EQ(stream.Data(), "hEYlo");
    EXPECT_EQ(stream.Position(), 3);

    // A write past the end grows the string, the gap filled with zero bytes.
    stream.SetPosition(7);
    stream.WriteBuffer("!", 1);
    // The length 8 is given because the literal holds zero bytes; without it the string would end
    // after "hEYlo". The gap is the bytes at 5 and 6.
    EXPECT_EQ(stream.Data(), std::string("hEYlo\0\0!", 8));
    EXPECT_EQ(stream.Size(), 8);

    char buffer[16] = {};
    stream.SetPosition(2);
    // From position 2 of 8 bytes, 6 are left, so the larger buffer is filled only in part. The
    // next read stands at the end and gives 0 without failing.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 3), "Ylo");
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    // A negative position is accepted when set; it shows only afterwards, as reads and writes that
    // move nothing.
    stream.SetPosition(-1);
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
    EXPECT_EQ(stream.Write("x", 1), 0u);
}

TEST(XmlStream, ExactTransfersGatherPiecesAndFailWhenBytesRunOut) {
    TXmlStringStream text("abc");
    char buffer[8] = {};
    text.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Back to the start, so that three of the four bytes asked for next are there: a partly filled
    // request must fail as well, not just one made at the end.
    text.SetPosition(0);
    EXPECT_EQ(FailureOf([&] { text.ReadBuffer(buffer, 4); }), "Stream read error");
    text.ReadBuffer(buffer, 0);  // nothing asked, nothing fails

    // A stream that moves a byte at a time still gives exact transfers.
    TTrickleStream trickle("wxyz", 1, 16);
    // Each Read gives one byte here, so ReadBuffer has to keep calling until it has all four.
    trickle.ReadBuffer(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    trickle.WriteBuffer("1234", 4);
    EXPECT_EQ(trickle.Data, "wxyz1234");

    // Step 64 does not limit this stream, but Capacity 5 does: five of the six bytes fit, the next
    // Write returns 0, and WriteBuffer must report that instead of trying for ever.
    TTrickleStream full("", 64, 5);
    EXPECT_EQ(FailureOf([&] { full.WriteBuffer("123456", 6); }), "Stream write error");
}

// ---- TXmlFileStream ----

TEST(FileLayer, CreateTruncatesAndTheBytesReadBack) {
    TScratch scratch;
    const std::string path = scratch / "data.xml";
    // Longer than the seven bytes written below, so any old content left behind would show in the
    // size and in the bytes read back.
    PutFile(path, "an older and much longer content");
    {
        // Lives in a block of its own so that the file is closed before its bytes are read back
        // and it is opened again.
        TXmlFileStream file(path, Mode::Create);
        EXPECT_EQ(file.Size(), 0);
        // A zero byte, a line break and a byte above 127 show that nothing is cut short or
        // translated on the way to the disk.
        file.WriteBuffer("abc\0\r\n\xFF", 7);
        EXPECT_EQ(file.Size(), 7);
        EXPECT_EQ(file.Position(), 7);
        file.SetPosition(2);
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
        EXPECT_EQ(std::string(buffer, 5), std::string("c\0\r\n\xFF", 5));
        file.Flush();
    }
    EXPECT_EQ(ReadBytes(path), std::string("abc\0\r\n\xFF", 7));

    // Declared after scratch and therefore destroyed before it, which closes the file before the
    // folder is removed.
    TXmlFileStream file(path, Mode::OpenRead);
    EXPECT_EQ(file.Size(), 7);
    char buffer[7] = {};
    file.ReadBuffer(buffer, 7);
    EXPECT_EQ(FailureOf([&] { file.ReadBuffer(buffer, 1); }), "Stream read error");
    EXPECT_EQ(FailureOf([&] { file.WriteBuffer("x", 1); }), "Stream write error");
}

TEST(FileLayer, PositionsBeyondFourGigabytes) {
    TScratch scratch;
    TXmlFileStream file(scratch / "big.bin", Mode::Create);
    // 5368709123, more than 32 bits can hold; cut to 32 bits it would come back as 1073741827. The
    // shift is done on an int64_t because 5 << 30 overflows an int.
    const int64_t beyond = (int64_t{5} << 30) + 3;
    file.SetPosition(beyond);
    EXPECT_EQ(file.Position(), beyond);
#ifndef _WIN32  // POSIX files are sparse; Windows would fill five gigabytes
    file.WriteBuffer("z", 1);
    EXPECT_EQ(file.Size(), beyond + 1);
    // The write left the position just after the byte, so it is set back to read that byte.
    file.SetPosition(beyond);
    char byte = 0;
    file.ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, 'z');
#endif
}

TEST(FileLayer, OpenFailuresNameTheFullPathAndTheReason) {
    TScratch scratch;
    // Must exist for two reasons: the first case steps through it with "..", and the last two try
    // to open it as a file.
    fs::create_directory(scratch / "folder");
    const std::string sep(1, fs::path::preferred_separator);
    struct TCase {
        Mode OpenMode;
        std::string Path;
        std::string Message;
    };
    // The / binds tighter than +, so the "." and ".." parts are added as plain text and reach the
    // stream unresolved. The expected messages show the path without them.
    const TCase cases[] = {
        {Mode::OpenRead, scratch / "folder" + sep + ".." + sep + "missing.xml",
         "Cannot open file \"" + (scratch / "missing.xml") + "\". " + Reasons().FileNotFound},
        {Mode::Create, scratch / "none" + sep + "." + sep + "new.xml",
         "Cannot create file \"" + (scratch / "none") + sep + "new.xml\". " + Reasons().PathNotFound},
        {Mode::OpenRead, scratch / "folder",
         "Cannot open file \"" + (scratch / "folder") + "\". " + Reasons().IsDirectory},
        {Mode::Create, scratch / "folder",
         "Cannot create file \"" + (scratch / "folder") + "\". " + Reasons().IsDirectory},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(FailureOf([&] { TXmlFileStream file(c.Path, c.OpenMode); }), c.Message);
        // The reason that ends the message also travels on its own.
        const std::string reason = AnsiXmlTest::SystemReasonOf([&] { TXmlFileStream file(c.Path, c.OpenMode); });
        EXPECT_FALSE(reason.empty());
        // The closing quote and ". " are part of the comparison, so the reason has to be
        // everything after the path and not merely its tail.
        EXPECT_TRUE(c.Message.ends_with("\". " + reason)) << reason;
    }
    // A refused create does not make the missing parent folder either.
    EXPECT_FALSE(fs::exists(scratch / "none"));
}

TEST(FileLayer, AFileOpenForReadingIsSharedWithNoOne) {
    TScratch scratch;
    const std::string path = scratch / "held.xml";
    PutFile(path, "<held/>");
    {
        // Holds the file until the block ends; both attempts below must run while it is open.
        TXmlFileStream first(path, Mode::OpenRead);
        EXPECT_EQ(FailureOf([&] { TXmlFileStream second(path, Mode::OpenRead); }),
                  "Cannot open file \"" + path + "\". " + Reasons().Sharing);
        EXPECT_EQ(FailureOf([&] { TXmlFileStream second(path, Mode::Create); }),
                  "Cannot create file \"" + path + "\". " + Reasons().Sharing);
    }
    EXPECT_EQ(ReadBytes(path), "<held/>");  // the refused create truncated nothing
    // The hold ends with the stream that had it, so the same exclusive open now succeeds.
    TXmlFileStream again(path, Mode::OpenRead);
    EXPECT_EQ(again.Size(), 7);
}

TEST(FileLayer, ASharedReadAdmitsOtherSharedReadersOnly) {
    TScratch scratch;
    const std::string path = scratch / "chat.xml";
    PutFile(path, "line");
    {
        TXmlFileStream first(path, Mode::OpenReadShared);
        TXmlFileStream second(path, Mode::OpenReadShared);
        EXPECT_EQ(second.Size(), 4);
        // ReadFileBytes gets in beside shared readers, yet an exclusive reader keeps it out, as
        // the end of this test shows.
        EXPECT_EQ(AnsiXml::ReadFileBytes(path), "line");
        EXPECT_EQ(FailureOf([&] { TXmlFileStream exclusive(path, Mode::OpenRead); }),
                  "Cannot open file \"" + path + "\". " + Reasons().Sharing);
    }
    TXmlFileStream exclusive(path, Mode::OpenRead);
    EXPECT_EQ(FailureOf([&] { TXmlFileStream shared(path, Mode::OpenReadShared); }),
              "Cannot open file \"" + path + "\". " + Reasons().Sharing);
    EXPECT_EQ(FailureOf([&] { AnsiXml::ReadFileBytes(path); }),
              "Cannot open file \"" + path + "\". " + Reasons().Sharing);
}

// ---- File helpers ----

#ifndef _WIN32
TEST(FileLayer, ExpandFileNameJoinsTheCurrentFolderAndLeavesDotDotToTheFileSystem) {
    TScratch scratch;
    fs::create_directories(scratch / "real/inner");
    fs::create_directories(scratch / "decoy");
    fs::create_symlink("../real/inner", scratch / "decoy/lnk");  // decoy/lnk/.. is real, not decoy
    const std::string cwd = fs::current_path().string();
    // Made canonical because the temporary folder may itself be reached through a link, which
    // resolving ".." would replace by the real path.
    const std::string real = fs::canonical(scratch / "real").string();
    // Only the folder before ".." has to exist: real/data is never created, yet its case resolves.
    // Doubled slashes, "." and a trailing slash go in any case, and an empty path stays empty
    // instead of becoming the current folder.
    const std::pair<std::string, std::string> cases[] = {
        {"a.xml", cwd + "/a.xml"},
        {"./y//z.xml", cwd + "/y/z.xml"},
        {"/a/./b/", "/a/b"},
        {"//data///xml/effects.xml", "/data/xml/effects.xml"},
        {scratch / "decoy/lnk/../data/f.xml", real + "/data/f.xml"},
        {scratch / "decoy/lnk/..", real},
        {scratch / "real/inner/../../real/./f.xml", real + "/f.xml"},
        // Where the folder before ".." cannot be reached, the text stays.
        {"/nowhere/a/../b.xml", "/nowhere/a/../b.xml"},
        {"./none/../y.xml", cwd + "/none/../y.xml"},
        {"", ""},
    };
    for (const auto& [path, full] : cases)
        EXPECT_EQ(AnsiXml::ExpandFileName(path), full) << path;
}

TEST(FileLayer, IsSymbolicLinkLooksAtTheLastComponentOnly) {
    TScratch scratch;
    PutFile(scratch / "file.xml", "x");
    fs::create_directory(scratch / "folder");
    fs::create_symlink("file.xml", scratch / "link.xml");
    // The target is never created: a link counts as one even when it leads nowhere.
    fs::create_symlink("missing.xml", scratch / "dangling.xml");
    fs::create_symlink("folder", scratch / "folderlink");
    const std::pair<std::string, bool> cases[] = {
        {scratch / "file.xml", false},
        {scratch / "link.xml", true},
        {scratch / "dangling.xml", true},
        {scratch / "folderlink", true},
        {scratch / "folderlink/x.xml", false},
        {scratch / "missing.xml", false},
        {"", false},
    };
    for (const auto& [path, link] : cases)
        EXPECT_EQ(AnsiXml::IsSymbolicLink(path), link) << path;
}

TEST(FileLayer, AWriteTheSystemRefusesCarriesTheSystemsReason) {
    // On Linux this device can be opened like a file but refuses every write as if the disk were
    // full, so the failure comes from the write and not from the open.
    TXmlFileStream full("/dev/full", Mode::Create);
    try {
        full.WriteBuffer("abc", 3);
        // Without this line a write that did not throw would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "the write to /dev/full succeeded";
    } catch (const EXmlError& error) {
        EXPECT_EQ(error.Message(), "Stream write error");
        EXPECT_EQ(error.SystemReason(), Reasons().DiskFull);
    }
    // A stream that merely ends gives no reason.
    TXmlStringStream text("ab");
    char buffer[4];
    try {
        text.ReadBuffer(buffer, sizeof buffer);
        ADD_FAILURE() << "the read past the end succeeded";
    } catch (const EXmlError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
        EXPECT_EQ(error.SystemReason(), "");
    }
}
#endif

TEST(FileLayer, LastSystemErrorTextGivesTheSystemsWordsTrimmed) {
#ifdef _WIN32
    SetLastError(ERROR_FILE_NOT_FOUND);
#else
    // Set right before the call, since other library calls in between could change errno.
    errno = ENOENT;
#endif
    const std::string text = AnsiXml::LastSystemErrorText();
    // Stops the test on an empty text, for which back() below would be undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), ' ') << text;
#ifndef _WIN32
    EXPECT_EQ(text, "No such file or directory");
#endif
}

TEST(FileLayer, DirectoryExistsCountsFoldersOnly) {
    TScratch scratch;
    PutFile(scratch / "file.xml", "x");
    struct TCase {
        std::string Path;
        bool Directory;
        bool Exists;
    };
    // The first row has both answers true: FileExists says yes to a folder as well, so only
    // DirectoryExists tells the two apart.
    const TCase cases[] = {
        {scratch.Text(), true, true},
        {scratch / "file.xml", false, true},
        {scratch / "missing", false, false},
        {"", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AnsiXml::DirectoryExists(c.Path), c.Directory) << c.Path;
        EXPECT_EQ(AnsiXml::FileExists(c.Path), c.Exists) << c.Path;
    }
}

// ---- Resources ----

TEST(XmlResources, RegisteredBytesAreFoundByTypeAndName) {
    // The registry is shared by the whole process, so the test empties it before and after and
    // depends on no other test's entries.
    AnsiXml::ClearXmlResources();
    // Fourteen visible characters, a zero byte and a byte 1 make 16; the explicit length keeps the
    // last two.
    const std::string binary("< binary-xml >\0\x01", 16);
    AnsiXml::RegisterXmlResource("XML", "config", binary);
    AnsiXml::RegisterXmlResource("XML", "empty", "");

    // A marker that shows a failed lookup leaves the caller's string alone.
    std::string bytes = "untouched";
    EXPECT_FALSE(AnsiXml::FindXmlResource("XML", "other", bytes));
    EXPECT_FALSE(AnsiXml::FindXmlResource("TEXT", "config", bytes));
    // A resource registered with no bytes is reported as not found.
    EXPECT_FALSE(AnsiXml::FindXmlResource("XML", "empty", bytes));
    EXPECT_EQ(bytes, "untouched");
    ASSERT_TRUE(AnsiXml::FindXmlResource("XML", "config", bytes));
    EXPECT_EQ(bytes, binary);

    // Registering the same type and name again replaces the earlier bytes.
    AnsiXml::RegisterXmlResource("XML", "config", "<a/>");
    ASSERT_TRUE(AnsiXml::FindXmlResource("XML", "config", bytes));
    EXPECT_EQ(bytes, "<a/>");

    AnsiXml::ClearXmlResources();
    EXPECT_FALSE(AnsiXml::FindXmlResource("XML", "config", bytes));
}

}  // namespace
