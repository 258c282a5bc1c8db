/*
 * Replaces found text inside drawing entities and brings the match record up to date.
 * ReplaceInMatch opens the entity, checks its class against the recorded kind and passes its
 * string to one of two replacers. ReplaceAllOccurrences handles plain strings, while
 * ReplaceInMTextContents handles multi-line contents, which SplitContents first cuts into
 * characters and formatting codes so that the codes survive. The text is then read back from the
 * entity into the match, and what was derived from the old text is reset.
 */
#include "viewer/panels/find/FindTextReplace.h"

#include <vector>

#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbText.h"
#include "kit/runtime/OdError.h"

namespace {

// One piece of multi-line contents: a plain character (literal) or a code, with its place in the
// contents. Codes that show characters of their own (a paragraph, a stack) break an occurrence.
struct TMTextPiece {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool literal = false;
    bool breaks = false;
    wchar_t ch = 0;
};

// The pieces cover the contents without gaps or overlaps, so joining them gives the input back.
// For example, a\H2;b becomes the character a, the code \H2; and the character b.
std::vector<TMTextPiece> SplitContents(const std::wstring& s) {
    std::vector<TMTextPiece> pieces;
    for (std::size_t i = 0; i < s.size();) {
        TMTextPiece p;
        p.begin = i;
        const wchar_t c = s[i];
        // Group braces are neither literal nor breaking, so an occurrence may run across them.
        if (c == L'{' || c == L'}') {
            // A lone backslash at the very end starts no code and counts as a plain character.
            p.end = i + 1;
        } else if (c != L'\\' || i + 1 >= s.size()) {
            p.end = i + 1;
            p.literal = true;
            p.ch = c;
        } else {
            const wchar_t code = s[i + 1];
            switch (code) {
                case L'\\':
                case L'{':
                case L'}':
                    // An escaped character is plain text, but rewriting it would drop its escape.
                    p.end = i + 2;
                    p.breaks = true;
                    break;
                case L'P':
                case L'X':
                case L'~':
                    p.end = i + 2;
                    p.breaks = true;
                    break;
                // These codes have no parameter and end after their letter. They don't break an
                // occurrence, so a word with underlining switched on halfway is still found.
                case L'L':
                case L'l':
                case L'O':
                case L'o':
                case L'K':
                case L'k':
                case L'N':
                    p.end = i + 2;
                    break;
                case L'U':
                    // The full form \U+XXXX is 7 characters long. The end is clamped to the string
                    // because the test also admits a form one character short.
                    p.end = (i + 6 < s.size() + 1 && s[i + 2] == L'+') ? std::min(s.size(), i + 7) : i + 2;
                    p.breaks = true;
                    break;
                // A stack runs to its semicolon, or to the end of the contents when there is none.
                case L'S': {
                    const std::size_t semi = s.find(L';', i + 2);
                    p.end = semi == std::wstring::npos ? s.size() : semi + 1;
                    p.breaks = true;
                    break;
                }
                // Other codes, such as height, colour or font, are taken to carry a parameter up
                // to a semicolon. They show nothing themselves, so they don't break an occurrence.
                // Without a semicolon the rest of the contents belongs to the code and is not
                // searched.
                default: {
                    const std::size_t semi = s.find(L';', i + 2);
                    p.end = semi == std::wstring::npos ? s.size() : semi + 1;
                    break;
                }
            }
        }
        i = p.end;
        pieces.push_back(p);
    }
    return pieces;
}

}  // namespace

std::wstring ReplaceAllOccurrences(const std::wstring& text, const std::wstring& find, const std::wstring& replacement,
                                   bool matchCase) {
    // An empty needle would match without moving pos forward, and the loop would not end.
    if (find.empty()) {
        return text;
    }
    // The fold maps one character to one, so places in the folded text are places in the text.
    const std::wstring hay = matchCase ? text : FindTextUpper(text);
    const std::wstring needle = matchCase ? find : FindTextUpper(find);
    std::wstring out;
    std::size_t pos = 0;
    // The search runs in the folded copy but the output is cut from the original, so untouched
    // text keeps its case. With "Door door", find "door", replacement "Gate" and case ignored, the
    // hits are 0 and 5 and the result is "Gate Gate". Replacements are not searched again, so one
    // that contains the find text is harmless.
    for (std::size_t hit = hay.find(needle); hit != std::wstring::npos; hit = hay.find(needle, pos)) {
        out.append(text, pos, hit - pos);
        out += replacement;
        pos = hit + needle.size();
    }
    out.append(text, pos, std::wstring::npos);
    return out;
}

std::wstring ReplaceInMTextContents(const std::wstring& contents, const std::wstring& find,
                                    const std::wstring& replacement, bool matchCase, bool wholeText) {
    if (find.empty()) {
        return contents;
    }
    const std::vector<TMTextPiece> pieces = SplitContents(contents);
    // For each piece: drop it (a replaced character after the first) or put the replacement before it.
    std::vector<int> dropped(pieces.size(), 0);
    std::vector<int> replacedAt(pieces.size(), 0);
    // Here the find text is not compared: the replacement goes where the first plain character
    // stood, the other plain characters go, and the codes stay. Contents without a plain character
    // come back unchanged.
    if (wholeText) {
        bool first = true;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].literal) {
                dropped[k] = 1;
                if (first) {
                    replacedAt[k] = 1;
                    first = false;
                }
            }
        }
    } else {
        // The plain characters in runs that no text-showing code breaks.
        std::vector<std::size_t> literalIndex;
        std::wstring plain;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].literal) {
                literalIndex.push_back(k);
                plain += pieces[k].ch;
            } else if (pieces[k].breaks) {
                // The placeholder keeps literalIndex and plain the same length, so a place in one
                // is a place in the other. U+FFFF is a noncharacter that ordinary find text does
                // not contain, so a hit does not cover it and the -1 is not used as an index.
                literalIndex.push_back(std::size_t(-1));
                plain += L'\uFFFF';
            }
        }
        const std::wstring hay = matchCase ? plain : FindTextUpper(plain);
        const std::wstring needle = matchCase ? find : FindTextUpper(find);
        std::size_t pos = 0;
        for (std::size_t hit = hay.find(needle); hit != std::wstring::npos; hit = hay.find(needle, pos)) {
            // In a{\C1;b}c the plain text is "abc" and literalIndex is 0, 3, 5. Finding "bc" hits
            // at 1, drops pieces 3 and 5 and puts the replacement before piece 3, giving a{\C1;X}
            // for X. The replacement thus takes the formatting of the first replaced character.
            for (std::size_t j = hit; j < hit + needle.size(); ++j) {
                dropped[literalIndex[j]] = 1;
            }
            replacedAt[literalIndex[hit]] = 1;
            pos = hit + needle.size();
        }
    }
    std::wstring out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // The first replaced character is marked in both vectors, so the replacement is written
        // before the drop is tested.
        if (replacedAt[k]) {
            out += replacement;
        }
        if (!dropped[k]) {
            out.append(contents, pieces[k].begin, pieces[k].end - pieces[k].begin);
        }
    }
    return out;
}

// Returns false, leaving entity untouched, for a null match or a kind not handled here. An entity
// that can't be opened, or whose class doesn't fit the kind, throws instead. With refreshOnly the
// entity's text is left alone and just the match is updated. wholeText matters for multi-line
// contents; the plain string kinds ignore it.
bool ReplaceInMatch(const TTextMatchPtr& match, const std::wstring& findText, const std::wstring& replacement,
                    bool matchCase, bool refreshOnly, OdDbEntityPtr& entity, bool wholeText) {
    // Holds its own reference, so the match survives if the caller's pointer is reset meanwhile.
    const TTextMatchPtr held = match;
    if (!held || !held->baseInfo) {
        return false;
    }
    TTextTypeEntityBaseInfo& b = *held->baseInfo;
    if (b.kind != kTextKindText && b.kind != kTextKindAttribute && b.kind != kTextKindMText &&
        b.kind != kTextKindArcAlignedText && b.kind != kTextKindRText) {
        return false;
    }
    OdDbObjectPtr object = b.objectId.safeOpenObject(OdDb::kForWrite);
    if (b.kind == kTextKindArcAlignedText) {
        OdDbArcAlignedTextPtr arc = OdDbArcAlignedText::cast(object.get());
        if (!arc) {
            throw OdError_NotThatKindOfClass();
        }
        if (!refreshOnly) {
            arc->setTextString(
                ReplaceAllOccurrences(arc->textString().str(), findText, replacement, matchCase));
        }
        b.text = arc->textString().str();
    } else if (b.kind == kTextKindRText) {
        RTextPtr remote = RText::cast(object.get());
        if (!remote) {
            throw OdError_NotThatKindOfClass();
        }
        if (!refreshOnly) {
            remote->setContents(
                ReplaceAllOccurrences(remote->contents().str(), findText, replacement, matchCase));
        }
        b.text = remote->contents().str();
    } else if (b.kind == kTextKindMText) {
        OdDbMTextPtr mtext = OdDbMText::cast(object.get());
        if (!mtext) {
            throw OdError_NotThatKindOfClass();
        }
        if (!refreshOnly) {
            mtext->setContents(
                ReplaceInMTextContents(mtext->contents().str(), findText, replacement, matchCase, wholeText));
        }
        // The replacement works on contents with codes, but the match stores the text without
        // them.
        b.text = mtext->text().str();
    } else {
        OdDbTextPtr text = OdDbText::cast(object.get());
        // Attributes derive from OdDbText, so one cast serves both kinds; an attribute match must
        // pass the second cast too.
        if (!text || (b.kind == kTextKindAttribute && !OdDbAttribute::cast(object.get()))) {
            throw OdError_NotThatKindOfClass();
        }
        if (!refreshOnly) {
            text->setTextString(ReplaceAllOccurrences(text->textString().str(), findText, replacement, matchCase));
        }
        b.text = text->textString().str();
        // A multi-line attribute shows its lines, not its single-line value: replace in both.
        auto* attribute = OdDbAttribute::cast(object.get()).get();
        if (OdDbMTextPtr lines = attribute && attribute->isMTextAttribute() ? attribute->getMTextAttribute()
                                                                            : OdDbMTextPtr()) {
            if (!refreshOnly) {
                lines->setContents(
                    ReplaceInMTextContents(lines->contents().str(), findText, replacement, matchCase, wholeText));
                // The edited lines are handed back to the attribute, and their text then overrides
                // the single-line value stored in the match above.
                attribute->setMTextAttribute(lines.get());
            }
            b.text = MTextSearchText(lines->text().str());
        }
    }
    // The upper-case text and the points belong to the old text, so both are marked as not ready,
    // after a mere refresh as well.
    b.upperText.reset();
    held->pointsReady = 0;
    entity = OdDbEntity::cast(object.get());
    return true;
}
