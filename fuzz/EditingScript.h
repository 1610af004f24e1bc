// The script language of the xml-editing fuzz target, shared with the seed
// maker: an input is a sequence of operations, each one byte naming it (its
// value modulo EditOpSpace) followed by one byte per operand; an input that
// ends early reads zeros. Slot operands are taken modulo the number of slots.
// Operation bytes that name no operation do nothing: they are kept for
// operations to come, so that saved inputs keep their meaning.
#pragma once

#include <cstdint>

namespace DolmenFuzz {

// The slots a script works on.
constexpr int DocSlots = 3;   // documents held
constexpr int NodeSlots = 8;  // nodes held
constexpr int ListSlots = 2;  // node lists held (child lists, selections)

// The values of an operation byte.
constexpr int EditOpSpace = 64;

// The operations and their operand bytes. "node" is a node slot, "doc" a
// document slot, "list" a list slot; "name" picks a name and "text" a text
// of the target's alphabets; "ref" is a node slot or, at NodeSlots, none.
enum class TEditOp : uint8_t {
    NewDocument,          // doc, table (0, 1 shared; 2 a new one), root (0 none, else a name)
    DropDocument,         // doc
    HoldDocument,         // doc, node
    Create,               // doc, node, kind (element, text, CDATA, comment, instruction), name, text
    AppendNew,            // node (parent), node (result), kind, name, text
    AppendChild,          // node (parent), ref (child)
    InsertBefore,         // node (parent), ref (child), ref (before)
    ReplaceChild,         // node (parent), ref (new), ref (old)
    RemoveChild,          // node (parent), ref (child)
    RemoveAllChildren,    // node
    MoveToDocument,       // node, doc: out of its parent, into the document's element (or the document)
    CloneNode,            // node (source), node (copy), deep (bit 0)
    SetAttribute,         // node, name, text, by id (bit 0)
    SetIntAttribute,      // node, name, value (a signed byte), by id (bit 0)
    RemoveAttribute,      // node, name, by id (bit 0)
    RemoveAllAttributes,  // node
    SetText,              // node, text
    SelectNodes,          // node, name (at the end of the names: one that is refused), list (its slot, or none)
    SelectSingleNode,     // node, name, node (result)
    HoldChild,            // node, index (modulo the number of children), node (result)
    HoldParent,           // node, node (result)
    HoldOwnerDocument,    // node, node (result)
    DropNode,             // node
    HoldChildList,        // node, list
    DropList,             // list
    LoadText,             // doc, text (one of the target's documents in XML text)
    MakeNewDocument,      // doc, name (NewDocument on a held document)
    SetKeepWhitespace,    // doc, on (bit 0)
    Save,                 // doc (SaveToStream, which must give the model's text)
    SetChildText,         // node, name, text
    EnsureChild,          // node, name, node (result)
    SetCDATA,             // node (an element; other kinds are passed over), text
    EditOpCount
};
static_assert(static_cast<int>(TEditOp::EditOpCount) <= EditOpSpace);

}  // namespace DolmenFuzz
