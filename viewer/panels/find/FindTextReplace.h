// Replacing the found text inside one match's entity: texts and attributes by their string, multi-line
// texts inside their contents without touching a formatting code, dimension texts refused. The match
// record follows the entity (its text read back, its points computed again when next needed).
#pragma once

#include <string>

#include "kit/db/DbEntity.h"
#include "viewer/panels/find/FindTextSearch.h"

// Every occurrence of find in text replaced, left to right, never overlapping; without matchCase the
// occurrences are found on the platform's upper-case forms (as the search compares).
std::wstring ReplaceAllOccurrences(const std::wstring& text, const std::wstring& find, const std::wstring& replacement,
                                   bool matchCase);

// The contents of a multi-line text with the occurrences of find in its plain characters replaced.
// Codes ("\C1;", "\f...;", "\P", stacks, braces, "\U+XXXX", escapes) are kept byte for byte and never
// match; an occurrence may run across a code that shows nothing (a colour change), and then the
// replacement takes the place of its first character, the code staying where it was. With wholeText the
// whole plain text is the occurrence: all plain characters give way to the replacement.
std::wstring ReplaceInMTextContents(const std::wstring& contents, const std::wstring& find,
                                    const std::wstring& replacement, bool matchCase, bool wholeText);

// Replaces in the carrier of the match (kinds 1 to 3; the kit has no classes of kinds 4 and 5). With
// refreshOnly the entity was written already through another match: only this record is refreshed.
// Kind 6 and unknown kinds give false and change nothing. Kit errors reach the caller.
bool ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText, const std::wstring& replacement,
                    bool matchCase, bool refreshOnly, OdDbEntityPtr& entity, bool wholeText = false);
