// The benchmark suite: AnsiXml beside pugixml, tinyxml2 and libxml2 on every
// corpus file, in one process, the large documents of hostile size, and the
// default tweak run on the scaled client.
//
//   xml-bench --corpus=<folder> --scratch=<folder> [Google Benchmark flags]
//
// Every benchmark reports the bytes of the text document it works on
// (SetBytesProcessed), so MB/s of two libraries on one operation and file
// compare as the inverse of their times. Each iteration does the whole piece
// of work: a parse includes making and releasing the document.
//
// How the peers are run, so that the comparison is fair:
// - pugixml: parse_default with encoding_utf8, so the windows-1251 bytes pass
//   unconverted (as AnsiXml keeps them); parse_default drops whitespace-only
//   text as AnsiXml does. The in-situ variant copies the text into a buffer
//   of its own in every iteration, and that copy is timed. Saving uses
//   format_default with a tab as the indent. parse_default drops comments,
//   processing instructions and the declaration, which AnsiXml keeps, so
//   "pugixml-keep" runs it with parse_default | parse_declaration |
//   parse_comments | parse_pi (parse_full without parse_doctype, a node
//   that AnsiXml does not keep either), and writes what that keeps.
// - tinyxml2: Parse of the buffer, Print into an XMLPrinter; whitespace-only
//   text between elements is dropped by its default mode.
// - libxml2: xmlReadMemory / xmlReadFile with XML_PARSE_NOBLANKS (blank text
//   dropped, as the others do) and the document's declared encoding
//   windows-1251, which libxml2 converts to UTF-8 while reading (and back while
//   writing): that is how it reads such a file; xmlDocDumpMemory and
//   xmlSaveFile write it.
// - Saving to a file writes into the scratch folder. AnsiXml's Save is a safe
//   replace (temporary file, flush to disk, rename); the peers write the file
//   in place without a flush, so the scratch folder should be on a memory file
//   system (bench.sh uses /dev/shm) to compare the libraries, not the disk.
// - The C heap keeps what it was given (no trimming, no mmap below 32 MiB), so
//   no library pays for fresh pages in one run and not in the next; AnsiXml's
//   own pool keeps its chunks in the same way.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "fMain/TweakRun.h"

namespace {

namespace fs = std::filesystem;
using AnsiXml::IXmlDocument;
using AnsiXml::XmlPtr;

// ---- Settings ----

// The folders given on the command line.
struct TSettings {
    fs::path Corpus;   // the generated corpus
    fs::path Scratch;  // where saves and run copies go
};

TSettings Settings;

// The corpus documents, in the order of the report.
const char* const CorpusFiles[] = {"effects.xml", "panels.xml", "strings.xml"};

// The large documents of hostile size, read by AnsiXml and by pugixml only:
// tinyxml2 and libxml2 look for a duplicate attribute by a scan of those
// before it, which takes minutes for 100,000 attributes.
const char* const LargeFiles[] = {"attributes-100k.xml", "names-3m.xml", "blanks-100m.xml"};

// libxml2's parse options for every read.
constexpr int LibXmlOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET;

// ---- Helpers ----

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new, empty document on the default name table.
XmlPtr<IXmlDocument> NewDocument() {
    return AnsiXml::CreateXmlDocument("");
}

// Collects pugixml's output in a string.
struct TStringWriter final : pugi::xml_writer {
    std::string Out;
    void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), size); }
};

// A parsed libxml2 document, freed when it goes.
struct TLibXmlDoc {
    xmlDocPtr Doc;
    explicit TLibXmlDoc(xmlDocPtr doc) : Doc(doc) {}
    ~TLibXmlDoc() {
        if (Doc) xmlFreeDoc(Doc);
    }
    TLibXmlDoc(const TLibXmlDoc&) = delete;
    TLibXmlDoc& operator=(const TLibXmlDoc&) = delete;
};

// One corpus document with its bytes.
struct TCorpusFile {
    std::string Name;
    fs::path Path;
    std::string Text;
};

// Sets the bytes processed: the text document's size per iteration.
void Count(benchmark::State& state, const TCorpusFile& file) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.Text.size()));
}

// ---- AnsiXml ----
//
// The loads run on documents that TNew makes: NewDocument, on the shared name
// table, or NewOwnDocument, on a table of its own. The large documents use
// the second, as binary loads do: millions of names would otherwise stay in
// the shared table and be in the way of every later benchmark (a binary save
// writes the whole table).

using TNewDocument = XmlPtr<IXmlDocument> (*)();

// A new, empty document on a name table of its own.
XmlPtr<IXmlDocument> NewOwnDocument() {
    return AnsiXml::CreateXmlDocument("", "", "", AnsiXml::CreateNameTable());
}

template <TNewDocument TNew>
void AnsiParseString(benchmark::State& state, const TCorpusFile* file) {
    for (auto _ : state) {
        XmlPtr<IXmlDocument> document = TNew();
        document->LoadFromString(file->Text);
        benchmark::DoNotOptimize(document.Get());
    }
    Count(state, *file);
}

template <TNewDocument TNew>
void AnsiParseFile(benchmark::State& state, const TCorpusFile* file) {
    const std::string path = file->Path.string();
    for (auto _ : state) {
        XmlPtr<IXmlDocument> document = TNew();
        document->Load(path);
        benchmark::DoNotOptimize(document.Get());
    }
    Count(state, *file);
}

template <TNewDocument TNew>
void AnsiBinaryLoad(benchmark::State& state, const TCorpusFile* file) {
    XmlPtr<IXmlDocument> source = TNew();
    source->LoadFromString(file->Text);
    const std::string binary = source->BinaryString();
    source = nullptr;
    for (auto _ : state) {
        XmlPtr<IXmlDocument> document = TNew();
        document->LoadFromString(binary);
        benchmark::DoNotOptimize(document.Get());
    }
    Count(state, *file);
}

void AnsiXmlText(benchmark::State& state, const TCorpusFile* file) {
    XmlPtr<IXmlDocument> document = NewDocument();
    document->LoadFromString(file->Text);
    for (auto _ : state) {
        std::string xml = document->Xml();
        benchmark::DoNotOptimize(xml.data());
    }
    Count(state, *file);
}

void AnsiSave(benchmark::State& state, const TCorpusFile* file) {
    XmlPtr<IXmlDocument> document = NewDocument();
    document->LoadFromString(file->Text);
    const std::string path = (Settings.Scratch / ("ansixml-" + file->Name)).string();
    for (auto _ : state)
        document->Save(path);
    Count(state, *file);
}

void AnsiBinarySave(benchmark::State& state, const TCorpusFile* file) {
    XmlPtr<IXmlDocument> document = NewDocument();
    document->LoadFromString(file->Text);
    for (auto _ : state) {
        std::string binary = document->BinaryString();
        benchmark::DoNotOptimize(binary.data());
    }
    Count(state, *file);
}

// ---- pugixml ----
//
// Each operation runs with the parse options TOptions: PugiDefault, or
// PugiKeep, which keeps what AnsiXml keeps.

constexpr unsigned PugiDefault = pugi::parse_default;
constexpr unsigned PugiKeep = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

template <unsigned TOptions>
void PugiParseString(benchmark::State& state, const TCorpusFile* file) {
    for (auto _ : state) {
        pugi::xml_document document;
        pugi::xml_parse_result result =
            document.load_buffer(file->Text.data(), file->Text.size(), TOptions, pugi::encoding_utf8);
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(&document);
    }
    Count(state, *file);
}

void PugiParseInSitu(benchmark::State& state, const TCorpusFile* file) {
    std::vector<char> buffer(file->Text.size());
    for (auto _ : state) {
        std::memcpy(buffer.data(), file->Text.data(), buffer.size());
        pugi::xml_document document;
        pugi::xml_parse_result result =
            document.load_buffer_inplace(buffer.data(), buffer.size(), PugiDefault, pugi::encoding_utf8);
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(&document);
    }
    Count(state, *file);
}

template <unsigned TOptions>
void PugiParseFile(benchmark::State& state, const TCorpusFile* file) {
    const std::string path = file->Path.string();
    for (auto _ : state) {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_file(path.c_str(), TOptions, pugi::encoding_utf8);
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(&document);
    }
    Count(state, *file);
}

template <unsigned TOptions>
void PugiXmlText(benchmark::State& state, const TCorpusFile* file) {
    pugi::xml_document document;
    document.load_buffer(file->Text.data(), file->Text.size(), TOptions, pugi::encoding_utf8);
    for (auto _ : state) {
        TStringWriter writer;
        document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.Out.data());
    }
    Count(state, *file);
}

template <unsigned TOptions>
void PugiSave(benchmark::State& state, const TCorpusFile* file) {
    pugi::xml_document document;
    document.load_buffer(file->Text.data(), file->Text.size(), TOptions, pugi::encoding_utf8);
    const std::string path = (Settings.Scratch / ("pugixml-" + file->Name)).string();
    for (auto _ : state) {
        if (!document.save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_utf8))
            state.SkipWithError("save_file failed");
    }
    Count(state, *file);
}

// ---- tinyxml2 ----

void TinyParseString(benchmark::State& state, const TCorpusFile* file) {
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        if (document.Parse(file->Text.data(), file->Text.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError(document.ErrorStr());
        benchmark::DoNotOptimize(&document);
    }
    Count(state, *file);
}

void TinyParseFile(benchmark::State& state, const TCorpusFile* file) {
    const std::string path = file->Path.string();
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) state.SkipWithError(document.ErrorStr());
        benchmark::DoNotOptimize(&document);
    }
    Count(state, *file);
}

void TinyXmlText(benchmark::State& state, const TCorpusFile* file) {
    tinyxml2::XMLDocument document;
    document.Parse(file->Text.data(), file->Text.size());
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
    Count(state, *file);
}

void TinySave(benchmark::State& state, const TCorpusFile* file) {
    tinyxml2::XMLDocument document;
    document.Parse(file->Text.data(), file->Text.size());
    const std::string path = (Settings.Scratch / ("tinyxml2-" + file->Name)).string();
    for (auto _ : state) {
        if (document.SaveFile(path.c_str()) != tinyxml2::XML_SUCCESS) state.SkipWithError("SaveFile failed");
    }
    Count(state, *file);
}

// ---- libxml2 ----

void LibXmlParseString(benchmark::State& state, const TCorpusFile* file) {
    for (auto _ : state) {
        TLibXmlDoc document(xmlReadMemory(file->Text.data(), static_cast<int>(file->Text.size()), "corpus.xml", nullptr,
                                          LibXmlOptions));
        if (!document.Doc) state.SkipWithError("xmlReadMemory failed");
        benchmark::DoNotOptimize(document.Doc);
    }
    Count(state, *file);
}

void LibXmlParseFile(benchmark::State& state, const TCorpusFile* file) {
    const std::string path = file->Path.string();
    for (auto _ : state) {
        TLibXmlDoc document(xmlReadFile(path.c_str(), nullptr, LibXmlOptions));
        if (!document.Doc) state.SkipWithError("xmlReadFile failed");
        benchmark::DoNotOptimize(document.Doc);
    }
    Count(state, *file);
}

void LibXmlXmlText(benchmark::State& state, const TCorpusFile* file) {
    TLibXmlDoc document(
        xmlReadMemory(file->Text.data(), static_cast<int>(file->Text.size()), "corpus.xml", nullptr, LibXmlOptions));
    for (auto _ : state) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(document.Doc, &text, &size);
        if (text == nullptr) state.SkipWithError("xmlDocDumpMemory failed");
        benchmark::DoNotOptimize(text);
        xmlFree(text);
    }
    Count(state, *file);
}

void LibXmlSave(benchmark::State& state, const TCorpusFile* file) {
    TLibXmlDoc document(
        xmlReadMemory(file->Text.data(), static_cast<int>(file->Text.size()), "corpus.xml", nullptr, LibXmlOptions));
    const std::string path = (Settings.Scratch / ("libxml2-" + file->Name)).string();
    for (auto _ : state) {
        if (xmlSaveFile(path.c_str(), document.Doc) < 0) state.SkipWithError("xmlSaveFile failed");
    }
    Count(state, *file);
}

// ---- Tweak run ----

// The default run (every box as at start) on a fresh copy of the scaled client
// in each iteration; making the copy is not timed.
void TweakRun(benchmark::State& state) {
    const fs::path client = Settings.Corpus / "client10";
    const fs::path copy = Settings.Scratch / "client10-run";
    int64_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(client)) {
        if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
    }
    DolmenTweaks::TTweakInputs inputs;
    inputs.FolderText = copy.string();
    inputs.Tweaks = DolmenTweaks::TTweakSelection::Initial();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(copy);
        fs::copy(client, copy, fs::copy_options::recursive);
        state.ResumeTiming();
        bool done = DolmenTweaks::RunTweaks(inputs, nullptr);
        if (!done) state.SkipWithError("the folder check failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// ---- Registration ----

using TBench = void (*)(benchmark::State&, const TCorpusFile*);

// One operation of one library.
struct TEntry {
    const char* Operation;
    const char* Library;
    TBench Function;
};

const TEntry Entries[] = {
    {"ParseString", "AnsiXml", AnsiParseString<NewDocument>},
    {"ParseString", "pugixml", PugiParseString<PugiDefault>},
    {"ParseString", "pugixml-keep", PugiParseString<PugiKeep>},
    {"ParseString", "pugixml-insitu", PugiParseInSitu},
    {"ParseString", "tinyxml2", TinyParseString},
    {"ParseString", "libxml2", LibXmlParseString},
    {"ParseFile", "AnsiXml", AnsiParseFile<NewDocument>},
    {"ParseFile", "pugixml", PugiParseFile<PugiDefault>},
    {"ParseFile", "pugixml-keep", PugiParseFile<PugiKeep>},
    {"ParseFile", "tinyxml2", TinyParseFile},
    {"ParseFile", "libxml2", LibXmlParseFile},
    {"Xml", "AnsiXml", AnsiXmlText},
    {"Xml", "pugixml", PugiXmlText<PugiDefault>},
    {"Xml", "pugixml-keep", PugiXmlText<PugiKeep>},
    {"Xml", "tinyxml2", TinyXmlText},
    {"Xml", "libxml2", LibXmlXmlText},
    {"Save", "AnsiXml", AnsiSave},
    {"Save", "pugixml", PugiSave<PugiDefault>},
    {"Save", "pugixml-keep", PugiSave<PugiKeep>},
    {"Save", "tinyxml2", TinySave},
    {"Save", "libxml2", LibXmlSave},
    {"BinarySave", "AnsiXml", AnsiBinarySave},
    {"BinaryLoad", "AnsiXml", AnsiBinaryLoad<NewDocument>},
};

// The operations run on the large documents.
const TEntry LargeEntries[] = {
    {"ParseString", "AnsiXml", AnsiParseString<NewOwnDocument>},
    {"ParseString", "pugixml", PugiParseString<PugiDefault>},
    {"ParseFile", "AnsiXml", AnsiParseFile<NewOwnDocument>},
    {"ParseFile", "pugixml", PugiParseFile<PugiDefault>},
    {"BinaryLoad", "AnsiXml", AnsiBinaryLoad<NewOwnDocument>},
};

std::vector<std::unique_ptr<TCorpusFile>> Files;

// Reads a corpus document, or null when it is missing.
TCorpusFile* AddFile(const char* name) {
    auto file = std::make_unique<TCorpusFile>();
    file->Name = name;
    file->Path = Settings.Corpus / name;
    if (!fs::is_regular_file(file->Path)) {
        std::fprintf(stderr, "xml-bench: missing %s (run corpus-gen first)\n", file->Path.string().c_str());
        return nullptr;
    }
    file->Text = ReadFile(file->Path);
    Files.push_back(std::move(file));
    return Files.back().get();
}

// Registers the entries on the files.
void RegisterOn(std::span<const TEntry> entries, const std::vector<TCorpusFile*>& files) {
    for (const TEntry& entry : entries) {
        for (TCorpusFile* file : files) {
            std::string name = std::string(entry.Operation) + "/" + entry.Library + "/" + file->Name;
            benchmark::RegisterBenchmark(name.c_str(), entry.Function, file)->Unit(benchmark::kMillisecond);
        }
    }
}

// Reads the corpus and registers every operation on every file; false when
// a file is missing.
bool Register() {
    std::vector<TCorpusFile*> corpus, large;
    for (const char* name : CorpusFiles) {
        if (TCorpusFile* file = AddFile(name)) corpus.push_back(file);
    }
    for (const char* name : LargeFiles) {
        if (TCorpusFile* file = AddFile(name)) large.push_back(file);
    }
    if (corpus.size() != std::size(CorpusFiles) || large.size() != std::size(LargeFiles)) return false;
    RegisterOn(Entries, corpus);
    RegisterOn(LargeEntries, large);
    if (fs::is_directory(Settings.Corpus / "client10")) {
        benchmark::RegisterBenchmark("TweakRun/AnsiXml/client10", TweakRun)->Unit(benchmark::kMillisecond);
    }
    return true;
}

// Takes --corpus= and --scratch= out of the arguments.
void TakeSettings(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--corpus=")) {
            Settings.Corpus = std::string(arg.substr(9));
        } else if (arg.starts_with("--scratch=")) {
            Settings.Scratch = std::string(arg.substr(10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
    TakeSettings(argc, argv);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (Settings.Corpus.empty()) Settings.Corpus = "corpus";
    if (Settings.Scratch.empty()) Settings.Scratch = fs::temp_directory_path() / "ansixml-bench";
    fs::create_directories(Settings.Scratch);
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (!Register()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
