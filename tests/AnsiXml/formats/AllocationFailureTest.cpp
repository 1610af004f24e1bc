// Running out of memory at any allocation of a load or a save gives a failure,
// never a crash or a leak (the sanitizer build checks for leaks).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnsiXml/AnsiXml.h"
#include "support/AllocationHooks.h"
#include "support/SampleClient.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::TAllocationWatch;
namespace fs = std::filesystem;

const std::string Fixture =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
    "<root a=\"1\" b=\"a long value that does not fit inline\">\r\n"
    "\t<item id=\"x\">text &amp; more</item><!-- c -->\r\n"
    "\t<![CDATA[raw]]><?pi data?>\r\n"
    "\t<group><sub n=\"\xC0\"/><sub/><sub/><sub/><sub/></group>\r\n"
    "</root>";

// The failure of a load that ran out of memory.
constexpr const char* LoadOutOfMemory = "Недостаточно памяти для загрузки документа";

// Runs step with the n-th allocation failing, for every n until a run
// needs no failure; every failing run must end in bad_alloc, or, for a load,
// in the library's failure that says so.
template <class F>
void FailEachAllocationOf(const char* what, F&& step) {
    for (size_t n = 1;; ++n) {
        bool failed;
        {
            TAllocationWatch watch(n);
            try {
                step();
            } catch (const std::bad_alloc&) {
                // The failure expected of an allocation that failed.
            } catch (const EXmlError& e) {
                EXPECT_STREQ(e.what(), LoadOutOfMemory) << what << ", allocation " << n;
            }
            failed = watch.Failed();
        }
        if (!failed) return;
        ASSERT_LT(n, 10000u) << what;
    }
}

TEST(AllocationFailure, EveryAllocationOfALoadMayFail) {
    FailEachAllocationOf("string load", [] {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
        doc->LoadFromString(Fixture);
    });
    FailEachAllocationOf("stream load", [] {
        TXmlStringStream stream(Fixture);
        XmlPtr<IXmlDocument> doc = CreateXmlDocument();
        doc->LoadFromStream(stream);
    });
    XmlPtr<IXmlDocument> source = CreateXmlDocument();
    source->LoadFromString(Fixture);
    std::string binary = source->BinaryString();
    FailEachAllocationOf("binary load", [&] {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument();
        doc->LoadFromString(binary);
    });
}

TEST(AllocationFailure, EveryAllocationOfASaveOrACopyMayFail) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString(Fixture);
    const std::string xml = doc->Xml();
    FailEachAllocationOf("xml", [&] { (void)doc->Xml(); });
    FailEachAllocationOf("binary", [&] { (void)doc->BinaryString(); });
    FailEachAllocationOf("clone", [&] { (void)doc->CloneNode(true); });
    const AnsiXmlTest::TTempFolder folder;
    const fs::path path = folder.Path() / "saved.xml";
    { std::ofstream(path, std::ios::binary) << "old"; }
    FailEachAllocationOf("save", [&] {
        try {
            doc->Save(path.string());
        } catch (const std::bad_alloc&) {
            std::ifstream in(path, std::ios::binary);
            std::string kept{std::istreambuf_iterator<char>(in), {}};
            EXPECT_TRUE(kept == "old" || kept == xml);  // never anything in between
            throw;
        }
    });
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);  // no temporary left
    EXPECT_EQ(doc->Xml(), xml);  // the document is intact
}

}  // namespace
