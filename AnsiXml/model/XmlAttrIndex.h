// The readers' way of setting attributes: in time that does not grow with the
// number a node already holds. Internal to the library.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "AnsiXml/XmlValue.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// TXmlAttrIndex
// ----------------------------------------------------------------------------

// Sets the attributes that a reader meets on one branch after another (the
// readers give attributes to elements and instructions only): a name that
// the node holds has its value replaced in place, a new one is appended, as
// SetAttr does. A node's first few attributes are found by SetAttr's scan;
// past them, through an index of the node's name ids, so that a node with a
// hundred thousand attributes reads in linear time. The index is scratch that
// one reader reuses for every node.
class TXmlAttrIndex {
public:
    // Starts on the next node.
    void Begin() noexcept { Built_ = false; }
    // Gives a node just made in arena, which holds no attributes yet, room
    // for count of them, cut right after it (as ReserveAttrs does, without
    // its calls).
    static void Reserve(TXmlBranch& node, TXmlArena& arena, int32_t count) {
        node.Store_.Attrs_ =
            static_cast<TXmlAttrData*>(arena.Allocate(sizeof(TXmlAttrData) * static_cast<size_t>(count)));
        node.Store_.AttrCapacity_ = count;
    }
    // Sets an attribute of the node begun, taking over value. The usual
    // case, a name among the first few with room reserved and a value of
    // the node's arena, is done here without a call.
    void Set(TXmlBranch& node, int32_t nameId, XmlValue&& value) {
        const int32_t count = node.AttrCount_;
        if (count < ScannedAttrs && count < node.Store_.AttrCapacity_ && !TXmlArena::OwnsHeap(value)) {
            TXmlAttrData* attrs = node.Store_.Attrs_;
            for (int32_t i = 0; i < count; ++i) {
                if (attrs[i].NameId == nameId) {
                    attrs[i].Value = std::move(value);
                    return;
                }
            }
            new (&attrs[count]) TXmlAttrData{nameId, std::move(value)};
            node.AttrCount_ = count + 1;
            return;
        }
        SetAny(node, nameId, std::move(value));
    }
    // Sets an attribute of the node begun to a String value of text whose
    // bytes lie in arena (the node's), written straight into its record;
    // std::bad_alloc leaves the node as it was.
    void SetText(TXmlBranch& node, int32_t nameId, TXmlArena& arena, std::string_view text) {
        XmlValue* fresh = Fresh(node, nameId);
        if (fresh == nullptr) {
            Set(node, nameId, arena.Text(text));
            return;
        }
        try {
            arena.SetText(*fresh, text);
        } catch (...) {
            --node.AttrCount_;  // its Empty value holds nothing
            throw;
        }
    }
    // SetText for a text of at most TXmlArena::InlineText bytes of which
    // that many from text on are readable (a reader's window): made in
    // place with no call (TXmlArena::SetInlineText), and nothing to undo.
    void SetInlineText(TXmlBranch& node, int32_t nameId, const char* text, size_t size) {
        if (XmlValue* fresh = Fresh(node, nameId)) {
            TXmlArena::SetInlineText(*fresh, text, size);
            return;
        }
        XmlValue value;
        TXmlArena::SetInlineText(value, text, size);
        Set(node, nameId, std::move(value));
    }
    // Appends an attribute of nameId with the Empty value to the node begun
    // and gives its value, for the reader to write in place; null, and
    // nothing changed, when the node holds nameId already. The usual case,
    // a new name among the first few with room reserved, is done here
    // without a call.
    XmlValue* Fresh(TXmlBranch& node, int32_t nameId) {
        const int32_t count = node.AttrCount_;
        if (count < ScannedAttrs && count < node.Store_.AttrCapacity_) {
            TXmlAttrData* attrs = node.Store_.Attrs_;
            for (int32_t i = 0; i < count; ++i) {
                if (attrs[i].NameId == nameId) return nullptr;
            }
            TXmlAttrData* record = new (&attrs[count]) TXmlAttrData{nameId, XmlValue()};
            node.AttrCount_ = count + 1;
            return &record->Value;
        }
        return FreshAny(node, nameId);
    }

private:
    // The attributes a node may hold before they are indexed: a scan of
    // this many integers costs less than building an index.
    static constexpr int32_t ScannedAttrs = 16;

    struct TSlot {
        uint32_t Round;  // a slot of another round is free
        int32_t NameId;
        int32_t Index;  // of the node's record
    };
    // Set and Fresh for any node.
    void SetAny(TXmlNode& node, int32_t nameId, XmlValue&& value);
    XmlValue* FreshAny(TXmlNode& node, int32_t nameId);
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
