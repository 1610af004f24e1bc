// The library objects behind the interfaces: the counted base, the name
// table, node lists and every node kind. Internal to the library and its tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"
#include "AnsiXml/XmlValue.h"
#include "model/XmlArena.h"

namespace AnsiXml {

class TXmlNode;
class TXmlElement;
class TXmlDocument;

// ----------------------------------------------------------------------------
// Growth rule
// ----------------------------------------------------------------------------

// The next capacity of a child list or attribute array: +4 up to 8, +16 up to
// 64, then +25%.
constexpr int32_t GrowCapacity(int32_t capacity) noexcept {
    if (capacity <= 8) return capacity + 4;
    if (capacity <= 64) return capacity + 16;
    return capacity + capacity / 4;
}

// ----------------------------------------------------------------------------
// TXmlBase
// ----------------------------------------------------------------------------

// What an object's memory is, for the arena that marks it unusable when the
// object goes.
struct TXmlBlock {
    const void* Start;
    size_t Size;
};

// The reference-counted base of every library object. The count starts at 0;
// the object goes when the last reference goes. An object lies either in an
// arena (model/XmlArena.h: every node but a document, and their child
// lists), where a reference from outside the arena also counts in the
// arena, or on the heap (documents, name tables, selections and the child
// lists of documents). Objects go through a queue, not by recursion, so a
// tree of any depth is released on a small stack (model/XmlBase.cpp).
class TXmlBase {
public:
    // A reference from outside the library, or a link from an object on the
    // heap: counted by the object and, when it lies in an arena, the arena.
    void AddRef() noexcept { AddLinkFrom(nullptr); }
    void Release() noexcept { ReleaseLinkFrom(nullptr); }

    // ---- Links between the library's objects ----
    // A counted link to this object from an object of the arena holder (null
    // for one on the heap): it counts in this object's arena only when it
    // comes from outside it.
    void AddLinkFrom(const TXmlArena* holder) noexcept {
        State_.fetch_add(1, std::memory_order_relaxed);
        if (InArena() && &ArenaOf(this) != holder) ArenaOf(this).AddOutside();
    }
    // Drops a link of AddLinkFrom (or the first one of a builder).
    void ReleaseLinkFrom(const TXmlArena* holder) noexcept;
    // The first link to an object that nothing counts yet, from an object of
    // its own arena, as one plain store: the builders of whole trees.
    void SetFirstLink() noexcept {
        State_.store((State_.load(std::memory_order_relaxed) & FlagBits) | 1, std::memory_order_relaxed);
    }

    // ---- Where it lies ----
    // True for an object of an arena.
    bool InArena() const noexcept { return HasFlag(InArenaFlag); }
    // Its arena, or null for an object on the heap.
    TXmlArena* Arena() const noexcept { return InArena() ? &ArenaOf(this) : nullptr; }
    // Marks an object just made in an arena (MakeObject).
    // No other thread can see the object yet: a plain store will do.
    void MarkInArena() noexcept { SetFlagAtCreation(InArenaFlag); }
    // True when something beside one holder refers to the object.
    bool HeldElsewhere() const noexcept { return (State_.load(std::memory_order_acquire) & CountBits) > 1; }

    // ---- Finalising (objects of an arena) ----
    // Lets go of what the object holds outside its arena (heap memory,
    // links to objects of other arenas), as the arena goes whole.
    virtual void Finalise() noexcept {}
    // Lists the object to be finalised, once (std::bad_alloc changes nothing).
    void NeedsFinalising();
    // Set by the arena as it lists the object or takes it off.
    void MarkFinalised(bool on) noexcept { SetFlag(FinalisedFlag, on); }

    // Objects on the heap.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    // Objects in an arena (MakeObject); the memory stays if construction fails.
    static void* operator new(size_t size, TXmlArena& arena) { return arena.Allocate(size); }
    static void operator delete(void* block, TXmlArena& arena) noexcept { (void)block, (void)arena; }

protected:
    TXmlBase() = default;
    // An object made with flags of its kind set.
    explicit TXmlBase(uint32_t flags) noexcept : State_(flags) {}
    virtual ~TXmlBase() = default;
    TXmlBase(const TXmlBase&) = delete;
    TXmlBase& operator=(const TXmlBase&) = delete;

    // The release queue's link: storage of the object that means nothing
    // once its count is 0 (a node's Parent, a list's Owner).
    virtual TXmlBase*& QueueLink() noexcept = 0;
    // The memory of the whole object.
    virtual TXmlBlock Block() const noexcept = 0;

    // ---- Flags ----
    // The flags of the object share one word with its count, so that a node
    // has room for a field of its own beside them: the count takes the low
    // 28 bits (more references than that to one object would take gigabytes
    // of links), the flags the high 4.
    static constexpr uint32_t CountBits = (1u << 28) - 1;
    static constexpr uint32_t FlagBits = ~CountBits;
    static constexpr uint32_t InArenaFlag = 1u << 28;
    static constexpr uint32_t FinalisedFlag = 1u << 29;
    // Free for the node classes (model/XmlNode.cpp).
    static constexpr uint32_t KindFlagA = 1u << 30;
    static constexpr uint32_t KindFlagB = 1u << 31;
    bool HasFlag(uint32_t flag) const noexcept { return (State_.load(std::memory_order_relaxed) & flag) != 0; }
    uint32_t Flags() const noexcept { return State_.load(std::memory_order_relaxed) & FlagBits; }
    // Sets a flag of an object that no other thread can see yet.
    void SetFlagAtCreation(uint32_t flag) noexcept {
        State_.store(State_.load(std::memory_order_relaxed) | flag, std::memory_order_relaxed);
    }
    // Sets or clears a flag of an object in use (a count may change meanwhile).
    void SetFlag(uint32_t flag, bool on) noexcept {
        if (on) {
            State_.fetch_or(flag, std::memory_order_relaxed);
        } else {
            State_.fetch_and(~flag, std::memory_order_relaxed);
        }
    }

private:
    friend class TXmlReleaseQueue;
    // Queues the object whose count fell to 0.
    void Destroy() noexcept;

    std::atomic<uint32_t> State_{0};  // the count and the flags
};

// Makes an object in the arena, or on the heap when arena is null.
template <class T, class... TArgs>
T* MakeObject(TXmlArena* arena, TArgs&&... args) {
    if (arena == nullptr) return new T(std::forward<TArgs>(args)...);
    T* object = new (*arena) T(std::forward<TArgs>(args)...);
    object->MarkInArena();
    return object;
}

// ----------------------------------------------------------------------------
// TXmlInterfaceOf
// ----------------------------------------------------------------------------

// A library object of class TImpl that hands out the interface TIntf: the
// counting operations of IXmlBase work on the object's own count. Each
// interface is one plain chain from IXmlBase, so an object holds two table
// pointers (its class's and its interface's) and its construction stores
// each once.
template <class TIntf, class TImpl>
class TXmlInterfaceOf : public TImpl, public TIntf {
public:
    void AddRef() noexcept final { TImpl::AddRef(); }
    void Release() noexcept final { TImpl::Release(); }
    TXmlBase* ImplementingObject() noexcept final { return this; }

protected:
    using TImpl::TImpl;
};

// The object behind an interface as a node, or the invalid-cast failure.
TXmlNode* ToNode(IXmlBase* intf);
// The invalid-cast failure "Invalid class typecast".
[[noreturn]] void RaiseInvalidCast();

// ----------------------------------------------------------------------------
// TXmlNameTable
// ----------------------------------------------------------------------------

// One hash bucket: the ids whose names fall in it, in interning order.
using TNameIndexArray = std::vector<int32_t>;

// The way from a name to its id in a few probes however many names a table
// holds: an open-addressing index of the ids by their names' hashes. It lies
// beside the buckets, which keep the fixed count and the order that binary
// XML stores, and so grow long in a table of millions of names.
class TNameLookup {
public:
    // The id whose name in names is name (of this hash), or -1.
    int32_t Find(std::string_view name, uint32_t hash, const std::vector<std::string>& names) const noexcept;
    // Makes room for one more id, so that the next Add cannot fail.
    void MakeRoom();
    // Adds an id whose name has this hash and is not held yet, into room
    // made by MakeRoom.
    void Add(int32_t id, uint32_t hash) noexcept;

private:
    struct TSlot {
        uint32_t Hash;
        int32_t Id;  // -1: free
    };
    size_t Home(uint32_t hash) const noexcept { return (hash * 0x9E3779B9u) >> Shift_; }

    std::vector<TSlot> Slots_;  // a power of two long, at most half full
    size_t Used_ = 0;
    int Shift_ = 32;  // 32 less the power
};

// Interns names: each distinct name gets the next dense id.
class TXmlNameTable final : public TXmlInterfaceOf<IXmlNameTable, TXmlBase> {
public:
    // A table with the given number of buckets holding the five starting names.
    explicit TXmlNameTable(int32_t bucketCount);

    int32_t NameToId(std::string_view name) override;
    std::string IdToName(int32_t id) override;

    // The hash of a name: h = h * 33 + byte, 32-bit wrap-around.
    static uint32_t Hash(std::string_view name) noexcept {
        uint32_t h = 0;
        for (unsigned char c : name)
            h = h * 33 + c;
        return h;
    }
    // The id of a name with its hash already computed (interning when new).
    int32_t NameToIdHashed(std::string_view name, uint32_t hash);
    // The stored name of an id from 0 to NameCount - 1.
    const std::string& Name(int32_t id) const noexcept { return Names_[static_cast<size_t>(id)]; }
    // The number of names.
    int32_t NameCount() const noexcept { return static_cast<int32_t>(Names_.size()); }
    // The number of buckets.
    int32_t BucketCount() const noexcept { return static_cast<int32_t>(Buckets_.size()); }
    // The ids of one bucket.
    const TNameIndexArray& Bucket(int32_t index) const noexcept { return Buckets_[static_cast<size_t>(index)]; }
    // Replaces names, buckets and their lookup (the binary reader's restore).
    void Assign(std::vector<std::string> names, std::vector<TNameIndexArray> buckets, TNameLookup lookup);

    // The predefined ids.
    int32_t TextId = -1, CDataId = -1, CommentId = -1, DocumentId = -1, XmlId = -1;

protected:
    TXmlBase*& QueueLink() noexcept override { return NextToDestroy_; }
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }

private:
    TXmlBase* NextToDestroy_ = nullptr;
    std::vector<std::string> Names_;
    std::vector<TNameIndexArray> Buckets_;
    TNameLookup Lookup_;
};

// The library's shared table, as an object.
TXmlNameTable& DefaultNameTableObject();

// ----------------------------------------------------------------------------
// TXmlNodeList
// ----------------------------------------------------------------------------

// A child list (with its Owner) or a selection (no Owner). Holds a counted
// link to each node. The child list of a node of an arena lies in that arena;
// a selection and the child list of a document lie on the heap.
class TXmlNodeList final : public TXmlInterfaceOf<IXmlNodeList, TXmlBase> {
public:
    // An empty list of the owner's children, or a selection when owner is null.
    explicit TXmlNodeList(TXmlNode* owner) noexcept : Owner_(owner) {}
    ~TXmlNodeList() override;

    int32_t Count() override { return Count_; }
    XmlPtr<IXmlNode> Item(int32_t index) override;
    std::string Xml() override;

    // The node at 0 to Count - 1, unchecked.
    TXmlNode* Get(int32_t index) const noexcept { return Items_[index]; }
    // The number of entries, without a virtual call.
    int32_t Size() const noexcept { return Count_; }
    // The length of the storage.
    int32_t Capacity() const noexcept { return Capacity_; }
    // The owner node, or null for a selection.
    TXmlNode* Owner() const noexcept { return Owner_; }

    // Inserts node at index (-1: at the end), counting it and, in a child
    // list, setting its Parent and moving it to the owner's name table.
    void Insert(TXmlNode* node, int32_t index);
    // Takes out the node at index.
    void Delete(int32_t index);
    // Lets go of every node; the capacity remains.
    void Clear() noexcept;
    // Called by the owner as it goes: every node whose Parent names the owner
    // loses that Parent, and the list loses its Owner.
    void Disown() noexcept;
    // Position of the first entry that is this very node, or -1.
    int32_t IndexOf(const TXmlNode* node) const noexcept;
    // Deletes the first entry that is node; gives its position, or -1.
    int32_t Remove(TXmlNode* node);
    // Puts node in the place of the entry at index.
    void SetItem(int32_t index, TXmlNode* node);
    // Makes room for at least capacity entries.
    void Reserve(int32_t capacity);
    // Makes the child list of owner, a node of arena that has none, with
    // room for exactly capacity entries (the binary reader, which knows the
    // count): ChildList and Reserve in one.
    static TXmlNodeList& MakeChildList(TXmlNode& owner, TXmlArena& arena, int32_t capacity);
    // Makes room for one more entry, growing by the growth rule when full.
    void MakeRoom() {
        if (Count_ == Capacity_) Grow(GrowCapacity(Capacity_));
    }
    // Appends a node just made in the list's arena (or, for a list on the
    // heap, in the arena of its owner's content) on the owner's name table,
    // into room made by MakeRoom: nothing can fail (the readers).
    void AppendNew(TXmlNode* node) noexcept;
    // AppendNew for a list of an arena and a node just made in that arena
    // on the owner's table, without looking where either lies (the binary
    // reader, whose child lists are all of that kind).
    void AppendOwn(TXmlNode* node) noexcept;
    // Appends the owner's single child, whose counted link (from this list's
    // arena) the list takes over, into room made by MakeRoom.
    void TakeOver(TXmlNode* node) noexcept { Items_[Count_++] = node; }
    // Forgets the entries that lie in arena without letting go of them, and
    // lets go of the others: the owner lets the arena go whole.
    void ForgetArena(const TXmlArena& arena) noexcept;

    void Finalise() noexcept override;

protected:
    TXmlBase*& QueueLink() noexcept override { return NextToDestroy_; }
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }

private:
    void Grow(int32_t capacity);
    void NoteForeign(const TXmlNode& node);
    void Adopt(TXmlNode* node);
    void LetGo(TXmlNode* node) noexcept;
    void* AllocateItems(int32_t capacity);
    void FreeItems() noexcept;

    // The owner's list while it lives; once the count is 0, the queue's link.
    union {
        TXmlNode* Owner_;
        TXmlBase* NextToDestroy_;
    };
    TXmlNode** Items_ = nullptr;
    int32_t Count_ = 0;
    int32_t Capacity_ = 0;
};

// ----------------------------------------------------------------------------
// TXmlAttrData
// ----------------------------------------------------------------------------

// One attribute: a name id of the node's table and its value.
struct TXmlAttrData {
    int32_t NameId;
    XmlValue Value;
};

// ----------------------------------------------------------------------------
// TXmlNodeStore
// ----------------------------------------------------------------------------

// Where a node keeps its attribute records and its children: fields of the
// branch kinds (elements, documents, instructions, TXmlBranch); for the leaf
// kinds (texts, CDATA sections, comments), which seldom hold either, a record
// beside the node in its arena, made when it first needs one.
struct TXmlNodeStore {
    int32_t AttrCapacity_ = 0;  // length of Attrs_
    // The name id of an element, the target id of an instruction; unused by
    // the other kinds (it fills what would be padding).
    int32_t OwnNameId = 0;
    TXmlAttrData* Attrs_ = nullptr;  // attribute records
    // No child and no list (0); a single child with SingleChildTag (a
    // counted link from the node, which lies in the child's arena);
    // SingleChildTag alone once that child is let go (no child, as an
    // emptied list); or the counted link to the child list.
    uintptr_t Children_ = 0;

    // Set in Children_ when it holds a single child's address (nodes are
    // 8-aligned) rather than a list: a read document has no list object for
    // the many elements that hold one text.
    static constexpr uintptr_t SingleChildTag = 1;
};

// ----------------------------------------------------------------------------
// TXmlNode
// ----------------------------------------------------------------------------

// The common part of every node kind. Every node but a document lies in an
// arena (model/XmlArena.h), and so do its attribute records and child list.
class TXmlNode : public TXmlBase {
public:
    // ---- Fields ----
    // The first field fills the room left beside the count and flags.
    int32_t AttrCount_ = 0;  // attributes in use
    // Plain link: the owner of a list holding it, or null. Once the count is
    // 0 (and so no list holds it), the release queue's link.
    union {
        TXmlNode* Parent = nullptr;
        TXmlBase* NextToDestroy_;
    };
    TXmlNameTable* NameTableObj;  // never null; counted by the arena (a document counts it itself)

    // ---- Attribute and child storage ----
    // The node's store, or null for a leaf that has none yet.
    TXmlNodeStore* Store() noexcept;
    const TXmlNodeStore* Store() const noexcept;
    // The store, made for a leaf that has none (std::bad_alloc).
    TXmlNodeStore& NeedStore() {
        TXmlNodeStore* store = Store();
        return store != nullptr ? *store : MakeLeafStore();
    }
    // The attribute records (AttrCount_ of them), or null.
    TXmlAttrData* Attrs() const noexcept {
        const TXmlNodeStore* store = Store();
        return store != nullptr ? store->Attrs_ : nullptr;
    }
    // The length of the attribute records.
    int32_t AttrCapacity() const noexcept {
        const TXmlNodeStore* store = Store();
        return store != nullptr ? store->AttrCapacity_ : 0;
    }

    // ---- Children ----
    // The child list, created on first use (it takes over a single child
    // that a reader put in without one).
    TXmlNodeList& ChildList();
    // The child list when one has been made, or null.
    TXmlNodeList* MadeChildList() const noexcept {
        const uintptr_t children = ChildWord();
        return (children & SingleChildTag) != 0 ? nullptr : reinterpret_cast<TXmlNodeList*>(children);
    }
    // The number of children, without making a list.
    int32_t ChildCount() const noexcept {
        const uintptr_t children = ChildWord();
        if ((children & SingleChildTag) != 0) return children != SingleChildTag ? 1 : 0;
        return children != 0 ? reinterpret_cast<TXmlNodeList*>(children)->Size() : 0;
    }
    // True when the node has at least one child.
    bool HasChildren() const noexcept { return ChildCount() > 0; }
    // The child at 0 to ChildCount - 1, unchecked.
    TXmlNode* ChildAt(int32_t index) const noexcept {
        const uintptr_t children = ChildWord();
        if ((children & SingleChildTag) != 0) return reinterpret_cast<TXmlNode*>(children & ~SingleChildTag);
        return reinterpret_cast<TXmlNodeList*>(children)->Get(index);
    }
    // Lets go of every child, without making a list.
    void ClearChildren() noexcept;
    // True when the node has a child list or stands as if it had one: a
    // single child held without a list, or let go (FindElement looks its
    // names up only then).
    bool HasChildListOrSingle() const noexcept { return ChildWord() != 0; }
    // Makes room for one more child that a reader makes in this node's
    // creation arena, with room for hint children should a list be made.
    void MakeChildRoom(int32_t hint) {
        TXmlNodeList* list = MadeChildList();
        if (list != nullptr && hint <= list->Capacity()) {
            list->MakeRoom();
            return;
        }
        MakeFirstChildRoom(hint);
    }
    // Takes list, just made for this branch, which has no child, as its
    // child list (TXmlNodeList::MakeChildList).
    void TakeChildList(TXmlNodeList& list) noexcept { Store()->Children_ = reinterpret_cast<uintptr_t>(&list); }
    // Appends such a node into room made by MakeChildRoom: nothing can fail.
    // The first child of a node of an arena is held without a list.
    void AppendNewChild(TXmlNode* node) noexcept;

    // ---- Virtual operations of the node classes ----
    // Sets the name id (elements and instructions keep one).
    virtual void SetNodeNameId(int32_t id) { (void)id; }
    // The node as a document object, or null.
    virtual TXmlDocument* DocumentObject() noexcept { return nullptr; }

    // ---- The operations of IXmlNode ----
    // TXmlNodeOf hands them out; those that the kinds override are virtual here too.
    XmlPtr<IXmlNameTable> NameTable();
    std::string NodeName();
    virtual int32_t NodeNameId() = 0;
    virtual int32_t NodeType() = 0;
    virtual std::string Text() = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual ValueKind ValueType();
    virtual XmlValue NodeValue();
    virtual void SetNodeValue(const XmlValue& value);
    std::string Xml();
    XmlPtr<IXmlNode> CloneNode(bool deep);
    XmlPtr<IXmlNode> ParentNode();
    XmlPtr<IXmlDocument> OwnerDocument();
    XmlPtr<IXmlNodeList> ChildNodes();
    void AppendChild(const XmlPtr<IXmlNode>& node);
    void InsertBefore(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& refChild);
    void ReplaceChild(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& oldChild);
    int32_t RemoveChild(const XmlPtr<IXmlNode>& node);
    XmlPtr<IXmlElement> AppendElementById(int32_t nameId);
    XmlPtr<IXmlElement> AppendElement(std::string_view name);
    XmlPtr<IXmlText> AppendText(std::string_view text);
    XmlPtr<IXmlCDATASection> AppendCDATA(std::string_view text);
    XmlPtr<IXmlComment> AppendComment(std::string_view text);
    XmlPtr<IXmlProcessingInstruction> AppendProcessingInstructionById(int32_t targetId, std::string_view data);
    XmlPtr<IXmlProcessingInstruction> AppendProcessingInstruction(std::string_view target, std::string_view data);
    std::string GetChildText(std::string_view name, std::string_view defaultText);
    std::string GetChildTextById(int32_t nameId, std::string_view defaultText);
    void SetChildText(std::string_view name, std::string_view text);
    void SetChildTextById(int32_t nameId, std::string_view text);
    XmlPtr<IXmlNode> NeedChildById(int32_t nameId);
    XmlPtr<IXmlNode> NeedChild(std::string_view name);
    XmlPtr<IXmlNode> EnsureChildById(int32_t nameId);
    XmlPtr<IXmlNode> EnsureChild(std::string_view name);
    void RemoveAllChildren();
    XmlPtr<IXmlNodeList> SelectNodes(std::string_view name);
    XmlPtr<IXmlNode> SelectSingleNode(std::string_view name);
    XmlPtr<IXmlElement> FindElement(std::string_view name, std::string_view attrName, const XmlValue& attrValue);
    int32_t AttrCount() { return AttrCount_; }
    int32_t AttrNameId(int32_t index);
    std::string AttrName(int32_t index);
    void RemoveAttribute(std::string_view name);
    void RemoveAttributeById(int32_t nameId);
    void RemoveAllAttributes();
    bool HasAttributeById(int32_t nameId);
    bool HasAttribute(std::string_view name);
    ValueKind AttributeTypeById(int32_t nameId);
    ValueKind AttributeType(std::string_view name);
    XmlValue GetVarAttributeById(int32_t nameId, const XmlValue& defaultValue);
    XmlValue GetVarAttribute(std::string_view name, const XmlValue& defaultValue);
    void SetVarAttributeById(int32_t nameId, const XmlValue& value);
    void SetVarAttribute(std::string_view name, const XmlValue& value);
    std::string NeedAttributeById(int32_t nameId);
    std::string NeedAttribute(std::string_view name);
    std::string GetAttributeById(int32_t nameId, std::string_view defaultText);
    std::string GetAttribute(std::string_view name, std::string_view defaultText);
    void SetAttributeById(int32_t nameId, std::string_view text);
    void SetAttribute(std::string_view name, std::string_view text);
    bool GetBoolAttributeById(int32_t nameId, bool defaultValue);
    bool GetBoolAttribute(std::string_view name, bool defaultValue);
    void SetBoolAttributeById(int32_t nameId, bool value);
    void SetBoolAttribute(std::string_view name, bool value);
    int32_t GetIntAttributeById(int32_t nameId, int32_t defaultValue);
    int32_t GetIntAttribute(std::string_view name, int32_t defaultValue);
    void SetIntAttributeById(int32_t nameId, int32_t value);
    void SetIntAttribute(std::string_view name, int32_t value);
    XmlDateTime GetDateTimeAttributeById(int32_t nameId, XmlDateTime defaultValue);
    XmlDateTime GetDateTimeAttribute(std::string_view name, XmlDateTime defaultValue);
    void SetDateTimeAttributeById(int32_t nameId, XmlDateTime value);
    void SetDateTimeAttribute(std::string_view name, XmlDateTime value);
    double GetFloatAttributeById(int32_t nameId, double defaultValue);
    double GetFloatAttribute(std::string_view name, double defaultValue);
    void SetFloatAttributeById(int32_t nameId, double value);
    void SetFloatAttribute(std::string_view name, double value);
    int32_t GetHexAttribute(std::string_view name, int32_t defaultValue);
    int32_t GetHexAttributeById(int32_t nameId, int32_t defaultValue);
    void SetHexAttribute(std::string_view name, int32_t value, int32_t digits);
    void SetHexAttributeById(int32_t nameId, int32_t value, int32_t digits);
    int32_t GetEnumAttribute(std::string_view name, std::span<const std::string> values, int32_t defaultValue);
    int32_t GetEnumAttributeById(int32_t nameId, std::span<const std::string> values, int32_t defaultValue);
    int32_t NeedEnumAttribute(std::string_view name, std::span<const std::string> values);
    int32_t NeedEnumAttributeById(int32_t nameId, std::span<const std::string> values);
    XmlValue GetValue(std::string_view path);
    void SetValue(std::string_view path, const XmlValue& value);
    virtual XmlPtr<IXmlElement> AsElement() { return nullptr; }
    virtual XmlPtr<IXmlText> AsText() { return nullptr; }
    virtual XmlPtr<IXmlCDATASection> AsCDATASection() { return nullptr; }
    virtual XmlPtr<IXmlComment> AsComment() { return nullptr; }
    virtual XmlPtr<IXmlProcessingInstruction> AsProcessingInstruction() { return nullptr; }

    // ---- Internal helpers ----
    // The node's own interface pointer (no count taken).
    virtual IXmlNode* Intf() noexcept = 0;
    // The attribute record with the name id, or null.
    TXmlAttrData* FindAttr(int32_t nameId) noexcept;
    // Sets an attribute (appending it when new) to a copy of value.
    void SetAttr(int32_t nameId, const XmlValue& value);
    // Sets an attribute, taking over value.
    void SetAttr(int32_t nameId, XmlValue&& value);
    // Removes an attribute when present.
    void RemoveAttr(int32_t nameId) noexcept;
    // Makes room for at least capacity attributes at once (the readers, which
    // know or can guess the count; nothing observable depends on the room).
    void ReserveAttrs(int32_t capacity);
    // Gives back the room for attributes beyond those held when the records
    // are the last memory cut from the node's arena (a reader, once it has
    // read a node's attributes).
    void FitAttrs() noexcept;
    // Appends an attribute whose name the node does not hold, taking over
    // value (the readers' index has looked for it).
    TXmlAttrData& AppendAttr(int32_t nameId, XmlValue&& value);
    // True when node is this node or stands anywhere in its subtree.
    bool Contains(const TXmlNode& node) const;
    // The nearest document of the Parent chain (itself included), or null.
    TXmlDocument* OwnerDocumentObject() noexcept;
    // True when the text of comments and CDATA keeps its whitespace here.
    bool KeepsWhitespace() noexcept;
    // Moves this subtree to another name table (ids translated).
    void MoveToNameTable(TXmlNameTable& table);
    // A copy of this node alone (no children) in arena, for CloneNode (a
    // document's copy is a document of its own, and arena may be null).
    virtual TXmlNode* CloneShallow(TXmlArena* arena) = 0;
    // Joined text of children (elements and documents).
    std::string JoinedChildText();
    // Copies the attributes of a node into this one, which has none (exactly
    // AttrCount records, their bytes in this node's arena).
    void CopyAttributesFrom(const TXmlNode& other);

    // ---- Memory ----
    // The arena of the nodes that this node makes: its own, or for a document
    // the arena of its content.
    virtual TXmlArena& CreationArena() { return ArenaOf(this); }
    // Memory for the node's arrays: from its arena, or for a document the heap.
    void* AllocateMemory(size_t bytes) { return InArena() ? ArenaOf(this).Allocate(bytes) : ::operator new(bytes); }
    // Gives back memory of AllocateMemory with its size.
    void FreeMemory(const void* block, size_t bytes) noexcept;
    // Called before the node comes to hold heap memory (a value or text set
    // by an edit): a node of an arena is listed to be finalised.
    void WillHoldHeap() {
        if (InArena()) NeedsFinalising();
    }
    // Frees the heap memory of the attributes and of the kind's own value.
    void Finalise() noexcept override;

protected:
    explicit TXmlNode(TXmlNameTable& table) noexcept : NameTableObj(&table) {}
    // A branch (TXmlBranch): it holds a store of its own.
    struct TBranchMark {};
    TXmlNode(TXmlNameTable& table, TBranchMark) noexcept : TXmlBase(BranchFlag), NameTableObj(&table) {}
    ~TXmlNode() override;

    TXmlBase*& QueueLink() noexcept override { return NextToDestroy_; }
    // Frees the heap memory of the kind's own value or text (Finalise).
    virtual void FinaliseOwn() noexcept {}
    // Takes table as the node's own, counted by its arena or by itself.
    void ReplaceNameTable(TXmlNameTable& table);
    // Lets go of the children and attributes, as the node goes: a branch
    // from its own destructor, while its store still lives.
    void ReleaseContent() noexcept;

private:
    static constexpr uintptr_t SingleChildTag = TXmlNodeStore::SingleChildTag;
    static constexpr uint32_t BranchFlag = KindFlagA;
    static constexpr uint32_t SideStoreFlag = KindFlagB;  // a leaf whose store its arena keeps

    // The store's Children_, or 0 without a store.
    uintptr_t ChildWord() const noexcept {
        const TXmlNodeStore* store = Store();
        return store != nullptr ? store->Children_ : 0;
    }
    // The store beside a leaf, or null.
    TXmlNodeStore* LeafStore() noexcept;
    // Makes the store beside a leaf that has none.
    TXmlNodeStore& MakeLeafStore();
    // Lets go of the store beside a leaf (its destruction).
    void ForgetSideStore() noexcept;

    // Makes the child list with room for capacity nodes, taking over a
    // single child.
    TXmlNodeList& MakeChildList(int32_t capacity);
    // MakeChildRoom when there is no list yet, or it needs room for hint.
    void MakeFirstChildRoom(int32_t hint);
    TXmlNodeStore& GrowAttrs();
    void ResizeAttrs(int32_t capacity);
    TXmlNode* FindChildById(int32_t nameId) noexcept;
    bool ChildHasName(TXmlNode& child, int32_t nameId) noexcept;
};

// ----------------------------------------------------------------------------
// TXmlNodeOf
// ----------------------------------------------------------------------------

// A node of class TImpl (TXmlNode or one of its abstract kinds) handing out
// TIntf: each operation of IXmlNode goes to TImpl's. The concrete kind
// defines NodeNameId, NodeType and the two Text operations, which then stand
// for both TXmlNode's and the interface's.
template <class TIntf, class TImpl = TXmlNode>
class TXmlNodeOf : public TXmlInterfaceOf<TIntf, TImpl> {
public:
    IXmlNode* Intf() noexcept final { return this; }

    XmlPtr<IXmlNameTable> NameTable() override { return TImpl::NameTable(); }
    std::string NodeName() override { return TImpl::NodeName(); }
    ValueKind ValueType() override { return TImpl::ValueType(); }
    XmlValue NodeValue() override { return TImpl::NodeValue(); }
    void SetNodeValue(const XmlValue& value) override { TImpl::SetNodeValue(value); }
    std::string Xml() override { return TImpl::Xml(); }
    XmlPtr<IXmlNode> CloneNode(bool deep) override { return TImpl::CloneNode(deep); }
    XmlPtr<IXmlNode> ParentNode() override { return TImpl::ParentNode(); }
    XmlPtr<IXmlDocument> OwnerDocument() override { return TImpl::OwnerDocument(); }
    XmlPtr<IXmlNodeList> ChildNodes() override { return TImpl::ChildNodes(); }
    void AppendChild(const XmlPtr<IXmlNode>& node) override { TImpl::AppendChild(node); }
    void InsertBefore(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& refChild) override {
        TImpl::InsertBefore(newChild, refChild);
    }
    void ReplaceChild(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& oldChild) override {
        TImpl::ReplaceChild(newChild, oldChild);
    }
    int32_t RemoveChild(const XmlPtr<IXmlNode>& node) override { return TImpl::RemoveChild(node); }
    XmlPtr<IXmlElement> AppendElementById(int32_t nameId) override { return TImpl::AppendElementById(nameId); }
    XmlPtr<IXmlElement> AppendElement(std::string_view name) override { return TImpl::AppendElement(name); }
    XmlPtr<IXmlText> AppendText(std::string_view text) override { return TImpl::AppendText(text); }
    XmlPtr<IXmlCDATASection> AppendCDATA(std::string_view text) override { return TImpl::AppendCDATA(text); }
    XmlPtr<IXmlComment> AppendComment(std::string_view text) override { return TImpl::AppendComment(text); }
    XmlPtr<IXmlProcessingInstruction> AppendProcessingInstructionById(int32_t targetId,
                                                                      std::string_view data) override {
        return TImpl::AppendProcessingInstructionById(targetId, data);
    }
    XmlPtr<IXmlProcessingInstruction> AppendProcessingInstruction(std::string_view target,
                                                                  std::string_view data) override {
        return TImpl::AppendProcessingInstruction(target, data);
    }
    std::string GetChildText(std::string_view name, std::string_view defaultText) override {
        return TImpl::GetChildText(name, defaultText);
    }
    std::string GetChildTextById(int32_t nameId, std::string_view defaultText) override {
        return TImpl::GetChildTextById(nameId, defaultText);
    }
    void SetChildText(std::string_view name, std::string_view text) override { TImpl::SetChildText(name, text); }
    void SetChildTextById(int32_t nameId, std::string_view text) override { TImpl::SetChildTextById(nameId, text); }
    XmlPtr<IXmlNode> NeedChildById(int32_t nameId) override { return TImpl::NeedChildById(nameId); }
    XmlPtr<IXmlNode> NeedChild(std::string_view name) override { return TImpl::NeedChild(name); }
    XmlPtr<IXmlNode> EnsureChildById(int32_t nameId) override { return TImpl::EnsureChildById(nameId); }
    XmlPtr<IXmlNode> EnsureChild(std::string_view name) override { return TImpl::EnsureChild(name); }
    void RemoveAllChildren() override { TImpl::RemoveAllChildren(); }
    XmlPtr<IXmlNodeList> SelectNodes(std::string_view name) override { return TImpl::SelectNodes(name); }
    XmlPtr<IXmlNode> SelectSingleNode(std::string_view name) override { return TImpl::SelectSingleNode(name); }
    XmlPtr<IXmlElement> FindElement(std::string_view name, std::string_view attrName,
                                    const XmlValue& attrValue) override {
        return TImpl::FindElement(name, attrName, attrValue);
    }
    int32_t AttrCount() override { return TImpl::AttrCount(); }
    int32_t AttrNameId(int32_t index) override { return TImpl::AttrNameId(index); }
    std::string AttrName(int32_t index) override { return TImpl::AttrName(index); }
    void RemoveAttribute(std::string_view name) override { TImpl::RemoveAttribute(name); }
    void RemoveAttributeById(int32_t nameId) override { TImpl::RemoveAttributeById(nameId); }
    void RemoveAllAttributes() override { TImpl::RemoveAllAttributes(); }
    bool HasAttributeById(int32_t nameId) override { return TImpl::HasAttributeById(nameId); }
    bool HasAttribute(std::string_view name) override { return TImpl::HasAttribute(name); }
    ValueKind AttributeTypeById(int32_t nameId) override { return TImpl::AttributeTypeById(nameId); }
    ValueKind AttributeType(std::string_view name) override { return TImpl::AttributeType(name); }
    XmlValue GetVarAttributeById(int32_t nameId, const XmlValue& defaultValue) override {
        return TImpl::GetVarAttributeById(nameId, defaultValue);
    }
    XmlValue GetVarAttribute(std::string_view name, const XmlValue& defaultValue) override {
        return TImpl::GetVarAttribute(name, defaultValue);
    }
    void SetVarAttributeById(int32_t nameId, const XmlValue& value) override {
        TImpl::SetVarAttributeById(nameId, value);
    }
    void SetVarAttribute(std::string_view name, const XmlValue& value) override { TImpl::SetVarAttribute(name, value); }
    std::string NeedAttributeById(int32_t nameId) override { return TImpl::NeedAttributeById(nameId); }
    std::string NeedAttribute(std::string_view name) override { return TImpl::NeedAttribute(name); }
    std::string GetAttributeById(int32_t nameId, std::string_view defaultText) override {
        return TImpl::GetAttributeById(nameId, defaultText);
    }
    std::string GetAttribute(std::string_view name, std::string_view defaultText) override {
        return TImpl::GetAttribute(name, defaultText);
    }
    void SetAttributeById(int32_t nameId, std::string_view text) override { TImpl::SetAttributeById(nameId, text); }
    void SetAttribute(std::string_view name, std::string_view text) override { TImpl::SetAttribute(name, text); }
    bool GetBoolAttributeById(int32_t nameId, bool defaultValue) override {
        return TImpl::GetBoolAttributeById(nameId, defaultValue);
    }
    bool GetBoolAttribute(std::string_view name, bool defaultValue) override {
        return TImpl::GetBoolAttribute(name, defaultValue);
    }
    void SetBoolAttributeById(int32_t nameId, bool value) override { TImpl::SetBoolAttributeById(nameId, value); }
    void SetBoolAttribute(std::string_view name, bool value) override { TImpl::SetBoolAttribute(name, value); }
    int32_t GetIntAttributeById(int32_t nameId, int32_t defaultValue) override {
        return TImpl::GetIntAttributeById(nameId, defaultValue);
    }
    int32_t GetIntAttribute(std::string_view name, int32_t defaultValue) override {
        return TImpl::GetIntAttribute(name, defaultValue);
    }
    void SetIntAttributeById(int32_t nameId, int32_t value) override { TImpl::SetIntAttributeById(nameId, value); }
    void SetIntAttribute(std::string_view name, int32_t value) override { TImpl::SetIntAttribute(name, value); }
    XmlDateTime GetDateTimeAttributeById(int32_t nameId, XmlDateTime defaultValue) override {
        return TImpl::GetDateTimeAttributeById(nameId, defaultValue);
    }
    XmlDateTime GetDateTimeAttribute(std::string_view name, XmlDateTime defaultValue) override {
        return TImpl::GetDateTimeAttribute(name, defaultValue);
    }
    void SetDateTimeAttributeById(int32_t nameId, XmlDateTime value) override {
        TImpl::SetDateTimeAttributeById(nameId, value);
    }
    void SetDateTimeAttribute(std::string_view name, XmlDateTime value) override {
        TImpl::SetDateTimeAttribute(name, value);
    }
    double GetFloatAttributeById(int32_t nameId, double defaultValue) override {
        return TImpl::GetFloatAttributeById(nameId, defaultValue);
    }
    double GetFloatAttribute(std::string_view name, double defaultValue) override {
        return TImpl::GetFloatAttribute(name, defaultValue);
    }
    void SetFloatAttributeById(int32_t nameId, double value) override { TImpl::SetFloatAttributeById(nameId, value); }
    void SetFloatAttribute(std::string_view name, double value) override { TImpl::SetFloatAttribute(name, value); }
    int32_t GetHexAttribute(std::string_view name, int32_t defaultValue) override {
        return TImpl::GetHexAttribute(name, defaultValue);
    }
    int32_t GetHexAttributeById(int32_t nameId, int32_t defaultValue) override {
        return TImpl::GetHexAttributeById(nameId, defaultValue);
    }
    void SetHexAttribute(std::string_view name, int32_t value, int32_t digits) override {
        TImpl::SetHexAttribute(name, value, digits);
    }
    void SetHexAttributeById(int32_t nameId, int32_t value, int32_t digits) override {
        TImpl::SetHexAttributeById(nameId, value, digits);
    }
    int32_t GetEnumAttribute(std::string_view name, std::span<const std::string> values,
                             int32_t defaultValue) override {
        return TImpl::GetEnumAttribute(name, values, defaultValue);
    }
    int32_t GetEnumAttributeById(int32_t nameId, std::span<const std::string> values, int32_t defaultValue) override {
        return TImpl::GetEnumAttributeById(nameId, values, defaultValue);
    }
    int32_t NeedEnumAttribute(std::string_view name, std::span<const std::string> values) override {
        return TImpl::NeedEnumAttribute(name, values);
    }
    int32_t NeedEnumAttributeById(int32_t nameId, std::span<const std::string> values) override {
        return TImpl::NeedEnumAttributeById(nameId, values);
    }
    XmlValue GetValue(std::string_view path) override { return TImpl::GetValue(path); }
    void SetValue(std::string_view path, const XmlValue& value) override { TImpl::SetValue(path, value); }
    XmlPtr<IXmlElement> AsElement() override { return TImpl::AsElement(); }
    XmlPtr<IXmlText> AsText() override { return TImpl::AsText(); }
    XmlPtr<IXmlCDATASection> AsCDATASection() override { return TImpl::AsCDATASection(); }
    XmlPtr<IXmlComment> AsComment() override { return TImpl::AsComment(); }
    XmlPtr<IXmlProcessingInstruction> AsProcessingInstruction() override { return TImpl::AsProcessingInstruction(); }

protected:
    using TXmlInterfaceOf<TIntf, TImpl>::TXmlInterfaceOf;
};

// ----------------------------------------------------------------------------
// TXmlBranch
// ----------------------------------------------------------------------------

// The kinds that keep their attributes and children in fields of their own:
// elements, documents and instructions.
class TXmlBranch : public TXmlNode {
public:
    TXmlNodeStore Store_;

protected:
    // A branch with its own name id (an element's, an instruction's target).
    explicit TXmlBranch(TXmlNameTable& table, int32_t ownNameId = 0) noexcept : TXmlNode(table, TBranchMark{}) {
        Store_.OwnNameId = ownNameId;
    }
    ~TXmlBranch() override { ReleaseContent(); }
};

inline const TXmlNodeStore* TXmlNode::Store() const noexcept {
    return const_cast<TXmlNode*>(this)->Store();
}

inline TXmlNodeStore* TXmlNode::Store() noexcept {
    const uint32_t flags = Flags();
    if ((flags & BranchFlag) != 0) [[likely]]
        return &static_cast<TXmlBranch*>(this)->Store_;
    return LeafStore();
}

// ----------------------------------------------------------------------------
// TXmlElement
// ----------------------------------------------------------------------------

// An element: name id, stored value, attributes and children.
class TXmlElement final : public TXmlNodeOf<IXmlElement, TXmlBranch> {
public:
    // A new element with the name id in the table.
    TXmlElement(TXmlNameTable& table, int32_t nameId) noexcept : TXmlNodeOf(table, nameId) {}
    ~TXmlElement() override;

    // The stored value (Empty when none was ever set).
    const XmlValue& StoredValue() const noexcept { return StoredValue_ != nullptr ? *StoredValue_ : NoValue; }
    // The stored value to write, its room made in the element's arena on
    // first use (std::bad_alloc).
    XmlValue& NeedStoredValue();

    void SetNodeNameId(int32_t id) override { Store_.OwnNameId = id; }
    int32_t NodeNameId() override { return Store_.OwnNameId; }
    int32_t NodeType() override { return ELEMENT_NODE; }
    std::string Text() override;
    void SetText(std::string_view text) override;
    ValueKind ValueType() override;
    XmlValue NodeValue() override;
    void SetNodeValue(const XmlValue& value) override;
    XmlPtr<IXmlElement> AsElement() override { return this; }
    void SetCDATA(std::string_view text) override;
    void SetBinaryData(const void* buffer, int32_t size, int32_t lineLength) override;
    std::string BinaryData() override;
    TXmlNode* CloneShallow(TXmlArena* arena) override;

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }
    void FinaliseOwn() noexcept override {
        if (StoredValue_ != nullptr) StoredValue_->Clear();
    }

private:
    static const XmlValue NoValue;

    void RemoveTextContent();

    // Most elements of a read document hold children and no stored value:
    // the value lies beside the element, made when first set.
    XmlValue* StoredValue_ = nullptr;
};

// ----------------------------------------------------------------------------
// TXmlText
// ----------------------------------------------------------------------------

// A text node holding a typed value.
class TXmlText final : public TXmlNodeOf<IXmlText> {
public:
    // A new text node with the value (whose bytes lie in the node's arena).
    TXmlText(TXmlNameTable& table, XmlValue value) noexcept : TXmlNodeOf(table), Value(std::move(value)) {}

    XmlValue Value;

    int32_t NodeNameId() override { return NameTableObj->TextId; }
    int32_t NodeType() override { return TEXT_NODE; }
    std::string Text() override { return ValueToText(Value); }
    void SetText(std::string_view text) override;
    ValueKind ValueType() override { return Value.Kind(); }
    XmlValue NodeValue() override { return Value; }
    void SetNodeValue(const XmlValue& value) override;
    XmlPtr<IXmlText> AsText() override { return this; }
    TXmlNode* CloneShallow(TXmlArena* arena) override;

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }
    void FinaliseOwn() noexcept override { Value.Clear(); }
};

// ----------------------------------------------------------------------------
// TNodeString
// ----------------------------------------------------------------------------

// The 8-bit text of a CDATA section, a comment or an instruction, in 16
// bytes: a short text inline, a longer one in the node's arena or, once an
// edit has set it, on the heap. Reads as a std::string_view.
class TNodeString {
public:
    // The empty text.
    TNodeString() noexcept = default;
    // The text of a String value (TXmlArena::Text).
    explicit TNodeString(XmlValue text) noexcept : Text_(std::move(text)) {}

    // The bytes.
    std::string_view View() const noexcept { return Text_.StringPayload(); }
    operator std::string_view() const noexcept { return View(); }
    bool empty() const noexcept { return View().empty(); }
    size_t size() const noexcept { return View().size(); }
    char operator[](size_t index) const noexcept { return View()[index]; }
    // Replaces the text by a heap copy of text (TXmlNode::WillHoldHeap first).
    void assign(std::string_view text) { Text_ = XmlValue::FromString(text); }
    // Frees a heap copy (finalising).
    void Clear() noexcept { Text_.Clear(); }

private:
    XmlValue Text_;
};

// ----------------------------------------------------------------------------
// TXmlCharacterData, TXmlCDATASection, TXmlComment
// ----------------------------------------------------------------------------

// The common part of CDATA sections and comments: a plain text.
class TXmlCharacterData : public TXmlNode {
public:
    TNodeString Data;

    std::string Text() override;
    void SetText(std::string_view text) override;

protected:
    TXmlCharacterData(TXmlNameTable& table, XmlValue text) noexcept : TXmlNode(table), Data(std::move(text)) {}
    void FinaliseOwn() noexcept override { Data.Clear(); }
};

// A CDATA section.
class TXmlCDATASection final : public TXmlNodeOf<IXmlCDATASection, TXmlCharacterData> {
public:
    // A new section with the text (a String value of the node's arena).
    TXmlCDATASection(TXmlNameTable& table, XmlValue text) noexcept : TXmlNodeOf(table, std::move(text)) {}

    int32_t NodeNameId() override { return NameTableObj->CDataId; }
    std::string Text() override { return TXmlCharacterData::Text(); }
    void SetText(std::string_view text) override { TXmlCharacterData::SetText(text); }
    int32_t NodeType() override { return CDATA_SECTION_NODE; }
    XmlPtr<IXmlCDATASection> AsCDATASection() override { return this; }
    TXmlNode* CloneShallow(TXmlArena* arena) override;

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }
};

// A comment.
class TXmlComment final : public TXmlNodeOf<IXmlComment, TXmlCharacterData> {
public:
    // A new comment with the text (a String value of the node's arena).
    TXmlComment(TXmlNameTable& table, XmlValue text) noexcept : TXmlNodeOf(table, std::move(text)) {}

    int32_t NodeNameId() override { return NameTableObj->CommentId; }
    std::string Text() override { return TXmlCharacterData::Text(); }
    void SetText(std::string_view text) override { TXmlCharacterData::SetText(text); }
    int32_t NodeType() override { return COMMENT_NODE; }
    XmlPtr<IXmlComment> AsComment() override { return this; }
    TXmlNode* CloneShallow(TXmlArena* arena) override;

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }
};

// ----------------------------------------------------------------------------
// TXmlProcessingInstruction
// ----------------------------------------------------------------------------

// A processing instruction: target id and data text, or attributes for a
// declaration that was read.
class TXmlProcessingInstruction final : public TXmlNodeOf<IXmlProcessingInstruction, TXmlBranch> {
public:
    // A new instruction with the target id and data text (a String value of
    // the node's arena).
    TXmlProcessingInstruction(TXmlNameTable& table, int32_t targetId, XmlValue data) noexcept
        : TXmlNodeOf(table, targetId), Data(std::move(data)) {}

    TNodeString Data;

    void SetNodeNameId(int32_t id) override { Store_.OwnNameId = id; }
    int32_t NodeNameId() override { return Store_.OwnNameId; }
    int32_t NodeType() override { return PROCESSING_INSTRUCTION_NODE; }
    std::string Text() override { return std::string(Data.View()); }
    void SetText(std::string_view text) override;
    XmlPtr<IXmlProcessingInstruction> AsProcessingInstruction() override { return this; }
    TXmlNode* CloneShallow(TXmlArena* arena) override;

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }
    void FinaliseOwn() noexcept override { Data.Clear(); }
};

// ----------------------------------------------------------------------------
// TXmlDocument
// ----------------------------------------------------------------------------

// A document: the root of a tree. It lies on the heap and owns the arena of
// its content, which a load replaces whole.
class TXmlDocument final : public TXmlNodeOf<IXmlDocument, TXmlBranch> {
public:
    // A new, empty document on the table.
    explicit TXmlDocument(TXmlNameTable& table) noexcept : TXmlNodeOf(table) { table.AddRef(); }
    ~TXmlDocument() override;

    bool KeepWhitespace_ = DefaultKeepWhitespace;

    int32_t NodeNameId() override { return NameTableObj->DocumentId; }
    int32_t NodeType() override { return DOCUMENT_NODE; }
    std::string Text() override { return JoinedChildText(); }
    void SetText(std::string_view text) override;
    TXmlNode* CloneShallow(TXmlArena* arena) override;
    TXmlDocument* DocumentObject() noexcept override { return this; }
    TXmlArena& CreationArena() override;

    XmlPtr<IXmlElement> DocumentElement() override;
    std::string BinaryString() override;
    bool KeepWhitespace() override { return KeepWhitespace_; }
    void SetKeepWhitespace(bool value) override { KeepWhitespace_ = value; }
    XmlPtr<IXmlElement> NewDocumentById(std::string_view version, std::string_view encoding,
                                        int32_t rootNameId) override;
    XmlPtr<IXmlElement> NewDocument(std::string_view version, std::string_view encoding,
                                    std::string_view rootName) override;
    XmlPtr<IXmlElement> CreateElementById(int32_t nameId) override;
    XmlPtr<IXmlElement> CreateElement(std::string_view name) override;
    XmlPtr<IXmlText> CreateText(std::string_view text) override;
    XmlPtr<IXmlCDATASection> CreateCDATASection(std::string_view text) override;
    XmlPtr<IXmlComment> CreateComment(std::string_view text) override;
    XmlPtr<IXmlProcessingInstruction> CreateProcessingInstruction(std::string_view target,
                                                                  std::string_view data) override;
    XmlPtr<IXmlProcessingInstruction> CreateProcessingInstructionById(int32_t targetId, std::string_view data) override;
    void LoadFromString(std::string_view text) override;
    void LoadBinaryFromString(std::string_view text) override;
    void LoadFromStream(TXmlStream& stream) override;
    void Load(std::string_view fileName) override;
    void LoadFromResource(std::string_view type, std::string_view name) override;
    void SaveToStream(TXmlStream& stream) override;
    void Save(std::string_view fileName) override;
    void SaveBinaryToStream(TXmlStream& stream, uint32_t options) override;
    void SaveBinary(std::string_view fileName, uint32_t options) override;

    // Removes all children and attributes (the start of every load).
    void ClearContent();
    // Removes all children: the arena of the content goes whole when nothing
    // outside the document refers into it, and the next node made begins a
    // new one.
    void DropContent() noexcept;
    // Takes a new, empty name table of 4096 buckets (binary loads).
    TXmlNameTable& ReplaceWithFreshNameTable();

protected:
    TXmlBlock Block() const noexcept override { return {this, sizeof *this}; }

private:
    TXmlArena* Content_ = nullptr;  // owned; null until a node is made
};

// ----------------------------------------------------------------------------
// Inline operations
// ----------------------------------------------------------------------------

inline void TXmlNodeList::AppendNew(TXmlNode* node) noexcept {
    Items_[Count_++] = node;
    TXmlArena* home = Arena();
    if (home != nullptr && node->Arena() == home) {
        node->SetFirstLink();  // nobody else can see the node yet
    } else {
        node->AddLinkFrom(home);
    }
    if (Owner_ != nullptr) node->Parent = Owner_;
}

inline void TXmlNodeList::AppendOwn(TXmlNode* node) noexcept {
    Items_[Count_++] = node;
    node->SetFirstLink();  // nobody else can see the node yet
    node->Parent = Owner_;
}

inline void TXmlNode::AppendNewChild(TXmlNode* node) noexcept {
    if (TXmlNodeList* list = MadeChildList()) {
        list->AppendNew(node);
        return;
    }
    node->SetFirstLink();  // nobody else can see the node yet
    node->Parent = this;
    Store()->Children_ = reinterpret_cast<uintptr_t>(node) | SingleChildTag;  // made by MakeChildRoom
}

// ----------------------------------------------------------------------------
// Making nodes
// ----------------------------------------------------------------------------

// A new node of kind T on table in arena, which then counts the table.
template <class T, class... TArgs>
T* MakeNode(TXmlArena& arena, TXmlNameTable& table, TArgs&&... args) {
    arena.UseTable(table);
    return MakeObject<T>(&arena, table, std::forward<TArgs>(args)...);
}

}  // namespace AnsiXml
