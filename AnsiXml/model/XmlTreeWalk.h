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

// Enter and Leave of the visitor for the node as its own class.
template <class TVisitor, class TState>
bool Enter(TVisitor& visitor, TXmlNode& node, TNodeKind kind, const TState& parent, TState& own) {
    switch (kind) {
        case ELEMENT_NODE:
            return visitor.Enter(static_cast<TXmlElement&>(node), parent, own);
        case TEXT_NODE:
            return visitor.Enter(static_cast<TXmlText&>(node), parent, own);
        case CDATA_SECTION_NODE:
            return visitor.Enter(static_cast<TXmlCDATASection&>(node), parent, own);
        case COMMENT_NODE:
            return visitor.Enter(static_cast<TXmlComment&>(node), parent, own);
        case PROCESSING_INSTRUCTION_NODE:
            return visitor.Enter(static_cast<TXmlProcessingInstruction&>(node), parent, own);
        case DOCUMENT_NODE:
            return visitor.Enter(static_cast<TXmlDocument&>(node), parent, own);
        default:
            return false;  // no other class of the library is a node
    }
}

template <class TVisitor, class TState>
void Leave(TVisitor& visitor, TXmlNode& node, TNodeKind kind, TState& own) {
    switch (kind) {
        case ELEMENT_NODE:
            return visitor.Leave(static_cast<TXmlElement&>(node), own);
        case TEXT_NODE:
            return visitor.Leave(static_cast<TXmlText&>(node), own);
        case CDATA_SECTION_NODE:
            return visitor.Leave(static_cast<TXmlCDATASection&>(node), own);
        case COMMENT_NODE:
            return visitor.Leave(static_cast<TXmlComment&>(node), own);
        case PROCESSING_INSTRUCTION_NODE:
            return visitor.Leave(static_cast<TXmlProcessingInstruction&>(node), own);
        case DOCUMENT_NODE:
            return visitor.Leave(static_cast<TXmlDocument&>(node), own);
        default:
            return;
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
    std::vector<TFrame> stack;
    TXmlNode* node = &top;
    const TState* parent = &above;
    for (;;) {
        // The node: entered, and given a frame when its children follow.
        const TNodeKind kind = node->NodeType();
        TState own{};
        if (Detail::Enter(visitor, *node, kind, *parent, own)) {
            if (node->HasChildren()) {
                stack.push_back({node, kind, 0, own});
            } else {
                Detail::Leave(visitor, *node, kind, own);
            }
        }
        // The next node: the next child of the innermost frame that has one
        // left; the frames that have none are left on the way.
        for (;;) {
            if (stack.empty()) return;
            TFrame& frame = stack.back();
            if (frame.NextChild < frame.Node->ChildList_->Size()) {
                node = frame.Node->ChildList_->Get(frame.NextChild++);
                parent = &frame.State;  // valid until the next frame is pushed, after its use
                break;
            }
            TFrame done = frame;
            stack.pop_back();
            Detail::Leave(visitor, *done.Node, done.Kind, done.State);
        }
    }
}

}  // namespace AnsiXml
