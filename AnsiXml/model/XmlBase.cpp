// The counted base: release without recursion, and the class check.
#include "AnsiXml/XmlError.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Deferred destruction ---------------------------------------------------
//
// Destroying a node releases its child list, which releases the children, and
// so on down the tree. Done directly that recursion is as deep as the tree. So
// the first object to reach a count of 0 on a thread is destroyed by a loop;
// every object that reaches 0 while that loop runs is chained (through a field
// it no longer needs) and destroyed by the same loop afterwards.

namespace {

thread_local bool Destroying = false;
thread_local TXmlBase* PendingHead = nullptr;

}  // namespace

void TXmlBase::Release() noexcept {
    if (RefCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    TXmlBase** link = PendingLink();
    if (link == nullptr) {
        delete this;
        return;
    }
    *link = PendingHead;
    PendingHead = this;
    if (Destroying) return;
    Destroying = true;
    while (PendingHead != nullptr) {
        TXmlBase* next = PendingHead;
        PendingHead = *next->PendingLink();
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
