// Paths of elements, as the tweak run's messages name them
// ("Sky/type[id=day]"), and the text that the command line gives in UTF-8
// for documents in windows-1251.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"

namespace AnsiXmlTool {

// A path, a value or a script line that the tool cannot take; what() says
// why, in UTF-8.
class EEditError : public std::runtime_error {
public:
    explicit EEditError(const std::string& problem) : std::runtime_error(problem) {}
};

// ---- Text ----

// The windows-1251 bytes of UTF-8 text; what names the text in a failure
// ("the value \"x\""). Fails with EEditError on bytes that are not UTF-8 and on a
// character that windows-1251 lacks, naming it: nothing becomes "?".
std::string ToCp1251(std::string_view utf8, std::string_view what);

// ---- Paths ----

// One step of a path: the child elements with the name, narrowed to those
// whose attributes have the values. Names and values in windows-1251.
struct TPathStep {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Conditions;  // attribute, value
};

// A path of elements: "name[attr=value]/name/...". The first step names
// children of the document element; a path that begins with "/" starts at the
// document instead, so that its first step names the document element.
struct TElementPath {
    std::string Text;  // as given, UTF-8
    bool FromDocument = false;
    std::vector<TPathStep> Steps;
};

// The path of the UTF-8 text. A value in brackets may be quoted with " or '
// (then it may hold "]"); unquoted it runs to the "]" and may hold "/". Fails
// with EEditError naming the fault: an empty step, a name that is no XML
// name, a bracket not closed.
TElementPath ParsePath(std::string_view text);

// The elements that the path finds, in document order: each step takes, of
// every element of the step before, its child elements with the step's name
// (SelectNodes) whose attributes have exactly the values given.
std::vector<AnsiXml::XmlPtr<AnsiXml::IXmlElement>> SelectPath(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document,
                                                              const TElementPath& path);

}  // namespace AnsiXmlTool
