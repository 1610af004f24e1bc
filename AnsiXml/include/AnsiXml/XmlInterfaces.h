// The interfaces through which callers reach documents, nodes, node lists and
// name tables. Callers hold interfaces, never objects: every result is an
// XmlPtr, and a null XmlPtr is the absent result.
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
    // Another interface of the same object, or null (the query operation).
    template <class I>
    XmlPtr<I> Query() {
        return XmlPtr<I>(dynamic_cast<I*>(this));
    }
    // Adds a counted reference.
    virtual void AddRef() noexcept = 0;
    // Drops a counted reference; the object goes with the last one.
    virtual void Release() noexcept = 0;
    // The library object behind the interface (null for a foreign object).
    virtual TXmlBase* ImplementingObject() noexcept = 0;

protected:
    ~IXmlBase() = default;
};

// ----------------------------------------------------------------------------
// IXmlNameTable
// ----------------------------------------------------------------------------

// A table of interned names; each distinct name has a dense id.
class ANSIXML_EXPORT IXmlNameTable : public virtual IXmlBase {
public:
    // The id of name, interning it when new; -1 for the empty name.
    virtual int32_t NameToId(std::string_view name) = 0;
    // The name of an id; the empty string for a negative id.
    virtual std::string IdToName(int32_t id) = 0;

protected:
    ~IXmlNameTable() = default;
};

// ----------------------------------------------------------------------------
// IXmlNodeList
// ----------------------------------------------------------------------------

// A node's child list, or a selection.
class ANSIXML_EXPORT IXmlNodeList : public virtual IXmlBase {
public:
    // The number of nodes.
    virtual int32_t Count() = 0;
    // The node at index, or the index failure outside 0 to Count - 1.
    virtual XmlPtr<IXmlNode> Item(int32_t index) = 0;
    // The nodes' XML text, concatenated.
    virtual std::string Xml() = 0;

protected:
    ~IXmlNodeList() = default;
};

// ----------------------------------------------------------------------------
// IXmlNode
// ----------------------------------------------------------------------------

// Any node of a document tree.
class ANSIXML_EXPORT IXmlNode : public virtual IXmlBase {
public:
    // The node's name table.
    virtual XmlPtr<IXmlNameTable> NameTable() = 0;
    // The node's name ("#text" and the like for unnamed kinds).
    virtual std::string NodeName() = 0;
    // The id of the node's name in its name table.
    virtual int32_t NodeNameId() = 0;
    // The W3C node type code.
    virtual int32_t NodeType() = 0;
    // The node's text.
    virtual std::string Text() = 0;
    // Sets the node's text.
    virtual void SetText(std::string_view text) = 0;
    // The kind of the node's value.
    virtual ValueKind ValueType() = 0;
    // A copy of the node's value.
    virtual XmlValue NodeValue() = 0;
    // Sets the node's value.
    virtual void SetNodeValue(const XmlValue& value) = 0;
    // The node as XML text.
    virtual std::string Xml() = 0;
    // A copy of the node, with its subtree when deep; in no tree.
    virtual XmlPtr<IXmlNode> CloneNode(bool deep) = 0;
    // The parent node, or null.
    virtual XmlPtr<IXmlNode> ParentNode() = 0;
    // The document the node belongs to, or null.
    virtual XmlPtr<IXmlDocument> OwnerDocument() = 0;
    // The child list (created when absent; never null).
    virtual XmlPtr<IXmlNodeList> ChildNodes() = 0;
    // Appends node as the last child.
    virtual void AppendChild(const XmlPtr<IXmlNode>& node) = 0;
    // Inserts newChild before refChild, or at the end.
    virtual void InsertBefore(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& refChild) = 0;
    // Puts newChild in the place of oldChild, when oldChild is a child.
    virtual void ReplaceChild(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& oldChild) = 0;
    // Removes the first occurrence of node; gives its position, or -1.
    virtual int32_t RemoveChild(const XmlPtr<IXmlNode>& node) = 0;
    // Appends a new element with this name id.
    virtual XmlPtr<IXmlElement> AppendElementById(int32_t nameId) = 0;
    // Appends a new element with this name.
    virtual XmlPtr<IXmlElement> AppendElement(std::string_view name) = 0;
    // Appends a new text node holding text as a String.
    virtual XmlPtr<IXmlText> AppendText(std::string_view text) = 0;
    // Appends a new CDATA section.
    virtual XmlPtr<IXmlCDATASection> AppendCDATA(std::string_view text) = 0;
    // Appends a new comment.
    virtual XmlPtr<IXmlComment> AppendComment(std::string_view text) = 0;
    // Appends a new processing instruction by target id.
    virtual XmlPtr<IXmlProcessingInstruction> AppendProcessingInstructionById(int32_t targetId,
                                                                              std::string_view data) = 0;
    // Appends a new processing instruction.
    virtual XmlPtr<IXmlProcessingInstruction> AppendProcessingInstruction(std::string_view target,
                                                                          std::string_view data) = 0;
    // Text of the first child with the name, or defaultText.
    virtual std::string GetChildText(std::string_view name, std::string_view defaultText) = 0;
    // Text of the first child with the name id, or defaultText.
    virtual std::string GetChildTextById(int32_t nameId, std::string_view defaultText) = 0;
    // Sets the text of the first child with the name, appending one if needed.
    virtual void SetChildText(std::string_view name, std::string_view text) = 0;
    // Sets the text of the first child with the name id, appending one if needed.
    virtual void SetChildTextById(int32_t nameId, std::string_view text) = 0;
    // The first child with the name id, or the missing-child failure.
    virtual XmlPtr<IXmlNode> NeedChildById(int32_t nameId) = 0;
    // The first child with the name, or the missing-child failure.
    virtual XmlPtr<IXmlNode> NeedChild(std::string_view name) = 0;
    // The first child with the name id, appended as an element when absent.
    virtual XmlPtr<IXmlNode> EnsureChildById(int32_t nameId) = 0;
    // The first child with the name, appended as an element when absent.
    virtual XmlPtr<IXmlNode> EnsureChild(std::string_view name) = 0;
    // Removes every child.
    virtual void RemoveAllChildren() = 0;
    // A new list of the child elements with exactly this name.
    virtual XmlPtr<IXmlNodeList> SelectNodes(std::string_view name) = 0;
    // The first child element with exactly this name, or null.
    virtual XmlPtr<IXmlNode> SelectSingleNode(std::string_view name) = 0;
    // The first child element named name whose attribute equals value, or null.
    virtual XmlPtr<IXmlElement> FindElement(std::string_view name, std::string_view attrName,
                                            const XmlValue& attrValue) = 0;
    // The number of attributes.
    virtual int32_t AttrCount() = 0;
    // The name id of the attribute at index.
    virtual int32_t AttrNameId(int32_t index) = 0;
    // The name of the attribute at index.
    virtual std::string AttrName(int32_t index) = 0;
    // Removes the attribute, when present.
    virtual void RemoveAttribute(std::string_view name) = 0;
    // Removes the attribute with the name id, when present.
    virtual void RemoveAttributeById(int32_t nameId) = 0;
    // Removes every attribute.
    virtual void RemoveAllAttributes() = 0;
    // True when the attribute with the name id is present.
    virtual bool HasAttributeById(int32_t nameId) = 0;
    // True when the attribute is present.
    virtual bool HasAttribute(std::string_view name) = 0;
    // The kind of the attribute's value; String when absent.
    virtual ValueKind AttributeTypeById(int32_t nameId) = 0;
    // The kind of the attribute's value; String when absent.
    virtual ValueKind AttributeType(std::string_view name) = 0;
    // A copy of the attribute's value, or of defaultValue when absent.
    virtual XmlValue GetVarAttributeById(int32_t nameId, const XmlValue& defaultValue) = 0;
    // A copy of the attribute's value, or of defaultValue when absent.
    virtual XmlValue GetVarAttribute(std::string_view name, const XmlValue& defaultValue) = 0;
    // Sets the attribute to a copy of value.
    virtual void SetVarAttributeById(int32_t nameId, const XmlValue& value) = 0;
    // Sets the attribute to a copy of value.
    virtual void SetVarAttribute(std::string_view name, const XmlValue& value) = 0;
    // The attribute's plain text, or the failure naming it when absent.
    virtual std::string NeedAttributeById(int32_t nameId) = 0;
    // The attribute's plain text, or the failure naming it when absent.
    virtual std::string NeedAttribute(std::string_view name) = 0;
    // The attribute's plain text, or defaultText when absent.
    virtual std::string GetAttributeById(int32_t nameId, std::string_view defaultText) = 0;
    // The attribute's plain text, or defaultText when absent.
    virtual std::string GetAttribute(std::string_view name, std::string_view defaultText) = 0;
    // Sets the attribute to text as a String.
    virtual void SetAttributeById(int32_t nameId, std::string_view text) = 0;
    // Sets the attribute to text as a String.
    virtual void SetAttribute(std::string_view name, std::string_view text) = 0;
    // The attribute as a truth value, or defaultValue when absent.
    virtual bool GetBoolAttributeById(int32_t nameId, bool defaultValue) = 0;
    // The attribute as a truth value, or defaultValue when absent.
    virtual bool GetBoolAttribute(std::string_view name, bool defaultValue) = 0;
    // Sets the attribute to a Boolean.
    virtual void SetBoolAttributeById(int32_t nameId, bool value) = 0;
    // Sets the attribute to a Boolean.
    virtual void SetBoolAttribute(std::string_view name, bool value) = 0;
    // The attribute as an integer, or defaultValue when absent.
    virtual int32_t GetIntAttributeById(int32_t nameId, int32_t defaultValue) = 0;
    // The attribute as an integer, or defaultValue when absent.
    virtual int32_t GetIntAttribute(std::string_view name, int32_t defaultValue) = 0;
    // Sets the attribute to an Int32.
    virtual void SetIntAttributeById(int32_t nameId, int32_t value) = 0;
    // Sets the attribute to an Int32.
    virtual void SetIntAttribute(std::string_view name, int32_t value) = 0;
    // The attribute as a date-time, or defaultValue when absent.
    virtual XmlDateTime GetDateTimeAttributeById(int32_t nameId, XmlDateTime defaultValue) = 0;
    // The attribute as a date-time, or defaultValue when absent.
    virtual XmlDateTime GetDateTimeAttribute(std::string_view name, XmlDateTime defaultValue) = 0;
    // Sets the attribute to a DateTime.
    virtual void SetDateTimeAttributeById(int32_t nameId, XmlDateTime value) = 0;
    // Sets the attribute to a DateTime.
    virtual void SetDateTimeAttribute(std::string_view name, XmlDateTime value) = 0;
    // The attribute as a double, or defaultValue when absent.
    virtual double GetFloatAttributeById(int32_t nameId, double defaultValue) = 0;
    // The attribute as a double, or defaultValue when absent.
    virtual double GetFloatAttribute(std::string_view name, double defaultValue) = 0;
    // Sets the attribute to a Float64.
    virtual void SetFloatAttributeById(int32_t nameId, double value) = 0;
    // Sets the attribute to a Float64.
    virtual void SetFloatAttribute(std::string_view name, double value) = 0;
    // The attribute read as hexadecimal, or defaultValue when absent.
    virtual int32_t GetHexAttribute(std::string_view name, int32_t defaultValue) = 0;
    // The attribute read as hexadecimal, or defaultValue when absent.
    virtual int32_t GetHexAttributeById(int32_t nameId, int32_t defaultValue) = 0;
    // Sets the attribute to the hexadecimal digits of value.
    virtual void SetHexAttribute(std::string_view name, int32_t value, int32_t digits) = 0;
    // Sets the attribute to the hexadecimal digits of value.
    virtual void SetHexAttributeById(int32_t nameId, int32_t value, int32_t digits) = 0;
    // Position of the attribute's text in values, or defaultValue when absent.
    virtual int32_t GetEnumAttribute(std::string_view name, std::span<const std::string> values,
                                     int32_t defaultValue) = 0;
    // Position of the attribute's text in values, or defaultValue when absent.
    virtual int32_t GetEnumAttributeById(int32_t nameId, std::span<const std::string> values, int32_t defaultValue) = 0;
    // Position of the attribute's text in values; absent is a failure.
    virtual int32_t NeedEnumAttribute(std::string_view name, std::span<const std::string> values) = 0;
    // Position of the attribute's text in values; absent is a failure.
    virtual int32_t NeedEnumAttributeById(int32_t nameId, std::span<const std::string> values) = 0;
    // The value at a one-step path: "", "@name" or a child's name.
    virtual XmlValue GetValue(std::string_view path) = 0;
    // Sets the value at a one-step path.
    virtual void SetValue(std::string_view path, const XmlValue& value) = 0;
    // The node as an element, or null.
    virtual XmlPtr<IXmlElement> AsElement() = 0;
    // The node as a text node, or null.
    virtual XmlPtr<IXmlText> AsText() = 0;
    // The node as a CDATA section, or null.
    virtual XmlPtr<IXmlCDATASection> AsCDATASection() = 0;
    // The node as a comment, or null.
    virtual XmlPtr<IXmlComment> AsComment() = 0;
    // The node as a processing instruction, or null.
    virtual XmlPtr<IXmlProcessingInstruction> AsProcessingInstruction() = 0;

protected:
    ~IXmlNode() = default;
};

// ----------------------------------------------------------------------------
// Typing interfaces
// ----------------------------------------------------------------------------

// A CDATA section or comment.
class ANSIXML_EXPORT IXmlCharacterData : public virtual IXmlNode {
protected:
    ~IXmlCharacterData() = default;
};

// A text node.
class ANSIXML_EXPORT IXmlText : public virtual IXmlNode {
protected:
    ~IXmlText() = default;
};

// A CDATA section.
class ANSIXML_EXPORT IXmlCDATASection : public virtual IXmlCharacterData {
protected:
    ~IXmlCDATASection() = default;
};

// A comment.
class ANSIXML_EXPORT IXmlComment : public virtual IXmlCharacterData {
protected:
    ~IXmlComment() = default;
};

// A processing instruction (the XML declaration among them).
class ANSIXML_EXPORT IXmlProcessingInstruction : public virtual IXmlNode {
protected:
    ~IXmlProcessingInstruction() = default;
};

// ----------------------------------------------------------------------------
// IXmlElement
// ----------------------------------------------------------------------------

// An element.
class ANSIXML_EXPORT IXmlElement : public virtual IXmlNode {
public:
    // Replaces the text and CDATA children by CDATA sections holding text.
    virtual void SetCDATA(std::string_view text) = 0;
    // Replaces the text and CDATA children by one base64 text child.
    virtual void SetBinaryData(const void* buffer, int32_t size, int32_t lineLength) = 0;
    // The element's text decoded from base64.
    virtual std::string BinaryData() = 0;

protected:
    ~IXmlElement() = default;
};

// ----------------------------------------------------------------------------
// IXmlDocument
// ----------------------------------------------------------------------------

// A document: the root of a tree and the factory of its nodes.
class ANSIXML_EXPORT IXmlDocument : public virtual IXmlNode {
public:
    // The first element child, or null.
    virtual XmlPtr<IXmlElement> DocumentElement() = 0;
    // The document in binary XML form, options word 0.
    virtual std::string BinaryString() = 0;
    // True when whitespace is kept (reader) and no layout is added (writer).
    virtual bool KeepWhitespace() = 0;
    // Sets the keep-whitespace flag.
    virtual void SetKeepWhitespace(bool value) = 0;
    // Replaces all children by a declaration and a root element with the id.
    virtual XmlPtr<IXmlElement> NewDocumentById(std::string_view version, std::string_view encoding,
                                                int32_t rootNameId) = 0;
    // Replaces all children by a declaration and a root element.
    virtual XmlPtr<IXmlElement> NewDocument(std::string_view version, std::string_view encoding,
                                            std::string_view rootName) = 0;
    // A new element with the name id, in no tree.
    virtual XmlPtr<IXmlElement> CreateElementById(int32_t nameId) = 0;
    // A new element, in no tree.
    virtual XmlPtr<IXmlElement> CreateElement(std::string_view name) = 0;
    // A new text node holding text as a String, in no tree.
    virtual XmlPtr<IXmlText> CreateText(std::string_view text) = 0;
    // A new CDATA section, in no tree.
    virtual XmlPtr<IXmlCDATASection> CreateCDATASection(std::string_view text) = 0;
    // A new comment, in no tree.
    virtual XmlPtr<IXmlComment> CreateComment(std::string_view text) = 0;
    // A new processing instruction, in no tree.
    virtual XmlPtr<IXmlProcessingInstruction> CreateProcessingInstruction(std::string_view target,
                                                                          std::string_view data) = 0;
    // A new processing instruction by target id, in no tree.
    virtual XmlPtr<IXmlProcessingInstruction> CreateProcessingInstructionById(int32_t targetId,
                                                                              std::string_view data) = 0;
    // Replaces the content by the binary XML or XML text in text.
    virtual void LoadFromString(std::string_view text) = 0;
    // Replaces the content by the binary XML in text.
    virtual void LoadBinaryFromString(std::string_view text) = 0;
    // Replaces the content by the stream's binary XML or XML text.
    virtual void LoadFromStream(TXmlStream& stream) = 0;
    // Replaces the content by the file's binary XML or XML text.
    virtual void Load(std::string_view fileName) = 0;
    // Replaces the content by a resource of the program; quiet when missing.
    virtual void LoadFromResource(std::string_view type, std::string_view name) = 0;
    // Writes the document's XML text to the stream.
    virtual void SaveToStream(TXmlStream& stream) = 0;
    // Writes the document's XML text to the file, replacing it safely.
    virtual void Save(std::string_view fileName) = 0;
    // Writes the document as binary XML to the stream.
    virtual void SaveBinaryToStream(TXmlStream& stream, uint32_t options) = 0;
    // Writes the document as binary XML to the file, replacing it safely.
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

// The library's shared name table, created at library start.
ANSIXML_EXPORT XmlPtr<IXmlNameTable> DefaultNameTable();
// A new name table with the given number of buckets.
ANSIXML_EXPORT XmlPtr<IXmlNameTable> CreateNameTable(int32_t bucketCount = 4096);

// A new document on nameTable (DefaultNameTable when null), holding a
// declaration and an empty root when rootName is not empty.
ANSIXML_EXPORT XmlPtr<IXmlDocument> CreateXmlDocument(std::string_view rootName = {}, std::string_view version = "1.0",
                                                      std::string_view encoding = {},
                                                      const XmlPtr<IXmlNameTable>& nameTable = nullptr);
// A new document on DefaultNameTable loaded from the file.
ANSIXML_EXPORT XmlPtr<IXmlDocument> LoadXmlDocument(std::string_view fileName);

}  // namespace AnsiXml
