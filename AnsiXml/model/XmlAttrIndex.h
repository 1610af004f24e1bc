// The readers' way of setting attributes: in time that does not grow with the
// number a node already holds. Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "AnsiXml/XmlValue.h"

namespace AnsiXml {

class TXmlNode;

// ----------------------------------------------------------------------------
// TXmlAttrIndex
// ----------------------------------------------------------------------------

// Sets the attributes that a reader meets on one node after another: a name
// that the node holds has its value replaced in place, a new one is appended,
// as SetAttr does. A node's first few attributes are found by SetAttr's scan;
// past them, through an index of the node's name ids, so that a node with a
// hundred thousand attributes reads in linear time. The index is scratch that
// one reader reuses for every node.
class TXmlAttrIndex {
public:
    // Starts on the next node.
    void Begin() noexcept { Built_ = false; }
    // Sets an attribute of the node begun, taking over value.
    void Set(TXmlNode& node, int32_t nameId, XmlValue&& value);
    // Appends an attribute of nameId with the Empty value to the node begun
    // and gives its value, for the reader to write in place; null, and
    // nothing changed, when the node holds nameId already (Set replaces it).
    XmlValue* Fresh(TXmlNode& node, int32_t nameId);

private:
    struct TSlot {
        uint32_t Round;  // a slot of another round is free
        int32_t NameId;
        int32_t Index;  // of the node's record
    };
    // Indexes every record of the node afresh, with room for as many again.
    void Rebuild(const TXmlNode& node);
    size_t Home(int32_t nameId) const noexcept { return (static_cast<uint32_t>(nameId) * 0x9E3779B9u) >> Shift_; }

    std::vector<TSlot> Slots_;  // a power of two long, at most half full
    uint32_t Round_ = 0;
    size_t Used_ = 0;
    int Shift_ = 32;  // 32 less the power
    bool Built_ = false;
};

}  // namespace AnsiXml
