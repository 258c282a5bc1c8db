// XML helpers of the workbook parts: elements are matched by their local name, whatever prefix the
// writing program gave them, and texts keep their white space.
#pragma once

#include <tinyxml.h>

#include <string>

class TTableXmlDoc {
public:
    // False for text that is not well-formed XML.
    bool Parse(const std::string& xml);
    TiXmlElement* Root() { return m_doc.RootElement(); }
    TiXmlDocument& Doc() { return m_doc; }

private:
    TiXmlDocument m_doc;
};

const char* LocalName(const TiXmlElement* element);
bool LocalNameIs(const TiXmlElement* element, const char* name);
// name null: any element.
const TiXmlElement* FirstChild(const TiXmlElement* parent, const char* name);
const TiXmlElement* NextSibling(const TiXmlElement* element, const char* name);
TiXmlElement* FirstChild(TiXmlElement* parent, const char* name);
const TiXmlElement* FindDescendant(const TiXmlElement* root, const char* name);
// The text of a string item: its own <t>, or its rich-text runs joined; phonetic runs left out.
std::string InlineText(const TiXmlElement* item);
bool AttributeIsFalse(const TiXmlElement* element, const char* name);
// The relationship id of a sheet entry (the "id" attribute in the relationships namespace).
std::string RelationshipIdOf(const TiXmlElement* element);
bool EndsWith(const std::string& text, const std::string& tail);
std::string PrintXml(TiXmlDocument& doc);
// The part a relationship of fromPart targets, as a package path without the leading "/".
std::string ResolvePartTarget(const std::string& fromPart, const std::string& target);
