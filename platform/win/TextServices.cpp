// The text services of the windowless rich edit: document, layout, drawing, editing, undo, RTF and
// the clipboard, driven by the host through ITextServices.
#include "platform/win/TextServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/GlobalMemory.h"
#include "platform/core/Module.h"
#include "platform/core/MulDiv.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/RichEditControl.h"
#include "platform/win/RichTextFormat.h"

namespace {
// The exported identifier is data; the services object compares with the same value as a constant.
constexpr IID kTextServicesIid = np::MakeGuid("8D33F740-CF58-11CE-A89D-00AA006CADC5");
}  // namespace

const IID IID_ITextServices = kTextServicesIid;
const IID IID_ITextHost = np::MakeGuid("C5BDD8D0-D26E-11CE-A89E-00AA006CADC5");

namespace np::win {
namespace {

using rtf::CharFmt;
using rtf::RichText;

constexpr int kUndoLimit = 100;
constexpr LONG kDefaultMaxLength = 32767;
constexpr int kTabTwips = 720;

struct Line {
    int start = 0;  // first character
    int end = 0;    // one past the last drawn character (the paragraph mark is not drawn)
    int next = 0;   // the first position of the next line
    int para = 0;
    int y = 0;
    int height = 0;
    int ascent = 0;
    int x = 0;  // alignment offset inside the view
    int width = 0;
};

struct UndoStep {
    bool formatOnly = false;
    int alignPara = -1;  // a change of paragraph alignments from this paragraph on
    bool typing = false;
    int pos = 0;
    std::wstring removed;
    std::vector<CharFmt> removedFmt;
    std::vector<WORD> removedAligns;
    std::wstring inserted;
    std::vector<CharFmt> insertedFmt;
    std::vector<WORD> insertedAligns;
    CHARRANGE selBefore;
    CHARRANGE selAfter;
};

struct FontKey {
    std::wstring face;
    int pixels;
    DWORD effects;
    BYTE charset;
    bool operator<(const FontKey& o) const {
        return std::tie(face, pixels, effects, charset) < std::tie(o.face, o.pixels, o.effects, o.charset);
    }
};

struct FontEntry {
    HFONT font = nullptr;
    int ascent = 0;
    int descent = 0;
};

bool IsWordChar(wchar_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) || c == L'_' || c >= 0x2E80;
}

bool IsCjk(wchar_t c) {
    return c >= 0x2E80;
}

std::wstring NormaliseBreaks(std::wstring_view in) {
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        wchar_t c = in[i];
        if (c == L'\r') {
            out.push_back(L'\r');
            if (i + 1 < in.size() && in[i + 1] == L'\n') {
                ++i;
            }
        } else if (c == L'\n' || c == 0x0B) {
            out.push_back(L'\r');
        } else if (c != 0) {
            out.push_back(c);
        }
    }
    return out;
}

std::wstring WithCrLf(std::wstring_view in) {
    std::wstring out;
    out.reserve(in.size() + 16);
    for (wchar_t c : in) {
        out.push_back(c);
        if (c == L'\r') {
            out.push_back(L'\n');
        }
    }
    return out;
}

class CTextServices;

class CDropTarget final : public CUnknownImpl<IDropTarget, IID_IDropTarget> {
public:
    explicit CDropTarget(CTextServices* owner) : CUnknownImpl(0), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

private:
    ~CDropTarget() override = default;
    CTextServices* m_owner;
    bool m_acceptable = false;
};

class CRichEditOle final : public CUnknownImpl<IRichEditOle, IID_IRichEditOle> {
public:
    CRichEditOle() : CUnknownImpl(0) {}
    LONG STDMETHODCALLTYPE GetObjectCount() override { return 0; }
    LONG STDMETHODCALLTYPE GetLinkCount() override { return 0; }

private:
    ~CRichEditOle() override = default;
};

// The clipboard seen as a data object, read when asked, for the OLE callback's paste question.
class CClipboardData final : public np::win::CGlobalDataObject {
public:
    CClipboardData() : CGlobalDataObject(1) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) {
            return E_INVALIDARG;
        }
        if (QueryGetData(format) != S_OK || !OpenClipboard(nullptr)) {
            return DV_E_FORMATETC;
        }
        HRESULT hr = DV_E_FORMATETC;
        if (HANDLE data = GetClipboardData(format->cfFormat)) {
            hr = CopyToMedium(GlobalLock(data), GlobalSize(data), medium);
            GlobalUnlock(data);
        }
        CloseClipboard();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) {
            return E_INVALIDARG;
        }
        if (format->cfFormat == CF_BITMAP) {
            return DV_E_FORMATETC;  // bitmaps are handles, not memory blocks
        }
        return IsClipboardFormatAvailable(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }

private:
    ~CClipboardData() override = default;
};

UINT RtfClipboardFormat() {
    static const UINT format = RegisterClipboardFormatW(CF_RTF);
    return format;
}

std::vector<BYTE> ReadGlobal(HGLOBAL block) {
    std::vector<BYTE> bytes;
    if (!block) {
        return bytes;
    }
    const size_t size = GlobalSize(block);
    if (const void* p = GlobalLock(block)) {
        bytes.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + size);
        GlobalUnlock(block);
    }
    return bytes;
}

// One message on its way through the services: what it carries and what its handler answers.
struct TMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    HRESULT hr = S_OK;
};

class CTextServices final : public CUnknownImpl<ITextServices, kTextServicesIid> {
public:
    explicit CTextServices(ITextHost* host);

    HRESULT TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HRESULT TxDraw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC draw,
                   HDC targetDevice, LPCRECTL bounds, LPCRECTL metafileBounds, LPRECT update,
                   BOOL (*continueDraw)(DWORD), DWORD continueParam, LONG viewId) override;
    HRESULT TxGetHScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) override;
    HRESULT TxGetVScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) override;
    HRESULT OnTxSetCursor(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT, INT, INT) override {
        if (m_host) {
            m_host->TxSetCursor(LoadCursorW(nullptr, IDC_IBEAM), TRUE);
        }
        return S_OK;
    }
    HRESULT TxQueryHitPoint(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECT client, INT x, INT y,
                            DWORD* hit) override {
        if (!hit) {
            return E_INVALIDARG;
        }
        const RECT r = client ? *client : ViewRect();
        *hit = (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? HITRESULTHIT : HITRESULTOUTSIDE;
        return S_OK;
    }
    HRESULT OnTxInPlaceActivate(LPCRECT) override {
        m_inPlace = true;
        Refresh(false);
        return S_OK;
    }
    HRESULT OnTxInPlaceDeactivate() override {
        m_inPlace = false;
        return S_OK;
    }
    HRESULT OnTxUIActivate() override { return S_OK; }
    HRESULT OnTxUIDeactivate() override { return S_OK; }
    HRESULT TxGetText(BSTR* text) override {
        if (!text) {
            return E_INVALIDARG;
        }
        *text = m_text.empty() ? nullptr : SysAllocString(m_text.c_str());
        return S_OK;
    }
    HRESULT TxSetText(LPCWSTR text) override {
        SetAllText(text ? std::wstring(text) : std::wstring(), false);
        return S_OK;
    }
    HRESULT TxGetCurTargetX(LONG* x) override {
        if (!x) {
            return E_INVALIDARG;
        }
        *x = m_targetX;
        return S_OK;
    }
    HRESULT TxGetBaseLinePos(LONG*) override { return E_NOTIMPL; }
    HRESULT TxGetNaturalSize(DWORD, HDC, HDC, DVTARGETDEVICE*, DWORD, const SIZEL*, LONG* width,
                             LONG* height) override {
        if (!width || !height) {
            return E_INVALIDARG;
        }
        EnsureLayout();
        *width = std::max<LONG>(*width, m_contentWidth);
        *height = m_contentHeight;
        return S_OK;
    }
    HRESULT TxGetDropTarget(IDropTarget** target) override {
        if (!target) {
            return E_INVALIDARG;
        }
        if (!m_dropTarget) {
            m_dropTarget = new CDropTarget(this);
            m_dropTarget->AddRef();
        }
        m_dropTarget->AddRef();
        *target = m_dropTarget;
        return S_OK;
    }
    HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) override;
    HRESULT TxGetCachedSize(DWORD* width, DWORD* height) override {
        if (!width || !height) {
            return E_INVALIDARG;
        }
        EnsureLayout();
        *width = static_cast<DWORD>(m_contentWidth);
        *height = static_cast<DWORD>(m_contentHeight);
        return S_OK;
    }

    // Drop target work.
    bool CanAcceptDrop(IDataObject* data);
    bool DropData(IDataObject* data, POINT screen);

private:
    ~CTextServices() override;

    // Host state.
    void ReadHostState();
    bool Prop(DWORD bit) const { return (m_props & bit) != 0; }
    bool ReadOnly() const { return Prop(TXTBIT_READONLY); }
    bool Multiline() const { return Prop(TXTBIT_MULTILINE); }
    RECT ViewRect();

    // Document.
    int Len() const { return static_cast<int>(m_text.size()); }
    int ParaOf(int pos) const;
    int SelMin() const { return std::min(m_anchor, m_active); }
    int SelMax() const { return std::max(m_anchor, m_active); }
    CharFmt InsertionFormat() const;
    void Replace(int pos, int len, const std::wstring& text, const std::vector<CharFmt>& fmts,
                 const std::vector<WORD>* aligns);
    std::vector<WORD> AlignsOf(int pos, int len) const;
    // The one way content changes: replaces the selection, records the undo step, moves the caret.
    void ReplaceSelection(const std::wstring& text, const std::vector<CharFmt>& fmts,
                          const std::vector<WORD>* aligns, bool undoable, bool typing);
    void ReplaceSelectionPlain(std::wstring text, bool undoable, bool typing = false);
    void InsertRichText(const RichText& rich, bool wholeDocument, bool undoable);
    // Text that begins as RTF is read as RTF when allowRtf is set, as WM_SETTEXT does.
    void SetAllText(const std::wstring& text, bool keepUndo, bool allowRtf = true);
    void PushUndo(UndoStep step);
    bool Undo();
    bool Redo();
    void ApplyFormat(const CHARFORMAT2W& cf, bool hasCf2, WPARAM scope);
    LRESULT GetFormat(CHARFORMAT2W* cf, bool hasCf2, WPARAM scope);
    LRESULT SetParaFormat(const PARAFORMAT* pf);
    LRESULT GetParaFormat(PARAFORMAT* pf);

    // Selection and caret.
    void SetSelection(int anchor, int active, bool keepTargetX = false);
    void NotifySelection();
    void UpdateCaret();
    void ScrollCaretIntoView();
    int LineOf(int pos);
    int PosAt(POINT client);
    POINT PointOf(int pos);
    int WordStart(int pos) const;
    int WordEnd(int pos) const;
    int NextWordPos(int pos) const;
    int PrevWordPos(int pos) const;

    // Layout and scrolling.
    void EnsureLayout();
    FontEntry& Font(const CharFmt& f);
    void SetScroll(int x, int y);
    void ReportScrollBars();
    void Refresh(bool contentChanged);
    void Changed();

    // Input.
    LRESULT OnKeyDown(WPARAM vk);
    LRESULT OnChar(wchar_t ch);
    void Copy();
    void Cut();
    void Paste(CLIPFORMAT requested);
    bool InsertFromDataObject(IDataObject* data, CLIPFORMAT format);
    std::wstring SelectedText() const { return m_text.substr(SelMin(), SelMax() - SelMin()); }
    std::string RtfOf(int pos, int len, bool wholeDocument);

    // Streams and text records.
    LRESULT StreamIn(WPARAM format, EDITSTREAM* stream);
    LRESULT StreamOut(WPARAM format, EDITSTREAM* stream);
    LRESULT Find(WPARAM flags, CHARRANGE range, LPCWSTR what, CHARRANGE* found);

    // Message handlers: TxSendMessage finds one per message in the table of HandlerOf.
    using MessageHandler = void (CTextServices::*)(TMessage&);
    static MessageHandler HandlerOf(UINT msg);
    void MsgSetText(TMessage& m);
    void MsgGetText(TMessage& m);
    void MsgGetTextLength(TMessage& m);
    void MsgSetTextEx(TMessage& m);
    void MsgGetTextEx(TMessage& m);
    void MsgGetTextLengthEx(TMessage& m);
    void MsgGetTextRange(TMessage& m);
    void MsgExGetSel(TMessage& m);
    void MsgSetSel(TMessage& m);
    void MsgGetSel(TMessage& m);
    void MsgGetSelText(TMessage& m);
    void MsgSelectionType(TMessage& m);
    void MsgReplaceSel(TMessage& m);
    void MsgSetCharFormat(TMessage& m);
    void MsgGetCharFormat(TMessage& m);
    void MsgSetParaFormat(TMessage& m);
    void MsgGetParaFormat(TMessage& m);
    void MsgStreamIn(TMessage& m);
    void MsgStreamOut(TMessage& m);
    void MsgFindText(TMessage& m);
    void MsgSetEventMask(TMessage& m);
    void MsgGetEventMask(TMessage& m);
    void MsgSetBkgndColor(TMessage& m);
    void MsgSetLangOptions(TMessage& m);
    void MsgGetLangOptions(TMessage& m);
    void MsgSetOleCallback(TMessage& m);
    void MsgGetOleInterface(TMessage& m);
    void MsgCanUndo(TMessage& m);
    void MsgCanRedo(TMessage& m);
    void MsgUndo(TMessage& m);
    void MsgRedo(TMessage& m);
    void MsgEmptyUndoBuffer(TMessage& m);
    void MsgStopGroupTyping(TMessage& m);
    void MsgLimitText(TMessage& m);
    void MsgExLimitText(TMessage& m);
    void MsgGetLimitText(TMessage& m);
    void MsgGetModify(TMessage& m);
    void MsgSetModify(TMessage& m);
    void MsgSetReadOnly(TMessage& m);
    void MsgHideSelection(TMessage& m);
    void MsgGetLineCount(TMessage& m);
    void MsgLineFromChar(TMessage& m);
    void MsgExLineFromChar(TMessage& m);
    void MsgLineIndex(TMessage& m);
    void MsgLineLength(TMessage& m);
    void MsgGetLine(TMessage& m);
    void MsgGetFirstVisibleLine(TMessage& m);
    void MsgPosFromChar(TMessage& m);
    void MsgCharFromPos(TMessage& m);
    void MsgScrollCaret(TMessage& m);
    void MsgScroll(TMessage& m);
    void MsgLineScroll(TMessage& m);
    void MsgSetRect(TMessage& m);
    void MsgGetRect(TMessage& m);
    void MsgSetZoom(TMessage& m);
    void MsgGetZoom(TMessage& m);
    void MsgCanPaste(TMessage& m);
    void MsgPasteSpecial(TMessage& m);
    void MsgCopy(TMessage& m);
    void MsgCut(TMessage& m);
    void MsgPaste(TMessage& m);
    void MsgClear(TMessage& m);
    void MsgKeyDown(TMessage& m);
    void MsgChar(TMessage& m);
    void MsgUniChar(TMessage& m);
    void MsgLeaveToHost(TMessage& m);
    void MsgNothing(TMessage& m);
    void MsgSetFocus(TMessage& m);
    void MsgKillFocus(TMessage& m);
    void MsgLButtonDown(TMessage& m);
    void MsgMouseMove(TMessage& m);
    void MsgLButtonUp(TMessage& m);
    void MsgContextMenu(TMessage& m);
    void MsgMouseWheel(TMessage& m);
    void MsgSetCursor(TMessage& m);

    ITextHost* m_host;  // the host owns the services, so it is not counted
    DWORD m_props = 0;
    DWORD m_eventMask = 0;
    LONG m_maxLength = kDefaultMaxLength;
    DWORD m_langOptions = 0;
    bool m_inPlace = false;
    bool m_focused = false;
    bool m_modified = false;
    bool m_hideSelection = true;
    COLORREF m_bkColor = 0;
    bool m_bkSys = true;
    int m_dpi = 96;

    std::wstring m_text;
    std::vector<CharFmt> m_fmt;
    std::vector<WORD> m_align{PFA_LEFT};
    CharFmt m_default;
    WORD m_defaultAlign = PFA_LEFT;
    CharFmt m_insert;
    bool m_insertSet = false;

    int m_anchor = 0;
    int m_active = 0;  // the caret end of the selection
    int m_targetX = -1;
    CHARRANGE m_lastNotifiedSel{-1, -1};
    bool m_mouseSelecting = false;

    std::vector<UndoStep> m_undo;
    std::vector<UndoStep> m_redo;
    bool m_groupTyping = false;

    bool m_layoutValid = false;
    std::vector<Line> m_lines;
    std::vector<int> m_cx;   // x of each character inside its line
    std::vector<int> m_adv;  // advance of each character
    int m_layoutWidth = -1;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_reportedVRange = -1;
    int m_reportedVPos = -1;
    int m_reportedHRange = -1;
    int m_reportedHPos = -1;
    int m_vShown = -1;
    int m_hShown = -1;
    int m_zoomNum = 0;
    int m_zoomDen = 0;
    bool m_hasFormatRect = false;
    RECT m_formatRect{};

    bool m_caretCreated = false;
    int m_caretHeight = 0;

    HDC m_measureDc = nullptr;
    std::map<FontKey, FontEntry> m_fonts;

    IRichEditOleCallback* m_callback = nullptr;
    CRichEditOle* m_ole = nullptr;
    CDropTarget* m_dropTarget = nullptr;
};

CTextServices::CTextServices(ITextHost* host) : CUnknownImpl(0), m_host(host) {
    m_measureDc = CreateCompatibleDC(nullptr);
    if (HDC dc = m_host->TxGetDC()) {
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        if (dpi > 0) {
            m_dpi = dpi;
        }
        m_host->TxReleaseDC(dc);
    }
    ReadHostState();
    const CHARFORMATW* cf = nullptr;
    if (SUCCEEDED(m_host->TxGetCharFormat(&cf)) && cf) {
        CHARFORMAT2W full;
        std::memcpy(static_cast<CHARFORMATW*>(&full), cf, sizeof(CHARFORMATW));
        full.cbSize = sizeof(CHARFORMAT2W);
        rtf::ApplyCharFormat(m_default, full, false);
    }
    const PARAFORMAT* pf = nullptr;
    if (SUCCEEDED(m_host->TxGetParaFormat(&pf)) && pf && (pf->dwMask & PFM_ALIGNMENT) &&
        pf->wAlignment >= PFA_LEFT && pf->wAlignment <= PFA_JUSTIFY) {
        m_defaultAlign = pf->wAlignment;
    }
    m_align.assign(1, m_defaultAlign);
}

CTextServices::~CTextServices() {
    if (m_dropTarget) {
        m_dropTarget->Detach();
        m_dropTarget->Release();
    }
    if (m_ole) {
        m_ole->Release();
    }
    if (m_callback) {
        m_callback->Release();
    }
    for (auto& [key, entry] : m_fonts) {
        DeleteObject(entry.font);
    }
    if (m_measureDc) {
        DeleteDC(m_measureDc);
    }
}

void CTextServices::ReadHostState() {
    DWORD bits = 0;
    if (SUCCEEDED(m_host->TxGetPropertyBits(0xFFFFFFFF, &bits))) {
        m_props = bits;
    }
    m_hideSelection = Prop(TXTBIT_HIDESELECTION);
    DWORD length = 0;
    if (SUCCEEDED(m_host->TxGetMaxLength(&length)) && length > 0) {
        m_maxLength = static_cast<LONG>(std::min<DWORD>(length, 0x7FFFFFFF));
    }
}

RECT CTextServices::ViewRect() {
    RECT r{};
    if (m_hasFormatRect) {
        return m_formatRect;
    }
    m_host->TxGetClientRect(&r);
    RECT inset{};
    if (SUCCEEDED(m_host->TxGetViewInset(&inset))) {
        // The inset is in HIMETRIC.
        r.left += MulDiv(inset.left, m_dpi, 2540);
        r.top += MulDiv(inset.top, m_dpi, 2540);
        r.right -= MulDiv(inset.right, m_dpi, 2540);
        r.bottom -= MulDiv(inset.bottom, m_dpi, 2540);
    }
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

HRESULT CTextServices::OnTxPropertyBitsChange(DWORD mask, DWORD) {
    ReadHostState();
    if (mask & TXTBIT_CHARFORMATCHANGE) {
        const CHARFORMATW* cf = nullptr;
        if (SUCCEEDED(m_host->TxGetCharFormat(&cf)) && cf) {
            CHARFORMAT2W full;
            std::memcpy(static_cast<CHARFORMATW*>(&full), cf, sizeof(CHARFORMATW));
            full.cbSize = sizeof(CHARFORMAT2W);
            m_default = CharFmt{};
            rtf::ApplyCharFormat(m_default, full, false);
            if (!Prop(TXTBIT_RICHTEXT)) {
                std::fill(m_fmt.begin(), m_fmt.end(), m_default);
            }
        }
    }
    m_layoutValid = false;
    Refresh(false);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------------------------
int CTextServices::ParaOf(int pos) const {
    pos = std::clamp(pos, 0, Len());
    return static_cast<int>(std::count(m_text.begin(), m_text.begin() + pos, L'\r'));
}

CharFmt CTextServices::InsertionFormat() const {
    if (m_insertSet) {
        return m_insert;
    }
    const int p = SelMin();
    if (SelMax() > p) {
        return m_fmt[p];
    }
    if (p > 0 && m_text[p - 1] != L'\r') {
        return m_fmt[p - 1];
    }
    if (p < Len()) {
        return m_fmt[p];
    }
    if (p > 0) {
        return m_fmt[p - 1];
    }
    return m_default;
}

std::vector<WORD> CTextServices::AlignsOf(int pos, int len) const {
    const int p0 = ParaOf(pos);
    const int k = static_cast<int>(std::count(m_text.begin() + pos, m_text.begin() + pos + len, L'\r'));
    return std::vector<WORD>(m_align.begin() + p0, m_align.begin() + p0 + k + 1);
}

void CTextServices::Replace(int pos, int len, const std::wstring& text, const std::vector<CharFmt>& fmts,
                            const std::vector<WORD>* aligns) {
    const int p0 = ParaOf(pos);
    const int k = static_cast<int>(std::count(m_text.begin() + pos, m_text.begin() + pos + len, L'\r'));
    const int m = static_cast<int>(std::count(text.begin(), text.end(), L'\r'));
    const WORD a0 = m_align[p0];
    m_text.replace(pos, len, text);
    m_fmt.erase(m_fmt.begin() + pos, m_fmt.begin() + pos + len);
    m_fmt.insert(m_fmt.begin() + pos, fmts.begin(), fmts.end());
    m_align.erase(m_align.begin() + p0 + 1, m_align.begin() + p0 + 1 + k);
    m_align.insert(m_align.begin() + p0 + 1, m, a0);
    if (aligns && static_cast<int>(aligns->size()) == m + 1) {
        for (int i = 0; i <= m; ++i) {
            m_align[p0 + i] = (*aligns)[i];
        }
    }
    m_layoutValid = false;
    m_modified = true;
}

void CTextServices::PushUndo(UndoStep step) {
    m_redo.clear();
    m_undo.push_back(std::move(step));
    if (static_cast<int>(m_undo.size()) > kUndoLimit) {
        m_undo.erase(m_undo.begin());
    }
}

void CTextServices::ReplaceSelection(const std::wstring& input, const std::vector<CharFmt>& inputFmts,
                                     const std::vector<WORD>* aligns, bool undoable, bool typing) {
    const int pos = SelMin();
    const int len = SelMax() - pos;
    std::wstring text = input;
    std::vector<CharFmt> fmts = inputFmts;
    if (!Multiline()) {
        // A single-line text stops at its first paragraph mark.
        const size_t cr = text.find(L'\r');
        if (cr != std::wstring::npos) {
            text.resize(cr);
            fmts.resize(cr);
            aligns = nullptr;
        }
    }
    const LONG room = m_maxLength - (Len() - len);
    if (static_cast<LONG>(text.size()) > std::max<LONG>(room, 0)) {
        text.resize(static_cast<size_t>(std::max<LONG>(room, 0)));
        fmts.resize(text.size());
        aligns = nullptr;
        m_host->TxNotify(EN_MAXTEXT, nullptr);
        if (text.empty() && len == 0) {
            return;
        }
    }
    UndoStep step;
    step.typing = typing;
    step.pos = pos;
    step.removed = m_text.substr(pos, len);
    step.removedFmt.assign(m_fmt.begin() + pos, m_fmt.begin() + pos + len);
    step.removedAligns = AlignsOf(pos, len);
    step.selBefore = CHARRANGE{m_anchor, m_active};
    Replace(pos, len, text, fmts, aligns);
    const int end = pos + static_cast<int>(text.size());
    step.inserted = text;
    step.insertedFmt = fmts;
    step.insertedAligns = AlignsOf(pos, static_cast<int>(text.size()));
    step.selAfter = CHARRANGE{end, end};
    if (undoable) {
        UndoStep* last = m_undo.empty() ? nullptr : &m_undo.back();
        if (typing && m_groupTyping && last && last->typing && last->removed.empty() &&
            step.removed.empty() && last->pos + static_cast<int>(last->inserted.size()) == pos &&
            m_redo.empty()) {
            last->inserted += step.inserted;
            last->insertedFmt.insert(last->insertedFmt.end(), step.insertedFmt.begin(),
                                     step.insertedFmt.end());
            last->insertedAligns = AlignsOf(last->pos, static_cast<int>(last->inserted.size()));
            last->selAfter = step.selAfter;
        } else {
            PushUndo(std::move(step));
        }
    } else {
        // Positions recorded before an edit that cannot be undone no longer fit the text.
        m_undo.clear();
        m_redo.clear();
        m_groupTyping = false;
    }
    const bool keepInsert = m_insertSet && typing;
    const CharFmt insert = m_insert;
    SetSelection(end, end);
    if (keepInsert) {
        m_insert = insert;
        m_insertSet = true;
    }
    m_groupTyping = undoable && typing;
    Changed();
}

void CTextServices::ReplaceSelectionPlain(std::wstring text, bool undoable, bool typing) {
    text = NormaliseBreaks(text);
    const CharFmt f = InsertionFormat();
    std::vector<CharFmt> fmts(text.size(), f);
    ReplaceSelection(text, fmts, nullptr, undoable, typing);
}

void CTextServices::InsertRichText(const RichText& rich, bool wholeDocument, bool undoable) {
    std::wstring text = rich.text;
    std::vector<CharFmt> fmts = rich.fmts;
    std::vector<WORD> aligns = rich.aligns;
    if (!Prop(TXTBIT_RICHTEXT)) {
        // A plain-text editor takes the characters in its own format.
        const CharFmt f = wholeDocument ? m_default : InsertionFormat();
        std::fill(fmts.begin(), fmts.end(), f);
        aligns.clear();
    }
    if (wholeDocument) {
        SetSelection(0, Len());
        // The document's last paragraph mark is the text's own end.
        if (!text.empty() && text.back() == L'\r') {
            text.pop_back();
            fmts.pop_back();
            if (aligns.size() > 1) {
                aligns.pop_back();
            }
        }
    }
    ReplaceSelection(text, fmts, aligns.empty() ? nullptr : &aligns, undoable, false);
}

void CTextServices::SetAllText(const std::wstring& input, bool keepUndo, bool allowRtf) {
    SetSelection(0, Len());
    if (allowRtf && input.rfind(L"{\\rtf", 0) == 0) {
        const std::string bytes = np::MultiByteFromWide(CP_UTF8, input);
        InsertRichText(rtf::Read(bytes, m_default, m_defaultAlign), true, keepUndo);
    } else {
        const std::wstring text = NormaliseBreaks(input);
        m_insert = m_default;
        m_insertSet = true;
        std::vector<CharFmt> fmts(text.size(), m_default);
        std::vector<WORD> aligns(std::count(text.begin(), text.end(), L'\r') + 1, m_defaultAlign);
        ReplaceSelection(text, fmts, &aligns, keepUndo, false);
    }
    SetSelection(0, 0);
    m_modified = false;
    Changed();
}

bool CTextServices::Undo() {
    if (m_undo.empty()) {
        return false;
    }
    UndoStep step = std::move(m_undo.back());
    m_undo.pop_back();
    if (step.formatOnly) {
        std::copy(step.removedFmt.begin(), step.removedFmt.end(), m_fmt.begin() + step.pos);
        if (step.alignPara >= 0) {
            std::copy(step.removedAligns.begin(), step.removedAligns.end(), m_align.begin() + step.alignPara);
        }
        m_layoutValid = false;
    } else {
        Replace(step.pos, static_cast<int>(step.inserted.size()), step.removed, step.removedFmt,
                &step.removedAligns);
    }
    SetSelection(step.selBefore.cpMin, step.selBefore.cpMax);
    m_redo.push_back(std::move(step));
    m_groupTyping = false;
    Changed();
    return true;
}

bool CTextServices::Redo() {
    if (m_redo.empty()) {
        return false;
    }
    UndoStep step = std::move(m_redo.back());
    m_redo.pop_back();
    if (step.formatOnly) {
        std::copy(step.insertedFmt.begin(), step.insertedFmt.end(), m_fmt.begin() + step.pos);
        if (step.alignPara >= 0) {
            std::copy(step.insertedAligns.begin(), step.insertedAligns.end(),
                      m_align.begin() + step.alignPara);
        }
        m_layoutValid = false;
    } else {
        Replace(step.pos, static_cast<int>(step.removed.size()), step.inserted, step.insertedFmt,
                &step.insertedAligns);
    }
    SetSelection(step.selAfter.cpMin, step.selAfter.cpMax);
    m_undo.push_back(std::move(step));
    m_groupTyping = false;
    Changed();
    return true;
}

void CTextServices::ApplyFormat(const CHARFORMAT2W& cf, bool hasCf2, WPARAM scope) {
    if (scope == SCF_DEFAULT) {
        rtf::ApplyCharFormat(m_default, cf, hasCf2);
        if (m_text.empty()) {
            m_insert = m_default;
            m_insertSet = true;
        }
        if (!Prop(TXTBIT_RICHTEXT)) {
            for (auto& f : m_fmt) {
                rtf::ApplyCharFormat(f, cf, hasCf2);
            }
        }
        m_layoutValid = false;
        Refresh(true);
        return;
    }
    int from = SelMin();
    int to = SelMax();
    if (scope & SCF_ALL) {
        from = 0;
        to = Len();
        rtf::ApplyCharFormat(m_default, cf, hasCf2);
    } else if ((scope & SCF_WORD) && from == to) {
        from = WordStart(from);
        to = WordEnd(to);
    }
    if (from == to || !Prop(TXTBIT_RICHTEXT)) {
        if (!Prop(TXTBIT_RICHTEXT)) {
            // Plain text has one format for everything.
            rtf::ApplyCharFormat(m_default, cf, hasCf2);
            from = 0;
            to = Len();
        } else {
            CharFmt f = InsertionFormat();
            rtf::ApplyCharFormat(f, cf, hasCf2);
            m_insert = f;
            m_insertSet = true;
            if (scope & SCF_ALL) {
                m_layoutValid = false;
                Refresh(true);
            }
            return;
        }
    }
    UndoStep step;
    step.formatOnly = true;
    step.pos = from;
    step.removedFmt.assign(m_fmt.begin() + from, m_fmt.begin() + to);
    for (int i = from; i < to; ++i) {
        rtf::ApplyCharFormat(m_fmt[i], cf, hasCf2);
    }
    step.insertedFmt.assign(m_fmt.begin() + from, m_fmt.begin() + to);
    step.selBefore = step.selAfter = CHARRANGE{m_anchor, m_active};
    if (step.removedFmt != step.insertedFmt) {
        PushUndo(std::move(step));
        m_modified = true;
    }
    m_groupTyping = false;
    m_insertSet = false;
    m_layoutValid = false;
    Changed();
}

LRESULT CTextServices::GetFormat(CHARFORMAT2W* cf, bool hasCf2, WPARAM scope) {
    CharFmt first;
    DWORD mask = rtf::kAllCharMask;
    if (scope == SCF_DEFAULT) {
        first = m_default;
    } else if (SelMin() == SelMax()) {
        first = InsertionFormat();
    } else {
        first = m_fmt[SelMin()];
        for (int i = SelMin() + 1; i < SelMax(); ++i) {
            mask &= ~rtf::DifferingMask(first, m_fmt[i]);
        }
    }
    rtf::FillCharFormat(first, *cf, hasCf2);
    cf->dwMask = mask;
    return static_cast<LRESULT>(mask);
}

LRESULT CTextServices::SetParaFormat(const PARAFORMAT* pf) {
    if (!(pf->dwMask & PFM_ALIGNMENT)) {
        return TRUE;
    }
    WORD align = pf->wAlignment;
    if (align < PFA_LEFT || align > PFA_JUSTIFY) {
        align = PFA_LEFT;
    }
    const int p0 = ParaOf(SelMin());
    const int p1 = ParaOf(SelMax());
    UndoStep step;
    step.formatOnly = true;
    step.alignPara = p0;
    step.pos = SelMin();
    step.removedAligns.assign(m_align.begin() + p0, m_align.begin() + p1 + 1);
    for (int p = p0; p <= p1; ++p) {
        m_align[p] = align;
    }
    step.insertedAligns.assign(m_align.begin() + p0, m_align.begin() + p1 + 1);
    step.selBefore = step.selAfter = CHARRANGE{m_anchor, m_active};
    if (step.removedAligns != step.insertedAligns && !m_text.empty()) {
        PushUndo(std::move(step));
    }
    m_groupTyping = false;
    if (m_text.empty()) {
        m_defaultAlign = align;
    }
    m_layoutValid = false;
    m_modified = true;
    Changed();
    return TRUE;
}

LRESULT CTextServices::GetParaFormat(PARAFORMAT* pf) {
    const int p0 = ParaOf(SelMin());
    const int p1 = ParaOf(SelMax());
    DWORD mask = PFM_ALIGNMENT | PFM_TABSTOPS | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET;
    for (int p = p0 + 1; p <= p1; ++p) {
        if (m_align[p] != m_align[p0]) {
            mask &= ~PFM_ALIGNMENT;
        }
    }
    pf->dwMask = mask;
    pf->wAlignment = m_align[p0];
    pf->cTabCount = 1;
    pf->rgxTabs[0] = kTabTwips;
    pf->dxStartIndent = pf->dxRightIndent = pf->dxOffset = 0;
    return static_cast<LRESULT>(mask);
}

// ---------------------------------------------------------------------------------------------
// Selection and caret
// ---------------------------------------------------------------------------------------------
void CTextServices::SetSelection(int anchor, int active, bool keepTargetX) {
    anchor = std::clamp(anchor, 0, Len());
    active = std::clamp(active, 0, Len());
    if (anchor != m_anchor || active != m_active) {
        m_insertSet = false;
        m_groupTyping = false;
    }
    m_anchor = anchor;
    m_active = active;
    if (!keepTargetX) {
        m_targetX = -1;
    }
}

void CTextServices::NotifySelection() {
    const CHARRANGE now{SelMin(), SelMax()};
    if (now.cpMin == m_lastNotifiedSel.cpMin && now.cpMax == m_lastNotifiedSel.cpMax) {
        return;
    }
    m_lastNotifiedSel = now;
    if (m_eventMask & ENM_SELCHANGE) {
        SELCHANGE change;
        change.nmhdr.code = EN_SELCHANGE;
        change.chrg = now;
        change.seltyp = now.cpMin == now.cpMax ? SEL_EMPTY : SEL_TEXT;
        if (now.cpMax - now.cpMin > 1) {
            change.seltyp |= SEL_MULTICHAR;
        }
        m_host->TxNotify(EN_SELCHANGE, &change);
    }
}

int CTextServices::LineOf(int pos) {
    EnsureLayout();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (pos < m_lines[i].next) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(m_lines.size()) - 1;
}

POINT CTextServices::PointOf(int pos) {
    EnsureLayout();
    pos = std::clamp(pos, 0, Len());
    const RECT view = ViewRect();
    const Line& line = m_lines[LineOf(pos)];
    const int x = pos < line.end ? m_cx[pos] : line.width;
    return POINT{view.left + line.x + x - m_scrollX, view.top + line.y - m_scrollY};
}

int CTextServices::PosAt(POINT client) {
    EnsureLayout();
    const RECT view = ViewRect();
    const int y = client.y - view.top + m_scrollY;
    size_t li = 0;
    while (li + 1 < m_lines.size() && y >= m_lines[li].y + m_lines[li].height) {
        ++li;
    }
    const Line& line = m_lines[li];
    const int x = client.x - view.left + m_scrollX - line.x;
    for (int i = line.start; i < line.end; ++i) {
        if (x < m_cx[i] + m_adv[i] / 2) {
            return i;
        }
    }
    return line.end;
}

void CTextServices::UpdateCaret() {
    if (!m_focused || !m_inPlace) {
        return;
    }
    EnsureLayout();
    const Line& line = m_lines[LineOf(m_active)];
    const POINT pt = PointOf(m_active);
    if (!m_caretCreated || m_caretHeight != line.height) {
        m_host->TxCreateCaret(nullptr, 1, line.height);
        m_caretCreated = true;
        m_caretHeight = line.height;
    }
    m_host->TxSetCaretPos(pt.x, pt.y);
    m_host->TxShowCaret(SelMin() == SelMax() ? TRUE : FALSE);
}

void CTextServices::ScrollCaretIntoView() {
    EnsureLayout();
    const RECT view = ViewRect();
    const int viewH = view.bottom - view.top;
    const int viewW = view.right - view.left;
    const Line& line = m_lines[LineOf(m_active)];
    int y = m_scrollY;
    if (line.y < y) {
        y = line.y;
    } else if (line.y + line.height > y + viewH) {
        y = line.y + line.height - viewH;
    }
    int x = m_scrollX;
    if (!Prop(TXTBIT_WORDWRAP)) {
        const int cx = line.x + (m_active < line.end ? m_cx[m_active] : line.width);
        if (cx < x) {
            x = cx;
        } else if (cx + 1 > x + viewW) {
            x = cx + 1 - viewW;
        }
    }
    SetScroll(x, y);
}

int CTextServices::WordStart(int pos) const {
    while (pos > 0 && IsWordChar(m_text[pos - 1])) {
        --pos;
    }
    return pos;
}

int CTextServices::WordEnd(int pos) const {
    while (pos < Len() && IsWordChar(m_text[pos])) {
        ++pos;
    }
    return pos;
}

int CTextServices::NextWordPos(int pos) const {
    if (pos >= Len()) {
        return Len();
    }
    if (m_text[pos] == L'\r') {
        return pos + 1;
    }
    if (IsWordChar(m_text[pos])) {
        if (IsCjk(m_text[pos])) {
            while (pos < Len() && IsCjk(m_text[pos])) {
                ++pos;
            }
        } else {
            while (pos < Len() && IsWordChar(m_text[pos]) && !IsCjk(m_text[pos])) {
                ++pos;
            }
        }
    } else if (m_text[pos] != L' ' && m_text[pos] != L'\t') {
        ++pos;
    }
    while (pos < Len() && (m_text[pos] == L' ' || m_text[pos] == L'\t')) {
        ++pos;
    }
    return pos;
}

int CTextServices::PrevWordPos(int pos) const {
    if (pos <= 0) {
        return 0;
    }
    if (m_text[pos - 1] == L'\r') {
        return pos - 1;
    }
    while (pos > 0 && (m_text[pos - 1] == L' ' || m_text[pos - 1] == L'\t')) {
        --pos;
    }
    if (pos > 0 && IsWordChar(m_text[pos - 1])) {
        const bool cjk = IsCjk(m_text[pos - 1]);
        while (pos > 0 && IsWordChar(m_text[pos - 1]) && IsCjk(m_text[pos - 1]) == cjk) {
            --pos;
        }
    } else if (pos > 0 && m_text[pos - 1] != L'\r') {
        --pos;
    }
    return pos;
}

// ---------------------------------------------------------------------------------------------
// Layout, scrolling and drawing
// ---------------------------------------------------------------------------------------------
FontEntry& CTextServices::Font(const CharFmt& f) {
    int pixels = MulDiv(f.height, m_dpi, 1440);
    if (m_zoomNum > 0 && m_zoomDen > 0) {
        pixels = MulDiv(pixels, m_zoomNum, m_zoomDen);
    }
    pixels = std::max(pixels, 1);
    const DWORD effects = f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    const FontKey key{f.face, pixels, effects, f.charset};
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) {
        return it->second;
    }
    LOGFONTW lf;
    lf.lfHeight = -pixels;
    lf.lfWeight = (effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (effects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (effects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = f.charset;
    const size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
    std::copy_n(f.face.begin(), n, lf.lfFaceName);
    FontEntry entry;
    entry.font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(m_measureDc, entry.font);
    TEXTMETRICW tm;
    if (GetTextMetricsW(m_measureDc, &tm)) {
        entry.ascent = tm.tmAscent;
        entry.descent = tm.tmDescent;
    } else {
        entry.ascent = pixels;
        entry.descent = pixels / 4;
    }
    SelectObject(m_measureDc, old);
    return m_fonts.emplace(key, entry).first->second;
}

void CTextServices::EnsureLayout() {
    const RECT view = ViewRect();
    const int width = std::max<int>(view.right - view.left, 1);
    const bool wrap = Prop(TXTBIT_WORDWRAP) && Multiline();
    if (m_layoutValid && width == m_layoutWidth) {
        return;
    }
    m_layoutWidth = width;
    m_layoutValid = true;
    m_lines.clear();
    m_cx.assign(m_text.size(), 0);
    m_adv.assign(m_text.size(), 0);
    const int tabWidth = std::max(MulDiv(kTabTwips, m_dpi, 1440), 1);

    // Advances, run by run of equal format.
    for (int i = 0; i < Len();) {
        int j = i;
        while (j < Len() && m_fmt[j] == m_fmt[i] && m_text[j] != L'\r' && m_text[j] != L'\t') {
            ++j;
        }
        if (j == i) {
            ++i;
            continue;
        }
        FontEntry& fe = Font(m_fmt[i]);
        HGDIOBJ old = SelectObject(m_measureDc, fe.font);
        std::vector<int> dx(j - i, 0);
        SIZE size;
        GetTextExtentExPointW(m_measureDc, m_text.c_str() + i, j - i, 0, nullptr, dx.data(), &size);
        SelectObject(m_measureDc, old);
        int prev = 0;
        for (int k = i; k < j; ++k) {
            m_adv[k] = dx[k - i] - prev;
            prev = dx[k - i];
        }
        i = j;
    }

    int y = 0;
    int para = 0;
    int contentWidth = 0;
    int ps = 0;
    while (true) {
        int pe = ps;
        while (pe < Len() && m_text[pe] != L'\r') {
            ++pe;
        }
        int lineStart = ps;
        bool first = true;
        while (first || lineStart < pe) {
            first = false;
            int x = 0;
            int i = lineStart;
            int lastBreak = -1;
            for (; i < pe; ++i) {
                int w = m_adv[i];
                if (m_text[i] == L'\t') {
                    w = tabWidth - (x % tabWidth);
                    m_adv[i] = w;
                }
                if (wrap && x + w > width && i > lineStart && m_text[i] != L' ') {
                    break;
                }
                m_cx[i] = x;
                x += w;
                if (m_text[i] == L' ' || m_text[i] == L'\t' || IsCjk(m_text[i]) ||
                    (i + 1 < pe && IsCjk(m_text[i + 1]))) {
                    lastBreak = i + 1;
                }
            }
            int end = i;
            if (i < pe && lastBreak > lineStart && lastBreak < i) {
                end = lastBreak;
            }
            Line line;
            line.start = lineStart;
            line.end = end;
            line.next = end < pe ? end : pe + 1;
            line.para = para;
            line.width = end > lineStart ? m_cx[end - 1] + m_adv[end - 1] : 0;
            int ascent = 0;
            int descent = 0;
            const int probeEnd = end > lineStart ? end : std::min(lineStart + 1, Len());
            const int probeStart = end > lineStart ? lineStart : std::max(0, probeEnd - 1);
            if (probeEnd > probeStart) {
                for (int k = probeStart; k < probeEnd; ++k) {
                    const FontEntry& fe = Font(m_fmt[k]);
                    ascent = std::max(ascent, fe.ascent);
                    descent = std::max(descent, fe.descent);
                }
            } else {
                const FontEntry& fe = Font(m_insertSet ? m_insert : m_default);
                ascent = fe.ascent;
                descent = fe.descent;
            }
            line.ascent = ascent;
            line.height = ascent + descent;
            line.y = y;
            const WORD align = m_align[para];
            const int slack = std::max(width - line.width, 0);
            line.x = align == PFA_RIGHT ? slack : align == PFA_CENTER ? slack / 2 : 0;
            y += line.height;
            contentWidth = std::max(contentWidth, line.width);
            m_lines.push_back(line);
            lineStart = end;
        }
        if (pe >= Len()) {
            break;
        }
        ps = pe + 1;
        ++para;
    }
    m_lines.back().next = Len() + 1;
    const int oldHeight = m_contentHeight;
    m_contentHeight = y;
    m_contentWidth = contentWidth;
    if (oldHeight != m_contentHeight && (m_eventMask & ENM_REQUESTRESIZE)) {
        REQRESIZE request;
        request.nmhdr.code = EN_REQUESTRESIZE;
        request.rc = RECT{0, 0, width, m_contentHeight};
        m_host->TxNotify(EN_REQUESTRESIZE, &request);
    }
}

void CTextServices::SetScroll(int x, int y) {
    EnsureLayout();
    const RECT view = ViewRect();
    const int maxY = std::max(0, m_contentHeight - static_cast<int>(view.bottom - view.top));
    const int maxX = std::max(0, m_contentWidth + 1 - static_cast<int>(view.right - view.left));
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    if (x != m_scrollX || y != m_scrollY) {
        m_scrollX = x;
        m_scrollY = y;
        m_host->TxInvalidateRect(nullptr, FALSE);
    }
}

void CTextServices::ReportScrollBars() {
    DWORD bars = 0;
    m_host->TxGetScrollBars(&bars);
    const RECT view = ViewRect();
    // A range sets the bar up; whether it shows follows, after every range, since hosts may hide a
    // bar when they take its range.
    auto report = [&](INT bar, int content, int page, int pos, int& range, int& shown, int& reportedPos) {
        const int needed = content > page ? 1 : 0;
        const bool rangeChanged = range != content;
        if (rangeChanged) {
            range = content;
            m_host->TxSetScrollRange(bar, 0, content, TRUE);
        }
        if (rangeChanged || shown != needed) {
            shown = needed;
            if (bars & ES_DISABLENOSCROLL) {
                m_host->TxEnableScrollBar(bar, needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
            } else {
                m_host->TxShowScrollBar(bar, needed);
            }
        }
        if (reportedPos != pos) {
            reportedPos = pos;
            m_host->TxSetScrollPos(bar, pos, TRUE);
        }
    };
    if (bars & WS_VSCROLL) {
        report(SB_VERT, m_contentHeight, view.bottom - view.top, m_scrollY, m_reportedVRange, m_vShown,
               m_reportedVPos);
    }
    if (bars & WS_HSCROLL) {
        report(SB_HORZ, m_contentWidth, view.right - view.left, m_scrollX, m_reportedHRange, m_hShown,
               m_reportedHPos);
    }
}

void CTextServices::Refresh(bool contentChanged) {
    if (!m_inPlace) {
        return;
    }
    EnsureLayout();
    SetScroll(m_scrollX, m_scrollY);
    ReportScrollBars();
    UpdateCaret();
    if (contentChanged) {
        m_host->TxViewChange(TRUE);
    }
    m_host->TxInvalidateRect(nullptr, FALSE);
}

void CTextServices::Changed() {
    m_layoutValid = false;
    if (m_inPlace) {
        EnsureLayout();
        ScrollCaretIntoView();
    }
    Refresh(true);
    NotifySelection();
    if (m_eventMask & ENM_CHANGE) {
        m_host->TxNotify(EN_CHANGE, nullptr);
    }
}

HRESULT CTextServices::TxDraw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC dc, HDC, LPCRECTL bounds, LPCRECTL,
                              LPRECT update, BOOL (*)(DWORD), DWORD, LONG) {
    if (!dc) {
        return E_INVALIDARG;
    }
    EnsureLayout();
    const RECT client = ViewRect();
    const RECT area = bounds ? *bounds : client;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (update) {
        IntersectClipRect(dc, update->left, update->top, update->right, update->bottom);
    }
    TXTBACKSTYLE back = TXTBACK_OPAQUE;
    m_host->TxGetBackStyle(&back);
    if (back == TXTBACK_OPAQUE) {
        HBRUSH brush = CreateSolidBrush(m_bkSys ? m_host->TxGetSysColor(COLOR_WINDOW) : m_bkColor);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const bool showSelection = m_focused || !m_hideSelection;
    const int selMin = SelMin();
    const int selMax = SelMax();
    const COLORREF highlight = m_host->TxGetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = m_host->TxGetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF windowText = m_host->TxGetSysColor(COLOR_WINDOWTEXT);
    // The bounds are where the host's client rectangle lies on this device context.
    RECT hostClient{};
    m_host->TxGetClientRect(&hostClient);
    const int left = area.left + (client.left - hostClient.left) - m_scrollX;
    const int top = area.top + (client.top - hostClient.top) - m_scrollY;
    for (const Line& line : m_lines) {
        const int ly = top + line.y;
        if (ly >= area.bottom) {
            break;
        }
        if (ly + line.height <= area.top) {
            continue;
        }
        // Selection backgrounds, the paragraph mark shown as a small block.
        if (showSelection && selMin < selMax) {
            const int a = std::max(selMin, line.start);
            const int b = std::min(selMax, line.next);
            if (a < b) {
                const int x0 = a < line.end ? m_cx[a] : line.width;
                int x1 = b <= line.end ? (b < line.end ? m_cx[b] : line.width) : line.width;
                if (b > line.end && line.next > line.end) {
                    x1 += std::max(line.height / 4, 3);  // the selected paragraph mark
                }
                RECT r{left + line.x + x0, ly, left + line.x + x1, ly + line.height};
                HBRUSH brush = CreateSolidBrush(highlight);
                FillRect(dc, &r, brush);
                DeleteObject(brush);
            }
        }
        for (int i = line.start; i < line.end;) {
            const bool selected = showSelection && i >= selMin && i < selMax;
            int j = i;
            while (j < line.end && m_fmt[j] == m_fmt[i] && m_text[j] != L'\t' &&
                   (showSelection && j >= selMin && j < selMax) == selected) {
                ++j;
            }
            if (j == i) {
                ++i;
                continue;
            }
            const CharFmt& f = m_fmt[i];
            FontEntry& fe = Font(f);
            HGDIOBJ old = SelectObject(dc, fe.font);
            COLORREF color = (f.effects & CFE_AUTOCOLOR) ? windowText : f.color;
            if (selected) {
                color = highlightText;
            }
            SetTextColor(dc, color);
            const int offset = -MulDiv(f.offset, m_dpi, 1440);
            ExtTextOutW(dc, left + line.x + m_cx[i], ly + line.ascent - fe.ascent + offset, 0, nullptr,
                        m_text.c_str() + i, static_cast<UINT>(j - i), m_adv.data() + i);
            SelectObject(dc, old);
            i = j;
        }
    }
    RestoreDC(dc, saved);
    return S_OK;
}

namespace {

// One direction's scroll state as the host asks for it; any of the out parameters may be null.
void ReportScroll(LONG content, LONG position, LONG view, LONG* minPos, LONG* maxPos, LONG* pos, LONG* page,
                  BOOL* enabled) {
    if (minPos) {
        *minPos = 0;
    }
    if (maxPos) {
        *maxPos = content;
    }
    if (pos) {
        *pos = position;
    }
    if (page) {
        *page = view;
    }
    if (enabled) {
        *enabled = content > view;
    }
}

}  // namespace

HRESULT CTextServices::TxGetHScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) {
    EnsureLayout();
    const RECT view = ViewRect();
    ReportScroll(m_contentWidth, m_scrollX, view.right - view.left, minPos, maxPos, pos, page, enabled);
    return S_OK;
}

HRESULT CTextServices::TxGetVScroll(LONG* minPos, LONG* maxPos, LONG* pos, LONG* page, BOOL* enabled) {
    EnsureLayout();
    const RECT view = ViewRect();
    ReportScroll(m_contentHeight, m_scrollY, view.bottom - view.top, minPos, maxPos, pos, page, enabled);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse and the clipboard
// ---------------------------------------------------------------------------------------------
LRESULT CTextServices::OnKeyDown(WPARAM vk) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    auto moveTo = [&](int pos, bool keepX = false) {
        SetSelection(shift ? m_anchor : pos, pos, keepX);
        if (!shift) {
            m_anchor = m_active;
        }
        ScrollCaretIntoView();
        Refresh(false);
        NotifySelection();
    };
    EnsureLayout();
    switch (vk) {
        case VK_LEFT:
            if (!shift && SelMin() != SelMax()) {
                moveTo(SelMin());
            } else {
                moveTo(ctrl ? PrevWordPos(m_active) : std::max(m_active - 1, 0));
            }
            return 0;
        case VK_RIGHT:
            if (!shift && SelMin() != SelMax()) {
                moveTo(SelMax());
            } else {
                moveTo(ctrl ? NextWordPos(m_active) : std::min(m_active + 1, Len()));
            }
            return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            const int li = LineOf(m_active);
            const Line& line = m_lines[li];
            if (m_targetX < 0) {
                m_targetX = line.x + (m_active < line.end ? m_cx[m_active] : line.width);
            }
            int target = li;
            const RECT view = ViewRect();
            const int page = std::max<int>(view.bottom - view.top, 1);
            if (vk == VK_UP) {
                target = li - 1;
            } else if (vk == VK_DOWN) {
                target = li + 1;
            } else {
                const int y = line.y + (vk == VK_PRIOR ? -page : page);
                target = li;
                while (vk == VK_PRIOR && target > 0 && m_lines[target].y > y) {
                    --target;
                }
                while (vk == VK_NEXT && target + 1 < static_cast<int>(m_lines.size()) &&
                       m_lines[target].y < y) {
                    ++target;
                }
                SetScroll(m_scrollX, m_scrollY + (vk == VK_PRIOR ? -page : page));
            }
            int pos;
            if (target < 0) {
                pos = 0;
            } else if (target >= static_cast<int>(m_lines.size())) {
                pos = Len();
            } else {
                const Line& to = m_lines[target];
                pos = to.end;
                for (int i = to.start; i < to.end; ++i) {
                    if (m_targetX - to.x < m_cx[i] + m_adv[i] / 2) {
                        pos = i;
                        break;
                    }
                }
            }
            const int keep = m_targetX;
            moveTo(pos, true);
            m_targetX = keep;
            return 0;
        }
        case VK_HOME:
            moveTo(ctrl ? 0 : m_lines[LineOf(m_active)].start);
            return 0;
        case VK_END:
            moveTo(ctrl ? Len() : m_lines[LineOf(m_active)].end);
            return 0;
        case VK_DELETE:
            if (ReadOnly()) {
                return 0;
            }
            if (shift) {
                Cut();
                return 0;
            }
            if (SelMin() == SelMax()) {
                if (m_active >= Len()) {
                    return 0;
                }
                SetSelection(m_active, ctrl ? NextWordPos(m_active) : m_active + 1);
            }
            ReplaceSelectionPlain(L"", true);
            return 0;
        case VK_BACK:
            // Backspace is a key, not a character, so Ctrl+Backspace can take a word.
            if (ReadOnly()) {
                return 0;
            }
            if (SelMin() == SelMax()) {
                if (m_active == 0) {
                    return 0;
                }
                SetSelection(m_active, ctrl ? PrevWordPos(m_active) : m_active - 1);
            }
            ReplaceSelectionPlain(L"", true);
            return 0;
        case VK_INSERT:
            if (ctrl) {
                Copy();
            } else if (shift) {
                Paste(0);
            }
            return 0;
        default:
            break;
    }
    if (!ctrl) {
        return 0;
    }
    switch (vk) {
        case 'A':
            SetSelection(0, Len());
            Refresh(false);
            NotifySelection();
            break;
        case 'C':
            Copy();
            break;
        case 'X':
            Cut();
            break;
        case 'V':
            Paste(0);
            break;
        case 'Z':
            if (!ReadOnly()) {
                Undo();
            }
            break;
        case 'Y':
            if (!ReadOnly()) {
                Redo();
            }
            break;
        case 'B':
        case 'I':
        case 'U':
            if (Prop(TXTBIT_RICHTEXT) && !ReadOnly()) {
                CHARFORMAT2W cf;
                const DWORD bit = vk == 'B' ? CFE_BOLD : vk == 'I' ? CFE_ITALIC : CFE_UNDERLINE;
                GetFormat(&cf, true, SCF_SELECTION);
                const bool on = (cf.dwMask & bit) && (cf.dwEffects & bit);
                cf.dwMask = bit;
                cf.dwEffects = on ? 0 : bit;
                ApplyFormat(cf, true, SCF_SELECTION);
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CTextServices::OnChar(wchar_t ch) {
    if (ReadOnly()) {
        return 0;
    }
    if (ch == L'\b' || ch == 0x7F) {
        return 0;  // taken on key down
    }
    if (ch == L'\r' || ch == L'\n') {
        if (!Multiline()) {
            return 0;
        }
        ch = L'\r';
    } else if (ch < 0x20 && ch != L'\t') {
        return 0;  // control characters of Ctrl+letter: their keys were handled on key down
    }
    ReplaceSelectionPlain(std::wstring(1, ch), true, true);
    return 0;
}

void CTextServices::Copy() {
    if (SelMin() == SelMax() || Prop(TXTBIT_USEPASSWORD)) {
        return;
    }
    if (!OpenClipboard(nullptr)) {
        return;
    }
    EmptyClipboard();
    const std::wstring text = WithCrLf(SelectedText());
    HGLOBAL wide = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (wide) {
        std::memcpy(GlobalLock(wide), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(wide);
        if (!SetClipboardData(CF_UNICODETEXT, wide)) {
            GlobalFree(wide);
        }
    }
    if (Prop(TXTBIT_RICHTEXT)) {
        const std::string rtf = RtfOf(SelMin(), SelMax() - SelMin(), false);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 1);
        if (block) {
            std::memcpy(GlobalLock(block), rtf.c_str(), rtf.size() + 1);
            GlobalUnlock(block);
            if (!SetClipboardData(RtfClipboardFormat(), block)) {
                GlobalFree(block);
            }
        }
    }
    CloseClipboard();
}

void CTextServices::Cut() {
    if (ReadOnly() || SelMin() == SelMax() || Prop(TXTBIT_USEPASSWORD)) {
        return;
    }
    Copy();
    ReplaceSelectionPlain(L"", true);
}

// Text and RTF only: a choice of a format that carries objects falls back to the text formats.
bool CTextServices::InsertFromDataObject(IDataObject* data, CLIPFORMAT chosen) {
    const CLIPFORMAT rtfFormat = static_cast<CLIPFORMAT>(RtfClipboardFormat());
    std::vector<CLIPFORMAT> order;
    if (chosen == rtfFormat || chosen == CF_UNICODETEXT || chosen == CF_TEXT) {
        order.push_back(chosen);
    }
    if (Prop(TXTBIT_RICHTEXT)) {
        order.push_back(rtfFormat);
    }
    order.push_back(CF_UNICODETEXT);
    order.push_back(CF_TEXT);
    for (CLIPFORMAT format : order) {
        FORMATETC fe;
        fe.cfFormat = format;
        if (data->QueryGetData(&fe) != S_OK) {
            continue;
        }
        STGMEDIUM medium;
        if (data->GetData(&fe, &medium) != S_OK) {
            continue;
        }
        const std::vector<BYTE> bytes = ReadGlobal(medium.hGlobal);
        ReleaseStgMedium(&medium);
        if (format == rtfFormat) {
            const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
            if (text.rfind("{\\rtf", 0) != 0) {
                continue;
            }
            InsertRichText(rtf::Read(text, InsertionFormat(), m_align[ParaOf(SelMin())]), false, true);
        } else if (format == CF_UNICODETEXT) {
            const auto* w = reinterpret_cast<const wchar_t*>(bytes.data());
            size_t n = 0;
            while (n < bytes.size() / sizeof(wchar_t) && w[n]) {
                ++n;
            }
            ReplaceSelectionPlain(std::wstring(w, n), true);
        } else {
            const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0}));
            ReplaceSelectionPlain(np::WideFromAnsi(text), true);
        }
        return true;
    }
    return false;
}

void CTextServices::Paste(CLIPFORMAT requested) {
    if (ReadOnly()) {
        return;
    }
    IDataObject* data = new CClipboardData();
    CLIPFORMAT format = requested;
    bool accepted = true;
    if (m_callback) {
        accepted = SUCCEEDED(m_callback->QueryAcceptData(data, &format, RECO_PASTE, TRUE, nullptr));
    }
    if (accepted) {
        InsertFromDataObject(data, format);
    }
    data->Release();
}

bool CTextServices::CanAcceptDrop(IDataObject* data) {
    if (ReadOnly() || !data) {
        return false;
    }
    if (m_callback) {
        CLIPFORMAT format = 0;
        if (FAILED(m_callback->QueryAcceptData(data, &format, RECO_DROP, FALSE, nullptr))) {
            return false;
        }
    }
    for (CLIPFORMAT format :
         {static_cast<CLIPFORMAT>(RtfClipboardFormat()), CLIPFORMAT{CF_UNICODETEXT}, CLIPFORMAT{CF_TEXT}}) {
        FORMATETC fe;
        fe.cfFormat = format;
        if (data->QueryGetData(&fe) == S_OK) {
            return true;
        }
    }
    return false;
}

bool CTextServices::DropData(IDataObject* data, POINT screen) {
    if (!CanAcceptDrop(data)) {
        return false;
    }
    CLIPFORMAT format = 0;
    if (m_callback && FAILED(m_callback->QueryAcceptData(data, &format, RECO_DROP, TRUE, nullptr))) {
        return false;
    }
    POINT client = screen;
    m_host->TxScreenToClient(&client);
    const int pos = PosAt(client);
    SetSelection(pos, pos);
    if (!InsertFromDataObject(data, format)) {
        return false;
    }
    SetSelection(pos, m_active);
    Refresh(false);
    NotifySelection();
    return true;
}

HRESULT CDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    m_acceptable = m_owner && m_owner->CanAcceptDrop(data);
    if (effect) {
        *effect = m_acceptable ? ((*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : *effect & DROPEFFECT_MOVE)
                               : DROPEFFECT_NONE;
    }
    return S_OK;
}

HRESULT CDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    if (effect) {
        *effect = m_acceptable && m_owner
                      ? ((*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : *effect & DROPEFFECT_MOVE)
                      : DROPEFFECT_NONE;
    }
    return S_OK;
}

HRESULT CDropTarget::DragLeave() {
    m_acceptable = false;
    return S_OK;
}

HRESULT CDropTarget::Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) {
    const DWORD allowed = effect ? *effect : DROPEFFECT_COPY;
    const bool done = m_owner && m_owner->DropData(data, POINT{pt.x, pt.y});
    m_acceptable = false;
    if (effect) {
        *effect = done ? ((allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : allowed & DROPEFFECT_MOVE)
                       : DROPEFFECT_NONE;
    }
    return S_OK;
}

std::string CTextServices::RtfOf(int pos, int len, bool wholeDocument) {
    RichText rich;
    rich.text = m_text.substr(pos, len);
    rich.fmts.assign(m_fmt.begin() + pos, m_fmt.begin() + pos + len);
    rich.aligns = AlignsOf(pos, len);
    if (wholeDocument) {
        rich.text.push_back(L'\r');
        rich.fmts.push_back(len > 0 ? rich.fmts.back() : InsertionFormat());
    }
    return rtf::Write(rich, m_default);
}

// ---------------------------------------------------------------------------------------------
// Streams, text records and finding
// ---------------------------------------------------------------------------------------------
LRESULT CTextServices::StreamIn(WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback) {
        return 0;
    }
    std::string bytes;
    std::vector<BYTE> buffer(4096);
    stream->dwError = 0;
    while (true) {
        LONG done = 0;
        const DWORD error =
            stream->pfnCallback(stream->dwCookie, buffer.data(), static_cast<LONG>(buffer.size()), &done);
        if (error != 0) {
            stream->dwError = error;
            break;
        }
        if (done <= 0) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()),
                     static_cast<size_t>(std::min<LONG>(done, 4096)));
    }
    const bool selection = (format & SFF_SELECTION) != 0;
    const WPARAM kind = format & 0x0F;
    if ((kind == SF_RTF || kind == SF_RTFNOOBJS) && bytes.rfind("{\\rtf", 0) == 0) {
        const RichText rich = rtf::Read(bytes, selection ? InsertionFormat() : m_default,
                                        selection ? m_align[ParaOf(SelMin())] : m_defaultAlign);
        InsertRichText(rich, !selection, selection);
        if (!selection) {
            m_undo.clear();
            m_redo.clear();
            SetSelection(0, 0);
            m_modified = false;
            Changed();
        }
        return static_cast<LRESULT>(rich.text.size());
    }
    std::wstring text;
    if (format & SF_UNICODE) {
        text = np::WideFromUtf16LeBytes(bytes.data(), bytes.size());
    } else {
        const UINT cp = (format & SF_USECODEPAGE) ? static_cast<UINT>(HIWORD(format)) : CP_ACP;
        text = np::WideFromMultiByte(cp, bytes);
    }
    if (selection) {
        ReplaceSelectionPlain(text, true);
    } else {
        // Plain-text streaming never interprets RTF.
        SetAllText(text, false, false);
    }
    return static_cast<LRESULT>(NormaliseBreaks(text).size());
}

LRESULT CTextServices::StreamOut(WPARAM format, EDITSTREAM* stream) {
    if (!stream || !stream->pfnCallback) {
        return 0;
    }
    const bool selection = (format & SFF_SELECTION) != 0;
    const int pos = selection ? SelMin() : 0;
    const int len = selection ? SelMax() - SelMin() : Len();
    std::string bytes;
    LRESULT count = 0;
    const WPARAM kind = format & 0x0F;
    if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
        bytes = RtfOf(pos, len, !selection);
        count = static_cast<LRESULT>(bytes.size());
    } else {
        const std::wstring text = WithCrLf(m_text.substr(pos, len));
        if (format & SF_UNICODE) {
            const std::vector<BYTE> wide = np::Utf16LeBytesFromWide(text);
            bytes.assign(wide.begin(), wide.end());
        } else {
            const UINT cp = (format & SF_USECODEPAGE) ? static_cast<UINT>(HIWORD(format)) : CP_ACP;
            bytes = np::MultiByteFromWide(cp, text);
        }
        count = static_cast<LRESULT>(text.size());
    }
    stream->dwError = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        const LONG chunk = static_cast<LONG>(std::min<size_t>(bytes.size() - at, 4096));
        LONG done = 0;
        const DWORD error =
            stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + at), chunk, &done);
        if (error != 0) {
            stream->dwError = error;
            break;
        }
        if (done <= 0) {
            break;
        }
        at += static_cast<size_t>(std::min(done, chunk));
    }
    return count;
}

LRESULT CTextServices::Find(WPARAM flags, CHARRANGE range, LPCWSTR what, CHARRANGE* found) {
    if (!what || !*what) {
        return -1;
    }
    const std::wstring needle = NormaliseBreaks(what);
    const int n = static_cast<int>(needle.size());
    const bool down = (flags & FR_DOWN) != 0;
    const bool matchCase = (flags & FR_MATCHCASE) != 0;
    const bool wholeWord = (flags & FR_WHOLEWORD) != 0;
    auto matchAt = [&](int at) {
        if (at < 0 || at + n > Len()) {
            return false;
        }
        for (int i = 0; i < n; ++i) {
            wchar_t a = m_text[at + i];
            wchar_t b = needle[i];
            if (!matchCase) {
                a = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(a)));
                b = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(b)));
            }
            if (a != b) {
                return false;
            }
        }
        if (wholeWord) {
            if (at > 0 && IsWordChar(m_text[at - 1]) && IsWordChar(m_text[at])) {
                return false;
            }
            if (at + n < Len() && IsWordChar(m_text[at + n]) && IsWordChar(m_text[at + n - 1])) {
                return false;
            }
        }
        return true;
    };
    int from = std::clamp<int>(range.cpMin, 0, Len());
    int to = range.cpMax < 0 ? (down ? Len() : 0) : std::clamp<int>(range.cpMax, 0, Len());
    int hit = -1;
    if (down) {
        for (int at = from; at + n <= to; ++at) {
            if (matchAt(at)) {
                hit = at;
                break;
            }
        }
    } else {
        for (int at = from - n; at >= to; --at) {
            if (matchAt(at)) {
                hit = at;
                break;
            }
        }
    }
    if (found) {
        *found = hit < 0 ? CHARRANGE{-1, -1} : CHARRANGE{hit, hit + n};
    }
    return hit;
}

// ---------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------
template <class T>
bool HasSize(LPARAM lParam) {
    return lParam && reinterpret_cast<const T*>(lParam)->cbSize == sizeof(T);
}

// Text and text records.

void CTextServices::MsgSetText(TMessage& m) {
    SetAllText(m.lParam ? std::wstring(reinterpret_cast<LPCWSTR>(m.lParam)) : std::wstring(), false);
    m.result = TRUE;
}

void CTextServices::MsgGetText(TMessage& m) {
    const std::wstring text = WithCrLf(m_text);
    auto* buffer = reinterpret_cast<LPWSTR>(m.lParam);
    if (buffer && m.wParam > 0) {
        const size_t n = std::min<size_t>(text.size(), m.wParam - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        m.result = static_cast<LRESULT>(n);
    }
}

void CTextServices::MsgGetTextLength(TMessage& m) {
    m.result = static_cast<LRESULT>(WithCrLf(m_text).size());
}

void CTextServices::MsgSetTextEx(TMessage& m) {
    const auto* st = reinterpret_cast<const SETTEXTEX*>(m.wParam);
    m.result = 1;
    std::wstring text;
    if (m.lParam) {
        if (st && st->codepage == CP_UNICODE_TEXT) {
            text = reinterpret_cast<LPCWSTR>(m.lParam);
        } else {
            const char* narrow = reinterpret_cast<const char*>(m.lParam);
            if (std::strncmp(narrow, "{\\rtf", 5) == 0) {
                const RichText rich = rtf::Read(narrow, m_default, m_defaultAlign);
                if (st && (st->flags & ST_SELECTION)) {
                    InsertRichText(rich, false, (st->flags & ST_KEEPUNDO) != 0);
                } else {
                    InsertRichText(rich, true, st && (st->flags & ST_KEEPUNDO));
                    SetSelection(0, 0);
                    Changed();
                }
                return;
            }
            text = np::WideFromMultiByte(st ? st->codepage : CP_ACP, narrow);
        }
    }
    if (st && (st->flags & ST_SELECTION)) {
        if (text.rfind(L"{\\rtf", 0) == 0) {
            InsertRichText(rtf::Read(np::MultiByteFromWide(CP_UTF8, text), InsertionFormat(),
                                     m_align[ParaOf(SelMin())]),
                           false, (st->flags & ST_KEEPUNDO) != 0);
        } else {
            ReplaceSelectionPlain(text, (st->flags & ST_KEEPUNDO) != 0);
        }
    } else {
        SetAllText(text, st && (st->flags & ST_KEEPUNDO));
    }
}

void CTextServices::MsgGetTextEx(TMessage& m) {
    const auto* gt = reinterpret_cast<const GETTEXTEX*>(m.wParam);
    if (!gt || !m.lParam || gt->cb == 0) {
        return;
    }
    std::wstring text = (gt->flags & GT_SELECTION) ? SelectedText() : m_text;
    if (gt->flags & GT_USECRLF) {
        text = WithCrLf(text);
    }
    if (gt->codepage == CP_UNICODE_TEXT) {
        if (gt->cb < sizeof(wchar_t)) {
            return;  // no room even for the terminating zero
        }
        auto* buffer = reinterpret_cast<LPWSTR>(m.lParam);
        const size_t n = std::min<size_t>(text.size(), gt->cb / sizeof(wchar_t) - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        m.result = static_cast<LRESULT>(n);
    } else {
        std::string narrow = np::MultiByteFromWide(gt->codepage, text);
        auto* buffer = reinterpret_cast<char*>(m.lParam);
        const size_t n = std::min<size_t>(narrow.size(), gt->cb - 1);
        std::copy_n(narrow.begin(), n, buffer);
        buffer[n] = 0;
        m.result = static_cast<LRESULT>(n);
    }
}

void CTextServices::MsgGetTextLengthEx(TMessage& m) {
    const auto* gl = reinterpret_cast<const GETTEXTLENGTHEX*>(m.wParam);
    const std::wstring text = (gl && (gl->flags & GTL_USECRLF)) ? WithCrLf(m_text) : m_text;
    if (gl && (gl->flags & GTL_NUMBYTES) && gl->codepage != CP_UNICODE_TEXT) {
        m.result = static_cast<LRESULT>(np::MultiByteFromWide(gl->codepage, text).size());
    } else {
        m.result = static_cast<LRESULT>(text.size());
    }
}

void CTextServices::MsgGetTextRange(TMessage& m) {
    auto* tr = reinterpret_cast<TEXTRANGEW*>(m.lParam);
    if (tr && tr->lpstrText) {
        const int a = std::clamp<int>(tr->chrg.cpMin, 0, Len());
        const int b = tr->chrg.cpMax < 0 ? Len() : std::clamp<int>(tr->chrg.cpMax, a, Len());
        std::copy(m_text.begin() + a, m_text.begin() + b, tr->lpstrText);
        tr->lpstrText[b - a] = 0;
        m.result = b - a;
    }
}

// Selection.

void CTextServices::MsgExGetSel(TMessage& m) {
    if (auto* range = reinterpret_cast<CHARRANGE*>(m.lParam)) {
        range->cpMin = SelMin();
        range->cpMax = SelMax();
    }
}

void CTextServices::MsgSetSel(TMessage& m) {
    LONG a = 0;
    LONG b = 0;
    if (m.msg == EM_EXSETSEL) {
        const auto* range = reinterpret_cast<const CHARRANGE*>(m.lParam);
        if (!range) {
            return;
        }
        a = range->cpMin;
        b = range->cpMax;
    } else {
        a = static_cast<LONG>(static_cast<INT_PTR>(m.wParam));
        b = static_cast<LONG>(m.lParam);
    }
    if (a < 0) {
        SetSelection(m_active, m_active);
    } else if (a == 0 && b == -1) {
        SetSelection(0, Len());
    } else {
        SetSelection(a, b < 0 ? Len() : b);
    }
    ScrollCaretIntoView();
    Refresh(false);
    NotifySelection();
    m.result = SelMax();
}

void CTextServices::MsgGetSel(TMessage& m) {
    if (m.wParam) {
        *reinterpret_cast<DWORD*>(m.wParam) = static_cast<DWORD>(SelMin());
    }
    if (m.lParam) {
        *reinterpret_cast<DWORD*>(m.lParam) = static_cast<DWORD>(SelMax());
    }
    m.result = SelMax() > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(SelMin(), SelMax()));
}

void CTextServices::MsgGetSelText(TMessage& m) {
    if (auto* buffer = reinterpret_cast<LPWSTR>(m.lParam)) {
        const std::wstring text = SelectedText();
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        m.result = static_cast<LRESULT>(text.size());
    }
}

void CTextServices::MsgSelectionType(TMessage& m) {
    m.result = SelMin() == SelMax() ? SEL_EMPTY : (SEL_TEXT | (SelMax() - SelMin() > 1 ? SEL_MULTICHAR : 0));
}

void CTextServices::MsgReplaceSel(TMessage& m) {
    // The owner's own replacement works on read-only text too, as in the system control.
    ReplaceSelectionPlain(m.lParam ? reinterpret_cast<LPCWSTR>(m.lParam) : L"", m.wParam != 0);
}

// Formats, streams and search.

void CTextServices::MsgSetCharFormat(TMessage& m) {
    const bool cf2 = HasSize<CHARFORMAT2W>(m.lParam);
    if (!cf2 && !HasSize<CHARFORMATW>(m.lParam)) {
        return;
    }
    CHARFORMAT2W cf;
    std::memcpy(static_cast<void*>(&cf), reinterpret_cast<const void*>(m.lParam),
                cf2 ? sizeof(CHARFORMAT2W) : sizeof(CHARFORMATW));
    ApplyFormat(cf, cf2, m.wParam);
    m.result = TRUE;
}

void CTextServices::MsgGetCharFormat(TMessage& m) {
    const bool cf2 = HasSize<CHARFORMAT2W>(m.lParam);
    if (!cf2 && !HasSize<CHARFORMATW>(m.lParam)) {
        return;
    }
    CHARFORMAT2W cf;
    m.result = GetFormat(&cf, cf2, m.wParam);
    std::memcpy(reinterpret_cast<void*>(m.lParam), static_cast<const void*>(&cf),
                cf2 ? sizeof(CHARFORMAT2W) : sizeof(CHARFORMATW));
    reinterpret_cast<CHARFORMATW*>(m.lParam)->cbSize = cf2 ? sizeof(CHARFORMAT2W) : sizeof(CHARFORMATW);
}

void CTextServices::MsgSetParaFormat(TMessage& m) {
    if (HasSize<PARAFORMAT2>(m.lParam) || HasSize<PARAFORMAT>(m.lParam)) {
        m.result = SetParaFormat(reinterpret_cast<const PARAFORMAT*>(m.lParam));
    }
}

void CTextServices::MsgGetParaFormat(TMessage& m) {
    if (HasSize<PARAFORMAT2>(m.lParam) || HasSize<PARAFORMAT>(m.lParam)) {
        m.result = GetParaFormat(reinterpret_cast<PARAFORMAT*>(m.lParam));
    }
}

void CTextServices::MsgStreamIn(TMessage& m) {
    m.result = StreamIn(m.wParam, reinterpret_cast<EDITSTREAM*>(m.lParam));
}

void CTextServices::MsgStreamOut(TMessage& m) {
    m.result = StreamOut(m.wParam, reinterpret_cast<EDITSTREAM*>(m.lParam));
}

void CTextServices::MsgFindText(TMessage& m) {
    if (m.msg == EM_FINDTEXTEXW) {
        auto* ft = reinterpret_cast<FINDTEXTEXW*>(m.lParam);
        m.result = ft ? Find(m.wParam, ft->chrg, ft->lpstrText, &ft->chrgText) : -1;
    } else {
        const auto* ft = reinterpret_cast<const FINDTEXTW*>(m.lParam);
        m.result = ft ? Find(m.wParam, ft->chrg, ft->lpstrText, nullptr) : -1;
    }
}

// Options and the OLE side.

void CTextServices::MsgSetEventMask(TMessage& m) {
    m.result = static_cast<LRESULT>(m_eventMask);
    m_eventMask = static_cast<DWORD>(m.lParam);
}

void CTextServices::MsgGetEventMask(TMessage& m) {
    m.result = static_cast<LRESULT>(m_eventMask);
}

void CTextServices::MsgSetBkgndColor(TMessage& m) {
    m.result = static_cast<LRESULT>(m_bkSys ? m_host->TxGetSysColor(COLOR_WINDOW) : m_bkColor);
    m_bkSys = m.wParam != 0;
    m_bkColor = static_cast<COLORREF>(m.lParam);
    m_host->TxInvalidateRect(nullptr, FALSE);
}

void CTextServices::MsgSetLangOptions(TMessage& m) {
    m_langOptions = static_cast<DWORD>(m.lParam);
    m.result = TRUE;
}

void CTextServices::MsgGetLangOptions(TMessage& m) {
    m.result = static_cast<LRESULT>(m_langOptions);
}

void CTextServices::MsgSetOleCallback(TMessage& m) {
    auto* callback = reinterpret_cast<IRichEditOleCallback*>(m.lParam);
    if (callback) {
        callback->AddRef();
    }
    if (m_callback) {
        m_callback->Release();
    }
    m_callback = callback;
    m.result = TRUE;
}

void CTextServices::MsgGetOleInterface(TMessage& m) {
    if (auto** out = reinterpret_cast<IRichEditOle**>(m.lParam)) {
        if (!m_ole) {
            m_ole = new CRichEditOle();
            m_ole->AddRef();
        }
        m_ole->AddRef();
        *out = m_ole;
        m.result = TRUE;
    }
}

// Undo history, limits and state.

void CTextServices::MsgCanUndo(TMessage& m) {
    m.result = m_undo.empty() ? FALSE : TRUE;
}

void CTextServices::MsgCanRedo(TMessage& m) {
    m.result = m_redo.empty() ? FALSE : TRUE;
}

void CTextServices::MsgUndo(TMessage& m) {
    m.result = !ReadOnly() && Undo() ? TRUE : FALSE;
}

void CTextServices::MsgRedo(TMessage& m) {
    m.result = !ReadOnly() && Redo() ? TRUE : FALSE;
}

void CTextServices::MsgEmptyUndoBuffer(TMessage&) {
    m_undo.clear();
    m_redo.clear();
}

void CTextServices::MsgStopGroupTyping(TMessage&) {
    m_groupTyping = false;
}

void CTextServices::MsgLimitText(TMessage& m) {
    m_maxLength = m.wParam ? static_cast<LONG>(std::min<WPARAM>(m.wParam, 0x7FFFFFFF)) : 0xFFFF;
}

void CTextServices::MsgExLimitText(TMessage& m) {
    m_maxLength = m.lParam > 0 ? static_cast<LONG>(std::min<LPARAM>(m.lParam, 0x7FFFFFFF)) : 0xFFFF;
}

void CTextServices::MsgGetLimitText(TMessage& m) {
    m.result = m_maxLength;
}

void CTextServices::MsgGetModify(TMessage& m) {
    m.result = m_modified ? TRUE : FALSE;
}

void CTextServices::MsgSetModify(TMessage& m) {
    m_modified = m.wParam != 0;
}

void CTextServices::MsgSetReadOnly(TMessage& m) {
    m_props = m.wParam ? (m_props | TXTBIT_READONLY) : (m_props & ~TXTBIT_READONLY);
    m.result = TRUE;
}

void CTextServices::MsgHideSelection(TMessage& m) {
    m_hideSelection = m.wParam != 0;
    m_host->TxInvalidateRect(nullptr, FALSE);
}

// Lines and positions.

void CTextServices::MsgGetLineCount(TMessage& m) {
    EnsureLayout();
    m.result = static_cast<LRESULT>(m_lines.size());
}

void CTextServices::MsgLineFromChar(TMessage& m) {
    m.result = LineOf(static_cast<INT_PTR>(m.wParam) < 0 ? SelMin() : static_cast<int>(m.wParam));
}

void CTextServices::MsgExLineFromChar(TMessage& m) {
    m.result = LineOf(m.lParam < 0 ? SelMin() : static_cast<int>(m.lParam));
}

void CTextServices::MsgLineIndex(TMessage& m) {
    EnsureLayout();
    const int line = static_cast<INT_PTR>(m.wParam) < 0 ? LineOf(m_active) : static_cast<int>(m.wParam);
    m.result = line >= 0 && line < static_cast<int>(m_lines.size()) ? m_lines[line].start : -1;
}

void CTextServices::MsgLineLength(TMessage& m) {
    const int pos = static_cast<INT_PTR>(m.wParam) < 0 ? SelMin() : static_cast<int>(m.wParam);
    const Line& line = m_lines[LineOf(pos)];
    m.result = line.end - line.start;
}

void CTextServices::MsgGetLine(TMessage& m) {
    EnsureLayout();
    auto* buffer = reinterpret_cast<LPWSTR>(m.lParam);
    if (buffer && m.wParam < m_lines.size()) {
        const Line& line = m_lines[m.wParam];
        const size_t room = *reinterpret_cast<const WORD*>(buffer);
        const size_t n = std::min<size_t>(room, static_cast<size_t>(line.end - line.start));
        std::copy_n(m_text.begin() + line.start, n, buffer);
        m.result = static_cast<LRESULT>(n);
    }
}

void CTextServices::MsgGetFirstVisibleLine(TMessage& m) {
    EnsureLayout();
    size_t i = 0;
    while (i + 1 < m_lines.size() && m_lines[i].y + m_lines[i].height <= m_scrollY) {
        ++i;
    }
    m.result = static_cast<LRESULT>(i);
}

void CTextServices::MsgPosFromChar(TMessage& m) {
    if (auto* pt = reinterpret_cast<POINTL*>(m.wParam)) {
        const POINT p = PointOf(static_cast<int>(m.lParam));
        pt->x = p.x;
        pt->y = p.y;
    }
}

void CTextServices::MsgCharFromPos(TMessage& m) {
    if (const auto* pt = reinterpret_cast<const POINTL*>(m.lParam)) {
        m.result = PosAt(POINT{pt->x, pt->y});
    }
}

// The view: scrolling, the format rectangle and zoom.

void CTextServices::MsgScrollCaret(TMessage&) {
    ScrollCaretIntoView();
    Refresh(false);
}

void CTextServices::MsgScroll(TMessage& m) {
    EnsureLayout();
    const RECT view = ViewRect();
    const bool vertical = m.msg != WM_HSCROLL;
    const int page = vertical ? view.bottom - view.top : view.right - view.left;
    const int lineStep = vertical ? (m_lines.empty() ? 16 : m_lines[0].height) : 16;
    const int before = vertical ? m_scrollY : m_scrollX;
    int to = before;
    switch (LOWORD(m.wParam)) {
        case SB_LINEUP:
            to -= lineStep;
            break;
        case SB_LINEDOWN:
            to += lineStep;
            break;
        case SB_PAGEUP:
            to -= page;
            break;
        case SB_PAGEDOWN:
            to += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            to = m.msg == EM_SCROLL ? to : HIWORD(m.wParam);
            break;
        case SB_TOP:
            to = 0;
            break;
        case SB_BOTTOM:
            to = vertical ? m_contentHeight : m_contentWidth;
            break;
        default:
            break;
    }
    if (vertical) {
        SetScroll(m_scrollX, to);
    } else {
        SetScroll(to, m_scrollY);
    }
    Refresh(false);
    const int moved = (vertical ? m_scrollY : m_scrollX) - before;
    m.result = m.msg == EM_SCROLL ? MAKELRESULT(static_cast<WORD>(lineStep ? moved / lineStep : 0), TRUE) : 0;
}

void CTextServices::MsgLineScroll(TMessage& m) {
    EnsureLayout();
    const int lineStep = m_lines.empty() ? 16 : m_lines[0].height;
    SetScroll(m_scrollX + static_cast<int>(static_cast<INT_PTR>(m.wParam)) * 8,
              m_scrollY + static_cast<int>(m.lParam) * lineStep);
    Refresh(false);
    m.result = TRUE;
}

void CTextServices::MsgSetRect(TMessage& m) {
    if (const auto* rect = reinterpret_cast<const RECT*>(m.lParam)) {
        m_hasFormatRect = true;
        m_formatRect = *rect;
    } else {
        m_hasFormatRect = false;
    }
    m_layoutValid = false;
    Refresh(false);
}

void CTextServices::MsgGetRect(TMessage& m) {
    if (auto* rect = reinterpret_cast<RECT*>(m.lParam)) {
        *rect = ViewRect();
    }
}

void CTextServices::MsgSetZoom(TMessage& m) {
    const int num = static_cast<int>(m.wParam);
    const int den = static_cast<int>(m.lParam);
    const long long n64 = num;
    const long long d64 = den;
    if ((num == 0 && den == 0) || (num > 0 && den > 0 && n64 * 64 > d64 && n64 < d64 * 64)) {
        m_zoomNum = num;
        m_zoomDen = den;
        m_layoutValid = false;
        Refresh(false);
        m.result = TRUE;
    }
}

void CTextServices::MsgGetZoom(TMessage& m) {
    if (m.wParam) {
        *reinterpret_cast<int*>(m.wParam) = m_zoomNum;
    }
    if (m.lParam) {
        *reinterpret_cast<int*>(m.lParam) = m_zoomDen;
    }
    m.result = TRUE;
}

// The clipboard.

void CTextServices::MsgCanPaste(TMessage& m) {
    const UINT format = static_cast<UINT>(m.wParam);
    if (format) {
        m.result = (format == CF_UNICODETEXT || format == CF_TEXT || format == RtfClipboardFormat()) &&
                   IsClipboardFormatAvailable(format);
    } else {
        m.result = IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT) ||
                   IsClipboardFormatAvailable(RtfClipboardFormat());
    }
}

void CTextServices::MsgPasteSpecial(TMessage& m) {
    Paste(static_cast<CLIPFORMAT>(m.wParam));
}

void CTextServices::MsgCopy(TMessage&) {
    Copy();
}

void CTextServices::MsgCut(TMessage&) {
    Cut();
}

void CTextServices::MsgPaste(TMessage&) {
    Paste(0);
}

void CTextServices::MsgClear(TMessage&) {
    if (!ReadOnly() && SelMin() != SelMax()) {
        ReplaceSelectionPlain(L"", true);
    }
}

// Keys, focus and the mouse.

void CTextServices::MsgKeyDown(TMessage& m) {
    m.result = OnKeyDown(m.wParam);
}

void CTextServices::MsgChar(TMessage& m) {
    m.result = OnChar(static_cast<wchar_t>(m.wParam));
}

void CTextServices::MsgUniChar(TMessage& m) {
    m.result = m.wParam == WM_UNICHAR_NOCHAR ? TRUE : OnChar(static_cast<wchar_t>(m.wParam));
}

void CTextServices::MsgLeaveToHost(TMessage& m) {
    m.hr = S_FALSE;
}

void CTextServices::MsgNothing(TMessage&) {}

void CTextServices::MsgSetFocus(TMessage&) {
    m_focused = true;
    m_caretCreated = false;
    UpdateCaret();
    m_host->TxInvalidateRect(nullptr, FALSE);
}

void CTextServices::MsgKillFocus(TMessage&) {
    m_focused = false;
    m_mouseSelecting = false;
    m_host->TxShowCaret(FALSE);
    m_host->TxInvalidateRect(nullptr, FALSE);
}

void CTextServices::MsgLButtonDown(TMessage& m) {
    const POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    const RECT view = ViewRect();
    if (pt.x < view.left || pt.x >= view.right || pt.y < view.top || pt.y >= view.bottom) {
        m.hr = S_FALSE;
        return;
    }
    if (!m_focused) {
        m_host->TxSetFocus();
    }
    const int pos = PosAt(pt);
    if (m.msg == WM_LBUTTONDBLCLK) {
        SetSelection(WordStart(pos), WordEnd(pos));
    } else if (m.wParam & MK_SHIFT) {
        SetSelection(m_anchor, pos);
    } else {
        SetSelection(pos, pos);
        m_mouseSelecting = true;
        m_host->TxSetCapture(TRUE);
    }
    ScrollCaretIntoView();
    Refresh(false);
    NotifySelection();
}

void CTextServices::MsgMouseMove(TMessage& m) {
    if (m_mouseSelecting) {
        const POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        SetSelection(m_anchor, PosAt(pt));
        ScrollCaretIntoView();
        Refresh(false);
        NotifySelection();
    }
}

void CTextServices::MsgLButtonUp(TMessage& m) {
    if (m_mouseSelecting) {
        m_mouseSelecting = false;
        if (m.msg == WM_LBUTTONUP) {
            m_host->TxSetCapture(FALSE);
        }
    }
}

void CTextServices::MsgContextMenu(TMessage&) {
    if (m_callback) {
        CHARRANGE range{SelMin(), SelMax()};
        HMENU menu = nullptr;
        m_callback->GetContextMenu(range.cpMin == range.cpMax ? SEL_EMPTY : SEL_TEXT, nullptr, &range, &menu);
    }
}

void CTextServices::MsgMouseWheel(TMessage& m) {
    const short delta = GET_WHEEL_DELTA_WPARAM(m.wParam);
    if (GET_KEYSTATE_WPARAM(m.wParam) & MK_CONTROL) {
        int num = m_zoomNum > 0 ? m_zoomNum : 100;
        int den = m_zoomDen > 0 ? m_zoomDen : 100;
        num = MulDiv(num, 100, den);
        den = 100;
        num = std::clamp(num + (delta > 0 ? 10 : -10), 10, 640);
        m_zoomNum = num;
        m_zoomDen = den;
        m_layoutValid = false;
        Refresh(false);
    } else {
        EnsureLayout();
        const int lineStep = m_lines.empty() ? 16 : m_lines[0].height;
        SetScroll(m_scrollX, m_scrollY + (delta > 0 ? -3 : 3) * lineStep);
        Refresh(false);
    }
}

void CTextServices::MsgSetCursor(TMessage& m) {
    m_host->TxSetCursor(LoadCursorW(nullptr, IDC_IBEAM), TRUE);
    m.result = TRUE;
}

// Which handler takes which message; a message that is not listed goes back to the host (S_FALSE).
CTextServices::MessageHandler CTextServices::HandlerOf(UINT msg) {
    struct TEntry {
        UINT msg;
        MessageHandler handler;
    };
    using S = CTextServices;
    static constexpr TEntry kHandlers[] = {
        {WM_SETTEXT, &S::MsgSetText},
        {WM_GETTEXT, &S::MsgGetText},
        {WM_GETTEXTLENGTH, &S::MsgGetTextLength},
        {EM_SETTEXTEX, &S::MsgSetTextEx},
        {EM_GETTEXTEX, &S::MsgGetTextEx},
        {EM_GETTEXTLENGTHEX, &S::MsgGetTextLengthEx},
        {EM_GETTEXTRANGE, &S::MsgGetTextRange},
        {EM_EXGETSEL, &S::MsgExGetSel},
        {EM_EXSETSEL, &S::MsgSetSel},
        {EM_SETSEL, &S::MsgSetSel},
        {EM_GETSEL, &S::MsgGetSel},
        {EM_GETSELTEXT, &S::MsgGetSelText},
        {EM_SELECTIONTYPE, &S::MsgSelectionType},
        {EM_REPLACESEL, &S::MsgReplaceSel},
        {EM_SETCHARFORMAT, &S::MsgSetCharFormat},
        {EM_GETCHARFORMAT, &S::MsgGetCharFormat},
        {EM_SETPARAFORMAT, &S::MsgSetParaFormat},
        {EM_GETPARAFORMAT, &S::MsgGetParaFormat},
        {EM_STREAMIN, &S::MsgStreamIn},
        {EM_STREAMOUT, &S::MsgStreamOut},
        {EM_FINDTEXTW, &S::MsgFindText},
        {EM_FINDTEXTEXW, &S::MsgFindText},
        {EM_SETEVENTMASK, &S::MsgSetEventMask},
        {EM_GETEVENTMASK, &S::MsgGetEventMask},
        {EM_SETBKGNDCOLOR, &S::MsgSetBkgndColor},
        {EM_SETLANGOPTIONS, &S::MsgSetLangOptions},
        {EM_GETLANGOPTIONS, &S::MsgGetLangOptions},
        {EM_SETOLECALLBACK, &S::MsgSetOleCallback},
        {EM_GETOLEINTERFACE, &S::MsgGetOleInterface},
        {EM_CANUNDO, &S::MsgCanUndo},
        {EM_CANREDO, &S::MsgCanRedo},
        {EM_UNDO, &S::MsgUndo},
        {WM_UNDO, &S::MsgUndo},
        {EM_REDO, &S::MsgRedo},
        {EM_EMPTYUNDOBUFFER, &S::MsgEmptyUndoBuffer},
        {EM_STOPGROUPTYPING, &S::MsgStopGroupTyping},
        {EM_LIMITTEXT, &S::MsgLimitText},
        {EM_EXLIMITTEXT, &S::MsgExLimitText},
        {EM_GETLIMITTEXT, &S::MsgGetLimitText},
        {EM_GETMODIFY, &S::MsgGetModify},
        {EM_SETMODIFY, &S::MsgSetModify},
        {EM_SETREADONLY, &S::MsgSetReadOnly},
        {EM_HIDESELECTION, &S::MsgHideSelection},
        {EM_GETLINECOUNT, &S::MsgGetLineCount},
        {EM_LINEFROMCHAR, &S::MsgLineFromChar},
        {EM_EXLINEFROMCHAR, &S::MsgExLineFromChar},
        {EM_LINEINDEX, &S::MsgLineIndex},
        {EM_LINELENGTH, &S::MsgLineLength},
        {EM_GETLINE, &S::MsgGetLine},
        {EM_GETFIRSTVISIBLELINE, &S::MsgGetFirstVisibleLine},
        {EM_POSFROMCHAR, &S::MsgPosFromChar},
        {EM_CHARFROMPOS, &S::MsgCharFromPos},
        {EM_SCROLLCARET, &S::MsgScrollCaret},
        {EM_SCROLL, &S::MsgScroll},
        {WM_VSCROLL, &S::MsgScroll},
        {WM_HSCROLL, &S::MsgScroll},
        {EM_LINESCROLL, &S::MsgLineScroll},
        {EM_SETRECT, &S::MsgSetRect},
        {EM_SETRECT + 1, &S::MsgSetRect},  // EM_SETRECTNP
        {EM_GETRECT, &S::MsgGetRect},
        {EM_SETZOOM, &S::MsgSetZoom},
        {EM_GETZOOM, &S::MsgGetZoom},
        {EM_CANPASTE, &S::MsgCanPaste},
        {EM_PASTESPECIAL, &S::MsgPasteSpecial},
        {WM_COPY, &S::MsgCopy},
        {WM_CUT, &S::MsgCut},
        {WM_PASTE, &S::MsgPaste},
        {WM_CLEAR, &S::MsgClear},
        {WM_KEYDOWN, &S::MsgKeyDown},
        {WM_CHAR, &S::MsgChar},
        {WM_IME_CHAR, &S::MsgChar},
        {WM_UNICHAR, &S::MsgUniChar},
        {WM_KEYUP, &S::MsgLeaveToHost},
        {WM_SYSKEYDOWN, &S::MsgLeaveToHost},
        {WM_SYSKEYUP, &S::MsgLeaveToHost},
        {WM_SYSCHAR, &S::MsgLeaveToHost},
        {WM_DEADCHAR, &S::MsgLeaveToHost},
        {WM_SETFOCUS, &S::MsgSetFocus},
        {WM_KILLFOCUS, &S::MsgKillFocus},
        {WM_LBUTTONDOWN, &S::MsgLButtonDown},
        {WM_LBUTTONDBLCLK, &S::MsgLButtonDown},
        {WM_MOUSEMOVE, &S::MsgMouseMove},
        {WM_LBUTTONUP, &S::MsgLButtonUp},
        {WM_CAPTURECHANGED, &S::MsgLButtonUp},
        {WM_RBUTTONDOWN, &S::MsgNothing},
        {WM_RBUTTONUP, &S::MsgNothing},
        {WM_CONTEXTMENU, &S::MsgContextMenu},
        {WM_MOUSEWHEEL, &S::MsgMouseWheel},
        {WM_SETCURSOR, &S::MsgSetCursor},
        {WM_TIMER, &S::MsgNothing},
    };
    for (const TEntry& e : kHandlers) {
        if (e.msg == msg) {
            return e.handler;
        }
    }
    return &S::MsgLeaveToHost;
}

HRESULT CTextServices::TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    TMessage m{msg, wParam, lParam};
    // Held for the message: a notification may make the owner release the services.
    AddRef();
    (this->*HandlerOf(msg))(m);
    if (result) {
        *result = m.result;
    }
    Release();
    return m.hr;
}

HRESULT CreateTextServicesImpl(IUnknown* outer, ITextHost* host, IUnknown** out) {
    if (!out) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    if (!host) {
        return E_INVALIDARG;
    }
    auto* services = new CTextServices(host);
    services->AddRef();
    *out = services;
    return S_OK;
}

}  // namespace

void RegisterRichEditLibrary() {
    static const bool done = [] {
        RegisterProcAddress(L"Riched20.dll", "CreateTextServices",
                            reinterpret_cast<FARPROC>(&::CreateTextServices));
        // The identifiers are data exports; their addresses stand in the export table.
        RegisterProcAddress(L"Msftedit.dll", "IID_ITextServices",
                            reinterpret_cast<FARPROC>(const_cast<IID*>(&IID_ITextServices)));
        RegisterProcAddress(L"Msftedit.dll", "IID_ITextHost",
                            reinterpret_cast<FARPROC>(const_cast<IID*>(&IID_ITextHost)));
        RegisterProcAddress(L"Msftedit.dll", "CreateTextServices",
                            reinterpret_cast<FARPROC>(&::CreateTextServices));
        // Loading the library registers its window class.
        RegisterRichEditClass();
        return true;
    }();
    (void)done;
}

}  // namespace np::win

HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** out) {
    return np::win::CreateTextServicesImpl(outer, host, out);
}
