// The one way the writers go through a tree: a walk in document order that
// hands each node to a visitor by its kind. Internal to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "model/XmlNodes.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// WalkTree
// ----------------------------------------------------------------------------
//
// Walks top and the nodes below it in document order, on a stack of its own,
// so that a tree of any depth is walked on a small one. Each node goes to the
// visitor by its kind (one dispatch on NodeType), with the state that the
// visitor keeps for the node's parent (for top: above), and a state of its
// own to fill:
//
//   bool Enter(TKind& node, const TState& parent, TState& own);
//   void Leave(TKind& node, TState& own);
//
// for each TKind of TXmlElement, TXmlText, TXmlCDATASection, TXmlComment,
// TXmlProcessingInstruction and TXmlDocument. When Enter gives true, the
// node's children are walked with its state as their parent's, and then
// Leave is called (at once when it has none). Failures pass through; the
// tree is not changed.

// The kind of a node, as NodeType gives it.
using TNodeKind = int32_t;

namespace Detail {

// Calls f with the node as its own class: the walk's one dispatch on the
// kind. False for a kind that no class of the library has. Elements and
// texts, most of any tree, are tested first, which the processor predicts
// better than a jump through a table.
template <class F>
bool AsKind(TXmlNode& node, TNodeKind kind, F&& f) {
    if (kind == ELEMENT_NODE) return f(static_cast<TXmlElement&>(node));
    if (kind == TEXT_NODE) return f(static_cast<TXmlText&>(node));
    switch (kind) {
        case CDATA_SECTION_NODE:
            return f(static_cast<TXmlCDATASection&>(node));
        case COMMENT_NODE:
            return f(static_cast<TXmlComment&>(node));
        case PROCESSING_INSTRUCTION_NODE:
            return f(static_cast<TXmlProcessingInstruction&>(node));
        case DOCUMENT_NODE:
            return f(static_cast<TXmlDocument&>(node));
        default:
            return false;
    }
}

}  // namespace Detail

template <class TVisitor, class TState = typename TVisitor::TState>
void WalkTree(TXmlNode& top, const TState& above, TVisitor& visitor) {
    struct TFrame {
        TXmlNode* Node;
        TNodeKind Kind;
        int32_t NextChild;
        TState State;
    };
    const auto leave = [&visitor](TXmlNode& node, TNodeKind kind, TState& own) {
        Detail::AsKind(node, kind, [&](auto& typed) {
            visitor.Leave(typed, own);
            return true;
        });
    };
    std::vector<TFrame> stack;
    TXmlNode* node = &top;
    const TState* parent = &above;
    for (;;) {
        // The node: entered, and given a frame when its children follow.
        const TNodeKind kind = node->NodeType();
        TState own{};
        if (Detail::AsKind(*node, kind, [&](auto& typed) { return visitor.Enter(typed, *parent, own); })) {
            if (node->HasChildren()) {
                stack.push_back({node, kind, 0, own});
            } else {
                leave(*node, kind, own);
            }
        }
        // The next node: the next child of the innermost frame that has one
        // left; the frames that have none are left on the way.
        for (;;) {
            if (stack.empty()) return;
            TFrame& frame = stack.back();
            if (frame.NextChild < frame.Node->ChildCount()) {
                node = frame.Node->ChildAt(frame.NextChild++);
                parent = &frame.State;  // valid until the next frame is pushed, after its use
                break;
            }
            TFrame done = frame;
            stack.pop_back();
            leave(*done.Node, done.Kind, done.State);
        }
    }
}

}  // namespace AnsiXml
