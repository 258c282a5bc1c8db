// Fonts as GDI objects, DrawText layout (prefixes, tabs, word breaks, ellipses, alignment), text output
// and measuring.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/FontInstance.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiText.h"

using namespace np::gdi;

namespace {

// Appended by Ellipsize as three full stops, so it is measured from the font like other text and
// carries the same extra spacing per character.
const std::wstring kEllipsis = L"...";

// One laid-out line as it passes from prefix stripping through splitting and wrapping to drawing.
// The underline index refers to this text alone, so a step that cuts or replaces text has to
// rebase or clear it. The width stays 0 until DrawTextImpl measures the final text; before that it
// serves just as a signal to Ellipsize.
struct Line {
    std::wstring text;
    int underline = -1;  // index of the prefixed character, -1 for none
    int width = 0;
};

// Decides where Wrap may break without a space. The ranges take in CJK symbols, kana, ideographs,
// Hangul syllables, compatibility ideographs and full-width forms. The last range lies above
// 0xFFFF, so it can match only where wchar_t is wider than 16 bits.
bool IsCjk(wchar_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line.
bool NoBreakBefore(wchar_t c) {
    // wcschr also finds the terminating zero of its string, so without the test on c a zero
    // character would count as punctuation.
    return std::wcschr(L"，。、；：！？）》」』】〕…,.;:!?)]}%", c) != nullptr && c != 0;
}

// Measures, wraps and shortens lines for one DrawTextImpl call. It keeps a reference to the font,
// so the caller's font has to outlive it. Wrapping, ellipses and the final line widths go through
// Advance, which keeps them in agreement about tabs and extra spacing.
class Layout {
public:
    Layout(FontInstance& font, int extra, UINT format) : m_font(font), m_extra(extra), m_format(format) {
        // Tab stops stand 8 average characters apart unless DT_TABSTOP gives a count. Both factors
        // are held at 1 or more because Advance divides by the result.
        m_tabWidth = 8 * std::max(1, font.AveCharWidth());
        if (format & DT_TABSTOP) {
            // The count of characters per stop sits in bits 8 to 15 of the format: a 4 there with
            // an average width of 6 puts the stops 24 pixels apart, and a 0 is taken as 1.
            m_tabWidth =
                std::max(1, static_cast<int>((format >> 8) & 0xFF)) * std::max(1, font.AveCharWidth());
        }
    }

    // The pen position x, counted from the start of the line, matters just for expanded tabs; for
    // other characters the result is the glyph's advance plus the extra spacing.
    int Advance(wchar_t c, int x) {
        if (c == L'\t' && (m_format & DT_EXPANDTABS)) {
            // Moves to the next stop strictly beyond x. With stops 48 apart, x = 20 gives 28, and
            // x = 48 gives a full 48 rather than 0.
            return (x / m_tabWidth + 1) * m_tabWidth - x;
        }
        // Without DT_EXPANDTABS a tab takes no room, and line-break characters take none either.
        if (c == L'\t' || c == L'\r' || c == L'\n') {
            return 0;
        }
        return m_font.GlyphFor(c).advance + m_extra;
    }

    // Accumulates from position 0, as tab widths depend on what precedes them. For text with tabs,
    // the widths of two halves therefore need not add up to the width of the whole.
    int Width(const std::wstring& s) {
        int x = 0;
        for (wchar_t c : s) {
            x += Advance(c, x);
        }
        return x;
    }

    // Word wrapping of one paragraph to limit pixels.
    std::vector<Line> Wrap(const Line& para, int limit, bool breakWords) {
        std::vector<Line> out;
        const std::wstring& s = para.text;
        size_t start = 0;
        // The test on out lets an empty paragraph through once, so a blank line in the text still
        // takes up one line of height.
        while (start < s.size() || out.empty()) {
            if (start >= s.size()) {
                out.push_back(Line{});
                break;
            }
            int x = 0;
            size_t breakAt = std::wstring::npos;  // a line may end before this index
            size_t i = start;
            for (; i < s.size(); ++i) {
                const wchar_t c = s[i];
                if (i > start) {
                    const wchar_t prev = s[i - 1];
                    const bool afterSpace = prev == L' ' && c != L' ';
                    // A break may fall on either side of a CJK character, with two exceptions:
                    // before closing punctuation, which stays with the text it follows, and before
                    // a space, which belongs to the line being ended.
                    const bool aroundCjk = (IsCjk(c) || IsCjk(prev)) && !NoBreakBefore(c) && c != L' ';
                    if (afterSpace || aroundCjk) {
                        breakAt = i;
                    }
                }
                const int adv = Advance(c, x);
                // Spaces may hang past the limit, since they are trimmed from the line end anyway.
                // Requiring i > start puts at least one character on the line even when the limit
                // is narrower than a glyph; otherwise the outer loop would not advance.
                if (c != L' ' && x + adv > limit && i > start) {
                    break;
                }
                x += adv;
            }
            size_t end = i;
            size_t next = i;
            if (i < s.size()) {
                // With 10-pixel characters and a limit of 40, "ab cd" overflows at 'd' while
                // breakAt is 3. The line becomes "ab" after trimming and the next one starts at
                // 'c'. If no break was recorded and breakWords is set, the cut stays at the
                // overflowing character.
                if (breakAt != std::wstring::npos && breakAt > start) {
                    end = next = breakAt;
                } else if (!breakWords) {
                    // The word stays whole; it runs on to the next break opportunity.
                    while (end < s.size() && s[end] != L' ') {
                        ++end;
                    }
                    next = end;
                }
            }
            // Spaces at the wrap point belong to neither line: this loop keeps them off the start
            // of the next one, and the loop below takes them off the end of this one.
            while (next < s.size() && s[next] == L' ') {
                ++next;
            }
            size_t trimmed = end;
            while (trimmed > start && s[trimmed - 1] == L' ') {
                --trimmed;
            }
            Line line;
            line.text = s.substr(start, trimmed - start);
            // Rebases the paragraph's underline to the line holding that character: index 5 in a
            // line starting at 3 becomes 2. The other lines keep -1.
            if (para.underline >= static_cast<int>(start) && para.underline < static_cast<int>(trimmed)) {
                line.underline = para.underline - static_cast<int>(start);
            }
            out.push_back(line);
            start = next;
            if (start >= s.size()) {
                break;
            }
        }
        return out;
    }

    // Fits a too-wide line (or one cut off below it) into limit with an ellipsis as the format asks.
    void Ellipsize(Line& line, int limit, bool cutOff) {
        const std::wstring& s = line.text;
        // prefix[k]: width of the first k characters.
        std::vector<int> prefix(s.size() + 1, 0);
        for (size_t i = 0; i < s.size(); ++i) {
            prefix[i + 1] = prefix[i] + Advance(s[i], prefix[i]);
        }
        // cutOff forces an ellipsis even when the text fits, because it then stands for lines
        // dropped below.
        if (!cutOff && prefix.back() <= limit) {
            return;
        }
        const int dots = Width(kEllipsis);
        if (m_format & DT_PATH_ELLIPSIS) {
            const size_t sep = s.find_last_of(L"\\/");
            if (sep != std::wstring::npos && sep > 0) {
                // Keep the file name whole and as much of the folders before it as fits.
                const std::wstring tail = s.substr(sep);
                // The difference of prefix sums gives the tail's width without measuring it again.
                const int tailWidth = prefix.back() - prefix[sep];
                // Tries the longest folder part first. With 10-pixel characters and a limit of
                // 170, "C:\folder\file.txt" needs 30 for the dots and 90 for "\file.txt", which
                // leaves 50, so the result is "C:\fo...\file.txt". If even k = 0 is too wide,
                // control falls through to shortening at the end.
                for (size_t k = sep + 1; k-- > 0;) {
                    if (prefix[k] + dots + tailWidth <= limit) {
                        Replace(line, s.substr(0, k) + kEllipsis + tail, k);
                        return;
                    }
                }
            }
        }
        const bool wordOnly = (m_format & DT_WORD_ELLIPSIS) && !(m_format & DT_END_ELLIPSIS);
        // Searches from the whole text down for the longest prefix that fits together with the
        // dots. In boundary, k == 0 and k == s.size() are tested first so that s[k - 1] and s[k]
        // stay within the text. A result of 0 can also mean that nothing fits, and then the dots
        // stand alone even if they exceed the limit.
        auto longest = [&](bool atWords) {
            for (size_t k = s.size() + 1; k-- > 0;) {
                const bool boundary =
                    k == 0 || k == s.size() || s[k] == L' ' || IsCjk(s[k]) || IsCjk(s[k - 1]);
                if ((!atWords || boundary) && prefix[k] + dots <= limit) {
                    return k;
                }
            }
            return size_t{0};
        };
        size_t best = longest(wordOnly);
        // When the first word alone is too wide, cutting inside it shows more than bare dots
        // would.
        if (wordOnly && best == 0) {
            best = longest(false);
        }
        std::wstring head = s.substr(0, best);
        // Removes spaces before the dots, so "one two" cut after "one " reads "one...".
        while (!head.empty() && head.back() == L' ') {
            head.pop_back();
        }
        Replace(line, head + kEllipsis, head.size());
    }

private:
    // Characters from keptPrefix on have moved or gone, so an underline there no longer points at
    // its character and is cleared.
    static void Replace(Line& line, const std::wstring& text, size_t keptPrefix) {
        if (line.underline >= static_cast<int>(keptPrefix)) {
            line.underline = -1;
        }
        line.text = text;
    }

    FontInstance& m_font;
    int m_extra;
    UINT m_format;
    int m_tabWidth;
};

// Strips '&' prefixes: "&&" is a literal '&', "&x" underlines x (the last one wins).
Line StripPrefixes(const std::wstring& s, bool process) {
    // "&File" becomes "File" with underline 0, and "A&&B" becomes "A&B" with no underline. The
    // index is taken from the output length, so earlier removed '&' characters do not shift it.
    Line out;
    if (!process) {
        out.text = s;
        return out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != L'&') {
                out.underline = static_cast<int>(out.text.size());
            }
        } else if (s[i] == L'&') {
            continue;
        }
        out.text += s[i];
    }
    return out;
}

// Cuts the stripped text at CR, LF or CR LF, with the pair counting as one break. In single-line
// mode the break characters are dropped without a space, so "a\nb" becomes "ab". The final flush
// runs even for empty text, which yields one empty line.
std::vector<Line> SplitParagraphs(const Line& all, bool singleLine) {
    std::vector<Line> out;
    Line cur;
    auto flush = [&] {
        out.push_back(cur);
        cur = Line{};
    };
    for (size_t i = 0; i < all.text.size(); ++i) {
        const wchar_t c = all.text[i];
        if (c == L'\r' || c == L'\n') {
            if (singleLine) {
                continue;
            }
            if (c == L'\r' && i + 1 < all.text.size() && all.text[i + 1] == L'\n') {
                ++i;
            }
            flush();
            continue;
        }
        // Turns the index into the whole text into one within the current paragraph.
        if (static_cast<int>(i) == all.underline) {
            cur.underline = static_cast<int>(cur.text.size());
        }
        cur.text += c;
    }
    flush();
    return out;
}

// Shared core of DrawTextW and DrawTextLines. The order matters: prefixes are stripped before
// splitting and wrapping so that '&' takes no width, lines are dropped before ellipses are added,
// and widths are measured last on the final text. With linesOut set it stops after layout, before
// touching the rectangle or painting.
int DrawTextImpl(HDC dc, const std::wstring& input, RECT* rect, UINT format,
                 std::vector<std::wstring>* linesOut = nullptr) {
    Dc* d = LookupDc(dc);
    if (!d || !rect) {
        return 0;
    }
    auto font = DcFont(d);
    if (!font) {
        return 0;
    }
    const int lineHeight = font->Height();
    Layout layout(*font, d->state.charExtra, format);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool ellipsis = (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
    const int limit = rect->right - rect->left;

    const Line stripped = StripPrefixes(input, !(format & DT_NOPREFIX));
    std::vector<Line> lines;
    for (const Line& para : SplitParagraphs(stripped, single)) {
        if (!single && (format & DT_WORDBREAK)) {
            // Wrapping needs a positive limit even for an empty rectangle. When an ellipsis is
            // asked for, a word wider than the limit stays whole here so that Ellipsize can
            // shorten it instead of having it split across lines.
            for (Line& l : layout.Wrap(para, std::max(limit, 1), !ellipsis)) {
                lines.push_back(std::move(l));
            }
        } else {
            lines.push_back(para);
        }
    }
    // Splitting turns empty text into one empty line; clearing it makes the height 0.
    if (input.empty()) {
        lines.clear();
    }
    // As a multi-line edit control: no partly visible last line; when text is cut off there, the last
    // whole line ends in the ellipsis.
    if ((format & DT_EDITCONTROL) && !single && !(format & DT_CALCRECT)) {
        // Integer division leaves out a partial line: a height of 50 with 16-pixel lines gives 3.
        // A negative height counts as 0.
        const size_t fit =
            static_cast<size_t>(std::max(0L, static_cast<long>(rect->bottom - rect->top) / lineHeight));
        if (lines.size() > fit) {
            if (fit > 0 && ellipsis) {
                Line& last = lines[fit - 1];
                // Joining the first hidden line onto the last visible one lets the ellipsis fall
                // after as much following text as fits, not straight after the old wrap point.
                last.text += L" " + lines[fit].text;
                last.width = limit + 1;  // forces the ellipsis below
            }
            lines.resize(fit);
        }
    }
    int maxWidth = 0;
    for (Line& l : lines) {
        if (ellipsis) {
            // Up to here the width is 0 unless the edit-control step above raised it to limit + 1,
            // so this comparison carries that step's signal.
            layout.Ellipsize(l, limit, l.width > limit);
        }
        l.width = layout.Width(l.text);
        maxWidth = std::max(maxWidth, l.width);
    }
    const int total = static_cast<int>(lines.size()) * lineHeight;
    int top = rect->top;
    if (single && (format & DT_VCENTER)) {
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        top = rect->bottom - lineHeight;
    }
    // In a 30-pixel rectangle with one 16-pixel line, DT_VCENTER puts top 7 below the rectangle's
    // top and returns 23, while DT_BOTTOM returns 30. Other formats return the line count times
    // the line height.
    const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top + total - rect->top : total;
    if (linesOut) {
        for (const Line& l : lines) {
            linesOut->push_back(l.text);
        }
        return result;
    }
    // Wrapping has already used the rectangle's incoming width, so a caller measuring wrapped text
    // has to pass the width it wants. The top left corner stays put.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return result;
    }
    if (lines.empty()) {
        return result;
    }

    Painter painter(d);
    if (!painter.Ok()) {
        return result;
    }
    const bool clip = !(format & DT_NOCLIP);
    const RECT clipRect{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)};
    const bool prefixOnly = (format & DT_PREFIXONLY) != 0;
    const bool hidePrefix = (format & DT_HIDEPREFIX) != 0;
    int y = top;
    for (const Line& l : lines) {
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (limit - l.width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - l.width;
        }
        const int px = d->Px(x), py = d->Py(y);
        RECT box{px, py, px + l.width, py + lineHeight};
        if (d->state.bkMode == OPAQUE && !prefixOnly) {
            RECT bg = box;
            if (clip) {
                bg = RECT{std::max(bg.left, clipRect.left), std::max(bg.top, clipRect.top),
                          std::min(bg.right, clipRect.right), std::min(bg.bottom, clipRect.bottom)};
            }
            painter.FillRect(bg, d->state.bkColor);
        }
        // Glyph ink can reach beyond its advance box, as with slanted letters, so the mask gets a
        // margin of one em at the sides and half an em above and below. Clipping comes afterwards,
        // so the margin does not let text escape the rectangle.
        const int pad = static_cast<int>(font->EmSize());
        RECT bounds{box.left - pad, box.top - pad / 2, box.right + pad, box.bottom + pad / 2};
        if (clip) {
            bounds = RECT{std::max(bounds.left, clipRect.left), std::max(bounds.top, clipRect.top),
                          std::min(bounds.right, clipRect.right), std::min(bounds.bottom, clipRect.bottom)};
        }
        // Hiding works by clearing the index, so together with DT_PREFIXONLY nothing is drawn.
        const int underline = hidePrefix ? -1 : l.underline;
        Mask mask = RenderMask(painter.Limit(bounds), true, [&](cairo_t* cr) {
            if (prefixOnly) {
                // Only the underline of the prefixed character, no glyphs.
                if (underline >= 0) {
                    const int before = layout.Width(l.text.substr(0, underline));
                    const int w = layout.Width(l.text.substr(underline, 1));
                    cairo_rectangle(cr, px + before, py + font->Ascent() + 1, w, 1);
                    cairo_fill(cr);
                }
                return;
            }
            // Tabs become pen moves: render tab-separated segments at their positions.
            int pen = 0;
            // The loop runs to i == size so that the segment after the last tab is drawn too. With
            // stops 48 apart and a 6-pixel 'a', "a\tb" draws 'a' at 0, moves the pen to 6, adds 42
            // for the tab and draws 'b' at 48, matching what Width measured.
            size_t segmentStart = 0;
            for (size_t i = 0; i <= l.text.size(); ++i) {
                if (i == l.text.size() || l.text[i] == L'\t') {
                    const std::wstring segment = l.text.substr(segmentStart, i - segmentStart);
                    const int ul =
                        underline >= static_cast<int>(segmentStart) && underline < static_cast<int>(i)
                            ? underline - static_cast<int>(segmentStart)
                            : -1;
                    font->Render(cr, px + pen, py + font->Ascent(), segment, d->state.charExtra, ul);
                    pen += layout.Width(segment);
                    if (i < l.text.size()) {
                        pen += layout.Advance(L'\t', pen);
                    }
                    segmentStart = i + 1;
                }
            }
        });
        painter.PaintMask(mask, d->state.textColor);
        y += lineHeight;
    }
    return result;
}

}  // namespace

namespace np::gdi {
// Returns the lines as they would be drawn, ellipses included, without painting. The result is
// empty when the DC or its font cannot be found.
std::vector<std::wstring> DrawTextLines(HDC dc, const std::wstring& text, RECT rect, UINT format) {
    std::vector<std::wstring> lines;
    DrawTextImpl(dc, text, &rect, format, &lines);
    return lines;
}
}  // namespace np::gdi

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (!logFont) {
        return nullptr;
    }
    auto* f = new Font;
    f->logFont = *logFont;
    // The caller's array may lack a terminator, and GetTextFaceW later runs wcslen over this copy.
    // At most 31 characters of the name remain.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Compared with 0 before narrowing, since a bare cast would turn a nonzero value such as 256
    // into 0.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) {
        // The record starts zeroed and at most 31 characters are copied, so the last element
        // remains the terminator. A null face leaves the name empty.
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    }
    return CreateFontIndirectW(&lf);
}

int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    if (!text) {
        return 0;
    }
    // An explicit length is taken as given, so the text needs no terminator then.
    const size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
    return DrawTextImpl(dc, std::wstring(text, n), rect, format);
}

UINT SetTextAlign(HDC dc, UINT align) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return GDI_ERROR;
    }
    // Hands back the previous alignment so that a caller can restore it.
    return std::exchange(d->state.textAlign, align);
}

UINT GetTextAlign(HDC dc) {
    Dc* d = LookupDc(dc);
    return d ? d->state.textAlign : GDI_ERROR;
}

// Works out advances and the aligned origin in logical coordinates, then converts to device ones,
// fills the background and draws the glyphs. Empty text is valid and is how a caller fills just a
// rectangle with ETO_OPAQUE.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                 const INT* dx) {
    Dc* d = LookupDc(dc);
    if (!d || (length > 0 && !text)) {
        return FALSE;
    }
    auto font = DcFont(d);
    if (!font) {
        return FALSE;
    }
    const std::wstring s(text ? text : L"", length);
    std::vector<int> advances(s.size());
    int width = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Distances given in dx replace the font's advance and the extra spacing together.
        advances[i] = dx ? dx[i] : font->GlyphFor(s[i]).advance + d->state.charExtra;
        width += advances[i];
    }
    const UINT align = d->state.textAlign;
    // In this mode the x and y arguments are ignored in favour of the DC's current position.
    if (align & TA_UPDATECP) {
        x = d->state.position.x;
        y = d->state.position.y;
    }
    int left = x;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), so the full value has to be tested first.
    // TA_BASELINE (24) and TA_BOTTOM (8) below need the same order. Centring a width of 41 on x =
    // 100 gives left = 80.
    if ((align & TA_CENTER) == TA_CENTER) {
        left = x - width / 2;
    } else if (align & TA_RIGHT) {
        left = x - width;
    }
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        top = y - font->Ascent();
    } else if (align & TA_BOTTOM) {
        top = y - font->Height();
    }
    if ((align & TA_UPDATECP) && !(align & TA_RIGHT)) {
        // Left-aligned calls in a row thus continue one another: text 41 wide starting at 10
        // leaves the position at 51.
        d->state.position.x = left + width;
    }
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    std::optional<RECT> clip;
    if (rect && (options & ETO_CLIPPED)) {
        clip = RECT{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)};
    }
    auto limit = [&](RECT r) {
        if (clip) {
            r = RECT{std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
                     std::min(r.bottom, clip->bottom)};
        }
        return r;
    };
    const int px = d->Px(left), py = d->Py(top);
    // ETO_OPAQUE fills the whole rectangle whatever the background mode. Otherwise an OPAQUE mode
    // fills just the text's box, cut to the clip rectangle if there is one.
    if (rect && (options & ETO_OPAQUE)) {
        painter.FillRect(RECT{d->Px(rect->left), d->Py(rect->top), d->Px(rect->right), d->Py(rect->bottom)},
                         d->state.bkColor);
    } else if (d->state.bkMode == OPAQUE && !s.empty()) {
        painter.FillRect(limit(RECT{px, py, px + width, py + font->Height()}), d->state.bkColor);
    }
    if (s.empty()) {
        return TRUE;
    }
    const int pad = static_cast<int>(font->EmSize());
    // Distances in dx may be negative, so the width is held at 0 or more to keep the bounds from
    // turning inside out.
    const RECT bounds =
        limit(RECT{px - pad, py - pad / 2, px + std::max(width, 0) + pad, py + font->Height() + pad / 2});
    painter.Shape(bounds, true,
                                 [&](cairo_t* cr) {
                                     // The extra spacing is passed as 0 because the advances
                                     // already contain it.
                                     font->Render(cr, px, py + font->Ascent(), s, 0, -1, advances.data());
                                 },
                      d->state.textColor);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    // Rejected before the cast, which would turn -1 into a length of over four billion.
    if (length < 0) {
        return FALSE;
    }
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Keeps a running width. With four 10-pixel characters and maxExtent 25, dx receives 10, 20, 30,
// 40 and fit receives 2, while size still reports 40: the limit affects fit alone.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent, int* fit, int* dx, LPSIZE size) {
    Dc* d = LookupDc(dc);
    if (!d || !size || length < 0 || (!text && length > 0)) {
        return FALSE;
    }
    auto font = DcFont(d);
    if (!font) {
        return FALSE;
    }
    int width = 0;
    int fits = 0;
    for (int i = 0; i < length; ++i) {
        width += font->GlyphFor(text[i]).advance + d->state.charExtra;
        if (dx) {
            dx[i] = width;
        }
        if (width <= maxExtent) {
            fits = i + 1;
        }
    }
    if (fit) {
        *fit = fits;
    }
    size->cx = width;
    size->cy = font->Height();
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
    Dc* d = LookupDc(dc);
    if (!d || !size || length < 0 || (!text && length > 0)) {
        return FALSE;
    }
    auto font = DcFont(d);
    if (!font) {
        return FALSE;
    }
    // For length 0 no string is built, so text may be null; the height is still that of a full
    // line.
    size->cx = length > 0 ? font->Measure(std::wstring(text, length), d->state.charExtra) : 0;
    size->cy = font->Height();
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    Dc* d = LookupDc(dc);
    if (!d || !metrics) {
        return FALSE;
    }
    auto font = DcFont(d);
    if (!font) {
        return FALSE;
    }
    font->Metrics(*metrics);
    return TRUE;
}

// Reports the name stored in the font's LOGFONT, not that of a substituted face. Returned counts
// include the terminator: "Arial" gives 6, and with size 4 the buffer receives "Ari" and the
// result is 4. A null buffer asks for the size needed.
int GetTextFaceW(HDC dc, int size, LPWSTR face) {
    Dc* d = LookupDc(dc);
    if (!d || !d->state.font) {
        return 0;
    }
    const wchar_t* name = d->state.font->logFont.lfFaceName;
    const int len = static_cast<int>(std::wcslen(name));
    if (!face) {
        return len + 1;
    }
    if (size <= 0) {
        return 0;
    }
    const int n = std::min(len, size - 1);
    std::wmemcpy(face, name, n);
    face[n] = 0;
    return n + 1;
}

int DrawShadowText(HDC dc, LPCWSTR text, UINT length, RECT* rect, DWORD format, COLORREF crText,
                   COLORREF crShadow, int xOffset, int yOffset) {
    Dc* d = LookupDc(dc);
    if (!d || !text || !rect) {
        return 0;
    }
    const int n = length == static_cast<UINT>(-1) ? -1 : static_cast<int>(length);
    // Measuring goes straight through with the caller's own rectangle, since the result has to be
    // written there; the drawing passes below work on copies.
    if (format & DT_CALCRECT) {
        return DrawTextW(dc, text, n, rect, format);
    }
    const COLORREF oldColor = d->state.textColor;
    const int oldMode = d->state.bkMode;
    // With an opaque background the second pass would paint over the shadow left by the first.
    d->state.bkMode = TRANSPARENT;
    d->state.textColor = crShadow;
    RECT shadow{rect->left + xOffset, rect->top + yOffset, rect->right + xOffset, rect->bottom + yOffset};
    DrawTextW(dc, text, n, &shadow, format);
    d->state.textColor = crText;
    RECT copy = *rect;
    const int result = DrawTextW(dc, text, n, &copy, format);
    // The colour and mode belong to the DC and outlast this call, so both are put back after the
    // second pass.
    d->state.textColor = oldColor;
    d->state.bkMode = oldMode;
    return result;
}
