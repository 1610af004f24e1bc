// Loading documents from files, streams, strings and resources, and saving
// them: which form is read, what is replaced, what survives a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnsiXml/AnsiXml.h"
#include "support/Failures.h"
#include "support/FileFaults.h"
#include "support/SystemReasons.h"
#include "support/TreeDump.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::DumpTree;
using AnsiXmlTest::FailureOf;
namespace fs = std::filesystem;

// Each test gets an empty folder of its own through SetUp and TearDown, and addresses files in it
// by bare name. WriteFile and ReadFile go around the library and work in binary, so a test
// compares the exact bytes of a file, line ends included.
class XmlLoadSave : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that overlap apart; the tests of one run follow one
        // another and can reuse the name.
        Dir = fs::path(::testing::TempDir()) / ("loadsave-" + std::to_string(::getpid()));
        // A run that crashed may have left this folder behind. Removing one that does not exist is
        // no error.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the library opens it. What the file held before is dropped.
    void WriteFile(const std::string& name, std::string_view bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        // The braces build the string from the iterator pair, which copies the bytes without
        // skipping blanks.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path Dir;
};

// A client file of the kind the tweaks rewrite, laid out as the writer lays it
// (a comment continues the line of what stands before it).
const std::string ClientFile =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
    "<effects version=\"3\"><!-- \xDD\xF4\xF4\xE5\xEA\xF2\xFB \xE7\xE0\xEA\xEB\xE8\xED\xE0\xED\xE8\xE9 -->\r\n"
    "\t<effect id=\"67\" name=\"\xCA\xE0\xEC\xE5\xED\xED\xE0\xFF \xF1\xF2\xF0\xE5\xEB\xE0\" tremble=\"5\" "
    "sound=\"sfx/stone.wav\"/>\r\n"
    "\t<effect id=\"68\" name=\"a &amp; b &lt;c&gt; &quot;d&quot;\">\r\n"
    "\t\t<particle texture=\"./fx/dust.png\" life=\"1.5\"/>\r\n"
    "\t\t<text>\xD2\xE5\xEA\xF1\xF2</text>\r\n"
    "\t</effect>\r\n"
    "</effects>";

TEST_F(XmlLoadSave, ClientFileRoundTripsByteForByte) {
    WriteFile("effects.xml", ClientFile);
    XmlPtr<IXmlDocument> doc = LoadXmlDocument(PathOf("effects.xml"));
    // A load given no name table shares the default one; tests that depend on ids pass a table of
    // their own.
    EXPECT_TRUE(doc->NameTable() == DefaultNameTable());
    // This saves over the very file the document came from, which works only because the load has
    // let go of it.
    doc->Save(PathOf("effects.xml"));
    EXPECT_EQ(AnsiXmlTest::Visible(ReadFile("effects.xml")), AnsiXmlTest::Visible(ClientFile));
    XmlPtr<IXmlDocument> fromString = CreateXmlDocument();
    fromString->LoadFromString(ClientFile);
    EXPECT_EQ(fromString->Xml(), ClientFile);
}

TEST_F(XmlLoadSave, EmptyFileIsAnEmptyDocumentAndSavesAsAnEmptyFile) {
    WriteFile("empty.xml", "");
    XmlPtr<IXmlDocument> doc = LoadXmlDocument(PathOf("empty.xml"));
    EXPECT_EQ(doc->ChildNodes()->Count(), 0);
    // The old content is there to show that a save of zero bytes still replaces the file.
    WriteFile("old.xml", "something long that must go");
    doc->Save(PathOf("old.xml"));
    EXPECT_EQ(ReadFile("old.xml"), "");
}

TEST_F(XmlLoadSave, SavingOverALongerFileLeavesNoTraceOfIt) {
    // The 10000 bytes far exceed the saved document, so an old tail left in place would show in
    // the comparison.
    WriteFile("f.xml", std::string(10000, 'x'));
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    doc->Save(PathOf("f.xml"));
    EXPECT_EQ(ReadFile("f.xml"), doc->Xml());
}

TEST_F(XmlLoadSave, LoadingReplacesTheContentButNotTheNames) {
    // A new table makes ids predictable: the five starting names take 0 to 4, so the first name
    // read, "first", becomes 5.
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString("<first a='1'/>");
    // The attribute sits on the document node itself, outside the tree of elements, and the next
    // load must drop it too.
    doc->SetAttribute("docattr", "x");
    doc->LoadFromString("<second/>");
    EXPECT_EQ(DumpTree(*doc), "#document\n  E second\n");
    EXPECT_EQ(doc->AttrCount(), 0);
    // The name keeps its id although no node uses it any more.
    EXPECT_EQ(doc->NameTable()->IdToName(5), "first");
}

TEST_F(XmlLoadSave, MissingFileFailsBeforeTheDocumentIsCleared) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("kept");
    std::string missing = PathOf("missing.xml");
    // The message holds the expanded path, whatever form the caller gave, followed by the system's
    // reason.
    EXPECT_EQ(FailureOf([&] { doc->Load(missing); }),
              "Cannot open file \"" + ExpandFileName(missing) + "\". " + AnsiXmlTest::Reasons().FileNotFound);
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "kept");
    EXPECT_THROW(LoadXmlDocument(missing), EXmlError);
}

TEST_F(XmlLoadSave, FileHeldOpenByALoadCannotBeOpenedAgain) {
    WriteFile("held.xml", "<r/>");
    // The stream lives to the end of the test, so the load below meets a file that is still open
    // in the same process.
    TXmlFileStream held(PathOf("held.xml"), TXmlFileStream::Mode::OpenRead);
    EXPECT_NE(FailureOf([&] { LoadXmlDocument(PathOf("held.xml")); }).find("Cannot open file"), std::string::npos);
}

TEST_F(XmlLoadSave, FailedParseKeepsWhatWasReadAndNamesNoOffsetInTheMessage) {
    WriteFile("broken.xml", "<r><a/><b x=1/></r>");
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    try {
        doc->Load(PathOf("broken.xml"));
        FAIL();
    } catch (const EXmlError& error) {
        EXPECT_STREQ(error.what(), "Ожидается строковая константа");
        // Offsets count from 0: in <r><a/><b x=1/></r> the bytes 0 to 11 end with the equals sign,
        // and 12 is the unquoted 1.
        EXPECT_EQ(error.Offset(), 12);
    }
    // A failed parse is not rolled back: b is already in the tree, but without x, whose value was
    // never read.
    EXPECT_EQ(DumpTree(*doc), "#document\n  E r\n    E a\n    E b\n");
}

TEST_F(XmlLoadSave, StreamThatStandsPastItsStartFailsWithTheStreamsReadError) {
    TXmlStringStream stream("<r>text</r>");
    // The load does not rewind the stream, nor does it take the 8 of 11 bytes that are left for a
    // shorter document.
    stream.SetPosition(3);
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    EXPECT_EQ(FailureOf([&] { doc->LoadFromStream(stream); }), "Stream read error");
}

TEST_F(XmlLoadSave, SaveToStreamWritesExactlyTheXmlAtThePosition) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    TXmlStringStream stream("prefix:");
    // Position 7 is just past the seven characters of the prefix; from the start, the save would
    // write over them.
    stream.SetPosition(7);
    doc->SaveToStream(stream);
    EXPECT_EQ(stream.Data(), "prefix:" + doc->Xml());
}

TEST_F(XmlLoadSave, ResourcesLoadWhenPresentAndAreQuietWhenMissing) {
    RegisterXmlResource("XML", "LAYOUT", "<layout/>");
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("before");
    doc->LoadFromResource("XML", "MISSING");
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "before");
    // An empty resource counts as a missing one and leaves the document alone, whereas an empty
    // file loads as an empty document.
    RegisterXmlResource("XML", "EMPTY", "");
    doc->LoadFromResource("XML", "EMPTY");
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "before");
    doc->LoadFromResource("XML", "LAYOUT");
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "layout");
    // Registered resources outlive the document, so they are cleared here to stay out of other
    // tests.
    ClearXmlResources();
}

TEST_F(XmlLoadSave, SaveThatFailsMidwayLeavesTheOldFileAndNoTemporaryFile) {
    WriteFile("client.xml", ClientFile);
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("changed");
    using AnsiXmlTest::SaveStage;
    // The text save and the binary save must both survive a fault at each of these stages.
    for (SaveStage stage : {SaveStage::CreateTemp, SaveStage::Write, SaveStage::Flush, SaveStage::Replace}) {
        AnsiXmlTest::TFaultyFiles fault(stage);
        EXPECT_THROW(doc->Save(PathOf("client.xml")), EXmlError);
        EXPECT_EQ(ReadFile("client.xml"), ClientFile);
        // One entry in the folder is the target itself; a temporary file left behind would make it
        // two.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
        AnsiXmlTest::TFaultyFiles again(stage);
        EXPECT_THROW(doc->SaveBinary(PathOf("client.xml"), 0), EXmlError);
        EXPECT_EQ(ReadFile("client.xml"), ClientFile);
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
    }
}

TEST_F(XmlLoadSave, ReadOnlyFileIsRefusedWithTheCreateFailureAndKept) {
    WriteFile("ro.xml", ClientFile);
    fs::permissions(PathOf("ro.xml"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("changed");
    std::string failure = FailureOf([&] { doc->Save(PathOf("ro.xml")); });
    // Only the start of the message is compared, since the reason after it depends on the system.
    EXPECT_EQ(failure.rfind("Cannot create file \"" + ExpandFileName(PathOf("ro.xml")) + "\". ", 0), 0u) << failure;
    EXPECT_EQ(ReadFile("ro.xml"), ClientFile);
    // Windows refuses to remove a read-only file.
    fs::permissions(PathOf("ro.xml"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(XmlLoadSave, FileStartingWithTheSignatureLoadsAsBinary) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString("<a x='1'/>");
    doc->SaveBinary(PathOf("bin.xml"), 0);
    // The signature is 14 characters long, and it alone selects the binary reader: the file's name
    // ends in .xml.
    EXPECT_EQ(ReadFile("bin.xml").substr(0, 14), "< binary-xml >");
    XmlPtr<IXmlDocument> back = LoadXmlDocument(PathOf("bin.xml"));
    EXPECT_EQ(DumpTree(*back), "#document\n  E a [x=\"1\"]\n");
    // With nothing after it the signature is not taken as binary. The text reader gets the bytes
    // and fails on the blank after the opening bracket, where a name must start.
    WriteFile("sig.xml", "< binary-xml >");
    EXPECT_EQ(FailureOf([&] { LoadXmlDocument(PathOf("sig.xml")); }), "Имя должно начинаться с буквы или \"_\"");
}

}  // namespace
