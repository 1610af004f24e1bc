// The counted base: links inside and outside arenas, release without
// recursion, and the class check.
#include "AnsiXml/XmlError.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Counting -----------------------------------------------------------------

// A link from outside the object's arena also holds the arena. When it is
// the only reference left to anything in the arena, and no document owns the
// arena, nothing else can reach the object or what lies beside it: the arena
// goes whole, and the object with it, unvisited.
void TXmlBase::ReleaseLinkFrom(const TXmlArena* holder) noexcept {
    if (InArena() && &ArenaOf(this) != holder) {
        TXmlArena& arena = ArenaOf(this);
        if (arena.OnlyReference()) {
            arena.ReleaseOutside();
            return;
        }
        if ((State_.fetch_sub(1, std::memory_order_acq_rel) & CountBits) == 1) {
            Destroy();  // the queued object keeps this link's count on the arena until it has gone
            return;
        }
        arena.ReleaseOutside();
        return;
    }
    if ((State_.fetch_sub(1, std::memory_order_acq_rel) & CountBits) == 1) {
        if (InArena()) ArenaOf(this).AddOutside();  // held by the queued object until it has gone
        Destroy();
    }
}

void TXmlBase::NeedsFinalising() {
    if (!HasFlag(FinalisedFlag)) ArenaOf(this).NeedsFinalising(*this);
}

// ---- Deferred destruction ---------------------------------------------------
//
// Destroying a node releases its child list, which releases the children, and
// so on down the tree. Done directly that recursion is as deep as the tree. So
// the first object to reach a count of 0 on a thread is destroyed by a loop;
// every object that reaches 0 while that loop runs joins a queue and is
// destroyed by the same loop afterwards, in whatever order the queue gives.
//
// What keeps this safe in any order:
// - The queue's link is storage that means nothing once the count is 0 (a
//   node's Parent, a list's Owner, which nothing sets on an object that no
//   list holds). The loop reads an object's link before it destroys the
//   object, never after.
// - An object that goes leaves no link to itself behind: a node first
//   detaches its child list (TXmlNodeList::Disown), so every child that
//   someone else still holds has its Parent cleared and the list, should a
//   caller still hold it, has no Owner. A node that reaches 0 stands in no
//   list, and nothing else points at it.
// - An object of an arena waits in the queue holding one count on its arena
//   (the link that brought it to 0, or one taken for it), which the loop drops
//   once the object has gone: the arena and the memory of what it waits with
//   stay until then, whichever thread lets go of the arena's last reference.
//   An object's memory stays in its arena and is marked unusable.

class TXmlReleaseQueue {
public:
    static void Push(TXmlBase& object) noexcept {
        object.QueueLink() = Head;
        Head = &object;
        if (Running) return;
        Running = true;
        while (Head != nullptr) {
            TXmlBase* next = Head;
            Head = next->QueueLink();
            Finish(*next);
        }
        Running = false;
    }

private:
    static void Finish(TXmlBase& object) noexcept {
        if (!object.InArena()) {
            delete &object;
            return;
        }
        TXmlArena& arena = ArenaOf(&object);
        if (object.HasFlag(TXmlBase::FinalisedFlag)) arena.Finalised(object);
        const TXmlBlock block = object.Block();
        object.~TXmlBase();
        arena.Forget(block.Start, block.Size);
        arena.ReleaseOutside();
    }

    static thread_local bool Running;
    static thread_local TXmlBase* Head;
};

thread_local bool TXmlReleaseQueue::Running = false;
thread_local TXmlBase* TXmlReleaseQueue::Head = nullptr;

void TXmlBase::Destroy() noexcept {
    TXmlReleaseQueue::Push(*this);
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
