// The byte scans of the text reader and writer: both paths, the plain one and
// the SSE2 one, give the first byte that ends each kind of run, from every
// start and for every length, and read nothing past the run's end (each run
// lies in a block of its own size, which AddressSanitizer guards); and the
// inline comparison agrees with memcmp.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/XmlScan.h"

namespace {

using namespace AnsiXml::Scan;

using TScan = const char* (*)(const char*, const char*);
using TIsStop = bool (*)(char);

// One scan on both paths, and the bytes that end its run.
struct TScanCase {
    const char* Name;
    TIsStop IsStop;
    TScan Plain;
    TScan Sse2;  // null where the target has no SSE2
};

#ifdef ANSIXML_HAS_SSE2
#define ANSIXML_TEST_SSE2(f) f
#else
#define ANSIXML_TEST_SSE2(f) nullptr
#endif

const TScanCase ScanCases[] = {
    {"FindTextStop", IsTextStop, Scalar::FindTextStop, ANSIXML_TEST_SSE2(Sse2::FindTextStop)},
    {"FindValueStop with \"", [](char c) { return IsValueStop(c, '"'); },
     [](const char* p, const char* end) { return Scalar::FindValueStop(p, end, '"'); },
     ANSIXML_TEST_SSE2([](const char* p, const char* end) { return Sse2::FindValueStop(p, end, '"'); })},
    {"FindValueStop with '", [](char c) { return IsValueStop(c, '\''); },
     [](const char* p, const char* end) { return Scalar::FindValueStop(p, end, '\''); },
     ANSIXML_TEST_SSE2([](const char* p, const char* end) { return Sse2::FindValueStop(p, end, '\''); })},
    {"SkipBlanks", IsNotBlank, Scalar::SkipBlanks, ANSIXML_TEST_SSE2(Sse2::SkipBlanks)},
    {"FindEscapeOrBreak", IsEscapeOrBreak, Scalar::FindEscapeOrBreak, ANSIXML_TEST_SSE2(Sse2::FindEscapeOrBreak)},
    {"FindLineBreak", IsLineBreak, Scalar::FindLineBreak, ANSIXML_TEST_SSE2(Sse2::FindLineBreak)},
};

// Every byte that some scan stops at, its neighbours, and the extremes of
// signed and unsigned bytes, where a wrong comparison shows.
constexpr char AlphabetBytes[] = "<&\"'>\r\n =;abc\t\x1F\x21\x7F\x80\xFF";  // and its final 0
const std::string Alphabet(AlphabetBytes, sizeof AlphabetBytes);

// Random runs of every length up to 70 (four sixteen-byte blocks and a
// tail), with stops now sparse, now dense.
std::vector<std::string> Runs() {
    std::mt19937 random(16);
    std::vector<std::string> runs;
    for (size_t length = 0; length <= 70; ++length) {
        for (int density : {0, 2, 10, 50}) {
            for (int sample = 0; sample < 8; ++sample) {
                std::string run(length, 'a');
                for (char& c : run) {
                    if (static_cast<int>(random() % 100) < density) {
                        c = Alphabet[random() % Alphabet.size()];
                    } else {
                        c = static_cast<char>('a' + random() % 26);  // never a stop
                    }
                }
                runs.push_back(run);
            }
        }
    }
    // A run of nothing but blanks, and of nothing but bytes above them.
    runs.emplace_back(40, ' ');
    runs.emplace_back(40, '\x80');
    return runs;
}

// The first stop of [p, end), byte by byte: what every scan must give.
const char* FirstStop(const char* p, const char* end, TIsStop isStop) {
    while (p < end && !isStop(*p))
        ++p;
    return p;
}

TEST(XmlScan, BothPathsFindTheFirstStopFromEveryStart) {
    for (const std::string& run : Runs()) {
        // A block of exactly the run's size, so that a read past it is a fault.
        auto block = std::make_unique<char[]>(run.size());
        std::memcpy(block.get(), run.data(), run.size());
        const char* end = block.get() + run.size();
        for (size_t start = 0; start <= run.size(); ++start) {
            const char* p = block.get() + start;
            for (const TScanCase& scan : ScanCases) {
                const char* expected = FirstStop(p, end, scan.IsStop);
                ASSERT_EQ(scan.Plain(p, end), expected) << scan.Name << " (plain) in \"" << run << "\" from " << start;
                if (scan.Sse2 != nullptr) {
                    ASSERT_EQ(scan.Sse2(p, end), expected)
                        << scan.Name << " (SSE2) in \"" << run << "\" from " << start;
                }
            }
        }
    }
}

TEST(XmlScan, SameBytesAgreesWithMemcmp) {
    for (size_t length = 0; length <= 40; ++length) {
        const std::string base(length, 'n');
        for (size_t differ = 0; differ <= length; ++differ) {  // differ == length: equal runs
            std::string other = base;
            if (differ < length) other[differ] = '\x80';
            auto a = std::make_unique<char[]>(length);
            auto b = std::make_unique<char[]>(length);
            std::memcpy(a.get(), base.data(), length);
            std::memcpy(b.get(), other.data(), length);
            EXPECT_EQ(SameBytes(a.get(), b.get(), length), std::memcmp(a.get(), b.get(), length) == 0)
                << "length " << length << ", differing at " << differ;
        }
    }
}

}  // namespace
