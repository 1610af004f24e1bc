// Writes the benchmark corpus: three client-like windows-1251 documents of a
// few MB each (CR LF line ends, tab indentation), made from a fixed seed so
// every run measures the same bytes, three large documents of the sizes that
// hostile files reach, and a sample client scaled up tenfold.
//
//   corpus-gen <output folder> <sample client folder> [seed]
//
// The documents are well-formed XML that every peer of the benchmark accepts:
// Cyrillic bytes 0xC0-0xFF stand in names and values, character references
// name ASCII characters only (a peer would write others back as UTF-8), and
// there is no document type declaration.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- Random numbers ----

// A splitmix64 generator: the same seed gives the same corpus everywhere.
class TRandom {
public:
    // A generator started at seed.
    explicit TRandom(uint64_t seed) : State_(seed) {}

    // The next 64 random bits.
    uint64_t Next() {
        uint64_t z = (State_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from 0 to bound - 1.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint64_t>(bound)); }
    // A number from low to high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // One of the words.
    template <size_t N>
    const char* Pick(const char* const (&words)[N]) {
        return words[Below(static_cast<int>(N))];
    }

private:
    uint64_t State_;
};

// ---- Text pieces ----

// A Cyrillic word in windows-1251: a capital (0xC0-0xDF) when capital is set,
// then small letters (0xE0-0xFF).
std::string CyrillicWord(TRandom& random, bool capital) {
    std::string word;
    int length = random.Between(3, 9);
    for (int i = 0; i < length; ++i) {
        int base = (i == 0 && capital) ? 0xC0 : 0xE0;
        word += static_cast<char>(base + random.Below(32));
    }
    return word;
}

// A few Cyrillic words joined by blanks, the first one capitalised.
std::string CyrillicPhrase(TRandom& random, int low, int high) {
    std::string phrase;
    int words = random.Between(low, high);
    for (int i = 0; i < words; ++i) {
        if (i > 0) phrase += ' ';
        phrase += CyrillicWord(random, i == 0);
    }
    return phrase;
}

// A small decimal number with one or two fraction digits.
std::string Decimal(TRandom& random, int whole) {
    return std::to_string(random.Below(whole)) + "." + std::to_string(random.Below(100));
}

// Six hexadecimal digits.
std::string Colour(TRandom& random) {
    static const char Digits[] = "0123456789abcdef";
    std::string colour;
    for (int i = 0; i < 6; ++i)
        colour += Digits[random.Below(16)];
    return colour;
}

const char* const Assets[] = {"spark",  "fire",  "ice",    "dust",   "shield", "heal",  "bolt",    "poison",
                              "portal", "stone", "meteor", "wind",   "sleep",  "arrow", "curse",   "bless",
                              "summon", "water", "light",  "shadow", "earth",  "storm", "crystal", "smoke"};
const char* const Fonts[] = {"arial10", "arial12", "arial12b", "tahoma9", "verdana10"};
const char* const Controls[] = {"button", "editline", "label", "progressbar", "checkbox", "image"};

// The windows-1251 declaration and a line end.
const char* const Declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n";

// Tabs for an indentation depth.
std::string Tabs(int depth) {
    return std::string(static_cast<size_t>(depth), '\t');
}

// ---- (a) Effects list ----

// Tens of thousands of effect elements with 6-8 attributes and 1-3 small
// children each; some element and attribute names are Cyrillic.
std::string MakeEffects(TRandom& random, size_t targetSize) {
    const std::string sound = "\xE7\xE2\xF3\xEA";                       // "звук"
    const std::string file = "\xF4\xE0\xE9\xEB";                        // "файл"
    const std::string volume = "\xE3\xF0\xEE\xEC\xEA\xEE\xF1\xF2\xFC";  // "громкость"
    std::string out = Declaration;
    out += "<!-- " + CyrillicPhrase(random, 3, 6) + " -->\r\n";
    out += "<effects version=\"3\">\r\n";
    for (int id = 1; out.size() < targetSize; ++id) {
        const char* asset = random.Pick(Assets);
        out += "\t<effect id=\"" + std::to_string(id) + "\" name=\"" + CyrillicPhrase(random, 1, 3) + "\" model=\"" +
               asset + ".x\" texture=\"fx/" + random.Pick(Assets) + ".dds\" sound=\"snd/" + asset +
               ".wav\" duration=\"" + std::to_string(random.Below(60000)) + "\" scale=\"" + Decimal(random, 4) + "\"";
        if (random.Below(4) == 0) out += " tremble=\"" + std::to_string(random.Between(1, 9)) + "\"";
        out += ">\r\n";
        int children = random.Between(1, 3);
        for (int c = 0; c < children; ++c) {
            switch (random.Below(3)) {
                case 0:
                    out += "\t\t<particle kind=\"" + std::string(random.Pick(Assets)) + "\" count=\"" +
                           std::to_string(random.Between(1, 64)) + "\" size=\"" + Decimal(random, 2) + "\"/>\r\n";
                    break;
                case 1:
                    out += "\t\t<light color=\"" + Colour(random) + "\" radius=\"" + Decimal(random, 10) + "\"/>\r\n";
                    break;
                default:
                    out += "\t\t<" + sound + " " + file + "=\"snd/" + random.Pick(Assets) + ".wav\" " + volume + "=\"" +
                           std::to_string(random.Below(101)) + "\"/>\r\n";
                    break;
            }
        }
        out += "\t</effect>\r\n";
    }
    out += "</effects>";
    return out;
}

// ---- (b) Interface panels ----

// The deepest panel level; content below it is controls only.
constexpr int MaxPanelDepth = 5;

// One control line at depth.
void AppendControl(std::string& out, TRandom& random, int depth) {
    const char* kind = random.Pick(Controls);
    out += Tabs(depth) + "<" + kind + " id=\"" + random.Pick(Assets) + std::to_string(random.Below(1000)) + "\" x=\"" +
           std::to_string(random.Below(800)) + "\" y=\"" + std::to_string(random.Below(600)) + "\" width=\"" +
           std::to_string(random.Between(8, 400)) + "\" height=\"" + std::to_string(random.Between(8, 64)) +
           "\" texture=\"./new2/" + random.Pick(Assets) + "_normal.png\" color=\"" + Colour(random) + "\" font=\"" +
           random.Pick(Fonts) + "\" description=\"" + CyrillicPhrase(random, 1, 4) + "\"/>\r\n";
}

// A panel at depth with nested panels down to MaxPanelDepth (a bounded
// recursion: depth rises by one per level and stops at the bound).
void AppendPanel(std::string& out, TRandom& random, int depth) {
    const std::string hint = "\xEF\xEE\xE4\xF1\xEA\xE0\xE7\xEA\xE0";  // "подсказка"
    out += Tabs(depth) + "<panel id=\"" + random.Pick(Assets) + "_" + std::to_string(random.Below(10000)) + "\" x=\"" +
           std::to_string(random.Below(800)) + "\" y=\"" + std::to_string(random.Below(600)) + "\" width=\"" +
           std::to_string(random.Between(20, 800)) + "\" height=\"" + std::to_string(random.Between(20, 600)) +
           "\" texture=\"./new2/" + random.Pick(Assets) + "_bg.png\" alpha=\"" + std::to_string(random.Below(256)) +
           "\" resize=\"" + std::to_string(random.Below(2)) + "\" " + hint + "=\"" + CyrillicPhrase(random, 2, 5) +
           "\">\r\n";
    int items = random.Between(2, 4);
    for (int i = 0; i < items; ++i) {
        if (depth < MaxPanelDepth && random.Below(3) != 0) {
            AppendPanel(out, random, depth + 1);
        } else {
            AppendControl(out, random, depth + 1);
        }
    }
    out += Tabs(depth) + "</panel>\r\n";
}

// Nested interface panels, depth 5-6 below the root, many attributes each.
std::string MakePanels(TRandom& random, size_t targetSize) {
    std::string out = Declaration;
    out += "<interface>\r\n";
    while (out.size() < targetSize) {
        out += "\t<!-- " + CyrillicPhrase(random, 2, 5) + " -->\r\n";
        AppendPanel(out, random, 1);
    }
    out += "</interface>";
    return out;
}

// ---- (c) Strings ----

// A text run with entity and character references and an occasional line
// break inside it.
std::string StringText(TRandom& random, bool multiline) {
    static const char* const References[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x42;", "&#33;"};
    std::string text;
    int pieces = random.Between(3, 8);
    for (int i = 0; i < pieces; ++i) {
        if (i > 0) text += ' ';
        text += CyrillicPhrase(random, 1, 4);
        if (random.Below(2) == 0) text += std::string(" ") + random.Pick(References);
        if (multiline && i == pieces / 2) text += "\r\n\t\t";
    }
    return text;
}

// Text-heavy strings: elements holding text with references, comments, and
// CDATA sections.
std::string MakeStrings(TRandom& random, size_t targetSize) {
    std::string out = Declaration;
    out += "<strings lang=\"ru\">\r\n";
    for (int id = 1; out.size() < targetSize; ++id) {
        if (id % 20 == 1) out += "\t<!-- " + CyrillicPhrase(random, 3, 8) + " -->\r\n";
        std::string key = std::string(random.Pick(Assets)) + "_" + std::to_string(id);
        switch (random.Below(6)) {
            case 0:
                out += "\t<string id=\"" + key + "\"><![CDATA[" + CyrillicPhrase(random, 4, 12) + " <b>" +
                       CyrillicWord(random, false) + "</b> & " + CyrillicPhrase(random, 2, 6) + "]]></string>\r\n";
                break;
            case 1:
                out += "\t<string id=\"" + key + "\" multiline=\"1\">" + StringText(random, true) + "</string>\r\n";
                break;
            default:
                out += "\t<string id=\"" + key + "\">" + StringText(random, false) + "</string>\r\n";
                break;
        }
    }
    out += "</strings>";
    return out;
}

// ---- Large documents ----
//
// Inputs of the size that once took the reader time or memory out of all
// proportion: an effect with 100,000 attributes, 3,000,000 distinct element
// names, and 100 MB of blanks inside the root (as an editor's runaway
// indentation leaves, or a crash that pads a file).

// An effects file whose one effect carries count attributes.
std::string MakeManyAttributes(TRandom& random, size_t count) {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<effects>\r\n\t<effect id=\"1\"";
    for (size_t i = 0; i < count; ++i)
        out += " p" + std::to_string(i) + "=\"" + Decimal(random, 100) + "\"";
    return out + "/>\r\n</effects>";
}

// A root holding count empty elements of distinct names.
std::string MakeManyNames(size_t count) {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<names>\r\n";
    for (size_t i = 0; i < count; ++i)
        out += "\t<n" + std::to_string(i) + "/>\r\n";
    return out + "</names>";
}

// Two effects with size bytes of line breaks and tabs between them.
std::string MakeBlanks(size_t size) {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<effects>\r\n\t<effect id=\"1\"/>";
    const std::string line = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (size_t written = 0; written < size; written += line.size())
        out += line;
    return out + "<effect id=\"2\"/>\r\n</effects>";
}

// ---- Scaled client ----

// The lines of a text, without their CR LF or LF ends.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = (end > start && text[end - 1] == '\r') ? end - 1 : end;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// The file with the lines inside its root element repeated factor times; the
// lines before the root's start tag (declaration, comments) and the root's
// end tag stay as they are, so the third line of every file stays in place.
std::string ScaleDocument(const std::string& text, int factor) {
    std::vector<std::string> lines = SplitLines(text);
    size_t root = 0;
    while (root < lines.size()) {
        std::string_view line = lines[root];
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line.compare(first, 2, "<?") != 0 && line.compare(first, 4, "<!--") != 0)
            break;
        ++root;
    }
    size_t last = lines.size();
    while (last > root + 1 && lines[last - 1].empty())
        --last;
    if (last <= root + 1) return text;  // a root on one line: nothing to repeat
    std::string out;
    for (size_t i = 0; i <= root; ++i)
        out += lines[i] + "\r\n";
    for (int copy = 0; copy < factor; ++copy) {
        for (size_t i = root + 1; i + 1 < last; ++i)
            out += lines[i] + "\r\n";
    }
    out += lines[last - 1] + "\r\n";
    return out;
}

// ---- Files ----

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Copies the sample client into target with every XML file scaled.
bool ScaleClient(const fs::path& sample, const fs::path& target, int factor) {
    std::error_code error;
    fs::remove_all(target, error);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sample)) {
        if (!entry.is_regular_file()) continue;
        fs::path relative = fs::relative(entry.path(), sample);
        std::string bytes = ReadFile(entry.path());
        if (entry.path().extension() == ".xml") bytes = ScaleDocument(bytes, factor);
        if (!WriteFile(target / relative, bytes)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: corpus-gen <output folder> <sample client folder> [seed]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path sample = argv[2];
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20240601;
    constexpr size_t TargetSize = 4u << 20;  // 4 MiB per document

    struct TDocument {
        const char* Name;
        std::string (*Make)(TRandom&, size_t);
    };
    const TDocument documents[] = {
        {"effects.xml", MakeEffects}, {"panels.xml", MakePanels}, {"strings.xml", MakeStrings}};
    uint64_t salt = 0;
    for (const TDocument& document : documents) {
        TRandom random(seed + salt++);
        std::string bytes = document.Make(random, TargetSize);
        if (!WriteFile(folder / document.Name, bytes)) {
            std::fprintf(stderr, "corpus-gen: cannot write %s\n", document.Name);
            return 1;
        }
        std::printf("%-12s %9zu bytes\n", document.Name, bytes.size());
    }
    struct TLargeDocument {
        const char* Name;
        std::string Bytes;
    };
    TRandom random(seed + salt++);
    const TLargeDocument large[] = {{"attributes-100k.xml", MakeManyAttributes(random, 100000)},
                                    {"names-3m.xml", MakeManyNames(3000000)},
                                    {"blanks-100m.xml", MakeBlanks(100000000)}};
    for (const TLargeDocument& document : large) {
        if (!WriteFile(folder / document.Name, document.Bytes)) {
            std::fprintf(stderr, "corpus-gen: cannot write %s\n", document.Name);
            return 1;
        }
        std::printf("%-20s %9zu bytes\n", document.Name, document.Bytes.size());
    }
    if (!fs::is_directory(sample)) {
        std::fprintf(stderr, "corpus-gen: no sample client at %s\n", sample.string().c_str());
        return 1;
    }
    if (!ScaleClient(sample, folder / "client10", 10)) {
        std::fprintf(stderr, "corpus-gen: cannot write the scaled client\n");
        return 1;
    }
    std::printf("client10/    the sample client, every XML file 10 times its elements\n");
    return 0;
}
