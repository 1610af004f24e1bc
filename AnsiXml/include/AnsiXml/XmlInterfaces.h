// The interfaces through which callers reach documents, nodes, node lists and
// name tables. Callers hold interfaces, never objects: every result is an
// XmlPtr, and a null XmlPtr is the absent result.
//
// Names and ids: every operation that takes a name has a twin with the suffix
// ById that takes the name's id in the node's name table. The name form looks
// the name up with NameToId, which interns a name it has not seen: a read by
// name (HasAttribute("x"), GetChildText("y", ...)) adds the name to the table
// for good, and documents loaded with LoadXmlDocument share DefaultNameTable
// with the whole process. The ById form interns nothing; its id must be one
// the node's table gave, or -1 (the empty name, which no node or attribute
// has).
//
// Failures are EXmlError. An object of another library (a foreign object)
// given where one of this library is expected fails with "Invalid class
// typecast".
//
// Threads: a document, its nodes and lists, and a name table (the shared
// DefaultNameTable included) are used by one thread at a time. Reference
// counts change atomically, so references may be taken and dropped anywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"
#include "AnsiXml/XmlNames.h"
#include "AnsiXml/XmlPtr.h"
#include "AnsiXml/XmlValue.h"

namespace AnsiXml {

class TXmlBase;
class TXmlStream;

class IXmlNameTable;
class IXmlNodeList;
class IXmlNode;
class IXmlElement;
class IXmlText;
class IXmlCDATASection;
class IXmlComment;
class IXmlProcessingInstruction;
class IXmlDocument;

// The W3C DOM node type codes that NodeType gives.
enum XmlNodeType : int32_t {
    ELEMENT_NODE = 1,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
};

// ----------------------------------------------------------------------------
// IXmlBase
// ----------------------------------------------------------------------------

// The reference-counting base of every interface.
class ANSIXML_EXPORT IXmlBase {
public:
    // Another interface of the same object, or null when it has none.
    template <class I>
    XmlPtr<I> Query() {
        return XmlPtr<I>(dynamic_cast<I*>(this));
    }
    // Take and drop a counted reference; the object goes with the last one
    // (XmlPtr does both).
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;
    // The library object behind the interface, or null for a foreign object.
    virtual TXmlBase* ImplementingObject() noexcept = 0;

protected:
    ~IXmlBase() = default;
};

// ----------------------------------------------------------------------------
// IXmlNameTable
// ----------------------------------------------------------------------------

// A table of interned names: each distinct name gets the next id from 0, for
// the life of the table. Every table starts with "#text", "#cdata-section",
// "#comment", "#document" and "xml" (ids 0 to 4).
class ANSIXML_EXPORT IXmlNameTable : public IXmlBase {
public:
    // The id of name, which is interned when new; -1 for the empty name.
    virtual int32_t NameToId(std::string_view name) = 0;
    // The name of an id the table gave; the empty string for a negative id.
    virtual std::string IdToName(int32_t id) = 0;

protected:
    ~IXmlNameTable() = default;
};

// ----------------------------------------------------------------------------
// IXmlNodeList
// ----------------------------------------------------------------------------

// A node's child list (ChildNodes, which follows every change of the
// children) or a selection (SelectNodes, which holds the nodes it found).
class ANSIXML_EXPORT IXmlNodeList : public IXmlBase {
public:
    // The number of nodes, and the node at an index from 0 to Count - 1 (any
    // other index fails with "Ошибка получения элемента списка: индекс
    // выходит за пределы").
    virtual int32_t Count() = 0;
    virtual XmlPtr<IXmlNode> Item(int32_t index) = 0;
    // The Xml of each node in order, with nothing between.
    virtual std::string Xml() = 0;

protected:
    ~IXmlNodeList() = default;
};

// ----------------------------------------------------------------------------
// IXmlNode
// ----------------------------------------------------------------------------

// Any node of a document tree. Every kind has every operation; those that a
// kind has no use for (attributes of a text node, children of a comment) work
// on storage that the writers leave out.
class ANSIXML_EXPORT IXmlNode : public IXmlBase {
public:
    // ---- Name and kind ----

    // The node's name table, which every new node it makes shares.
    virtual XmlPtr<IXmlNameTable> NameTable() = 0;
    // The node's name and its id: an element's or instruction's own, else
    // "#text", "#cdata-section", "#comment" or "#document".
    virtual std::string NodeName() = 0;
    virtual int32_t NodeNameId() = 0;
    // The kind, as an XmlNodeType code.
    virtual int32_t NodeType() = 0;

    // ---- Text and value ----

    // The node's text. An element with children, and a document, join the
    // non-empty texts of the elements without children, texts and CDATA
    // sections below them, in document order, with one blank between two
    // (comments and instructions give none); an element without children
    // gives the text form (ValueToText) of its stored value, empty when there
    // is none. A text node gives its value's text form; a CDATA section or a
    // comment its text, less the bytes up to 0x20 at both ends unless its
    // document keeps whitespace; an instruction its data.
    virtual std::string Text() = 0;
    // Makes text the node's text, as a String: an element loses its children
    // and stores it, a document's children become one text node holding it.
    virtual void SetText(std::string_view text) = 0;
    // The kind of the node's value, and a copy of it: a text node's own; an
    // element's stored value (the Empty value when it stores none, whose kind
    // ValueType gives as String), or its joined Text as a String when it has
    // children; a String of Text for the other kinds.
    virtual ValueKind ValueType() = 0;
    virtual XmlValue NodeValue() = 0;
    // A text node takes a copy of value; an element stores a copy and loses
    // its children; every other kind takes the value's plain text
    // (ValuePlainText) as its text, and fails on a value that has none (Null,
    // ByteArray).
    virtual void SetNodeValue(const XmlValue& value) = 0;
    // The node and its subtree as XML text, as Save writes a document: in the
    // layout of its document (indented; compact, adding nothing, when the
    // document keeps whitespace). Indented, an element begins on a new line,
    // also alone at depth 0. Fails when elements nest deeper than
    // MaxNestingDepth.
    virtual std::string Xml() = 0;
    // A copy of the node (with an element's or instruction's attributes) and,
    // when deep, of its subtree, on the same name table, in no tree.
    virtual XmlPtr<IXmlNode> CloneNode(bool deep) = 0;

    // ---- Links ----

    // The parent: the node whose child list took this one last, while that
    // node is alive; null for a node in no tree, and once the parent is gone.
    virtual XmlPtr<IXmlNode> ParentNode() = 0;
    // The nearest document among the node and its parents, or null.
    virtual XmlPtr<IXmlDocument> OwnerDocument() = 0;
    // The live list of the node's children (made on first use; never null).
    virtual XmlPtr<IXmlNodeList> ChildNodes() = 0;

    // ---- Adding and removing children ----

    // Put a node into the children: at the end; before refChild (at the end
    // when refChild is null or no child); or in oldChild's place (nothing
    // happens when oldChild is no child). A node that stands in another list
    // stays there too and names this node as its parent; a node on another
    // name table moves, with its subtree, to this node's (its names interned
    // there). Fails with "Узел не может быть добавлен в собственное
    // поддерево" when the node is this one or holds it, changing nothing.
    virtual void AppendChild(const XmlPtr<IXmlNode>& node) = 0;
    virtual void InsertBefore(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& refChild) = 0;
    virtual void ReplaceChild(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& oldChild) = 0;
    // Takes the first occurrence of node out of the children; gives its
    // position, or -1 when it is none.
    virtual int32_t RemoveChild(const XmlPtr<IXmlNode>& node) = 0;

    // ---- New children ----

    // Append a new element (empty), text node (holding text as a String),
    // CDATA section, comment or processing instruction to the children, on
    // this node's name table, and give it.
    virtual XmlPtr<IXmlElement> AppendElementById(int32_t nameId) = 0;
    virtual XmlPtr<IXmlElement> AppendElement(std::string_view name) = 0;
    virtual XmlPtr<IXmlText> AppendText(std::string_view text) = 0;
    virtual XmlPtr<IXmlCDATASection> AppendCDATA(std::string_view text) = 0;
    virtual XmlPtr<IXmlComment> AppendComment(std::string_view text) = 0;
    virtual XmlPtr<IXmlProcessingInstruction> AppendProcessingInstructionById(int32_t targetId,
                                                                              std::string_view data) = 0;
    virtual XmlPtr<IXmlProcessingInstruction> AppendProcessingInstruction(std::string_view target,
                                                                          std::string_view data) = 0;

    // ---- Children by name ----
    //
    // "The child" is the first child of any kind whose name is this one (a
    // text node's is "#text").

    // The child's Text, or defaultText when there is none.
    virtual std::string GetChildText(std::string_view name, std::string_view defaultText) = 0;
    virtual std::string GetChildTextById(int32_t nameId, std::string_view defaultText) = 0;
    // Sets the child's text (SetText), appending an element of the name first
    // when there is none.
    virtual void SetChildText(std::string_view name, std::string_view text) = 0;
    virtual void SetChildTextById(int32_t nameId, std::string_view text) = 0;
    // The child; fails with "Ошибка: не найден дочерний элемент "NAME"." when
    // there is none.
    virtual XmlPtr<IXmlNode> NeedChildById(int32_t nameId) = 0;
    virtual XmlPtr<IXmlNode> NeedChild(std::string_view name) = 0;
    // The child, appended as a new element when there is none.
    virtual XmlPtr<IXmlNode> EnsureChildById(int32_t nameId) = 0;
    virtual XmlPtr<IXmlNode> EnsureChild(std::string_view name) = 0;

    // Takes every child out.
    virtual void RemoveAllChildren() = 0;

    // ---- Selections ----

    // The child elements of exactly this name: all of them, as a new list
    // that holds them whatever the children do later, or the first, or null.
    // The name is a plain XML name: anything else (a path, a pattern) fails
    // with "Данная возможность не поддерживается AnsiXml".
    virtual XmlPtr<IXmlNodeList> SelectNodes(std::string_view name) = 0;
    virtual XmlPtr<IXmlNode> SelectSingleNode(std::string_view name) = 0;
    // The first child element named name whose attribute attrName equals
    // attrValue by ValuesEqual, or null; a value that cannot be compared with
    // it (a text that is no number, against a number) is not equal.
    virtual XmlPtr<IXmlElement> FindElement(std::string_view name, std::string_view attrName,
                                            const XmlValue& attrValue) = 0;

    // ---- Attributes ----
    //
    // A node's attributes keep the order in which their names were first set;
    // setting one that is there changes its value in place.

    // The number of attributes, and the name id and name of the one at an
    // index from 0 to AttrCount - 1 (any other index fails with "Ошибка
    // получения атрибута: индекс выходит за пределы").
    virtual int32_t AttrCount() = 0;
    virtual int32_t AttrNameId(int32_t index) = 0;
    virtual std::string AttrName(int32_t index) = 0;
    // Removes the attribute when it is there, or every attribute.
    virtual void RemoveAttribute(std::string_view name) = 0;
    virtual void RemoveAttributeById(int32_t nameId) = 0;
    virtual void RemoveAllAttributes() = 0;
    // True when the attribute is there.
    virtual bool HasAttributeById(int32_t nameId) = 0;
    virtual bool HasAttribute(std::string_view name) = 0;
    // The kind of the attribute's value; String when it is not there.
    virtual ValueKind AttributeTypeById(int32_t nameId) = 0;
    virtual ValueKind AttributeType(std::string_view name) = 0;
    // A copy of the attribute's value, or of defaultValue when it is not
    // there; and setting it to a copy of value, of any kind.
    virtual XmlValue GetVarAttributeById(int32_t nameId, const XmlValue& defaultValue) = 0;
    virtual XmlValue GetVarAttribute(std::string_view name, const XmlValue& defaultValue) = 0;
    virtual void SetVarAttributeById(int32_t nameId, const XmlValue& value) = 0;
    virtual void SetVarAttribute(std::string_view name, const XmlValue& value) = 0;
    // The attribute's plain text (ValuePlainText: numbers and dates in the
    // regional format, "True" or "False"); a value without one (Null,
    // ByteArray) fails. Need fails with "Не задан атрибут "NAME"" when the
    // attribute is not there, Get gives defaultText.
    virtual std::string NeedAttributeById(int32_t nameId) = 0;
    virtual std::string NeedAttribute(std::string_view name) = 0;
    virtual std::string GetAttributeById(int32_t nameId, std::string_view defaultText) = 0;
    virtual std::string GetAttribute(std::string_view name, std::string_view defaultText) = 0;
    // Sets the attribute to text, as a String.
    virtual void SetAttributeById(int32_t nameId, std::string_view text) = 0;
    virtual void SetAttribute(std::string_view name, std::string_view text) = 0;

    // ---- Typed attributes ----
    //
    // The Get forms give the attribute's value read as the type (ValueToBool,
    // ValueToInt, ValueToDateTime, ValueToFloat, ValueToHex), or defaultValue
    // only when the attribute is not there: a value that is there but cannot
    // be read as the type fails with the conversion's failure, such as "Could
    // not convert variant of type (String) into type (Integer)". The Set forms
    // store a Boolean, an Int32, a DateTime, a Float64, or for hexadecimal a
    // String of upper-case digits, zero-filled to at least digits.
    virtual bool GetBoolAttributeById(int32_t nameId, bool defaultValue) = 0;
    virtual bool GetBoolAttribute(std::string_view name, bool defaultValue) = 0;
    virtual void SetBoolAttributeById(int32_t nameId, bool value) = 0;
    virtual void SetBoolAttribute(std::string_view name, bool value) = 0;
    virtual int32_t GetIntAttributeById(int32_t nameId, int32_t defaultValue) = 0;
    virtual int32_t GetIntAttribute(std::string_view name, int32_t defaultValue) = 0;
    virtual void SetIntAttributeById(int32_t nameId, int32_t value) = 0;
    virtual void SetIntAttribute(std::string_view name, int32_t value) = 0;
    virtual XmlDateTime GetDateTimeAttributeById(int32_t nameId, XmlDateTime defaultValue) = 0;
    virtual XmlDateTime GetDateTimeAttribute(std::string_view name, XmlDateTime defaultValue) = 0;
    virtual void SetDateTimeAttributeById(int32_t nameId, XmlDateTime value) = 0;
    virtual void SetDateTimeAttribute(std::string_view name, XmlDateTime value) = 0;
    virtual double GetFloatAttributeById(int32_t nameId, double defaultValue) = 0;
    virtual double GetFloatAttribute(std::string_view name, double defaultValue) = 0;
    virtual void SetFloatAttributeById(int32_t nameId, double value) = 0;
    virtual void SetFloatAttribute(std::string_view name, double value) = 0;
    virtual int32_t GetHexAttribute(std::string_view name, int32_t defaultValue) = 0;
    virtual int32_t GetHexAttributeById(int32_t nameId, int32_t defaultValue) = 0;
    virtual void SetHexAttribute(std::string_view name, int32_t value, int32_t digits) = 0;
    virtual void SetHexAttributeById(int32_t nameId, int32_t value, int32_t digits) = 0;
    // The position among values of the attribute's plain text, letter case
    // ignored (FindEnumText). A text that is none of them fails with "Неверное
    // значение атрибута "NAME" элемента "ELEMENT".", then "Допустимые
    // значения:" and the values, each on a line of its own (CR LF). When the
    // attribute is not there Get gives defaultValue, and Need fails with "Не
    // найден атрибут "NAME"".
    virtual int32_t GetEnumAttribute(std::string_view name, std::span<const std::string> values,
                                     int32_t defaultValue) = 0;
    virtual int32_t GetEnumAttributeById(int32_t nameId, std::span<const std::string> values, int32_t defaultValue) = 0;
    virtual int32_t NeedEnumAttribute(std::string_view name, std::span<const std::string> values) = 0;
    virtual int32_t NeedEnumAttributeById(int32_t nameId, std::span<const std::string> values) = 0;

    // ---- Values by path ----

    // The value at a path of one step: "" the node's own (NodeValue), "@name"
    // an attribute's, "name" the first child element's; an empty String where
    // there is none. Setting one that is not there adds the attribute or
    // appends the element. A child's name is a plain XML name, as for
    // SelectSingleNode.
    virtual XmlValue GetValue(std::string_view path) = 0;
    virtual void SetValue(std::string_view path, const XmlValue& value) = 0;

    // ---- Kinds ----

    // The node through the interface of its kind, or null for another kind.
    virtual XmlPtr<IXmlElement> AsElement() = 0;
    virtual XmlPtr<IXmlText> AsText() = 0;
    virtual XmlPtr<IXmlCDATASection> AsCDATASection() = 0;
    virtual XmlPtr<IXmlComment> AsComment() = 0;
    virtual XmlPtr<IXmlProcessingInstruction> AsProcessingInstruction() = 0;

protected:
    ~IXmlNode() = default;
};

// ----------------------------------------------------------------------------
// Typing interfaces
// ----------------------------------------------------------------------------

// The kinds that add no operation: a CDATA section or comment (character
// data), a text node, a CDATA section, a comment, a processing instruction
// (the XML declaration among them).
class ANSIXML_EXPORT IXmlCharacterData : public IXmlNode {
protected:
    ~IXmlCharacterData() = default;
};

class ANSIXML_EXPORT IXmlText : public IXmlNode {
protected:
    ~IXmlText() = default;
};

class ANSIXML_EXPORT IXmlCDATASection : public IXmlCharacterData {
protected:
    ~IXmlCDATASection() = default;
};

class ANSIXML_EXPORT IXmlComment : public IXmlCharacterData {
protected:
    ~IXmlComment() = default;
};

class ANSIXML_EXPORT IXmlProcessingInstruction : public IXmlNode {
protected:
    ~IXmlProcessingInstruction() = default;
};

// ----------------------------------------------------------------------------
// IXmlElement
// ----------------------------------------------------------------------------

// An element.
class ANSIXML_EXPORT IXmlElement : public IXmlNode {
public:
    // Replaces the text and CDATA children, the others staying, by CDATA
    // sections at the end that hold text, cut so that none holds "]]>".
    virtual void SetCDATA(std::string_view text) = 0;
    // Replaces the text and CDATA children, the others staying, by one text
    // child at the end holding the size bytes at buffer in base64, in lines
    // of lineLength characters separated by CR LF (one line when lineLength
    // is below 1).
    virtual void SetBinaryData(const void* buffer, int32_t size, int32_t lineLength) = 0;
    // The bytes of the element's Text read as base64 (DecodeBase64).
    virtual std::string BinaryData() = 0;

protected:
    ~IXmlElement() = default;
};

// ----------------------------------------------------------------------------
// IXmlDocument
// ----------------------------------------------------------------------------

// A document: the root of a tree and the factory of its nodes.
class ANSIXML_EXPORT IXmlDocument : public IXmlNode {
public:
    // ---- Content ----

    // The first element child, or null.
    virtual XmlPtr<IXmlElement> DocumentElement() = 0;
    // The document in binary XML with options word 0, as SaveBinaryToStream
    // writes it.
    virtual std::string BinaryString() = 0;
    // True when the document keeps whitespace: the text reader keeps text of
    // blanks, the writer adds no line breaks or indentation, and the texts of
    // CDATA sections and comments are not trimmed. A new document takes
    // DefaultKeepWhitespace; setting it changes no node.
    virtual bool KeepWhitespace() = 0;
    virtual void SetKeepWhitespace(bool value) = 0;
    // Replaces every child by a declaration, <?xml version="VERSION"
    // encoding="ENCODING"?> (DefaultEncoding when encoding is empty), and an
    // empty root element of the name, which it gives.
    virtual XmlPtr<IXmlElement> NewDocumentById(std::string_view version, std::string_view encoding,
                                                int32_t rootNameId) = 0;
    virtual XmlPtr<IXmlElement> NewDocument(std::string_view version, std::string_view encoding,
                                            std::string_view rootName) = 0;

    // ---- New nodes ----

    // A new element (empty), text node (holding text as a String), CDATA
    // section, comment or processing instruction on the document's name
    // table, in no tree until it is added to one.
    virtual XmlPtr<IXmlElement> CreateElementById(int32_t nameId) = 0;
    virtual XmlPtr<IXmlElement> CreateElement(std::string_view name) = 0;
    virtual XmlPtr<IXmlText> CreateText(std::string_view text) = 0;
    virtual XmlPtr<IXmlCDATASection> CreateCDATASection(std::string_view text) = 0;
    virtual XmlPtr<IXmlComment> CreateComment(std::string_view text) = 0;
    virtual XmlPtr<IXmlProcessingInstruction> CreateProcessingInstruction(std::string_view target,
                                                                          std::string_view data) = 0;
    virtual XmlPtr<IXmlProcessingInstruction> CreateProcessingInstructionById(int32_t targetId,
                                                                              std::string_view data) = 0;

    // ---- Loading ----
    //
    // A load replaces the document's children and attributes. Input that
    // begins with the signature "< binary-xml >" is binary XML (a stream only
    // when it holds more than those 14 bytes), any other XML text. XML text
    // is read onto the document's name table; binary XML onto a new table of
    // the document's own, made from the one stored. A load that fails keeps
    // the nodes read so far and fails with the reader's message (XML text:
    // EXmlError::Offset tells where reading stopped), or with "Недостаточно
    // памяти для загрузки документа" when memory runs out.

    // Loads the binary XML or XML text in text (LoadBinaryFromString takes it
    // as binary XML whatever its first 14 bytes are).
    virtual void LoadFromString(std::string_view text) = 0;
    virtual void LoadBinaryFromString(std::string_view text) = 0;
    // Loads the whole stream, which must stand at its start.
    virtual void LoadFromStream(TXmlStream& stream) = 0;
    // Loads the file, or fails with "Cannot open file "FULL PATH". REASON".
    virtual void Load(std::string_view fileName) = 0;
    // Loads a resource of the program by type and name (FindXmlResource);
    // does nothing when there is none or it is empty.
    virtual void LoadFromResource(std::string_view type, std::string_view name) = 0;

    // ---- Saving ----
    //
    // A tree with elements nested deeper than MaxNestingDepth cannot be
    // written. The text forms make the whole text before they write, so such
    // a tree writes nothing; the binary forms fail on it too, a stream then
    // holding what went out before. The file forms replace the file safely
    // (SaveFileSafely): on any failure it stays as it was.

    // Writes the document's Xml, in one piece, to the stream or the file.
    virtual void SaveToStream(TXmlStream& stream) = 0;
    virtual void Save(std::string_view fileName) = 0;
    // Writes the document in binary XML with the options word to the stream
    // or the file: names and texts in 8 bits, or as UTF-16 with
    // BinaryWideStrings. A node of the tree that stands on another name table
    // adds its names to the document's table.
    virtual void SaveBinaryToStream(TXmlStream& stream, uint32_t options) = 0;
    virtual void SaveBinary(std::string_view fileName, uint32_t options) = 0;

protected:
    ~IXmlDocument() = default;
};

// ----------------------------------------------------------------------------
// Library functions and defaults
// ----------------------------------------------------------------------------

// Bit 0 of the binary options word: names and texts stored as UTF-16.
constexpr uint32_t BinaryWideStrings = 1;

// The encoding NewDocument writes when given none.
inline constexpr std::string_view DefaultEncoding = "windows-1251";
// The keep-whitespace flag of new documents.
inline constexpr bool DefaultKeepWhitespace = false;

// The library's shared name table, from library start to process end: every
// name that a document on it ever met stays in it.
ANSIXML_EXPORT XmlPtr<IXmlNameTable> DefaultNameTable();
// A new name table with the number of hash buckets (at least 1) that binary
// XML stores with it.
ANSIXML_EXPORT XmlPtr<IXmlNameTable> CreateNameTable(int32_t bucketCount = 4096);

// A new document on nameTable (DefaultNameTable when null), empty, or, when
// rootName is not empty, holding a declaration and an empty root as
// NewDocument makes them.
ANSIXML_EXPORT XmlPtr<IXmlDocument> CreateXmlDocument(std::string_view rootName = {}, std::string_view version = "1.0",
                                                      std::string_view encoding = {},
                                                      const XmlPtr<IXmlNameTable>& nameTable = nullptr);
// A new document on DefaultNameTable loaded from the file; fails as Load does.
ANSIXML_EXPORT XmlPtr<IXmlDocument> LoadXmlDocument(std::string_view fileName);

// The encoding that the document's XML declaration (an "xml" instruction
// before the document element) names, or "" when it has none or names none.
// DeclaresOtherEncoding tells when that is another encoding than
// windows-1251 (the case of its letters aside): the file's readers take its
// bytes in that encoding, so windows-1251 text other than ASCII put into it
// would change meaning.
ANSIXML_EXPORT std::string DeclaredEncoding(IXmlDocument& document);
ANSIXML_EXPORT bool DeclaresOtherEncoding(IXmlDocument& document);

}  // namespace AnsiXml
