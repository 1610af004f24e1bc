// Threads: each thread loads, edits and saves its own documents on its own
// name table, and documents hand references across threads. Meaningful under
// ThreadSanitizer (the test command runs it so). The memory of documents is
// reused whichever thread lets them go, and after the thread that loaded them
// has ended.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/SampleClient.h"
#include "values/XmlPages.h"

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
        // Every thread counts every element, so that the counts really race.
        threads.emplace_back([&elements] {
            for (int round = 0; round < 1000; ++round) {
                for (const XmlPtr<IXmlElement>& element : elements) {
                    XmlPtr<IXmlElement> copy = element;  // counted atomically
                    copy.Reset();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    doc = nullptr;
    elements.clear();
}

// ---- Memory across threads ----

// Under ThreadSanitizer a few documents show the races; elsewhere many show
// that the peak stays flat.
#ifdef ANSIXML_TSAN
constexpr int DocumentCount = 16;
#else
constexpr int DocumentCount = 200;
#endif

// A document of 20,000 elements, each with attributes and a text.
const std::string& ManyElements() {
    static const std::string text = [] {
        std::string xml = "<effects>";
        for (int i = 0; i < 20000; ++i)
            xml += "<effect id=\"" + std::to_string(i) + "\" name=\"a longer effect name\">some text</effect>";
        return xml + "</effects>";
    }();
    return text;
}

XmlPtr<IXmlDocument> LoadMany() {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString(ManyElements());
    return doc;
}

// The pages one such document takes.
size_t PagesOfOne() {
    const size_t before = XmlPagesInUse();
    XmlPtr<IXmlDocument> doc = LoadMany();
    return XmlPagesInUse() - before;
}

TEST(Threads, DocumentsLoadedOnOneThreadAndReleasedOnAnotherReuseTheirMemory) {
    const size_t perDocument = PagesOfOne();
    ASSERT_GT(perDocument, 4u);
    constexpr size_t QueueRoom = 2;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<XmlPtr<IXmlDocument>> queue;
    const size_t madeBefore = XmlPagesMade();
    std::thread producer([&] {
        for (int i = 0; i < DocumentCount; ++i) {
            XmlPtr<IXmlDocument> doc = LoadMany();
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return queue.size() < QueueRoom; });
            queue.push_back(std::move(doc));
            changed.notify_all();
        }
    });
    std::thread consumer([&] {
        for (int i = 0; i < DocumentCount; ++i) {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return !queue.empty(); });
            XmlPtr<IXmlDocument> doc = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
            hold.unlock();
            EXPECT_EQ(doc->DocumentElement()->ChildNodes()->Count(), 20000);
        }
    });
    producer.join();
    consumer.join();
    // At most the queue's documents, the one being loaded and the one being
    // released live at once; every other page is one given back and taken again.
    EXPECT_LE(XmlPagesMade() - madeBefore, (QueueRoom + 2) * perDocument);
}

TEST(Threads, DocumentsOfThreadsThatHaveEndedReuseTheirMemory) {
    const size_t perDocument = PagesOfOne();
    const size_t madeBefore = XmlPagesMade();
    XmlPtr<IXmlDocument> last;
    for (int i = 0; i < DocumentCount; ++i) {
        XmlPtr<IXmlDocument> loaded;
        std::thread([&loaded] { loaded = LoadMany(); }).join();
        last = loaded;  // the previous one goes here, on another thread than its own, which has ended
    }
    EXPECT_EQ(last->DocumentElement()->ChildNodes()->Count(), 20000);
    EXPECT_LE(XmlPagesMade() - madeBefore, 2 * perDocument);
}

}  // namespace
