// Building elements from skin XML: the process-wide class registry (skin tag to creator), and the
// loaders that fill an existing element from a named definition and create its children.
#pragma once

#include <string>
#include <vector>

#include "ui/core/XElement.h"

class TiXmlElement;

// Returns a new element with a reference count of 0, or null.
using ElementCreator = CXElement* (*)();

// Adds or replaces the creator of a class name (exact, case-sensitive).
void RegisterElementClass(std::string name, ElementCreator creator);
// True when the name is registered; creator receives its creator (null for a class whose code has
// not joined the program yet: such a tag is skipped like an unknown one).
bool FindElementClass(const std::string& name, ElementCreator* creator = nullptr);
// Every registered name, in order.
std::vector<std::string> RegisteredElementClasses();

// Reads the skin file through the skin file manager, picks the first definition whose "Name" is
// name and loads it into target: its attributes and "Properties" as properties, its "Children" as
// new child elements. E_FAIL for a missing, empty or malformed file (the target is untouched);
// S_OK when the definition is missing (the target is untouched too).
HRESULT LoadSkinElement(std::wstring path, std::string name, CXElement* target);
// Creates one element from its XML description, attached to parent or handed out through out.
HRESULT CreateElementFromXml(const TiXmlElement* xml, CXElement** out, CXElement* parent);
// The same over XML text in memory, for callers that hold the text themselves.
HRESULT LoadSkinElementFromText(const std::string& text, const std::string& name, CXElement* target);
