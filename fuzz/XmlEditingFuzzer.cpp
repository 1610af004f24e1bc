// Fuzz target xml-editing: the editing interfaces driven by a script
// (EditingScript.h) over a few documents, held nodes and held lists, and
// checked after every step against a small model of the trees that the
// target keeps itself.
//
// The model holds, per node, its kind, name, attributes in order, text, its
// children in order, its Parent and its name table, and counts who holds it
// (slots, child lists, held lists), so it knows which nodes live. After every
// step, for every living node: the library gives the predicted Parent (a node
// added to a second parent without leaving the first names the second, and
// the first letting go of it leaves that link), every Parent holds the node
// among its children, OwnerDocument is the first document up the Parent
// chain, the children are the very nodes predicted, in order, each first
// child element of a name is found by that name, and the attributes and name
// table are those predicted. For held nodes, documents and lists, Text and
// Xml equal the model's rendering. Adding a node into its own subtree must
// fail and change nothing. Memory is checked by the sanitizers: a node the
// model thinks alive is used, so one freed too early is a use after free,
// and one kept too long a leak.
//
// Only the public interfaces are used, so the target checks any
// implementation of them (another allocator, an arena per document).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "EditingScript.h"
#include "FuzzFindings.h"

using namespace AnsiXml;
using namespace DolmenFuzz;

namespace {

// ---- Limits and alphabets ----

constexpr int MaxSteps = 160;
// Operations that make nodes add the most they may need to Live_ and compare with this before they
// touch the library. When the sum is too large they return with nothing done, so library and model
// stay in step. LoadText reserves 12 that way and SetCDATA 3.
constexpr int MaxLiveNodes = 120;
// Most nodes that one node's text may show: a node standing in several
// lists is written once for each, so sizes multiply.
constexpr int64_t MaxExpanded = 1500;

// ExpectOutcome compares the whole message with the library's, so a change of wording or encoding
// there must be made here too.
constexpr const char* OwnSubtree = "Узел не может быть добавлен в собственное поддерево";
constexpr const char* InvalidCast = "Invalid class typecast";
// The failure that SelectNodes and SelectSingleNode must give for each of RefusedNames.
constexpr const char* NotSupported = "Данная возможность не поддерживается AnsiXml";

// Names: plain, with a colon, a windows-1251 letter; then ones that a
// selection refuses.
const char* const Names[] = {"a", "b", "item", "r", "x:y", "_z.1", "\xB8"};
// Scripts pick an index below NameCount. Two places stretch the range: NewDocument picks from
// NameCount + 1 values, where 0 means no root element, and the selections pick from NameCount + 4
// to reach RefusedNames as well.
constexpr int NameCount = sizeof Names / sizeof Names[0];
// A selection's index goes on past Names: with seven names, 7 stands for the empty string and 10
// for "1a". The 4 in the two selection cases of Step is the length of this array, so both must
// change together.
const char* const RefusedNames[] = {"", "a/b", "@a", "1a"};
// Each text reaches a branch of the rendering: the empty one adds nothing to Text, " pad " is
// trimmed in CDATA and comments, the markup characters are escaped, the line break moves an end
// tag to its own line, and "c]]>d" must be split over two CDATA sections.
const char* const Texts[] = {"", "t", "a b", " pad ", "x&y<z>\"q\"", "line\r\nbreak", "c]]>d", "--"};
constexpr int TextCount = sizeof Texts / sizeof Texts[0];

// ---- The model ----

enum class TKind : int32_t {
    // The values are the library's own node type constants, so CheckNode can compare NodeType with
    // a plain cast.
    Element = ELEMENT_NODE,
    Text = TEXT_NODE,
    CData = CDATA_SECTION_NODE,
    Instruction = PROCESSING_INSTRUCTION_NODE,
    Comment = COMMENT_NODE,
    Document = DOCUMENT_NODE,
};

using TAttrs = std::vector<std::pair<std::string, std::string>>;

// A node as the model sees it.
struct TNode {
    TKind Kind;
    std::string Name;   // elements and instructions
    TAttrs Attrs;       // in the order first set
    // An element keeps this value while it has children, but Text and Xml show it only when there
    // are none. It shows again once the last child has been removed.
    std::string Value;  // text, data, or an element's stored value
    // Ids into Nodes_. The same id may stand here twice and in the lists of several parents, so
    // the trees may share nodes. Each occurrence counts once in the child's Refs.
    std::vector<int> Children;
    // A link back that counts nothing in Refs: a parent may go while the child lives on, and
    // Release then clears the link.
    int Parent = -1;
    // An index into Tables_, not an id inside a name table.
    int Table = 0;
    // At zero the node goes. No node can stand below itself, because the own-subtree additions are
    // refused, so counting alone is enough to end every node.
    int Refs = 0;       // slots, lists and held lists holding it
    int List = -1;      // the model list of its children, once a slot held it
    bool Keep = false;  // documents: KeepWhitespace
    // A node that has gone keeps its entry in Nodes_ with this set to false, so the ids of the
    // others never shift.
    bool Alive = true;
    IXmlNode* Lib = nullptr;  // the library's node, used only while alive
};

// A node list held by a slot: a node's child list, or one of no node (a
// selection, or a child list whose node has gone).
struct TList {
    // While this names a node, Items stays empty and the entries are that node's Children. The
    // list counts no reference on the node, so holding a list doesn't keep its owner alive.
    int Owner = -1;          // the living node whose children it lists, or -1
    std::vector<int> Items;  // the entries when it has no owner
    // The owner's share is 1 from the moment ListOf makes the entry. A child list can therefore
    // reach zero only after its owner has gone.
    int Refs = 0;            // slots, and the owner
    IXmlNodeList* Lib = nullptr;
};

// A node of a document read from text.
struct TShape {
    TKind Kind;
    const char* Name;
    TAttrs Attrs;
    const char* Value;
    std::vector<TShape> Children;
};

// The documents in XML text that a script may load: what each leaves, with
// whitespace dropped and kept, and the failure, if any.
struct TLoad {
    const char* Text;
    std::vector<TShape> Dropped;
    std::vector<TShape> Kept;
    // Null when the load must succeed. Otherwise the shapes above are what the document holds
    // after the failure.
    const char* Failure;
};

// With whitespace kept, a text node, empty or not, stands wherever two pieces
// of markup meet.
const std::vector<TLoad>& Loads() {
    using K = TKind;
    // Being static, it can be used in the lambda below without a capture. The list is built on the
    // first call and lives to the end of the process, so BuildShapes may keep pointers into it.
    static const TShape empty{K::Text, "", {}, "", {}};
    static const std::vector<TLoad> loads = [] {
        std::vector<TLoad> all;
        const TShape c{K::Element, "c", {}, "", {}};
        const TShape d{K::Element, "d", {{"e", "2"}}, "", {{K::Text, "", {}, "inner", {}}}};
        const TShape text{K::Text, "", {}, "text", {}};
        const TShape note{K::Comment, "", {}, "note", {}};
        // With whitespace dropped this gives 6 nodes, with it kept 10: an empty text stands before
        // r, before c, between the comment and d, and after d. None stands next to "text" or
        // "inner", which fill their gaps themselves, and none after the end tag of r, where the
        // input ends.
        all.push_back(
            {"<r a=\"1\" b='x'><c/>text<!--note--><d e=\"2\">inner</d></r>",
             {{K::Element, "r", {{"a", "1"}, {"b", "x"}}, "", {c, text, note, d}}},
             {empty, {K::Element, "r", {{"a", "1"}, {"b", "x"}}, "", {empty, c, text, note, empty, d, empty}}},
             nullptr});
        // A declaration that was read holds its parts as attributes and has no data. One made by
        // CreateXmlDocument or NewDocument holds the same parts as one string of data, as the
        // model builds it in those operations.
        const TShape declaration{K::Instruction, "xml", {{"version", "1.0"}, {"encoding", "windows-1251"}}, "", {}};
        const TShape r{K::Element, "r", {}, "", {}};
        all.push_back({"<?xml version=\"1.0\" encoding=\"windows-1251\"?><r/>",
                       {declaration, r},
                       {empty, declaration, empty, r},
                       nullptr});
        const TShape top{K::Comment, "", {}, " top ", {}};
        const TShape raw{K::CData, "", {}, " raw ", {}};
        const TShape p{K::Instruction, "p", {}, " data", {}};
        const TShape amp{K::Text, "", {}, "&", {}};
        // The values are stored untrimmed even with whitespace dropped; trimming happens when Text
        // is asked for. The instruction's data keeps the blank before it, so Xml, which puts a
        // blank of its own after the target, shows two.
        all.push_back({"<!-- top --><r><![CDATA[ raw ]]><?p data?>&amp;</r>",
                       {top, {K::Element, "r", {}, "", {raw, p, amp}}},
                       {empty, top, empty, {K::Element, "r", {}, "", {empty, raw, empty, p, amp}}},
                       nullptr});
        const TShape ct{K::Element, "c", {}, "", {{K::Text, "", {}, "t", {}}}};
        // The input ends inside the start tag of the second c. That element leaves nothing, while
        // r and the finished c stay. With whitespace kept, the empty text before the unfinished
        // tag has already been added.
        all.push_back({"<r x='1'><c>t</c><c",
                       {{K::Element, "r", {{"x", "1"}}, "", {ct}}},
                       {empty, {K::Element, "r", {{"x", "1"}}, "", {empty, ct, empty}}},
                       "Не завершено определение элемента"});
        // Text of nothing but whitespace disappears when whitespace is dropped. When it is kept,
        // the line break with its tab and the single blank become two text nodes.
        all.push_back(
            {"<r>\r\n\t<c/> </r>",
             {{K::Element, "r", {}, "", {c}}},
             {empty, {K::Element, "r", {}, "", {{K::Text, "", {}, "\r\n\t", {}}, c, {K::Text, "", {}, " ", {}}}}},
             nullptr});
        // An empty text is no failure: it leaves the document without children, which also tests
        // that a load clears what was there.
        all.push_back({"", {}, {}, nullptr});
        return all;
    }();
    return loads;
}

// ---- The script ----

// The bytes of an input read one at a time; zeros once it has ended.
class TScript {
public:
    // The bytes aren't copied, so the input must outlive the script.
    TScript(const uint8_t* data, size_t size) : P_(data), End_(data + size) {}

    bool Done() const noexcept { return P_ >= End_; }
    // Run asks Done only between steps, so a step that starts on the last byte still gets all its
    // arguments, as zeros.
    uint8_t Byte() noexcept { return P_ < End_ ? *P_++ : 0; }
    // Gives 0 to count - 1, and count must not be zero. One byte is read, so counts above 256
    // would leave values that no script can reach. For example, byte 250 with a count of 7 gives
    // 5.
    int Pick(int count) noexcept { return Byte() % count; }

private:
    const uint8_t* P_;
    const uint8_t* End_;
};

// ---- The run ----

class TEditing {
public:
    TEditing();
    ~TEditing();
    TEditing(const TEditing&) = delete;
    TEditing& operator=(const TEditing&) = delete;

    // Runs the script, checking after every step.
    void Run(TScript& script);

private:
    // ---- Operations ----
    void Step(TEditOp op, TScript& script);
    // A table of 0 or 1 takes one of the two shared tables and 2 makes a new one. A root of 0
    // gives an empty document and any other value gives Names[root - 1].
    void NewDocument(int doc, int table, int root);
    void Create(int doc, int slot, int kind, int name, int text);
    void AppendNew(int parent, int slot, int kind, int name, int text);
    void AddChild(int parent, int child, int before);
    // As in AddChild and RemoveChild, a slot number of NodeSlots stands for a null interface, just
    // like a slot that happens to be empty.
    void ReplaceChild(int parent, int newChild, int oldChild);
    void RemoveChild(int parent, int child);
    void MoveToDocument(int slot, int doc);
    void CloneNode(int source, int slot, bool deep);
    void SetAttribute(int slot, const std::string& name, const std::string& value, bool byId, bool isInt);
    void RemoveAttribute(int slot, const std::string& name, bool byId);
    void SetText(int slot, const std::string& text);
    void SelectNodes(int slot, int name, int list);
    void SelectSingleNode(int slot, int name, int result);
    void HoldChildList(int slot, int list);
    void LoadText(int doc, int which);
    void MakeNewDocument(int doc, int name);
    int NamedChild(int node, const std::string& name) const;
    int AppendElement(int slot, const std::string& name);
    void SetChildText(int slot, int name, const std::string& text);
    void EnsureChild(int slot, int name, int result);
    void SetCDATA(int slot, const std::string& text);

    // ---- The model's bookkeeping ----
    int AddNode(TNode node, IXmlNode* lib);
    // Leaves the library pointer null and the count at zero. Before the step ends the caller must
    // give the node its pointer through Learn, since CheckNode dereferences it, and a holder
    // through Hold or Adopt.
    int NewNode(TKind kind, int table, const std::string& name, const std::string& value);
    void Hold(int& slot, int node);
    void HoldList(int& slot, int list);
    void ReleaseNode(int node);
    void ReleaseList(int list);
    void Release(std::vector<std::pair<bool, int>> work);
    void Adopt(int parent, int child, int index);
    void LetGo(int parent, int child);
    void ClearChildren(int parent);
    void MoveToTable(int node, int table);
    bool Contains(int node, int target) const;
    void Sizes(std::vector<int64_t>& sizes, int root, int parent, int64_t added) const;
    int64_t Expanded(int node) const;
    bool Fits(int parent, int64_t added) const;
    int CopyOf(int source, bool deep);
    void BuildShapes(int parent, const std::vector<TShape>& shapes);
    void Learn(int node, IXmlNode* lib);
    int ListOf(int node, IXmlNodeList* lib);

    // ---- What the library must show ----
    bool KeepsWhitespace(int node) const;
    int OwnerDocument(int node) const;
    std::string Text(int node) const;
    std::string Xml(int node) const;
    void CheckAll();
    void CheckNode(int id);
    void CheckShown(int id);
    void CheckList(int slot);
    void Expect(bool ok, std::string_view what);
    void ExpectOutcome(const TOutcome& outcome, const char* failure, std::string_view what);

    // The library's side.
    XmlPtr<IXmlDocument> Docs_[DocSlots];
    XmlPtr<IXmlNode> Held_[NodeSlots];
    XmlPtr<IXmlNodeList> Lists_[ListSlots];
    // Grows but never shrinks, so a Table index stays valid for the whole run.
    std::vector<XmlPtr<IXmlNameTable>> Tables_;

    // The model's side.
    int DocIds_[DocSlots];
    int HeldIds_[NodeSlots];
    int ListIds_[ListSlots];
    // Grows with every new node, which may move the entries: a reference or pointer into it must
    // not be used after NewNode, AddNode or CopyOf. The ids stay good.
    std::vector<TNode> Nodes_;
    std::vector<TList> ModelLists_;
    // Holds living nodes only. Release takes an address out when its node goes, so a later node at
    // the same address counts as new.
    std::unordered_map<IXmlNode*, int> Ids_;
    // The number of entries with Alive set, raised by AddNode and lowered by Release.
    int Live_ = 0;
    std::string Trace_;  // the steps so far, for a finding
};

// An id of -1 marks an empty slot. The arrays have no other initial value, and Hold reads the old
// one before it stores the new one.
TEditing::TEditing() {
    std::fill(std::begin(DocIds_), std::end(DocIds_), -1);
    std::fill(std::begin(HeldIds_), std::end(HeldIds_), -1);
    std::fill(std::begin(ListIds_), std::end(ListIds_), -1);
    // Two shared tables with few buckets, so that names collide, and whose
    // ids part from the start, so that a node moved between them changes ids.
    Tables_.push_back(CreateNameTable(7));
    Tables_.push_back(CreateNameTable(3));
    Tables_.back()->NameToId("filler");
}

// Lets go of everything, in the model as in the library; the model must then
// hold nothing (LeakSanitizer checks the library).
TEditing::~TEditing() {
    // The library's pointer goes first and the model follows, slot by slot. No check runs between
    // the two, so the brief difference does no harm.
    for (int i = 0; i < NodeSlots; ++i) {
        Held_[i] = nullptr;
        Hold(HeldIds_[i], -1);
    }
    for (int i = 0; i < ListSlots; ++i) {
        Lists_[i] = nullptr;
        HoldList(ListIds_[i], -1);
    }
    for (int i = 0; i < DocSlots; ++i) {
        Docs_[i] = nullptr;
        Hold(DocIds_[i], -1);
    }
    // The slots are the roots of all counting. A count raised once too often in the model leaves a
    // node behind and shows up here, at the end of each input.
    Expect(Live_ == 0 && Ids_.empty(), "the model holds no node once every slot is empty");
}

// ---- Findings ----------------------------------------------------------------

void TEditing::Expect(bool ok, std::string_view what) {
    // The message, with the whole trace, is put together only on a failure; this function runs
    // many times after each step.
    if (!ok) Fail(what, "steps: " + Trace_);
}

// A null failure means that the call must succeed. Otherwise it must fail, and with exactly that
// message: a failure for another reason is a finding too.
void TEditing::ExpectOutcome(const TOutcome& outcome, const char* failure, std::string_view what) {
    if (failure == nullptr) {
        if (outcome.Failed) Fail(what, "unexpected failure \"" + outcome.Message + "\"; steps: " + Trace_);
        return;
    }
    if (!outcome.Failed) Fail(what, "expected the failure \"" + std::string(failure) + "\"; steps: " + Trace_);
    if (outcome.Message != failure) Fail(what, "failed with \"" + outcome.Message + "\"; steps: " + Trace_);
}

// ---- Bookkeeping -------------------------------------------------------------

int TEditing::AddNode(TNode node, IXmlNode* lib) {
    const int id = static_cast<int>(Nodes_.size());
    node.Lib = lib;
    Nodes_.push_back(std::move(node));
    // Without a pointer yet, as when the model builds a whole tree first, the caller calls Learn
    // for the node later.
    if (lib != nullptr) Learn(id, lib);
    ++Live_;
    return id;
}

int TEditing::NewNode(TKind kind, int table, const std::string& name, const std::string& value) {
    TNode node{kind, name, {}, value, {}};
    node.Table = table;
    return AddNode(std::move(node), nullptr);
}

void TEditing::Learn(int node, IXmlNode* lib) {
    Nodes_[static_cast<size_t>(node)].Lib = lib;
    // The insertion fails when a living node already has this address, that is, when the library
    // handed out an existing object where a new one was due. This relies on the nodes that went in
    // the same operation having been released before.
    Expect(Ids_.emplace(lib, node).second, "a new node is a new object");
}

void TEditing::Hold(int& slot, int node) {
    // Counting up comes before letting go. If the slot already holds this node as its last holder,
    // the count goes from 1 to 2 and back to 1; in the other order it would touch 0 and the node
    // would go.
    if (node >= 0) ++Nodes_[static_cast<size_t>(node)].Refs;
    const int old = std::exchange(slot, node);
    if (old >= 0) ReleaseNode(old);
}

void TEditing::HoldList(int& slot, int list) {
    // The same order as in Hold, for the same reason.
    if (list >= 0) ++ModelLists_[static_cast<size_t>(list)].Refs;
    const int old = std::exchange(slot, list);
    if (old >= 0) ReleaseList(old);
}

void TEditing::ReleaseNode(int node) {
    Release({{false, node}});
}

void TEditing::ReleaseList(int list) {
    Release({{true, list}});
}

// Drops one reference to each (list or node) of work, and what goes with the
// last one. A node that goes clears the Parent of the children that name it;
// its child list lives on while a slot holds it.
void TEditing::Release(std::vector<std::pair<bool, int>> work) {
    // A work list instead of recursion, so a deep tree costs no call stack. In each pair, true
    // marks an id of ModelLists_ and false one of Nodes_.
    while (!work.empty()) {
        // Copies the pair, because pop_back ends the entry it came from.
        auto [isList, id] = work.back();
        work.pop_back();
        if (isList) {
            TList& list = ModelLists_[static_cast<size_t>(id)];
            if (--list.Refs > 0) continue;
            // Reached when the last holder is gone. For a child list that is after its owner went
            // and handed over its children, so the references in Items belong to the list and are
            // dropped here.
            for (int item : list.Items)
                work.emplace_back(false, item);
            list.Items.clear();
            list.Lib = nullptr;
            continue;
        }
        TNode& node = Nodes_[static_cast<size_t>(id)];
        if (--node.Refs > 0) continue;
        node.Alive = false;
        // Must come before the pointer is cleared, since the pointer is the key.
        Ids_.erase(node.Lib);
        node.Lib = nullptr;
        --Live_;
        for (int child : node.Children) {
            // A child that another parent has taken since names that one and keeps its link.
            if (Nodes_[static_cast<size_t>(child)].Parent == id) Nodes_[static_cast<size_t>(child)].Parent = -1;
        }
        if (node.List >= 0) {
            // The children move to the list together with the references they stand for, so no
            // count changes. Then the owner's share of the list is dropped: with a slot still
            // holding it the count goes from 2 to 1 and the list lives on; otherwise it reaches 0
            // and the next rounds release the children.
            TList& list = ModelLists_[static_cast<size_t>(node.List)];
            list.Owner = -1;
            list.Items = std::move(node.Children);
            work.emplace_back(true, node.List);
        } else {
            for (int child : node.Children)
                work.emplace_back(false, child);
        }
        // After the move above the vector's content is unspecified, so it is emptied in both
        // cases.
        node.Children.clear();
    }
}

// A list takes the child: counts it, names the parent as its Parent, and
// moves it to the parent's name table.
void TEditing::Adopt(int parent, int child, int index) {
    // Checks nothing itself: the caller has already ruled out a cycle and a tree that grows too
    // large. The child isn't taken out of a former parent's list, which goes on holding it. A
    // negative index appends.
    TNode& p = Nodes_[static_cast<size_t>(parent)];
    if (index < 0) index = static_cast<int>(p.Children.size());
    p.Children.insert(p.Children.begin() + index, child);
    TNode& c = Nodes_[static_cast<size_t>(child)];
    ++c.Refs;
    c.Parent = parent;
    if (c.Table != p.Table) MoveToTable(child, p.Table);
}

// A list lets go of the child: its Parent is cleared when it names the parent.
void TEditing::LetGo(int parent, int child) {
    // The caller has already taken the entry out of the parent's Children; this settles the link
    // and the count. The link is cleared even when the parent lists the child a second time, so a
    // node can stand in a list and have no Parent.
    if (Nodes_[static_cast<size_t>(child)].Parent == parent) Nodes_[static_cast<size_t>(child)].Parent = -1;
    ReleaseNode(child);
}

void TEditing::ClearChildren(int parent) {
    // The list is taken out whole first, so the parent shows no children while they are released
    // one by one.
    std::vector<int> children = std::move(Nodes_[static_cast<size_t>(parent)].Children);
    Nodes_[static_cast<size_t>(parent)].Children.clear();
    for (int child : children)
        LetGo(parent, child);
}

// Every node below that is not yet on the table, down to the ones that are.
void TEditing::MoveToTable(int node, int table) {
    // A node that is already on the table ends the walk there, whatever stands below it. That also
    // makes a node shared by several lists cheap: the second visit finds it moved and goes no
    // further.
    std::vector<int> stack{node};
    while (!stack.empty()) {
        TNode& n = Nodes_[static_cast<size_t>(stack.back())];
        stack.pop_back();
        if (n.Table == table) continue;
        n.Table = table;
        stack.insert(stack.end(), n.Children.begin(), n.Children.end());
    }
}

bool TEditing::Contains(int node, int target) const {
    // The node itself counts as part of its subtree, so adding a node to itself is refused as
    // well. Marking visited nodes matters because they can be shared: without it, a chain of nodes
    // that each list the next one twice would double the work at every level.
    std::vector<int> stack{node};
    std::vector<bool> seen(Nodes_.size());
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        if (at == target) return true;
        if (seen[static_cast<size_t>(at)]) continue;
        seen[static_cast<size_t>(at)] = true;
        const std::vector<int>& children = Nodes_[static_cast<size_t>(at)].Children;
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return false;
}

// Fills in sizes (-1: not yet known) the number of nodes that the text of
// root and of each node below it shows, each occurrence counted, with added
// more below parent (-1: none), up to just past the limit.
void TEditing::Sizes(std::vector<int64_t>& sizes, int root, int parent, int64_t added) const {
    // A walk from the leaves up with its own stack: a node's size is summed only when all its
    // children have theirs. Known sizes are reused, so one vector can serve several roots as long
    // as parent and added stay the same.
    std::vector<std::pair<int, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        // References into the top entry, so that next moves on in place. They are dead once
        // emplace_back has run, which is why the loop starts over right after it.
        auto& [at, next] = stack.back();
        const std::vector<int>& children = Nodes_[static_cast<size_t>(at)].Children;
        if (next < children.size()) {
            const int child = children[next++];
            if (sizes[static_cast<size_t>(child)] < 0) stack.emplace_back(child, 0);
            continue;
        }
        int64_t size = 1 + (at == parent ? added : 0);
        // Each occurrence adds its full size: a node that lists the same child of size 5 twice has
        // size 1 + 5 + 5 = 11. Cutting off at 1501 after every addition keeps the numbers small
        // however often sharing multiplies them.
        for (int child : children)
            size = std::min(size + sizes[static_cast<size_t>(child)], MaxExpanded + 1);
        sizes[static_cast<size_t>(at)] = std::min(size, MaxExpanded + 1);
        stack.pop_back();
    }
}

int64_t TEditing::Expanded(int node) const {
    // Nothing has the id -1, so no node gets an addition. A result of 1501 means only that the
    // limit is passed.
    std::vector<int64_t> sizes(Nodes_.size(), -1);
    Sizes(sizes, node, -1, 0);
    return sizes[static_cast<size_t>(node)];
}

// True when no node would show more than MaxExpanded nodes with added more
// below parent.
bool TEditing::Fits(int parent, int64_t added) const {
    // Looks at every living node, not just at parent, since everything above it grows too, once
    // for each occurrence: a parent standing three times below a root adds three times the amount
    // to that root.
    std::vector<int64_t> sizes(Nodes_.size(), -1);
    for (size_t id = 0; id < Nodes_.size(); ++id) {
        if (!Nodes_[id].Alive) continue;
        if (sizes[id] < 0) Sizes(sizes, static_cast<int>(id), parent, added);
        if (sizes[id] > MaxExpanded) return false;
    }
    return true;
}

// A copy as CloneNode makes it: an element keeps its attributes (not its
// stored value), an instruction its attributes and data, a document nothing
// but its table; a deep copy copies the children of any node, each put into
// its copied parent (and so onto the copy's table).
int TEditing::CopyOf(int source, bool deep) {
    // The copy is complete before AddNode runs, because n refers into Nodes_, which may move when
    // it grows.
    auto shallow = [this](int of) {
        const TNode& n = Nodes_[static_cast<size_t>(of)];
        TNode copy{n.Kind, n.Name, {}, {}, {}};
        copy.Table = n.Table;
        if (n.Kind == TKind::Element || n.Kind == TKind::Instruction) copy.Attrs = n.Attrs;
        if (n.Kind != TKind::Element && n.Kind != TKind::Document) copy.Value = n.Value;
        return AddNode(std::move(copy), nullptr);
    };
    const int root = shallow(source);
    if (!deep) return root;
    std::vector<std::pair<int, int>> stack{{source, root}};
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        // A copy of the list, since the loop adds nodes and a reference into Nodes_ would not
        // outlast that. A child listed twice is copied twice, into two separate nodes.
        const std::vector<int> children = Nodes_[static_cast<size_t>(from)].Children;
        for (int child : children) {
            const int copy = shallow(child);
            // Adopt also settles the table: a child that another parent had moved elsewhere gets a
            // copy on the table of its copied parent.
            Adopt(to, copy, -1);
            if (!Nodes_[static_cast<size_t>(child)].Children.empty()) stack.emplace_back(child, copy);
        }
    }
    return root;
}

void TEditing::BuildShapes(int parent, const std::vector<TShape>& shapes) {
    std::vector<std::pair<int, const std::vector<TShape>*>> stack{{parent, &shapes}};
    while (!stack.empty()) {
        auto [to, list] = stack.back();
        stack.pop_back();
        for (const TShape& shape : *list) {
            // Makes a fresh node for each shape, on the table of the node that takes it. The nodes
            // have no library pointer yet; LoadText walks both trees afterwards to supply it.
            const int node = NewNode(shape.Kind, Nodes_[static_cast<size_t>(to)].Table, shape.Name, shape.Value);
            Nodes_[static_cast<size_t>(node)].Attrs = shape.Attrs;
            Adopt(to, node, -1);
            if (!shape.Children.empty()) stack.emplace_back(node, &shape.Children);
        }
    }
}

// The library's node list of the node, as a model list.
int TEditing::ListOf(int node, IXmlNodeList* lib) {
    TNode& n = Nodes_[static_cast<size_t>(node)];
    // The first time a slot holds a node's list, the model makes an entry for it. The owner's
    // share keeps the entry after the slot lets go, so from then on every call of ChildNodes must
    // give the same object.
    if (n.List >= 0) {
        Expect(ModelLists_[static_cast<size_t>(n.List)].Lib == lib, "a node's child list is always the same list");
        return n.List;
    }
    n.List = static_cast<int>(ModelLists_.size());
    ModelLists_.push_back({node, {}, 1, lib});
    return n.List;
}

// ---- What the library must show ------------------------------------------------

bool TEditing::KeepsWhitespace(int node) const {
    const int document = OwnerDocument(node);
    // A node without a document above it counts as dropping whitespace, which means trimmed text
    // and the indented layout.
    return document >= 0 && Nodes_[static_cast<size_t>(document)].Keep;
}

int TEditing::OwnerDocument(int node) const {
    // The walk starts at the node itself, so a document is its own. HoldDocument puts documents
    // into node slots, from where they can be added below other nodes, so there may be several on
    // the way up; the nearest one is taken.
    for (int at = node; at >= 0; at = Nodes_[static_cast<size_t>(at)].Parent) {
        if (Nodes_[static_cast<size_t>(at)].Kind == TKind::Document) return at;
    }
    return -1;
}

// Text: an element's or document's joined text of the texts, CDATA and
// childless elements below; CDATA and comments trimmed unless whitespace is
// kept.
std::string TEditing::Text(int node) const {
    auto own = [this](int id) {
        const TNode& n = Nodes_[static_cast<size_t>(id)];
        // Whether to trim is asked for each node by its own Parent chain. A child shared by two
        // parents follows the one it names, which may lead to another document than the node whose
        // text is being built.
        if ((n.Kind == TKind::CData || n.Kind == TKind::Comment) && !KeepsWhitespace(id)) {
            // Cuts bytes up to 0x20 from both ends: " pad " becomes "pad". Without the cast to
            // unsigned, a byte such as 0xB8 could be negative and count as blank.
            size_t begin = 0, end = n.Value.size();
            while (begin < end && static_cast<unsigned char>(n.Value[begin]) <= 0x20)
                ++begin;
            while (end > begin && static_cast<unsigned char>(n.Value[end - 1]) <= 0x20)
                --end;
            return n.Value.substr(begin, end - begin);
        }
        return n.Value;
    };
    const TNode& top = Nodes_[static_cast<size_t>(node)];
    if (top.Kind != TKind::Element && top.Kind != TKind::Document) return own(node);
    // A childless element shows its stored value. A document has none to show and falls through to
    // the loop, which gives an empty string.
    if (top.Kind == TKind::Element && top.Children.empty()) return top.Value;
    std::string result;
    std::vector<std::pair<int, size_t>> stack{{node, 0}};
    while (!stack.empty()) {
        auto& [at, next] = stack.back();
        const std::vector<int>& children = Nodes_[static_cast<size_t>(at)].Children;
        if (next >= children.size()) {
            stack.pop_back();
            continue;
        }
        const int child = children[next++];
        const TNode& c = Nodes_[static_cast<size_t>(child)];
        std::string part;
        // An element with children is entered and one without adds its stored value. Comments,
        // instructions and documents below add nothing, so their part stays empty.
        if (c.Kind == TKind::Element) {
            if (!c.Children.empty()) {
                stack.emplace_back(child, 0);
                continue;
            }
            part = c.Value;
        } else if (c.Kind == TKind::Text || c.Kind == TKind::CData) {
            part = own(child);
        }
        // An empty part brings no separator either: "t", "" and "a b" join to "t a b", with one
        // blank between the parts.
        if (part.empty()) continue;
        if (!result.empty()) result += ' ';
        result += part;
    }
    return result;
}

// Xml: the writer's layout. Unless compact, each element starts on a line of
// its own, indented by its depth, and its end tag too when its content holds
// a line break; an element without content is written empty. A document's
// children stand at its own depth and take its layout.
std::string TEditing::Xml(int node) const {
    std::string out;
    // Where the last '\r' or '\n' in out stands. An element compares it with the start of its
    // content to learn whether that holds a line break, without scanning the content again.
    size_t lastBreak = std::string::npos;
    auto markBreaks = [&](size_t start) {
        // Goes backwards over what was just added and stops at the first break it meets, the last
        // one in the text. Without a break the old position stays. Testing before the decrement
        // lets the loop end at start 0 with an unsigned index.
        for (size_t i = out.size(); i-- > start;) {
            if (out[i] == '\r' || out[i] == '\n') {
                lastBreak = i;
                return;
            }
        }
    };
    auto escaped = [&](const std::string& text) {
        const size_t start = out.size();
        for (char c : text) {
            switch (c) {
                case '"':
                    out += "&quot;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                default:
                    out += c;
            }
        }
        markBreaks(start);
    };
    auto raw = [&](const std::string& text) {
        const size_t start = out.size();
        out += text;
        markBreaks(start);
    };
    auto attributes = [&](const TNode& n) {
        for (const auto& [name, value] : n.Attrs) {
            out += ' ' + name + "=\"";
            escaped(value);
            out += '"';
        }
    };
    struct TFrame {
        int Node;
        size_t Next;
        int Depth;
        bool Compact;
        // The length of out after the start tag's '>', while OpenEnd is the length before it.
        // close needs both: one to see whether anything was written, the other to take the '>'
        // back.
        size_t ContentStart;
        size_t OpenEnd;
    };
    std::vector<TFrame> stack;
    auto close = [&](const TFrame& frame) {
        const TNode& n = Nodes_[static_cast<size_t>(frame.Node)];
        const size_t length = out.size() - frame.ContentStart;
        // Nothing was written as content, be it for want of children or because they all wrote
        // nothing, such as an empty text. The '>' is cut off again, so "<a>" becomes "<a/>".
        if (length == 0) {
            out.resize(frame.OpenEnd);
            out += "/>";
            return;
        }
        // Breaks in the element's own attributes don't count, as they lie before its content. A
        // child element brings one in the indented layout, so r with a child c gives
        // "\r\n<r>\r\n\t<c/>\r\n</r>".
        if (!frame.Compact && lastBreak != std::string::npos && lastBreak >= frame.ContentStart) {
            // Content that already ends in a line break gets no second one, only the indentation.
            // The length test keeps the two compared characters within the content.
            if (!(length > 1 && out.compare(out.size() - 2, 2, "\r\n") == 0)) {
                out += "\r\n";
                lastBreak = out.size() - 1;
            }
            out.append(static_cast<size_t>(frame.Depth), '\t');
        }
        out += "</" + n.Name + ">";
    };
    auto write = [&](int id, int depth, bool compact) {
        const TNode& n = Nodes_[static_cast<size_t>(id)];
        switch (n.Kind) {
            case TKind::Element: {
                if (!compact) {
                    out += "\r\n";
                    lastBreak = out.size() - 1;
                    out.append(static_cast<size_t>(depth), '\t');
                }
                out += '<' + n.Name;
                attributes(n);
                // Made before the '>' is written, so that OpenEnd lies in front of it.
                TFrame frame{id, 0, depth, compact, 0, out.size()};
                out += '>';
                frame.ContentStart = out.size();
                // The children follow in the loop at the end of Xml, which also closes the
                // element. A stored value isn't written in that case.
                if (!n.Children.empty()) {
                    stack.push_back(frame);
                    return;
                }
                escaped(n.Value);
                close(frame);
                return;
            }
            case TKind::Document:
                // Children are written one deeper than their frame, so depth - 1 puts them at the
                // document's own depth. From here on the layout follows this document's Keep, even
                // inside another document with the other setting. The negative depth isn't used
                // for indentation, as a document has no end tag.
                if (!n.Children.empty()) stack.push_back({id, 0, depth - 1, n.Keep, 0, 0});
                return;
            case TKind::Text:
                escaped(n.Value);
                return;
            case TKind::Comment:
                out += "<!--";
                raw(n.Value);
                out += "-->";
                return;
            case TKind::CData: {
                const size_t start = out.size();
                std::string_view rest = n.Value;
                // Cuts after the first "]" of each "]]>", so that no section holds the sequence.
                // "c]]>d" gives "c]" and "]>d", written as two sections that read together as the
                // same text.
                for (size_t end; (end = rest.find("]]>")) != std::string_view::npos; rest.remove_prefix(end + 1)) {
                    out += "<![CDATA[";
                    out.append(rest.substr(0, end + 1));
                    out += "]]>";
                }
                out += "<![CDATA[";
                out.append(rest);
                out += "]]>";
                markBreaks(start);
                return;
            }
            case TKind::Instruction:
                out += "<?" + n.Name;
                // Data wins over attributes: an instruction that has both shows the data alone.
                if (!n.Value.empty()) {
                    out += ' ';
                    raw(n.Value);
                } else {
                    attributes(n);
                }
                out += "?>";
                return;
        }
    };
    write(node, 0, KeepsWhitespace(node));
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        const std::vector<int>& children = Nodes_[static_cast<size_t>(frame.Node)].Children;
        if (frame.Next < children.size()) {
            // The position moves on before write runs, because write may push a frame and leave
            // the reference to this one dangling.
            const int child = children[frame.Next++];
            write(child, frame.Depth + 1, frame.Compact);
            continue;
        }
        // A copy, since the frame leaves the stack before the end tag is written.
        const TFrame done = frame;
        stack.pop_back();
        if (Nodes_[static_cast<size_t>(done.Node)].Kind == TKind::Element) close(done);
    }
    return out;
}

void TEditing::CheckAll() {
    // The structure is checked for each living node, and the renderings below for what the slots
    // hold. A living node is held by a slot or stands below something that is, so its content
    // shows in one of those renderings.
    for (size_t id = 0; id < Nodes_.size(); ++id) {
        if (Nodes_[id].Alive) CheckNode(static_cast<int>(id));
    }
    for (int id : HeldIds_) {
        if (id >= 0) CheckShown(id);
    }
    for (int id : DocIds_) {
        if (id >= 0) CheckShown(id);
    }
    for (int slot = 0; slot < ListSlots; ++slot)
        CheckList(slot);
}

void TEditing::CheckNode(int id) {
    const TNode& n = Nodes_[static_cast<size_t>(id)];
    // Uses a node that the model thinks alive. Had the library freed it too early, the sanitizer
    // would report this very access.
    IXmlNode& lib = *n.Lib;
    Expect(lib.NodeType() == static_cast<int32_t>(n.Kind), "the node is of its kind");
    if (n.Kind == TKind::Element || n.Kind == TKind::Instruction)
        Expect(lib.NodeName() == n.Name, "the node keeps its name");

    // The predicted Parent, which holds the node among its children.
    XmlPtr<IXmlNode> parent = lib.ParentNode();
    Expect(parent.Get() == (n.Parent >= 0 ? Nodes_[static_cast<size_t>(n.Parent)].Lib : nullptr),
           "ParentNode is the parent that took the node last and has not let go of it");
    if (parent) {
        XmlPtr<IXmlNodeList> siblings = parent->ChildNodes();
        // Compares addresses. A node may stand several times in the list, so the first find ends
        // the search.
        bool found = false;
        for (int32_t i = 0; i < siblings->Count() && !found; ++i)
            found = siblings->Item(i).Get() == &lib;
        Expect(found, "a node's ParentNode holds it among its children");
    }

    // OwnerDocument: the first document up the Parent chain, in the library
    // and in the model.
    XmlPtr<IXmlDocument> owner = lib.OwnerDocument();
    IXmlNode* ownerNode = owner.Get();
    XmlPtr<IXmlNode> at(&lib);
    while (at && at->NodeType() != DOCUMENT_NODE)
        at = at->ParentNode();
    // First the library against itself, along its own ParentNode chain, then against the model. A
    // wrong link and a wrong search for the document thus give different findings.
    Expect(ownerNode == at.Get(), "OwnerDocument is the first document up the ParentNode chain");
    const int ownerId = OwnerDocument(id);
    Expect(ownerNode == (ownerId >= 0 ? Nodes_[static_cast<size_t>(ownerId)].Lib : nullptr),
           "OwnerDocument is the predicted document");

    Expect(lib.NameTable().Get() == Tables_[static_cast<size_t>(n.Table)].Get(),
           "the node is on the predicted name table");

    Expect(lib.AttrCount() == static_cast<int32_t>(n.Attrs.size()), "the node has the predicted number of attributes");
    for (size_t i = 0; i < n.Attrs.size(); ++i) {
        Expect(lib.AttrName(static_cast<int32_t>(i)) == n.Attrs[i].first, "the attributes keep their names and order");
        // No attribute value in the model is "?", so getting that argument back instead of a value
        // fails the comparison.
        Expect(lib.GetAttribute(n.Attrs[i].first, "?") == n.Attrs[i].second, "the attributes keep their values");
    }

    // The first child element of each name is what a selection finds: names
    // are compared as such, also for a child that another parent moved to
    // its own table.
    for (size_t i = 0; i < n.Children.size(); ++i) {
        const TNode& child = Nodes_[static_cast<size_t>(n.Children[i])];
        if (child.Kind != TKind::Element) continue;
        // Only the first child element of a name is what the selection gives, so an earlier one of
        // the same name rules this child out. Instructions of that name don't count. The names in
        // the model are all ones that a selection accepts, so the call isn't expected to fail.
        bool first = true;
        for (size_t j = 0; j < i && first; ++j) {
            const TNode& before = Nodes_[static_cast<size_t>(n.Children[j])];
            first = before.Kind != TKind::Element || before.Name != child.Name;
        }
        if (first)
            Expect(lib.SelectSingleNode(child.Name).Get() == child.Lib,
                   "SelectSingleNode finds a child element by its name");
    }

    XmlPtr<IXmlNodeList> children = lib.ChildNodes();
    // Until a slot has held the list the model has no pointer to compare with, so only the content
    // is checked.
    if (n.List >= 0)
        Expect(children.Get() == ModelLists_[static_cast<size_t>(n.List)].Lib,
               "a node's child list is always the same list");
    Expect(children->Count() == static_cast<int32_t>(n.Children.size()),
           "the node has the predicted number of children");
    for (size_t i = 0; i < n.Children.size(); ++i) {
        Expect(children->Item(static_cast<int32_t>(i)).Get() == Nodes_[static_cast<size_t>(n.Children[i])].Lib,
               "the children are the predicted nodes, in order");
    }
}

void TEditing::CheckShown(int id) {
    IXmlNode& lib = *Nodes_[static_cast<size_t>(id)].Lib;
    const std::string text = Text(id);
    // The library's text is asked for again only for the message of a finding.
    if (lib.Text() != text)
        Fail("Text is the model's",
             "expected " + Visible(text) + "\nactual   " + Visible(lib.Text()) + "\nsteps: " + Trace_);
    const std::string xml = Xml(id);
    if (lib.Xml() != xml) CheckSame("Xml is the model's rendering; steps: " + Trace_, xml, lib.Xml());
}

void TEditing::CheckList(int slot) {
    const int id = ListIds_[slot];
    if (id < 0) return;
    const TList& list = ModelLists_[static_cast<size_t>(id)];
    // A child list follows its living owner: what is added to or removed from the node shows in
    // the held list at once. A selection keeps the entries it was made with, and its references
    // keep them alive after they leave their parent.
    const std::vector<int>& items = list.Owner >= 0 ? Nodes_[static_cast<size_t>(list.Owner)].Children : list.Items;
    IXmlNodeList& lib = *Lists_[slot];
    Expect(lib.Count() == static_cast<int32_t>(items.size()), "a held list has the predicted number of nodes");
    std::string xml;
    for (size_t i = 0; i < items.size(); ++i) {
        Expect(lib.Item(static_cast<int32_t>(i)).Get() == Nodes_[static_cast<size_t>(items[i])].Lib,
               "a held list holds the predicted nodes, in order");
        // A list writes its nodes one after the other with nothing between them. Each is written
        // at depth 0 and in the layout of its own document.
        xml += Xml(items[i]);
    }
    if (lib.Xml() != xml) CheckSame("a held list's Xml is the model's rendering; steps: " + Trace_, xml, lib.Xml());
}

// ---- Operations ----------------------------------------------------------------

void TEditing::Run(TScript& script) {
    // Indexed by TEditOp, so the order must be that of the enumeration. The assertion below
    // catches a wrong number of names, not a wrong order.
    static const char* const opNames[] = {
        "NewDocument",  "DropDocument",      "HoldDocument",     "Create",
        "AppendNew",    "AppendChild",       "InsertBefore",     "ReplaceChild",
        "RemoveChild",  "RemoveAllChildren", "MoveToDocument",   "CloneNode",
        "SetAttribute", "SetIntAttribute",   "RemoveAttribute",  "RemoveAllAttributes",
        "SetText",      "SelectNodes",       "SelectSingleNode", "HoldChild",
        "HoldParent",   "HoldOwnerDocument", "DropNode",         "HoldChildList",
        "DropList",     "LoadText",          "MakeNewDocument",  "SetKeepWhitespace",
        "Save",         "SetChildText",      "EnsureChild",      "SetCDATA"};
    static_assert(sizeof opNames / sizeof opNames[0] == static_cast<size_t>(TEditOp::EditOpCount));
    for (int step = 0; step < MaxSteps && !script.Done(); ++step) {
        const auto op = static_cast<TEditOp>(script.Pick(EditOpSpace));
        // A pick beyond the last operation does nothing and isn't traced, but it uses up one of
        // the MaxSteps.
        if (op >= TEditOp::EditOpCount) continue;
        Trace_ += ' ';
        // Noted before the step runs, so that the trace of a finding ends with the operation that
        // caused it. The arguments aren't in it.
        Trace_ += opNames[static_cast<size_t>(op)];
        Step(op, script);
        CheckAll();
    }
}

void TEditing::Step(TEditOp op, TScript& script) {
    // Picks that must come in order stand in separate declarators, and a call has at most one
    // among its arguments, because C++ leaves the order in which arguments are evaluated open.
    // They are also made before any test for an empty slot, so an operation reads the same number
    // of bytes whatever the state.
    auto node = [&] { return script.Pick(NodeSlots); };
    auto ref = [&] { return script.Pick(NodeSlots + 1); };  // NodeSlots: none
    auto doc = [&] { return script.Pick(DocSlots); };
    switch (op) {
        case TEditOp::NewDocument: {
            const int d = doc();
            const int table = script.Pick(3);
            NewDocument(d, table, script.Pick(NameCount + 1));
            break;
        }
        case TEditOp::DropDocument: {
            const int d = doc();
            Docs_[d] = nullptr;
            Hold(DocIds_[d], -1);
            break;
        }
        case TEditOp::HoldDocument: {
            const int d = doc(), s = node();
            // An empty document slot empties the node slot as well. A document held here is
            // treated like any other node from then on: it can be added below another, cloned or
            // given attributes.
            Held_[s] = Docs_[d];
            Hold(HeldIds_[s], DocIds_[d]);
            break;
        }
        case TEditOp::Create: {
            const int d = doc(), s = node(), kind = script.Pick(5), name = script.Pick(NameCount);
            Create(d, s, kind, name, script.Pick(TextCount));
            break;
        }
        case TEditOp::AppendNew: {
            const int p = node(), s = node(), kind = script.Pick(5), name = script.Pick(NameCount);
            AppendNew(p, s, kind, name, script.Pick(TextCount));
            break;
        }
        case TEditOp::AppendChild: {
            const int p = node();
            AddChild(p, ref(), -2);
            break;
        }
        case TEditOp::InsertBefore: {
            const int p = node(), c = ref();
            AddChild(p, c, ref());
            break;
        }
        case TEditOp::ReplaceChild: {
            const int p = node(), n = ref();
            ReplaceChild(p, n, ref());
            break;
        }
        case TEditOp::RemoveChild: {
            const int p = node();
            RemoveChild(p, ref());
            break;
        }
        case TEditOp::RemoveAllChildren: {
            const int p = node();
            if (HeldIds_[p] < 0) break;
            Held_[p]->RemoveAllChildren();
            ClearChildren(HeldIds_[p]);
            break;
        }
        case TEditOp::MoveToDocument: {
            const int s = node();
            MoveToDocument(s, doc());
            break;
        }
        case TEditOp::CloneNode: {
            const int from = node(), to = node();
            CloneNode(from, to, (script.Byte() & 1) != 0);
            break;
        }
        case TEditOp::SetAttribute: {
            const int s = node(), name = script.Pick(NameCount), text = script.Pick(TextCount);
            SetAttribute(s, Names[name], Texts[text], (script.Byte() & 1) != 0, false);
            break;
        }
        case TEditOp::SetIntAttribute: {
            const int s = node(), name = script.Pick(NameCount);
            // The byte is taken as signed, so 200 becomes -56. The model stores the decimal text,
            // here "-56", which is what GetAttribute must give.
            const int value = static_cast<int8_t>(script.Byte());
            SetAttribute(s, Names[name], std::to_string(value), (script.Byte() & 1) != 0, true);
            break;
        }
        case TEditOp::RemoveAttribute: {
            const int s = node(), name = script.Pick(NameCount);
            RemoveAttribute(s, Names[name], (script.Byte() & 1) != 0);
            break;
        }
        case TEditOp::RemoveAllAttributes: {
            const int s = node();
            if (HeldIds_[s] < 0) break;
            Held_[s]->RemoveAllAttributes();
            Nodes_[static_cast<size_t>(HeldIds_[s])].Attrs.clear();
            break;
        }
        case TEditOp::SetText: {
            const int s = node();
            SetText(s, Texts[script.Pick(TextCount)]);
            break;
        }
        case TEditOp::SelectNodes: {
            const int s = node(), name = script.Pick(NameCount + 4);
            // A pick of ListSlots checks the selection without keeping it.
            SelectNodes(s, name, script.Pick(ListSlots + 1));
            break;
        }
        case TEditOp::SelectSingleNode: {
            const int s = node(), name = script.Pick(NameCount + 4);
            SelectSingleNode(s, name, node());
            break;
        }
        case TEditOp::HoldChild: {
            const int s = node(), index = script.Byte(), t = node();
            if (HeldIds_[s] < 0) break;
            const std::vector<int>& children = Nodes_[static_cast<size_t>(HeldIds_[s])].Children;
            if (children.empty()) break;
            const int at = index % static_cast<int>(children.size());
            // Copied out before the slot changes: if t is s, storing the child gives up the slot's
            // hold on the parent, and the reference to its children may no longer be good.
            const int child = children[static_cast<size_t>(at)];
            Held_[t] = Held_[s]->ChildNodes()->Item(at);
            Expect(Held_[t].Get() == Nodes_[static_cast<size_t>(child)].Lib, "Item gives the predicted child");
            // If t is s, this may end the parent and with it the parent's hold on the child. Hold
            // counts the child first, so it survives.
            Hold(HeldIds_[t], child);
            break;
        }
        case TEditOp::HoldParent: {
            const int s = node(), t = node();
            if (HeldIds_[s] < 0) break;
            const int parent = Nodes_[static_cast<size_t>(HeldIds_[s])].Parent;
            Held_[t] = Held_[s]->ParentNode();
            Expect(Held_[t].Get() == (parent >= 0 ? Nodes_[static_cast<size_t>(parent)].Lib : nullptr),
                   "ParentNode is the predicted parent");
            // A parent of -1 empties the slot, matching the null pointer stored above.
            Hold(HeldIds_[t], parent);
            break;
        }
        case TEditOp::HoldOwnerDocument: {
            const int s = node(), t = node();
            if (HeldIds_[s] < 0) break;
            const int owner = OwnerDocument(HeldIds_[s]);
            Held_[t] = Held_[s]->OwnerDocument();
            Expect(Held_[t].Get() == (owner >= 0 ? Nodes_[static_cast<size_t>(owner)].Lib : nullptr),
                   "OwnerDocument is the predicted document");
            Hold(HeldIds_[t], owner);
            break;
        }
        case TEditOp::DropNode: {
            const int s = node();
            Held_[s] = nullptr;
            Hold(HeldIds_[s], -1);
            break;
        }
        case TEditOp::HoldChildList: {
            const int s = node();
            HoldChildList(s, script.Pick(ListSlots));
            break;
        }
        case TEditOp::DropList: {
            const int l = script.Pick(ListSlots);
            Lists_[l] = nullptr;
            HoldList(ListIds_[l], -1);
            break;
        }
        case TEditOp::LoadText: {
            const int d = doc();
            LoadText(d, script.Pick(static_cast<int>(Loads().size())));
            break;
        }
        case TEditOp::MakeNewDocument: {
            const int d = doc();
            MakeNewDocument(d, script.Pick(NameCount));
            break;
        }
        case TEditOp::SetKeepWhitespace: {
            const int d = doc();
            const bool on = (script.Byte() & 1) != 0;
            if (DocIds_[d] < 0) break;
            Docs_[d]->SetKeepWhitespace(on);
            // The model looks this up whenever it renders, so the change shows at once in all
            // nodes whose nearest document this is. Nodes already in the tree are neither added
            // nor removed; for those the setting matters at the next load.
            Nodes_[static_cast<size_t>(DocIds_[d])].Keep = on;
            Expect(Docs_[d]->KeepWhitespace() == on, "KeepWhitespace gives what was set");
            break;
        }
        case TEditOp::Save: {
            const int d = doc();
            if (DocIds_[d] < 0) break;
            TXmlStringStream stream;
            Docs_[d]->SaveToStream(stream);
            CheckSame("a document saves as the model's rendering; steps: " + Trace_, Xml(DocIds_[d]), stream.Data());
            // The binary form carries the same tree: loaded into a document of
            // its own, it writes the same text.
            std::string binary;
            // A tree that can't be saved in the binary form ends the step without a finding. Only
            // when the saving works must the result load again.
            if (Attempt([&] { binary = Docs_[d]->BinaryString(); }).Failed) break;
            XmlPtr<IXmlDocument> copy = CreateXmlDocument();
            // Xml takes its layout from this setting, so without it the two texts could differ in
            // their line breaks although the trees are the same.
            copy->SetKeepWhitespace(Docs_[d]->KeepWhitespace());
            MustSucceed("a document's binary form loads", [&] { copy->LoadFromString(binary); });
            CheckSame("a document's binary form loads as the same tree; steps: " + Trace_, stream.Data(), copy->Xml());
            break;
        }
        case TEditOp::SetChildText: {
            const int s = node(), name = script.Pick(NameCount);
            SetChildText(s, name, Texts[script.Pick(TextCount)]);
            break;
        }
        case TEditOp::EnsureChild: {
            const int s = node(), name = script.Pick(NameCount);
            EnsureChild(s, name, node());
            break;
        }
        case TEditOp::SetCDATA: {
            const int s = node();
            SetCDATA(s, Texts[script.Pick(TextCount)]);
            break;
        }
        case TEditOp::EditOpCount:
            break;
    }
}

void TEditing::NewDocument(int doc, int table, int root) {
    // Room for the document, its declaration and its root element.
    if (Live_ + 3 > MaxLiveNodes) return;
    if (table == 2) {
        table = static_cast<int>(Tables_.size());
        Tables_.push_back(CreateNameTable(5));
        // Shifts the ids by a number that depends on the table: index 2 gets two fillers, 3 none
        // and 4 one. The same name thus tends to have different ids in different tables, and a
        // move that kept old ids would show.
        for (int i = 0; i < table % 3; ++i)
            Tables_.back()->NameToId("filler" + std::to_string(i));
    }
    const std::string rootName = root > 0 ? Names[root - 1] : "";
    XmlPtr<IXmlDocument> made = CreateXmlDocument(rootName, "1.0", "", Tables_[static_cast<size_t>(table)]);
    const int id = NewNode(TKind::Document, table, "", "");
    Learn(id, made.Get());
    if (!rootName.empty()) {
        // With a root name given, the new document starts with a declaration whose parts are data,
        // not attributes. The empty encoding passed above is expected to come out as windows-1251.
        const int declaration = NewNode(TKind::Instruction, table, "xml", "version=\"1.0\" encoding=\"windows-1251\"");
        Adopt(id, declaration, -1);
        const int element = NewNode(TKind::Element, table, rootName, "");
        Adopt(id, element, -1);
        // The model relies on the order of the new document's children: the declaration first,
        // then the root element.
        Learn(declaration, made->ChildNodes()->Item(0).Get());
        Learn(element, made->ChildNodes()->Item(1).Get());
    }
    Docs_[doc] = made;
    Hold(DocIds_[doc], id);
}

// The five kinds a document makes, or a node appends.
void TEditing::Create(int doc, int slot, int kind, int name, int text) {
    if (DocIds_[doc] < 0 || Live_ + 1 > MaxLiveNodes) return;
    IXmlDocument& d = *Docs_[doc];
    XmlPtr<IXmlNode> made;
    // In the order of the switch below, since the same number indexes both. AppendNew has its own
    // copy of the pair.
    TKind kinds[] = {TKind::Element, TKind::Text, TKind::CData, TKind::Comment, TKind::Instruction};
    switch (kind) {
        case 0:
            made = d.CreateElement(Names[name]);
            break;
        case 1:
            made = d.CreateText(Texts[text]);
            break;
        case 2:
            made = d.CreateCDATASection(Texts[text]);
            break;
        case 3:
            made = d.CreateComment(Texts[text]);
            break;
        default:
            made = d.CreateProcessingInstruction(Names[name], Texts[text]);
            break;
    }
    const TKind k = kinds[kind];
    const bool named = k == TKind::Element || k == TKind::Instruction;
    // The node takes the document's table but no Parent. OwnerDocument must therefore give null
    // for it until something adopts it.
    const int id = NewNode(k, Nodes_[static_cast<size_t>(DocIds_[doc])].Table, named ? Names[name] : "",
                           k == TKind::Element ? "" : Texts[text]);
    Learn(id, made.Get());
    Held_[slot] = made;
    Hold(HeldIds_[slot], id);
}

void TEditing::AppendNew(int parent, int slot, int kind, int name, int text) {
    const int p = HeldIds_[parent];
    // The parent may be of any kind, a text or comment included: the model expects each of them to
    // take children. Fits keeps the rendering small when the parent stands in many places.
    if (p < 0 || Live_ + 1 > MaxLiveNodes || !Fits(p, 1)) return;
    IXmlNode& lib = *Held_[parent];
    XmlPtr<IXmlNode> made;
    TKind kinds[] = {TKind::Element, TKind::Text, TKind::CData, TKind::Comment, TKind::Instruction};
    switch (kind) {
        case 0:
            made = lib.AppendElement(Names[name]);
            break;
        case 1:
            made = lib.AppendText(Texts[text]);
            break;
        case 2:
            made = lib.AppendCDATA(Texts[text]);
            break;
        case 3:
            made = lib.AppendComment(Texts[text]);
            break;
        default:
            made = lib.AppendProcessingInstruction(Names[name], Texts[text]);
            break;
    }
    const TKind k = kinds[kind];
    const bool named = k == TKind::Element || k == TKind::Instruction;
    const int id = NewNode(k, Nodes_[static_cast<size_t>(p)].Table, named ? Names[name] : "",
                           k == TKind::Element ? "" : Texts[text]);
    Learn(id, made.Get());
    // Gives the child its parent's reference before the slot is changed. If slot is the parent's
    // own slot, Hold may then end the parent; the child stays with the slot and loses its Parent.
    Adopt(p, id, -1);
    Held_[slot] = made;
    Hold(HeldIds_[slot], id);
}

// AppendChild (before -2) or InsertBefore (before a slot, or NodeSlots for
// none); an empty slot stands for a null interface.
void TEditing::AddChild(int parent, int child, int before) {
    const int p = HeldIds_[parent];
    if (p < 0) return;
    const int c = child < NodeSlots ? HeldIds_[child] : -1;
    const int r = before >= 0 && before < NodeSlots ? HeldIds_[before] : -1;
    XmlPtr<IXmlNode> childLib = c >= 0 ? Held_[child] : nullptr;
    XmlPtr<IXmlNode> refLib = r >= 0 ? Held_[before] : nullptr;
    const char* failure = nullptr;
    // Null is tested first, as in the library, so a null child gives the cast failure whatever the
    // reference node is.
    if (c < 0) {
        failure = InvalidCast;
    } else if (Contains(c, p)) {
        failure = OwnSubtree;
    } else if (!Fits(p, Expanded(c))) {
        // Left out on both sides: the library isn't called, so there is nothing for the model to
        // follow.
        return;
    }
    const TOutcome outcome = Attempt([&] {
        if (before == -2) {
            Held_[parent]->AppendChild(childLib);
        } else {
            Held_[parent]->InsertBefore(childLib, refLib);
        }
    });
    ExpectOutcome(outcome, failure, "AppendChild and InsertBefore fail only for a null or an own-subtree node");
    // The model stays as it was, and the checks after the step prove that the refused call changed
    // nothing in the library either.
    if (failure != nullptr) return;
    int index = -1;
    // The new child goes before the first occurrence of the reference: with children 4, 7, 4 and
    // reference 4 the index is 0. A reference that is null or no child of this node leaves -1, and
    // the child is appended.
    if (r >= 0) {
        const std::vector<int>& children = Nodes_[static_cast<size_t>(p)].Children;
        auto found = std::find(children.begin(), children.end(), r);
        if (found != children.end()) index = static_cast<int>(found - children.begin());
    }
    Adopt(p, c, index);
}

void TEditing::ReplaceChild(int parent, int newChild, int oldChild) {
    const int p = HeldIds_[parent];
    if (p < 0) return;
    const int n = newChild < NodeSlots ? HeldIds_[newChild] : -1;
    const int o = oldChild < NodeSlots ? HeldIds_[oldChild] : -1;
    XmlPtr<IXmlNode> newLib = n >= 0 ? Held_[newChild] : nullptr;
    XmlPtr<IXmlNode> oldLib = o >= 0 ? Held_[oldChild] : nullptr;
    // A reference that stays good to the end, since this operation makes no nodes.
    std::vector<int>& children = Nodes_[static_cast<size_t>(p)].Children;
    auto found = std::find(children.begin(), children.end(), o);
    const int index = o >= 0 && found != children.end() ? static_cast<int>(found - children.begin()) : -1;
    const char* failure = nullptr;
    // A null old child fails in any case, a null new one only when the old child is found. If the
    // old one isn't a child, nothing is expected to happen, even when the new node would be
    // refused.
    if (o < 0 || (index >= 0 && n < 0)) {
        failure = InvalidCast;
    } else if (index >= 0 && Contains(n, p)) {
        failure = OwnSubtree;
    } else if (index >= 0 && !Fits(p, Expanded(n))) {
        return;
    }
    const TOutcome outcome = Attempt([&] { Held_[parent]->ReplaceChild(newLib, oldLib); });
    ExpectOutcome(outcome, failure, "ReplaceChild fails only for a null or an own-subtree node");
    // Replacing a child with itself leaves the count and the Parent alone.
    if (failure != nullptr || index < 0 || children[static_cast<size_t>(index)] == n) return;
    children[static_cast<size_t>(index)] = n;
    // May end the old child with all below it. The new child can stand there too, but its slot
    // holds it, so it lives until its count is raised below.
    LetGo(p, o);
    // As Adopt, in the place of the old child.
    TNode& c = Nodes_[static_cast<size_t>(n)];
    ++c.Refs;
    c.Parent = p;
    if (c.Table != Nodes_[static_cast<size_t>(p)].Table) MoveToTable(n, Nodes_[static_cast<size_t>(p)].Table);
}

void TEditing::RemoveChild(int parent, int child) {
    const int p = HeldIds_[parent];
    if (p < 0) return;
    const int c = child < NodeSlots ? HeldIds_[child] : -1;
    XmlPtr<IXmlNode> childLib = c >= 0 ? Held_[child] : nullptr;
    int32_t position = -1;
    const TOutcome outcome = Attempt([&] { position = Held_[parent]->RemoveChild(childLib); });
    ExpectOutcome(outcome, c < 0 ? InvalidCast : nullptr, "RemoveChild fails only for a null node");
    if (c < 0) return;
    std::vector<int>& children = Nodes_[static_cast<size_t>(p)].Children;
    auto found = std::find(children.begin(), children.end(), c);
    const int index = found != children.end() ? static_cast<int>(found - children.begin()) : -1;
    // A node that isn't a child is no failure: the call gives -1 and changes nothing.
    Expect(position == index, "RemoveChild gives the position of the first occurrence, or -1");
    if (index < 0) return;
    // Only this one occurrence goes. It has to leave the list before LetGo, which doesn't touch
    // the list itself.
    children.erase(found);
    LetGo(p, c);
}

// Out of the parent it names, into the document's element (or the document
// when it has none): the move of a subtree to another name table when the
// document has another.
void TEditing::MoveToDocument(int slot, int doc) {
    const int s = HeldIds_[slot];
    if (s < 0 || DocIds_[doc] < 0) return;
    const int d = DocIds_[doc];
    // Chosen before the node leaves its parent. If the node is the document's own element, it
    // becomes its own target: it is removed, the addition is then refused as a cycle, and it stays
    // without a parent.
    int target = d;
    for (int child : Nodes_[static_cast<size_t>(d)].Children) {
        if (Nodes_[static_cast<size_t>(child)].Kind == TKind::Element) {
            target = child;
            break;
        }
    }
    XmlPtr<IXmlNode> targetLib = Docs_[doc]->DocumentElement();
    if (!targetLib) targetLib = Docs_[doc];
    Expect(targetLib.Get() == Nodes_[static_cast<size_t>(target)].Lib, "DocumentElement is the first element child");
    const int parent = Nodes_[static_cast<size_t>(s)].Parent;
    // Only the parent that the node names gives it up; other lists that hold it keep it.
    if (parent >= 0) {
        XmlPtr<IXmlNode> parentLib = Held_[slot]->ParentNode();
        Expect(parentLib->RemoveChild(Held_[slot]) >= 0, "a node's parent can remove it");
        std::vector<int>& children = Nodes_[static_cast<size_t>(parent)].Children;
        // The search can't miss: LetGo clears the link whenever an occurrence goes, so a Parent
        // that is set does hold the node.
        children.erase(std::find(children.begin(), children.end(), s));
        LetGo(parent, s);
    }
    const bool cycle = Contains(s, target);
    // By now the node has left its old parent on both sides, so stopping here leaves it detached
    // but consistent.
    if (!cycle && !Fits(target, Expanded(s))) return;
    const TOutcome outcome = Attempt([&] { targetLib->AppendChild(Held_[slot]); });
    ExpectOutcome(outcome, cycle ? OwnSubtree : nullptr, "a node moves into another document");
    if (!cycle) Adopt(target, s, -1);
}

void TEditing::CloneNode(int source, int slot, bool deep) {
    const int s = HeldIds_[source];
    // A deep copy makes a new node for each occurrence, so the room needed is the expanded size,
    // not the number of different nodes: a child listed twice needs two.
    if (s < 0 || Live_ + (deep ? Expanded(s) : 1) > MaxLiveNodes) return;
    XmlPtr<IXmlNode> copy = Held_[source]->CloneNode(deep);
    const int id = CopyOf(s, deep);
    // The copy's nodes are new objects, in the places of the model's copy.
    std::vector<std::pair<int, IXmlNode*>> stack{{id, copy.Get()}};
    while (!stack.empty()) {
        auto [model, lib] = stack.back();
        stack.pop_back();
        // Also proves that the copy shares nothing: a node taken over from the source would
        // already be known under its address.
        Learn(model, lib);
        const std::vector<int>& children = Nodes_[static_cast<size_t>(model)].Children;
        XmlPtr<IXmlNodeList> libChildren = lib->ChildNodes();
        Expect(libChildren->Count() == static_cast<int32_t>(children.size()), "a copy has the children of its source");
        for (size_t i = 0; i < children.size(); ++i)
            stack.emplace_back(children[i], libChildren->Item(static_cast<int32_t>(i)).Get());
    }
    Held_[slot] = copy;
    Hold(HeldIds_[slot], id);
}

void TEditing::SetAttribute(int slot, const std::string& name, const std::string& value, bool byId, bool isInt) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    IXmlNode& lib = *Held_[slot];
    if (isInt) {
        // The text was made by std::to_string from an int, so the conversion can't throw.
        const int32_t number = std::stoi(value);
        if (byId) {
            lib.SetIntAttributeById(lib.NameTable()->NameToId(name), number);
        } else {
            lib.SetIntAttribute(name, number);
        }
    } else if (byId) {
        // The id is asked of the node's own table, since the same name may have another id in
        // another table.
        lib.SetAttributeById(lib.NameTable()->NameToId(name), value);
    } else {
        lib.SetAttribute(name, value);
    }
    TAttrs& attrs = Nodes_[static_cast<size_t>(s)].Attrs;
    // A name that is already there keeps its place and gets the new value; a new name goes to the
    // end. CheckNode compares by position, so this order matters.
    auto found = std::find_if(attrs.begin(), attrs.end(), [&](const auto& attr) { return attr.first == name; });
    if (found != attrs.end()) {
        found->second = value;
    } else {
        attrs.emplace_back(name, value);
    }
}

void TEditing::RemoveAttribute(int slot, const std::string& name, bool byId) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    IXmlNode& lib = *Held_[slot];
    if (byId) {
        lib.RemoveAttributeById(lib.NameTable()->NameToId(name));
    } else {
        lib.RemoveAttribute(name);
    }
    // Removing a name that was not set must pass without a failure, and the erase below then finds
    // nothing.
    Expect(!lib.HasAttribute(name), "a removed attribute is gone");
    TAttrs& attrs = Nodes_[static_cast<size_t>(s)].Attrs;
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [&](const auto& attr) { return attr.first == name; }),
                attrs.end());
}

// SetText: an element's children give way to its stored value, a document's
// to one new text node; other kinds take the text as theirs.
void TEditing::SetText(int slot, const std::string& text) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    const TKind kind = Nodes_[static_cast<size_t>(s)].Kind;
    // Counts the new text node as an addition, although the old children will make room for it.
    if (kind == TKind::Document && Live_ + 1 > MaxLiveNodes) return;
    Held_[slot]->SetText(text);
    if (kind == TKind::Element) {
        ClearChildren(s);
        Nodes_[static_cast<size_t>(s)].Value = text;
    } else if (kind == TKind::Document) {
        const int node = NewNode(TKind::Text, Nodes_[static_cast<size_t>(s)].Table, "", text);
        ClearChildren(s);
        Adopt(s, node, -1);
        // Learned after the old children are released: the library may have put the new node where
        // a freed one was, and that address must have left Ids_ first. LoadText, MakeNewDocument
        // and SetCDATA keep the same order.
        Learn(node, Held_[slot]->ChildNodes()->Item(0).Get());
    } else {
        // Children of these kinds, where there are any, stay in place.
        Nodes_[static_cast<size_t>(s)].Value = text;
    }
}

void TEditing::SelectNodes(int slot, int name, int list) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    const bool refused = name >= NameCount;
    const std::string text = refused ? RefusedNames[name - NameCount] : Names[name];
    XmlPtr<IXmlNodeList> selection;
    const TOutcome outcome = Attempt([&] { selection = Held_[slot]->SelectNodes(text); });
    ExpectOutcome(outcome, refused ? NotSupported : nullptr, "SelectNodes refuses exactly what is not a plain name");
    // A refused selection leaves the list slot as it was.
    if (refused) return;
    // Only direct children count; the library must not look deeper for a plain name.
    std::vector<int> matches;
    for (int child : Nodes_[static_cast<size_t>(s)].Children) {
        const TNode& c = Nodes_[static_cast<size_t>(child)];
        if (c.Kind == TKind::Element && c.Name == text) matches.push_back(child);
    }
    Expect(selection->Count() == static_cast<int32_t>(matches.size()),
           "SelectNodes finds every child element of the name");
    for (size_t i = 0; i < matches.size(); ++i) {
        Expect(selection->Item(static_cast<int32_t>(i)).Get() == Nodes_[static_cast<size_t>(matches[i])].Lib,
               "SelectNodes gives the child elements of the name in order");
    }
    if (list >= ListSlots) return;
    const int id = static_cast<int>(ModelLists_.size());
    // Starts at zero, and HoldList below makes it 1. There is no owner to count, and the entries
    // are counted one by one instead.
    ModelLists_.push_back({-1, matches, 0, selection.Get()});
    for (int match : matches)
        ++Nodes_[static_cast<size_t>(match)].Refs;
    Lists_[list] = selection;
    HoldList(ListIds_[list], id);
}

void TEditing::SelectSingleNode(int slot, int name, int result) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    const bool refused = name >= NameCount;
    const std::string text = refused ? RefusedNames[name - NameCount] : Names[name];
    XmlPtr<IXmlNode> found;
    const TOutcome outcome = Attempt([&] { found = Held_[slot]->SelectSingleNode(text); });
    ExpectOutcome(outcome, refused ? NotSupported : nullptr,
                  "SelectSingleNode refuses exactly what is not a plain name");
    if (refused) return;
    int match = -1;
    for (int child : Nodes_[static_cast<size_t>(s)].Children) {
        const TNode& c = Nodes_[static_cast<size_t>(child)];
        if (c.Kind == TKind::Element && c.Name == text) {
            match = child;
            break;
        }
    }
    Expect(found.Get() == (match >= 0 ? Nodes_[static_cast<size_t>(match)].Lib : nullptr),
           "SelectSingleNode gives the first child element of the name");
    // Without a match both sides empty the slot.
    Held_[result] = found;
    Hold(HeldIds_[result], match);
}

void TEditing::HoldChildList(int slot, int list) {
    const int s = HeldIds_[slot];
    if (s < 0) return;
    XmlPtr<IXmlNodeList> children = Held_[slot]->ChildNodes();
    // Holds the list but not the node. If the node goes while the slot keeps the list, Release
    // hands the children over to the list, and the library's list must still show them.
    const int id = ListOf(s, children.Get());
    Lists_[list] = children;
    HoldList(ListIds_[list], id);
}

void TEditing::LoadText(int doc, int which) {
    const int d = DocIds_[doc];
    // The largest of the texts leaves 10 nodes with whitespace kept, so 12 is enough. A longer
    // text in Loads needs a larger number here.
    if (d < 0 || Live_ + 12 > MaxLiveNodes) return;
    const TLoad& load = Loads()[static_cast<size_t>(which)];
    const TOutcome outcome = Attempt([&] { Docs_[doc]->LoadFromString(load.Text); });
    ExpectOutcome(outcome, load.Failure, "a document loads what it can of a text");
    // The old content goes even when the load fails, and what was read up to the failure takes its
    // place.
    ClearChildren(d);
    Nodes_[static_cast<size_t>(d)].Attrs.clear();
    // The setting at the time of the load decides; changing it later doesn't turn one form into
    // the other.
    BuildShapes(d, Nodes_[static_cast<size_t>(d)].Keep ? load.Kept : load.Dropped);
    std::vector<std::pair<int, IXmlNode*>> stack;
    XmlPtr<IXmlNodeList> top = Docs_[doc]->ChildNodes();
    const std::vector<int>& children = Nodes_[static_cast<size_t>(d)].Children;
    Expect(top->Count() == static_cast<int32_t>(children.size()), "a load gives the nodes of the text");
    for (size_t i = 0; i < children.size(); ++i)
        stack.emplace_back(children[i], top->Item(static_cast<int32_t>(i)).Get());
    while (!stack.empty()) {
        auto [model, lib] = stack.back();
        stack.pop_back();
        // The model's tree was built complete before this walk, so no node is added here and the
        // reference to below stays good.
        Learn(model, lib);
        const std::vector<int>& below = Nodes_[static_cast<size_t>(model)].Children;
        XmlPtr<IXmlNodeList> libBelow = lib->ChildNodes();
        Expect(libBelow->Count() == static_cast<int32_t>(below.size()), "a load gives the nodes of the text");
        for (size_t i = 0; i < below.size(); ++i)
            stack.emplace_back(below[i], libBelow->Item(static_cast<int32_t>(i)).Get());
    }
}

void TEditing::MakeNewDocument(int doc, int name) {
    const int d = DocIds_[doc];
    if (d < 0 || Live_ + 2 > MaxLiveNodes) return;
    XmlPtr<IXmlElement> root = Docs_[doc]->NewDocument("1.0", "", Names[name]);
    // Attributes set on the document stay, unlike in LoadText, which clears them.
    ClearChildren(d);
    const int table = Nodes_[static_cast<size_t>(d)].Table;
    const int declaration = NewNode(TKind::Instruction, table, "xml", "version=\"1.0\" encoding=\"windows-1251\"");
    Adopt(d, declaration, -1);
    const int element = NewNode(TKind::Element, table, Names[name], "");
    Adopt(d, element, -1);
    Learn(declaration, Docs_[doc]->ChildNodes()->Item(0).Get());
    Learn(element, root.Get());
}

// The first child that has the name: an element or an instruction (texts,
// CDATA and comments are named "#text" and the like, which no script uses).
int TEditing::NamedChild(int node, const std::string& name) const {
    for (int child : Nodes_[static_cast<size_t>(node)].Children) {
        const TNode& c = Nodes_[static_cast<size_t>(child)];
        // Wider than a selection, which takes elements only: an instruction "a" in front of an
        // element "a" is found first by SetChildText and EnsureChild.
        if ((c.Kind == TKind::Element || c.Kind == TKind::Instruction) && c.Name == name) return child;
    }
    return -1;
}

// The model's side of a new element appended to the node of a slot, whose
// library node is the last child of the library's.
int TEditing::AppendElement(int slot, const std::string& name) {
    const int parent = HeldIds_[slot];
    const int element = NewNode(TKind::Element, Nodes_[static_cast<size_t>(parent)].Table, name, "");
    Adopt(parent, element, -1);
    XmlPtr<IXmlNodeList> children = Held_[slot]->ChildNodes();
    // The library has already appended the element when this runs, so it is the last one in the
    // list.
    Learn(element, children->Item(children->Count() - 1).Get());
    return element;
}

void TEditing::SetChildText(int slot, int name, const std::string& text) {
    const int s = HeldIds_[slot];
    if (s < 0 || Live_ + 1 > MaxLiveNodes || !Fits(s, 1)) return;
    Held_[slot]->SetChildText(Names[name], text);
    int child = NamedChild(s, Names[name]);
    if (child < 0) child = AppendElement(slot, Names[name]);
    // Taken after AppendElement, which may have moved the entries of Nodes_.
    TNode& c = Nodes_[static_cast<size_t>(child)];
    // An element gives up its children for the text, as in SetText. An instruction found by the
    // name gets the text as its data and keeps its children.
    if (c.Kind == TKind::Element) ClearChildren(child);
    Nodes_[static_cast<size_t>(child)].Value = text;
}

void TEditing::EnsureChild(int slot, int name, int result) {
    const int s = HeldIds_[slot];
    if (s < 0 || Live_ + 1 > MaxLiveNodes || !Fits(s, 1)) return;
    XmlPtr<IXmlNode> found = Held_[slot]->EnsureChild(Names[name]);
    int child = NamedChild(s, Names[name]);
    if (child < 0) child = AppendElement(slot, Names[name]);
    Expect(found.Get() == Nodes_[static_cast<size_t>(child)].Lib,
           "EnsureChild gives the first child of the name, or a new one");
    Held_[result] = found;
    // A child that was already there is given back unchanged. If result is slot, Hold counts the
    // child before it lets the parent go.
    Hold(HeldIds_[result], child);
}

// The element's text and CDATA children give way to CDATA sections holding
// the text, cut after the "]" of each "]]>".
void TEditing::SetCDATA(int slot, const std::string& text) {
    const int s = HeldIds_[slot];
    // Three more nodes are enough: no text in Texts holds more than one "]]>", so there are at
    // most two pieces.
    if (s < 0 || Nodes_[static_cast<size_t>(s)].Kind != TKind::Element || Live_ + 3 > MaxLiveNodes || !Fits(s, 3))
        return;
    Held_[slot]->AsElement()->SetCDATA(text);
    std::vector<int>& children = Nodes_[static_cast<size_t>(s)].Children;
    // Backwards, so that an erased entry doesn't shift the ones still to be visited. Elements,
    // comments and instructions keep their places.
    for (size_t i = children.size(); i-- > 0;) {
        const int child = children[i];
        const TKind kind = Nodes_[static_cast<size_t>(child)].Kind;
        if (kind != TKind::Text && kind != TKind::CData) continue;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        LetGo(s, child);
    }
    std::vector<std::string> pieces;
    std::string_view rest = text;
    for (size_t end; (end = rest.find("]]>")) != std::string_view::npos; rest.remove_prefix(end + 1))
        pieces.emplace_back(rest.substr(0, end + 1));
    // What follows the last cut is added even when it is empty, so an empty text still gives one
    // empty section.
    pieces.emplace_back(rest);
    XmlPtr<IXmlNodeList> libChildren = Held_[slot]->ChildNodes();
    // The new sections stand last in the library's list: with five children and two pieces they
    // are at 3 and 4.
    const int32_t first = libChildren->Count() - static_cast<int32_t>(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        // May move the entries of Nodes_, so children, taken above, must not be used from here on.
        const int section = NewNode(TKind::CData, Nodes_[static_cast<size_t>(s)].Table, "", pieces[i]);
        Adopt(s, section, -1);
        Learn(section, libChildren->Item(first + static_cast<int32_t>(i)).Get());
    }
}

}  // namespace

// ---- Entry ----

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TScript script(data, size);
    // Made anew for each input, so nothing of the model or the documents passes from one input to
    // the next. Its destructor runs on return and makes the last check, that everything was let
    // go.
    TEditing editing;
    editing.Run(script);
    return 0;
}
