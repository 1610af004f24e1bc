// The XML text reader. Internal to the library.
#pragma once

#include <string_view>

namespace AnsiXml {

class TXmlSource;
class TXmlStream;
class TXmlNode;
class TXmlDocument;

// Reads XML text from source into the child list of owner (made when
// absent), on owner's name table, until the end of the input or an end tag
// that nothing opened; with keepWhitespace, text of blanks makes nodes too.
// A failure carries the offset where reading stopped; the nodes read so far
// stay.
void ReadXmlText(TXmlSource& source, TXmlNode& owner, bool keepWhitespace);
// Reads the XML text into the document, keeping whitespace as it does. The
// text is read in place, never copied.
void LoadXmlString(TXmlDocument& document, std::string_view text);
// Reads the XML text of the stream, from its position to its end, into the
// document through a buffer of 64 KiB.
void LoadXmlStream(TXmlDocument& document, TXmlStream& stream);

}  // namespace AnsiXml
