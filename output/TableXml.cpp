/*
 * Parses package XML and walks the resulting tree by local names, so a prefixed and an unprefixed
 * element look the same to callers. TTableXmlDoc owns the tree; the free functions hand out
 * pointers into it, which stay valid only while the document lives and those nodes remain. The
 * search functions accept a null element and return null, so lookups can be chained and checked
 * once at the end.
 */
#include "output/TableXml.h"

#include <cstring>

bool TTableXmlDoc::Parse(const std::string& xml) {
    // The white-space setting is static in TiXmlBase and shared by all documents, so the previous
    // value is put back. It must be off during Parse itself, or runs of spaces in texts would
    // collapse to one.
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    m_doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    return !m_doc.Error() && m_doc.RootElement();
}

// For "x:row" this returns "row", as a pointer into the element's own string, not a copy.
const char* LocalName(const TiXmlElement* element) {
    const char* name = element->Value();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool LocalNameIs(const TiXmlElement* element, const char* name) {
    return element && (!name || std::strcmp(LocalName(element), name) == 0);
}

const TiXmlElement* NextSibling(const TiXmlElement* element, const char* name) {
    for (const TiXmlElement* e = element ? element->NextSiblingElement() : nullptr; e; e = e->NextSiblingElement()) {
        if (LocalNameIs(e, name)) {
            return e;
        }
    }
    return nullptr;
}

const TiXmlElement* FirstChild(const TiXmlElement* parent, const char* name) {
    for (const TiXmlElement* e = parent ? parent->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        if (LocalNameIs(e, name)) {
            return e;
        }
    }
    return nullptr;
}

TiXmlElement* FirstChild(TiXmlElement* parent, const char* name) {
    return const_cast<TiXmlElement*>(FirstChild(static_cast<const TiXmlElement*>(parent), name));
}

// Depth-first in document order, root itself not tested: a match nested inside an earlier child
// wins over a later direct child.
const TiXmlElement* FindDescendant(const TiXmlElement* root, const char* name) {
    for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        if (LocalNameIs(e, name)) {
            return e;
        }
        if (const TiXmlElement* found = FindDescendant(e, name)) {
            return found;
        }
    }
    return nullptr;
}

std::string InlineText(const TiXmlElement* item) {
    std::string text;
    for (const TiXmlElement* e = FirstChild(item, nullptr); e; e = NextSibling(e, nullptr)) {
        if (LocalNameIs(e, "t")) {
            // GetText returns null for an empty element, and appending a null pointer to a
            // std::string is undefined.
            text += e->GetText() ? e->GetText() : "";
        } else if (LocalNameIs(e, "r")) {
            const TiXmlElement* t = FirstChild(e, "t");
            text += t && t->GetText() ? t->GetText() : "";
        }
    }
    return text;
}

bool AttributeIsFalse(const TiXmlElement* element, const char* name) {
    // A missing attribute is not false, so an absent flag counts as not switched off.
    const char* value = element->Attribute(name);
    return value && (!std::strcmp(value, "0") || !std::strcmp(value, "false"));
}

std::string RelationshipIdOf(const TiXmlElement* element) {
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* colon = std::strrchr(name, ':');
        // The colon is required: "r:id" matches under whatever prefix, a plain "id" does not.
        if (colon && !std::strcmp(colon + 1, "id")) {
            return a->Value();
        }
    }
    return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string PrintXml(TiXmlDocument& doc) {
    TiXmlPrinter printer;
    // Stream printing adds no indentation or line breaks, which would otherwise become extra white
    // space between elements.
    printer.SetStreamPrinting();
    doc.Accept(&printer);
    return printer.Str();
}

std::string ResolvePartTarget(const std::string& fromPart, const std::string& target) {
    if (!target.empty() && target[0] == '/') {
        return target.substr(1);
    }
    // Without a slash rfind gives npos, and npos + 1 is 0, so the folder is empty. From
    // "xl/worksheets/sheet1.xml" the folder is "xl/worksheets/"; target "../drawings/d.xml" cuts
    // it to "xl/" and yields "xl/drawings/d.xml". A "../" beyond the package root is dropped.
    std::string folder = fromPart.substr(0, fromPart.rfind('/') + 1);
    std::string rest = target;
    while (rest.rfind("../", 0) == 0) {
        rest.erase(0, 3);
        if (!folder.empty()) {
            folder.pop_back();
            folder = folder.substr(0, folder.rfind('/') + 1);
        }
    }
    while (rest.rfind("./", 0) == 0) {
        rest.erase(0, 2);
    }
    return folder + rest;
}
