// Threads: each thread loads, edits and saves its own documents on its own
// name table, and documents hand references across threads. Meaningful under
// ThreadSanitizer (the test command runs it so).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/SampleClient.h"

namespace {

using namespace AnsiXml;
namespace fs = std::filesystem;

TEST(Threads, EachThreadWorksOnItsOwnDocumentsAndTables) {
    const AnsiXmlTest::TTempFolder folder;
    const fs::path& dir = folder.Path();
    constexpr int ThreadCount = 4;
    std::vector<std::string> results(ThreadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t) {
        threads.emplace_back([t, &dir, &results] {
            XmlPtr<IXmlNameTable> names = CreateNameTable();
            for (int round = 0; round < 20; ++round) {
                XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", names);
                doc->LoadFromString("<?xml version=\"1.0\"?><root><effect id=\"67\" tremble=\"1\"/><sky/></root>");
                XmlPtr<IXmlNodeList> effects = doc->DocumentElement()->SelectNodes("effect");
                effects->Item(0)->RemoveAttribute("tremble");
                doc->DocumentElement()->AppendElement("thread")->SetIntAttribute("n", t);
                std::string path = (dir / ("t" + std::to_string(t) + ".xml")).string();
                doc->Save(path);
                XmlPtr<IXmlDocument> back = CreateXmlDocument("", "", "", names);
                back->Load(path);
                back->LoadFromString(back->BinaryString());
                results[static_cast<size_t>(t)] = back->Xml();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < ThreadCount; ++t) {
        EXPECT_NE(results[static_cast<size_t>(t)].find("<thread n=\"" + std::to_string(t) + "\"/>"), std::string::npos);
    }
}

TEST(Threads, ReferencesMayBeDroppedOnAnotherThread) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root", "1.0", "", CreateNameTable());
    std::vector<XmlPtr<IXmlElement>> elements;
    for (int i = 0; i < 64; ++i)
        elements.push_back(doc->DocumentElement()->AppendElement("e"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&elements, t] {
            for (size_t i = static_cast<size_t>(t); i < elements.size(); i += 4) {
                XmlPtr<IXmlElement> copy = elements[i];  // counted atomically
                copy.Reset();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    doc = nullptr;
    elements.clear();
}

}  // namespace
