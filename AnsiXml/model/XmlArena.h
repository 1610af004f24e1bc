// The memory of a document: pages that its nodes, lists, attributes and
// value bytes are cut from and that go back whole, and the count of
// references into it from outside. Internal to the library.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AnsiXml/XmlValue.h"
#include "values/XmlPages.h"

namespace AnsiXml {

class TXmlBase;
class TXmlNameTable;
class TXmlArena;

// ----------------------------------------------------------------------------
// TXmlArena
// ----------------------------------------------------------------------------
//
// Every node but a document lies in an arena, and with it its child list,
// attribute records and the bytes of its values; a document owns the arena
// of its content (model/XmlDocument.cpp). Objects are cut from 64 KiB pages
// one after another; an object that goes leaves its memory in place until
// the arena goes, and so does one that an edit removes.
//
// The arena counts the references into it from outside: an interface
// reference that a caller holds, a link from a list of another arena or of
// no arena, an object of it waiting in the release queue; and it knows
// whether its document still owns it. Links between its own objects (a child
// list of its own holding a node of its own) are counted only by the
// objects. When no outside reference is left and no document owns it,
// nothing can reach its objects any more: the arena goes whole, without a
// visit to its nodes, after finalising the few objects that hold memory or
// links outside it (values and texts set by edits, lists holding nodes of
// other arenas). A node that a caller holds therefore keeps the arena, and
// so its own subtree, alive: it outlives its document by construction.
//
// Counts change atomically; memory is cut and names are used by one thread
// at a time, as the document's own rule is.
class TXmlArena {
public:
    // A new arena, owned by its creator until Disown.
    static TXmlArena& Create();
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;

    // ---- Memory ----
    // Room for an object of bytes (8-aligned), or std::bad_alloc. A block
    // above LargeBlock lies on the heap on its own.
    void* Allocate(size_t bytes) {
        bytes = (bytes + 7) & ~size_t{7};
        if (bytes <= static_cast<size_t>(High_ - Low_) && bytes <= LargeBlock) {
            void* block = Low_;
            Low_ += bytes;
            MarkUsable(block, bytes);
            return block;
        }
        return AllocateSlow(bytes, false);
    }
    // Room for bytes of text (unaligned), or std::bad_alloc.
    char* AllocateBytes(size_t bytes) {
        if (bytes <= static_cast<size_t>(High_ - Low_) && bytes <= LargeBlock) {
            High_ -= bytes;
            MarkUsable(High_, bytes);
            return High_;
        }
        return static_cast<char*>(AllocateSlow(bytes, true));
    }
    // Resizes in place a block of Allocate of bytes that is the last one cut
    // from below, to newBytes (neither above LargeBlock): true when done;
    // false, and nothing changed, when it is not the last or the page has no
    // room for it to grow (the readers' attribute records).
    bool ResizeLast(void* block, size_t bytes, size_t newBytes) noexcept;
    // A block of Allocate or AllocateBytes with its size that is no longer
    // used: marked unusable (its memory stays), or, for a large one, freed.
    void Forget(const void* block, size_t bytes) noexcept;

    // ---- Values ----
    // A String value of the text whose bytes lie here (inline when short).
    XmlValue Text(std::string_view text);
    // Sets target, which holds no heap memory, to what Text gives, writing
    // it in place (the readers: no copy to pass on); std::bad_alloc leaves
    // target as it was.
    void SetText(XmlValue& target, std::string_view text);
    // The longest text that a value holds inline, with no bytes here.
    static constexpr size_t InlineText = XmlValue::InlineCapacity;
    // Sets target, which holds no heap memory, to the String value of a text
    // of at most InlineText bytes, as SetText does but without a call or a
    // copy of varying length: it reads InlineText bytes from text on,
    // whatever size is, so they must all be readable (a reader's window).
    static void SetInlineText(XmlValue& target, const char* text, size_t size) noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            const auto kind = static_cast<uint16_t>(ValueKind::String);
            // The two words of the value made in registers: kind, length and
            // the first 5 bytes, then the other 8; the bytes past the text
            // are zero, as SetText leaves them.
            uint64_t head, tail;
            std::memcpy(&head, text, 8);
            std::memcpy(&tail, text + 5, 8);
            // The masks are made without branches: the lengths of short
            // values vary from one to the next.
            const size_t used = 3 + size;
            const uint64_t ones = ~uint64_t{0};
            const uint64_t low =
                (kind | uint64_t{size} << 16 | head << 24) & ones >> (8 * (8 - std::min<size_t>(used, 8)));
            const uint64_t high =
                tail & ones >> (8 * (16 - std::max<size_t>(used, 9))) & (uint64_t{0} - static_cast<uint64_t>(used > 8));
            std::memcpy(target.Raw_, &low, 8);
            std::memcpy(target.Raw_ + 8, &high, 8);
        } else {
            SetInline(target, {text, size});
        }
    }
    // ---- Texts written in place ----
    // A reader that decodes a text learns its length only at its end, but
    // never writes more bytes than it reads: it writes the text straight into
    // the free room of the current page, which this gives (8-aligned, its
    // size a multiple of 8, possibly 0), and then keeps what it wrote with
    // KeepText. Nothing else may be cut from the arena in between.
    char* TextRoom(size_t& size) noexcept {
        size = static_cast<size_t>(High_ - Low_) & ~size_t{7};
        MarkUsable(Low_, size);
        return Low_;
    }
    // Sets target, which holds no heap memory, to the String value of the
    // used bytes written at the start of the room that TextRoom gave: a long
    // text is cut from the room's top, as AllocateBytes cuts, a short one is
    // held inline; the rest of the room stays free.
    void KeepText(XmlValue& target, char* room, size_t used) noexcept;
    // Gives back the room of TextRoom whole, keeping nothing (a reader that
    // failed within the text).
    void GiveBackTextRoom() noexcept { MarkUnusable(Low_, static_cast<size_t>(High_ - Low_)); }
    // A copy of a value whose bytes lie here.
    XmlValue Copy(const XmlValue& value);
    // True when the value owns heap memory (which the arena must finalise).
    static bool OwnsHeap(const XmlValue& value) noexcept { return value.IsHeap(); }
    // The value as the arena's: a value that owns heap memory is copied
    // here and freed; others are taken as they are.
    XmlValue Adopt(XmlValue&& value);

    // ---- Names ----
    // The arena holds a counted link to every table that its nodes use.
    void UseTable(TXmlNameTable& table);

    // ---- References ----
    // An outside reference comes.
    void AddOutside() noexcept { Count_.fetch_add(1, std::memory_order_relaxed); }
    // An outside reference goes; the arena goes with the last one when no
    // document owns it.
    void ReleaseOutside() noexcept {
        if (Count_.fetch_sub(1, std::memory_order_acq_rel) == 1) Free();
    }
    // True when the one outside reference that the caller holds is all that
    // is left and no document owns the arena: nobody else can reach it.
    bool OnlyReference() const noexcept { return Count_.load(std::memory_order_acquire) == 1; }
    // True when the owner holds the only references: the links of its own
    // list, links in number.
    bool OwnerOnly(uint32_t links) const noexcept { return Count_.load(std::memory_order_acquire) == (Owned | links); }
    // The owner lets go, having released all its links; the arena goes when
    // nothing else refers to it.
    void Disown() noexcept {
        if (Count_.fetch_and(~Owned, std::memory_order_acq_rel) == Owned) Free();
    }
    // The owner lets go at once with the links it holds (OwnerOnly of them),
    // which it forgets: the arena goes.
    void DropWhole() noexcept {
        Count_.store(0, std::memory_order_relaxed);
        Free();
    }

    // ---- Records beside objects ----
    // A record of bytes, zero-filled, that object keeps beside itself in
    // the arena (the store of a leaf node, model/XmlNodes.h); std::bad_alloc
    // leaves nothing made.
    void* MakeSideRecord(const void* object, size_t bytes);
    // The record of object, or null.
    void* FindSideRecord(const void* object) noexcept;
    // Forgets the record of object as it goes.
    void ForgetSideRecord(const void* object, size_t bytes) noexcept;

    // ---- Finalising ----
    // Lists object among those to finalise when the arena goes whole (it
    // holds memory or links outside the arena); std::bad_alloc leaves it out.
    void NeedsFinalising(TXmlBase& object);
    // Takes object off that list as it goes on its own.
    void Finalised(TXmlBase& object) noexcept;

private:
    // The head of each page.
    struct TPageHead {
        TXmlArena* Arena;
        TPageHead* Next;
    };
    // The head of a large block, which the heap holds; its size keeps the
    // block after it 16-aligned.
    struct alignas(16) TLargeHead {
        TLargeHead* Prev;
        TLargeHead* Next;
    };
    // Blocks above this go to the heap on their own.
    static constexpr size_t LargeBlock = 16 * 1024;
    static constexpr uint32_t Owned = 1u << 31;

    friend TXmlArena& ArenaOf(const void* object) noexcept;

    explicit TXmlArena(TPageHead* first) noexcept;
    ~TXmlArena() = default;
    void* AllocateSlow(size_t bytes, bool fromTop);
    void NewPage();
    // The String value of a short text, held inline, and of a long one whose
    // bytes lie here.
    static void SetInline(XmlValue& target, std::string_view text) noexcept;
    static void SetBorrowed(XmlValue& target, const char* bytes, uint32_t length) noexcept;
    void Free() noexcept;

    // Outside references, and Owned while the document owns the arena.
    std::atomic<uint32_t> Count_{Owned};
    // The free room of the current page: objects from below, bytes from above.
    char* Low_ = nullptr;
    char* High_ = nullptr;
    TPageHead* Pages_;  // the current page first; the last is the arena's own
    TLargeHead* Large_ = nullptr;
    TXmlNameTable* LastTable_ = nullptr;
    std::vector<TXmlNameTable*> Tables_;
    // Objects may go on any thread, beside the one that cuts memory: the
    // list to finalise and the large blocks are changed under this lock.
    std::mutex Lock_;
    std::unordered_set<TXmlBase*>* Finalise_ = nullptr;
    // The records beside objects, by object (under the lock too: a lookup
    // may meet an object of the arena going on another thread).
    std::unordered_map<const void*, void*>* SideRecords_ = nullptr;
};

// The arena an object of an arena lies in, from the head of its page.
inline TXmlArena& ArenaOf(const void* object) noexcept {
    return *static_cast<const TXmlArena::TPageHead*>(XmlPageOf(object))->Arena;
}

}  // namespace AnsiXml
