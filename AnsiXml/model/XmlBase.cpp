// The counted base: release without recursion, and the class check.
#include "AnsiXml/XmlError.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Deferred destruction ---------------------------------------------------
//
// Destroying a node releases its child list, which releases the children, and
// so on down the tree. Done directly that recursion is as deep as the tree. So
// the first object to reach a count of 0 on a thread is destroyed by a loop;
// every object that reaches 0 while that loop runs joins a queue and is
// destroyed by the same loop afterwards, in whatever order the queue gives.
//
// What keeps this safe in any order:
// - The queue's link is the storage of the count, which means nothing once
//   the count is 0 (TXmlBase). The queue never overwrites a Parent, a list's
//   Owner or any other link that a destructor or a surviving object reads,
//   and the loop reads an object's link before it deletes the object, never
//   after.
// - An object that goes leaves no link to itself behind: a node first
//   detaches its child list (TXmlNodeList::Disown), so every child that
//   someone else still holds has its Parent cleared and the list, should a
//   caller still hold it, has no Owner. A node that reaches 0 stands in no
//   list, and nothing else points at it.

namespace {

thread_local bool Destroying = false;
thread_local TXmlBase* PendingHead = nullptr;

}  // namespace

void TXmlBase::Release() noexcept {
    if (RefCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    NextToDestroy_ = PendingHead;
    PendingHead = this;
    if (Destroying) return;
    Destroying = true;
    while (PendingHead != nullptr) {
        TXmlBase* next = PendingHead;
        PendingHead = next->NextToDestroy_;
        delete next;
    }
    Destroying = false;
}

// ---- Class check ------------------------------------------------------------

void RaiseInvalidCast() {
    RaiseXmlError("Invalid class typecast");
}

TXmlNode* ToNode(IXmlBase* intf) {
    TXmlBase* object = intf ? intf->ImplementingObject() : nullptr;
    auto* node = dynamic_cast<TXmlNode*>(object);
    if (node == nullptr) RaiseInvalidCast();
    return node;
}

}  // namespace AnsiXml
