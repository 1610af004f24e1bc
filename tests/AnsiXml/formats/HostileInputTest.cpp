// Hostile input at the scale that hurts: every load stays within the memory
// that the limits promise (LoadMemoryPerInputByte for each byte of input,
// plus LoadMemoryFixed), checked in a child process under an address-space
// limit, and its time grows linearly with the input, checked as the ratio of
// the times of an input and of one eight times as large, in one process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/BinaryBytes.h"
#include "support/Growth.h"
#include "support/SampleClient.h"
#include "values/Sanitizers.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#endif

// The memory of a load is measured where the address space can be limited
// and no sanitizer's own allocator stands in for the release one.
#if defined(__linux__) && !defined(ANSIXML_ASAN) && !defined(ANSIXML_TSAN)
#define HOSTILE_LIMITS 1
#endif

namespace {

using namespace AnsiXml;
using AnsiXmlTest::GrowthRatio;
using AnsiXmlTest::LinearGrowthLimit;
using AnsiXmlTest::NameTableOf;
using AnsiXmlTest::Packed;
using AnsiXmlTest::StartingNames;
namespace fs = std::filesystem;

// ---- Documents ----

// An element r with n attributes a0 to a(n-1), as XML text.
std::string ManyAttributes(int64_t n) {
    std::string text = "<r";
    for (int64_t i = 0; i < n; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i % 10) + "\"";
    return text + "/>";
}

// An element r with n children of distinct names n0 to n(n-1), as XML text.
std::string ManyNames(int64_t n) {
    std::string text = "<r>";
    for (int64_t i = 0; i < n; ++i)
        text += "<n" + std::to_string(i) + "/>";
    return text + "</r>";
}

#ifdef HOSTILE_LIMITS

constexpr const char* BadNameTable = "Ошибка чтения двоичного XML: некорректная таблица имён";
constexpr const char* BadNodeType = "Ошибка чтения двоичного XML: некорректный тип узла";

// ---- Inputs ----

// Writes piece count times.
void Repeat(std::ostream& out, std::string_view piece, int64_t count) {
    std::string chunk;
    for (int64_t i = 0; i < count && chunk.size() < (1 << 20); ++i)
        chunk += piece;
    const auto perChunk = static_cast<int64_t>(chunk.size() / piece.size());
    for (int64_t left = count; left > 0; left -= perChunk) {
        const int64_t n = std::min(left, perChunk);
        out.write(chunk.data(), static_cast<std::streamsize>(n * static_cast<int64_t>(piece.size())));
    }
}

// The signature and an options word of 0.
const std::string BinaryHeader = std::string("< binary-xml >") + std::string(4, '\0');

// A binary XML header and name table of the five starting names and a: a is
// name id 5.
const std::string BinaryTable = BinaryHeader + NameTableOf({"a"});

// The worked example: a document whose element a has the attribute x = 1.
std::string WorkedExample() {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString("<a x=\"1\"/>");
    return doc->BinaryString();
}

// ---- Loads under a limit ----

// Where a row is read from.
enum class TSources { FileOnly, FileAndString };

// One hostile input and what a load of it must give within its memory.
struct THostileInput {
    const char* Name;
    std::function<void(std::ostream&)> Write;  // the input's bytes
    int64_t SparseSize;                        // above 0: a hole of zero bytes up to this size follows
    TSources Sources;
    int64_t PerByte;      // memory allowed for each byte of input, beside LoadMemoryFixed
    std::string Outcome;  // the failure's message, or what the document holds
};

// What a loaded document holds, in brief.
std::string Summary(const XmlPtr<IXmlDocument>& doc) {
    XmlPtr<IXmlElement> root = doc->DocumentElement();
    if (!root) return std::to_string(doc->ChildNodes()->Count()) + " nodes, no element";
    return root->NodeName() + ": " + std::to_string(root->AttrCount()) + " attributes, " +
           std::to_string(root->ChildNodes()->Count()) + " children";
}

// The address space of this process, in bytes.
int64_t AddressSpace() {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
    return static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

// Loads the file (or, with fromString, its bytes read into a string first)
// in a child process whose address space may grow by no more than allowance
// bytes during the load; gives the load's outcome: its failure's message, or
// the document's summary. Going beyond the allowance shows as the failure of
// running out of memory.
std::string LoadWithin(const fs::path& path, bool fromString, int64_t allowance) {
    return AnsiXmlTest::OutcomeInChild([&] {
        std::string outcome;
        std::string text;
        if (fromString) {
            std::ifstream in(path, std::ios::binary);
            text.resize(static_cast<size_t>(fs::file_size(path)));
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
        }
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
        rlimit before{};
        getrlimit(RLIMIT_AS, &before);
        rlimit limited = before;
        limited.rlim_cur = static_cast<rlim_t>(AddressSpace() + allowance);
        setrlimit(RLIMIT_AS, &limited);
        try {
            if (fromString) {
                doc->LoadFromString(text);
            } else {
                doc->Load(path.string());
            }
        } catch (const std::exception& failure) {  // the library's, or anything else that escaped it
            outcome = failure.what();
        }
        setrlimit(RLIMIT_AS, &before);
        if (outcome.empty()) outcome = Summary(doc);
        return outcome;
    });
}

// The hostile inputs: those of the field reports and those found beside them.
const std::vector<THostileInput>& HostileInputs() {
    static const std::vector<THostileInput> inputs = {
        // Binary name tables: refused as soon as the fault is read.
        {"BinaryTableClaiming64MillionEmptyNames", [](std::ostream& out) { out << BinaryHeader << Packed(64000000); },
         64 << 20, TSources::FileAndString, 0, BadNameTable},
        {"BinaryTableOf32MillionEmptyNamesAndAsManyBuckets",
         [](std::ostream& out) {
             out << BinaryHeader << Packed(32000000) << StartingNames();
             Repeat(out, std::string(1, '\0'), 32000000 - 5);
             out << Packed(32000000) << Packed(0) << Packed(0) << Packed(0);
         },
         0, TSources::FileAndString, 0, BadNameTable},
        {"BinaryTableOf4MillionNamesAndAsManyBuckets",
         [](std::ostream& out) {
             out << BinaryHeader << Packed(4000000) << StartingNames();
             for (int32_t i = 5; i < 4000000; ++i) {
                 const std::string name = "n" + std::to_string(i);
                 out << Packed(static_cast<int32_t>(name.size())) << name;
             }
             out << Packed(4000000) << Packed(0) << Packed(0) << Packed(0);
         },
         0, TSources::FileAndString, LoadMemoryPerInputByte, "0 nodes, no element"},
        // Counts that the bytes left, less what enclosing lists await, cannot back.
        {"Binary255NestedElementsClaimingAMillionChildrenEach",
         [](std::ostream& out) {
             out << BinaryTable << Packed(0) << Packed(1);
             for (int i = 0; i < 255; ++i)
                 out << '\x01' << Packed(5) << Packed(0) << Packed(0) << Packed(1000000);
         },
         1 << 20, TSources::FileAndString, 0, BadNodeType},
        {"SparseBinaryOf2GiBLess1ClaimingAChildForEveryTwoBytes",
         [](std::ostream& out) { out << BinaryTable << Packed(0) << Packed(INT32_MAX / 2 - 64); }, MaxInputSize,
         TSources::FileOnly, 0, BadNodeType},
        {"SparseBinaryOf2GiBLess1Claiming255NestedLists",
         [](std::ostream& out) {
             out << BinaryTable << Packed(0) << Packed(1);
             for (int i = 0; i < 255; ++i)
                 out << '\x01' << Packed(5) << Packed(0) << Packed(0) << Packed(1 << 30);
         },
         MaxInputSize, TSources::FileOnly, 0, BadNodeType},
        {"SparseBinaryOf2GiBLess1AfterADocument", [](std::ostream& out) { out << WorkedExample(); }, MaxInputSize,
         TSources::FileOnly, 0, "a: 1 attributes, 0 children"},
        // Many attributes and many names.
        {"TextElementWith100000Attributes", [](std::ostream& out) { out << ManyAttributes(100000); }, 0,
         TSources::FileAndString, LoadMemoryPerInputByte, "r: 100000 attributes, 0 children"},
        {"BinaryElementWith100000Attributes",
         [](std::ostream& out) {
             XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
             doc->LoadFromString(ManyAttributes(100000));
             out << doc->BinaryString();
         },
         0, TSources::FileAndString, LoadMemoryPerInputByte, "r: 100000 attributes, 0 children"},
        {"Text3MillionDistinctElementNames", [](std::ostream& out) { out << ManyNames(3000000); }, 0,
         TSources::FileAndString, LoadMemoryPerInputByte, "r: 0 attributes, 3000000 children"},
        // Text that the reader drops is scanned, not stored.
        {"EffectsWith2GBOfBlanksAfterTheMarkup",
         [](std::ostream& out) { out << "<effects><effect id=\"67\" tremble=\"1\"/></effects>"; }, 2000000000,
         TSources::FileOnly, 0, "effects: 0 attributes, 1 children"},
        {"300MBOfSpacesInsideTheRoot",
         [](std::ostream& out) {
             out << "<r>";
             Repeat(out, " ", 300000000);
             out << "</r>";
         },
         0, TSources::FileAndString, 0, "r: 0 attributes, 0 children"},
        {"100MBOfReferencesToBlanks",
         [](std::ostream& out) {
             out << "<r>";
             Repeat(out, "&#32;&#9;\r\n", 10000000);
             out << "<a/></r>";
         },
         0, TSources::FileAndString, 0, "r: 0 attributes, 1 children"},
        {"DocumentTypeOf100MB",
         [](std::ostream& out) {
             out << "<!DOCTYPE r [";
             Repeat(out, "x", 100000000);
             out << "]><r/>";
         },
         0, TSources::FileAndString, 0, "r: 0 attributes, 0 children"},
        {"100MBOfBlanksThenAText",
         [](std::ostream& out) {
             out << "<r>";
             Repeat(out, "\t", 100000000);
             out << "x</r>";
         },
         0, TSources::FileAndString, LoadMemoryPerInputByte, "r: 0 attributes, 1 children"},
        // The densest inputs: the promised bytes per byte hold at their worst.
        {"DenseBinaryComments",
         [](std::ostream& out) {
             out << BinaryTable << Packed(0) << Packed(2000000);
             Repeat(out, std::string("\x08\x00", 2), 2000000);
         },
         0, TSources::FileAndString, LoadMemoryPerInputByte, "2000000 nodes, no element"},
        {"DenseTextAndElements",
         [](std::ostream& out) {
             out << "<r>";
             Repeat(out, "x<a/>", 800000);
             out << "</r>";
         },
         0, TSources::FileAndString, LoadMemoryPerInputByte, "r: 0 attributes, 1600000 children"},
    };
    return inputs;
}

TEST(HostileInput, EveryLoadStaysWithinTheMemoryItsInputPromises) {
    const AnsiXmlTest::TTempFolder folder;  // of this run alone: test runs may overlap
    for (const THostileInput& input : HostileInputs()) {
        const fs::path path = folder.Path() / input.Name;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            input.Write(out);
        }
        if (input.SparseSize > 0) fs::resize_file(path, static_cast<uintmax_t>(input.SparseSize));
        const auto size = static_cast<int64_t>(fs::file_size(path));
        const int64_t allowance = input.PerByte * size + LoadMemoryFixed;
        EXPECT_EQ(LoadWithin(path, false, allowance), input.Outcome) << input.Name << " from a file";
        if (input.Sources == TSources::FileAndString) {
            EXPECT_EQ(LoadWithin(path, true, allowance), input.Outcome) << input.Name << " from a string";
        }
        fs::remove(path);
    }
}

#else

TEST(HostileInput, EveryLoadStaysWithinTheMemoryItsInputPromises) {
    GTEST_SKIP() << "measured where the address space can be limited, without a sanitizer's own allocator";
}

#endif

// ---- Time ----

TEST(HostileInput, ReadingAttributesTakesLinearTime) {
    const auto text = [](int64_t n) {
        return [input = ManyAttributes(n)] {
            XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
            doc->LoadFromString(input);
        };
    };
    EXPECT_LT(GrowthRatio(text, 2000), LinearGrowthLimit);
    const auto binary = [](int64_t n) {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
        doc->LoadFromString(ManyAttributes(n));
        return [input = doc->BinaryString()] {
            XmlPtr<IXmlDocument> back = CreateXmlDocument();
            back->LoadFromString(input);
        };
    };
    EXPECT_LT(GrowthRatio(binary, 2000), LinearGrowthLimit);
}

TEST(HostileInput, DuplicateAttributesAmongManyResolveInPlace) {
    std::string text = ManyAttributes(40000);
    text.insert(text.size() - 2, " a0=\"first\" a39999=\"last\" a20000=\"middle\" new=\"n\" a0=\"again\"");
    XmlPtr<IXmlDocument> source = CreateXmlDocument("", "", "", CreateNameTable());
    source->LoadFromString(text);
    for (const std::string& input : {text, source->BinaryString()}) {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
        doc->LoadFromString(input);
        XmlPtr<IXmlElement> root = doc->DocumentElement();
        ASSERT_EQ(root->AttrCount(), 40001);
        EXPECT_EQ(root->AttrName(0), "a0");
        EXPECT_EQ(root->GetAttribute("a0", ""), "again");
        EXPECT_EQ(root->AttrName(20000), "a20000");
        EXPECT_EQ(root->GetAttribute("a20000", ""), "middle");
        EXPECT_EQ(root->AttrName(39999), "a39999");
        EXPECT_EQ(root->GetAttribute("a39999", ""), "last");
        EXPECT_EQ(root->AttrName(40000), "new");
        EXPECT_EQ(root->GetAttribute("a1", ""), "1");
    }
}

// A table of one bucket holds every name in it, as a table of 4096 buckets
// does for millions of names in chains of hundreds.
TEST(HostileInput, InterningNamesTakesLinearTimeHoweverFewTheBuckets) {
    const auto intern = [](int64_t n) {
        std::vector<std::string> names;
        for (int64_t i = 0; i < n; ++i)
            names.push_back("n" + std::to_string(i));
        return [names = std::move(names)] {
            XmlPtr<IXmlNameTable> table = CreateNameTable(1);
            for (const std::string& name : names)
                table->NameToId(name);
        };
    };
    EXPECT_LT(GrowthRatio(intern, 2000), LinearGrowthLimit);
    const auto read = [](int64_t n) {
        return [input = ManyNames(n)] {
            XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable(1));
            doc->LoadFromString(input);
        };
    };
    EXPECT_LT(GrowthRatio(read, 2000), LinearGrowthLimit);
}

}  // namespace
