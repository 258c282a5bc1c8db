#include <cstring>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Module.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/RichTextFormat.h"
#include "platform/win/TextServices.h"

namespace np::win::testing {
namespace {

// A host that records what the text services ask of it.
class RecordingHost final : public ITextHost {
public:
    RecordingHost() {
        cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
        cf.yHeight = 240;
        cf.crTextColor = RGB(0, 0, 0);
        cf.bCharSet = GB2312_CHARSET;
        std::wcscpy(cf.szFaceName, L"宋体");
        pf.dwMask = PFM_ALIGNMENT;
        pf.wAlignment = PFA_LEFT;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_ITextHost) {
            *object = static_cast<ITextHost*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HDC TxGetDC() override { return CreateCompatibleDC(nullptr); }
    INT TxReleaseDC(HDC dc) override {
        DeleteDC(dc);
        return 1;
    }
    BOOL TxShowScrollBar(INT, BOOL) override { return TRUE; }
    BOOL TxEnableScrollBar(INT, INT) override { return TRUE; }
    BOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL) override {
        (bar == SB_VERT ? vRange : hRange) = maxPos - minPos;
        return TRUE;
    }
    BOOL TxSetScrollPos(INT bar, INT pos, BOOL) override {
        (bar == SB_VERT ? vPos : hPos) = pos;
        return TRUE;
    }
    void TxInvalidateRect(LPCRECT, BOOL) override { ++invalidations; }
    void TxViewChange(BOOL) override { ++invalidations; }
    BOOL TxCreateCaret(HBITMAP, INT width, INT height) override {
        caretSize = SIZE{width, height};
        return TRUE;
    }
    BOOL TxShowCaret(BOOL show) override {
        caretShown = show != FALSE;
        return TRUE;
    }
    BOOL TxSetCaretPos(INT x, INT y) override {
        caret = POINT{x, y};
        return TRUE;
    }
    BOOL TxSetTimer(UINT, UINT) override { return TRUE; }
    void TxKillTimer(UINT) override {}
    void TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) override {}
    void TxSetCapture(BOOL capture) override { captured = capture != FALSE; }
    void TxSetFocus() override { ++focusRequests; }
    void TxSetCursor(HCURSOR, BOOL) override {}
    BOOL TxScreenToClient(LPPOINT pt) override { return window ? ScreenToClient(window, pt) : TRUE; }
    BOOL TxClientToScreen(LPPOINT pt) override { return window ? ClientToScreen(window, pt) : TRUE; }
    HRESULT TxActivate(LONG*) override { return S_OK; }
    HRESULT TxDeactivate(LONG) override { return S_OK; }
    HRESULT TxGetClientRect(LPRECT rect) override {
        *rect = client;
        return S_OK;
    }
    HRESULT TxGetViewInset(LPRECT rect) override {
        *rect = RECT{};
        return S_OK;
    }
    HRESULT TxGetCharFormat(const CHARFORMATW** format) override {
        *format = &cf;
        return S_OK;
    }
    HRESULT TxGetParaFormat(const PARAFORMAT** format) override {
        *format = &pf;
        return S_OK;
    }
    COLORREF TxGetSysColor(int index) override {
        switch (index) {
            case COLOR_WINDOW:
                return RGB(255, 255, 255);
            case COLOR_HIGHLIGHT:
                return RGB(0, 0, 255);
            case COLOR_HIGHLIGHTTEXT:
                return RGB(255, 255, 255);
            default:
                return RGB(0, 0, 0);
        }
    }
    HRESULT TxGetBackStyle(TXTBACKSTYLE* style) override {
        *style = backStyle;
        return S_OK;
    }
    HRESULT TxGetMaxLength(DWORD* length) override {
        *length = maxLength;
        return S_OK;
    }
    HRESULT TxGetScrollBars(DWORD* bars) override {
        *bars = scrollBars;
        return S_OK;
    }
    HRESULT TxGetPasswordChar(WCHAR* ch) override {
        *ch = 0;
        return S_OK;
    }
    HRESULT TxGetAcceleratorPos(LONG* pos) override {
        *pos = -1;
        return S_OK;
    }
    HRESULT TxGetExtent(SIZEL*) override { return E_NOTIMPL; }
    HRESULT OnTxCharFormatChange(const CHARFORMATW*) override { return S_OK; }
    HRESULT OnTxParaFormatChange(const PARAFORMAT*) override { return S_OK; }
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* out) override {
        *out = bits & mask;
        return S_OK;
    }
    HRESULT TxNotify(DWORD code, void* data) override {
        notifications.push_back(code);
        if (code == EN_SELCHANGE) {
            selChanges.push_back(static_cast<SELCHANGE*>(data)->chrg);
        }
        return S_OK;
    }
    HIMC TxImmGetContext() override { return nullptr; }
    void TxImmReleaseContext(HIMC) override {}
    HRESULT TxGetSelectionBarWidth(LONG* width) override {
        *width = 0;
        return S_OK;
    }

    CHARFORMAT2W cf;
    PARAFORMAT2 pf;
    RECT client{0, 0, 300, 200};
    DWORD bits = TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_WORDWRAP | TXTBIT_HIDESELECTION;
    DWORD scrollBars = WS_VSCROLL | ES_AUTOVSCROLL;
    DWORD maxLength = 32767;
    TXTBACKSTYLE backStyle = TXTBACK_OPAQUE;
    HWND window = nullptr;
    int vRange = -1;
    int vPos = -1;
    int hRange = -1;
    int hPos = -1;
    int invalidations = 0;
    int focusRequests = 0;
    SIZE caretSize{};
    POINT caret{};
    bool caretShown = false;
    bool captured = false;
    std::vector<DWORD> notifications;
    std::vector<CHARRANGE> selChanges;
};

// An OLE callback whose paste and drop answers the test chooses.
class ScriptedCallback final : public IRichEditOleCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                LPOLEINPLACEFRAMEINFO) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT* format, DWORD operation, BOOL really,
                                              HGLOBAL) override {
        asked.push_back(operation);
        if (!really) {
            return S_OK;
        }
        *format = choose;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) override {
        ++contextMenus;
        return S_OK;
    }

    ULONG refs = 0;
    HRESULT answer = S_OK;
    CLIPFORMAT choose = 0;
    std::vector<DWORD> asked;
    int contextMenus = 0;
};

class TextServicesTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        services = Make(host);
    }
    void TearDown() override {
        for (ITextServices* s : made) {
            s->Release();
        }
        WinTest::TearDown();
    }

    ITextServices* Make(RecordingHost& h) {
        IUnknown* unknown = nullptr;
        EXPECT_EQ(CreateTextServices(nullptr, &h, &unknown), S_OK);
        ITextServices* s = nullptr;
        EXPECT_EQ(unknown->QueryInterface(IID_ITextServices, reinterpret_cast<void**>(&s)), S_OK);
        unknown->Release();
        s->OnTxInPlaceActivate(nullptr);
        made.push_back(s);
        return s;
    }

    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, ITextServices* s = nullptr) {
        LRESULT r = 0;
        (s ? s : services)->TxSendMessage(msg, wParam, lParam, &r);
        return r;
    }
    std::wstring Text(ITextServices* s = nullptr) {
        GETTEXTEX gt;
        gt.cb = 4096 * sizeof(wchar_t);
        gt.codepage = CP_UNICODE_TEXT;
        std::wstring buffer(4096, L'\0');
        const LRESULT n =
            Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buffer.data()), s);
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    CHARRANGE Sel(ITextServices* s = nullptr) {
        CHARRANGE r;
        Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r), s);
        return r;
    }
    void Select(LONG a, LONG b, ITextServices* s = nullptr) {
        CHARRANGE r{a, b};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r), s);
    }
    CHARFORMAT2W Format(LONG a, LONG b, ITextServices* s = nullptr) {
        Select(a, b, s);
        CHARFORMAT2W cf;
        Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf), s);
        return cf;
    }
    void SetFormat(LONG a, LONG b, DWORD mask, DWORD effects, COLORREF color = 0, LONG height = 0,
                   const wchar_t* face = nullptr, ITextServices* s = nullptr) {
        Select(a, b, s);
        CHARFORMAT2W cf;
        cf.dwMask = mask;
        cf.dwEffects = effects;
        cf.crTextColor = color;
        cf.yHeight = height;
        if (face) {
            std::wcscpy(cf.szFaceName, face);
        }
        Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf), s);
    }
    std::string StreamOutBytes(WPARAM format, ITextServices* s = nullptr) {
        std::string out;
        EDITSTREAM es;
        es.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
        es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) -> DWORD {
            reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), bytes);
            *done = bytes;
            return 0;
        };
        Send(EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es), s);
        return out;
    }
    struct Source {
        explicit Source(std::string b) : bytes(std::move(b)) {}
        std::string bytes;
        size_t at = 0;
        LONG chunk = 4096;
        std::vector<LONG> reads;
    };
    LRESULT StreamInBytes(WPARAM format, Source& src, ITextServices* s = nullptr) {
        EDITSTREAM es;
        es.dwCookie = reinterpret_cast<DWORD_PTR>(&src);
        es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done) -> DWORD {
            auto* in = reinterpret_cast<Source*>(cookie);
            const LONG n = static_cast<LONG>(std::min<size_t>(
                {in->bytes.size() - in->at, static_cast<size_t>(bytes), static_cast<size_t>(in->chunk)}));
            std::memcpy(buffer, in->bytes.data() + in->at, static_cast<size_t>(n));
            in->at += static_cast<size_t>(n);
            in->reads.push_back(n);
            *done = n;
            return 0;
        };
        return Send(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es), s);
    }
    // Thirty words in a view of 120 by 60: they wrap onto more lines than the view shows.
    std::wstring SetLongTextInASmallView() {
        host.client = RECT{0, 0, 120, 60};
        services->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TXTBIT_CLIENTRECTCHANGE);
        std::wstring text;
        for (int i = 0; i < 30; ++i) {
            text += L"word ";
        }
        Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return text;
    }
    // A focused window whose keys and characters go to the services, as a host window routes them.
    HWND KeyWindow(ITextServices* s) {
        HWND hwnd = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
        SetHandler(hwnd, [s](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
            if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_IME_CHAR) {
                s->TxSendMessage(msg, wp, lp, &result);
                return true;
            }
            return false;
        });
        SetFocus(hwnd);
        s->TxSendMessage(WM_SETFOCUS, 0, 0, nullptr);
        test::PumpUntilIdle();
        return hwnd;
    }

    RecordingHost host;
    ITextServices* services = nullptr;
    std::vector<ITextServices*> made;
};

TEST_F(TextServicesTest, TheLibraryIsFoundByNameAsTheProgramLoadsIt) {
    RegisterRichEditLibrary();
    HMODULE riched = LoadLibraryW(L"Riched20.dll");
    ASSERT_NE(riched, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(riched, "CreateTextServices")),
              reinterpret_cast<void*>(&CreateTextServices));
    HMODULE msftedit = LoadLibraryW(L"Msftedit.dll");
    ASSERT_NE(msftedit, nullptr);
    const auto* iid = reinterpret_cast<const IID*>(GetProcAddress(msftedit, "IID_ITextServices"));
    ASSERT_NE(iid, nullptr);
    EXPECT_EQ(*iid, IID_ITextServices);
    EXPECT_EQ(*reinterpret_cast<const IID*>(GetProcAddress(msftedit, "IID_ITextHost")), IID_ITextHost);
    IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CreateTextServices(nullptr, nullptr, &unknown), E_INVALIDARG);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(CreateTextServices(services, &host, &unknown), CLASS_E_NOAGGREGATION);
}

TEST_F(TextServicesTest, TextSetAndReadBackWithParagraphMarks) {
    EXPECT_EQ(Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"第一行\r\n第二行\nabc")), TRUE);
    EXPECT_EQ(Text(), L"第一行\r第二行\rabc") << "a paragraph mark is one character";
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 13);
    wchar_t buffer[32];
    EXPECT_EQ(Send(WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer)), 13);
    EXPECT_EQ(std::wstring(buffer), L"第一行\r\n第二行\r\nabc");
    EXPECT_EQ(Send(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3) << "cut to the buffer with its zero";
    EXPECT_EQ(std::wstring(buffer), L"第一行");
    EXPECT_EQ(Sel().cpMin, 0);
    EXPECT_EQ(Sel().cpMax, 0);
    BSTR text = nullptr;
    ASSERT_EQ(services->TxGetText(&text), S_OK);
    EXPECT_EQ(std::wstring(text), L"第一行\r第二行\rabc");
    SysFreeString(text);
    // The text records in a code page.
    GETTEXTEX gt;
    gt.cb = 64;
    gt.flags = GT_USECRLF;
    gt.codepage = CP_GBK;
    char narrow[64];
    EXPECT_EQ(Send(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(narrow)), 19)
        << "bytes";
    EXPECT_EQ(np::WideFromMultiByte(CP_GBK, narrow), L"第一行\r\n第二行\r\nabc");
    SETTEXTEX st;
    st.codepage = CP_GBK;
    Send(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>("\xb2\xe2\xca\xd4"));
    EXPECT_EQ(Text(), L"测试");
}

TEST_F(TextServicesTest, SelectionRangesFollowTheMessageRules) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abcdefgh"));
    struct Case {
        LONG a, b;
        LONG min, max;
    } cases[] = {
        {2, 5, 2, 5}, {5, 2, 2, 5}, {0, -1, 0, 8}, {3, 100, 3, 8}, {6, -1, 6, 8},
    };
    for (const Case& c : cases) {
        Select(c.a, c.b);
        EXPECT_EQ(Sel().cpMin, c.min) << c.a << "," << c.b;
        EXPECT_EQ(Sel().cpMax, c.max) << c.a << "," << c.b;
    }
    Select(2, 5);
    Select(-1, 0);
    EXPECT_EQ(Sel().cpMin, 5) << "-1 drops the selection at its caret end";
    EXPECT_EQ(Sel().cpMax, 5);
    DWORD start = 0;
    DWORD end = 0;
    Send(EM_SETSEL, 1, 3);
    EXPECT_EQ(Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
              MAKELONG(1, 3));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    wchar_t selected[16];
    EXPECT_EQ(Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(std::wstring(selected), L"bc");
    Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"中文\r\n"));
    EXPECT_EQ(Text(), L"a中文\rdefgh");
    EXPECT_EQ(Sel().cpMin, 4) << "the caret stands after the inserted text";
    EXPECT_EQ(Sel().cpMax, 4);
}

TEST_F(TextServicesTest, FormattedRunsReportWhatTheyShare) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"粗体普通"));
    SetFormat(0, 2, CFM_BOLD | CFM_COLOR, CFE_BOLD, RGB(200, 0, 0));
    const CHARFORMAT2W bold = Format(0, 2);
    EXPECT_TRUE(bold.dwMask & CFM_BOLD);
    EXPECT_TRUE(bold.dwEffects & CFE_BOLD);
    EXPECT_EQ(bold.crTextColor, RGB(200, 0, 0));
    EXPECT_FALSE(bold.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(bold.yHeight, 240) << "the host's default size stays";
    EXPECT_EQ(std::wstring(bold.szFaceName), L"宋体");
    const CHARFORMAT2W mixed = Format(0, 4);
    EXPECT_FALSE(mixed.dwMask & CFM_BOLD) << "bold differs across the range";
    EXPECT_FALSE(mixed.dwMask & CFM_COLOR);
    EXPECT_TRUE(mixed.dwMask & CFM_SIZE);
    // An empty selection formats what is typed next, not its neighbours.
    Select(4, 4);
    SetFormat(4, 4, CFM_ITALIC, CFE_ITALIC);
    Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"斜"));
    EXPECT_TRUE(Format(4, 5).dwEffects & CFE_ITALIC);
    EXPECT_FALSE(Format(3, 4).dwEffects & CFE_ITALIC);
    // A record of the wrong size is refused.
    CHARFORMAT2W wrong;
    wrong.cbSize = 12;
    wrong.dwMask = CFM_BOLD;
    wrong.dwEffects = CFE_BOLD;
    Select(2, 4);
    EXPECT_EQ(Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wrong)), 0);
    EXPECT_FALSE(Format(2, 4).dwEffects & CFE_BOLD);
}

TEST_F(TextServicesTest, FormattedRunsSurviveAnRtfRoundTrip) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"标题 Title\r\n红色{括号}\\ 下划线\r\n右对齐"));
    SetFormat(0, 8, CFM_BOLD | CFM_SIZE | CFM_FACE, CFE_BOLD, 0, 360, L"微软雅黑");
    SetFormat(9, 16, CFM_COLOR | CFM_ITALIC, CFE_ITALIC, RGB(255, 0, 0));
    SetFormat(17, 20, CFM_UNDERLINE | CFM_COLOR, CFE_UNDERLINE | CFE_AUTOCOLOR);
    Select(22, 22);
    PARAFORMAT2 pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_RIGHT;
    EXPECT_TRUE(Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    const std::string rtf = StreamOutBytes(SF_RTF);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg936", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\'b1\\'ea"), std::string::npos) << "标 in GBK bytes: " << rtf;
    EXPECT_NE(rtf.find("\\{"), std::string::npos);

    RecordingHost otherHost;
    ITextServices* other = Make(otherHost);
    Source src{rtf};
    src.chunk = 7;  // the reader joins the pieces, even a GBK pair cut in two
    StreamInBytes(SF_RTF, src, other);
    ASSERT_EQ(Text(other), Text());
    for (LONG i = 0; i < static_cast<LONG>(Text().size()); ++i) {
        const CHARFORMAT2W a = Format(i, i + 1);
        const CHARFORMAT2W b = Format(i, i + 1, other);
        EXPECT_EQ(a.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_AUTOCOLOR),
                  b.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_AUTOCOLOR))
            << "character " << i;
        EXPECT_EQ(a.yHeight, b.yHeight) << "character " << i;
        EXPECT_EQ(std::wstring(a.szFaceName), std::wstring(b.szFaceName)) << "character " << i;
        if (!(a.dwEffects & CFE_AUTOCOLOR)) {
            EXPECT_EQ(a.crTextColor, b.crTextColor) << "character " << i;
        }
    }
    Select(22, 22, other);
    PARAFORMAT2 read;
    Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&read), other);
    EXPECT_EQ(read.wAlignment, PFA_RIGHT);
    Select(0, 0, other);
    Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&read), other);
    EXPECT_EQ(read.wAlignment, PFA_LEFT);
}

TEST_F(TextServicesTest, RtfReaderTakesTheSubsetAndSkipsTheRest) {
    struct Case {
        const char* rtf;
        const wchar_t* text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg936 \\'b2\\'e2\\'ca\\'d4}", L"测试"},
        {"{\\rtf1 a\\u27979?b\\uc0\\u35797 c}", L"a测b试c"},
        {"{\\rtf1 x\\u-10179?\\u-8704?y}", L"x\U0001F600y"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9}", L"café"},
        {"{\\rtf1 a{\\*\\unknown hidden}b{\\pict\\pngblip 0011}c{\\object{\\objdata 00}}d}", L"abcd"},
        {"{\\rtf1 one\\par two\\tab 3\\line four}", L"one\rtwo\t3\rfour"},
        {"{\\rtf1 \\{\\}\\\\ \\~x}", L"{}\\ \u00A0x"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}}", L"shown"},
        {"{\\rtf1 a\\bin3 {}zb}", L"ab"},
    };
    for (const Case& c : cases) {
        const rtf::RichText rich = rtf::Read(c.rtf, rtf::CharFmt{}, PFA_LEFT);
        EXPECT_EQ(rich.text, c.text) << c.rtf;
        EXPECT_EQ(rich.fmts.size(), rich.text.size());
        EXPECT_EQ(rich.aligns.size(), std::count(rich.text.begin(), rich.text.end(), L'\r') + 1u);
    }
    const rtf::RichText rich = rtf::Read(
        "{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}{\\colortbl "
        ";\\red0\\green128\\blue255;}"
        "\\f1\\fs30\\cf1\\b a\\b0\\i b\\plain c}",
        rtf::CharFmt{}, PFA_LEFT);
    ASSERT_EQ(rich.text, L"abc");
    EXPECT_EQ(rich.fmts[0].face, L"宋体");
    EXPECT_EQ(rich.fmts[0].height, 300);
    EXPECT_EQ(rich.fmts[0].color, RGB(0, 128, 255));
    EXPECT_EQ(rich.fmts[0].effects & (CFE_BOLD | CFE_AUTOCOLOR), CFE_BOLD);
    EXPECT_EQ(rich.fmts[1].effects & (CFE_BOLD | CFE_ITALIC), CFE_ITALIC);
    EXPECT_EQ(rich.fmts[2].effects & (CFE_BOLD | CFE_ITALIC | CFE_AUTOCOLOR), CFE_AUTOCOLOR)
        << "\\plain resets";

    // A face name outside its entry's code page comes as \uN with a fallback to skip.
    const rtf::RichText named = rtf::Read(
        "{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset0 \\u23435?\\u20307? x;}{\\f2\\fcharset0 Ar\\u105?al;}}"
        "\\f1 a\\f2 b}",
        rtf::CharFmt{}, PFA_LEFT);
    ASSERT_EQ(named.text, L"ab");
    EXPECT_EQ(named.fmts[0].face, L"宋体 x");
    EXPECT_EQ(named.fmts[1].face, L"Arial");
}

TEST_F(TextServicesTest, MalformedRtfNeverBreaksTheReader) {
    const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}');
    const char* inputs[] = {
        "{",
        "}",
        "{\\rtf1 {{{{",
        "{\\rtf1 }}}} after",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'g1}",
        "{\\rtf1 \\u}",
        "{\\rtf1 \\u-}",
        "{\\rtf1 \\bin99999999 }",
        "{\\rtf1 \\uc99999\\u1 a}",
        "{\\rtf1 \\u99999999 x}",
        "{\\rtf1 \\fs-5\\cf-3\\f-1\\fs99999999999 x}",
        "{\\rtf1{\\fonttbl{\\f0",
        "{\\rtf1 \\'b2}",
        "{\\rtf1{\\colortbl\\red300;}\\cf1 a}",
        deep.c_str(),
    };
    for (const char* input : inputs) {
        const rtf::RichText rich = rtf::Read(input, rtf::CharFmt{}, PFA_LEFT);
        EXPECT_EQ(rich.fmts.size(), rich.text.size()) << input;
        EXPECT_EQ(rich.aligns.size(), std::count(rich.text.begin(), rich.text.end(), L'\r') + 1u) << input;
        Source src(input);
        StreamInBytes(SF_RTF, src);
        EXPECT_LE(Send(WM_GETTEXTLENGTH), static_cast<LRESULT>(std::strlen(input)));
    }
    // A face with a semicolon survives the font table.
    rtf::RichText text;
    text.text = L"a";
    rtf::CharFmt f;
    f.face = L"Odd;Face";
    text.fmts = {f};
    text.aligns = {PFA_LEFT};
    const rtf::RichText back = rtf::Read(rtf::Write(text, f), rtf::CharFmt{}, PFA_LEFT);
    ASSERT_EQ(back.text, L"a");
    EXPECT_EQ(back.fmts[0].face, L"Odd;Face");
}

TEST_F(TextServicesTest, StreamsReadInPiecesAndWriteInTheirEncoding) {
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < 9990) {
        rtf += "abcdefghij";
    }
    rtf.resize(9999);
    rtf += "}";
    Source src{rtf};
    StreamInBytes(SF_RTF, src);
    EXPECT_EQ(src.reads, (std::vector<LONG>{4096, 4096, 1808, 0}));
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 9999 - 12);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"图层\r\nA"));
    EXPECT_EQ(StreamOutBytes(SF_TEXT), "\xcd\xbc\xb2\xe3\r\nA");
    const std::string wide = StreamOutBytes(SF_TEXT | SF_UNICODE);
    EXPECT_EQ(np::WideFromUtf16LeBytes(wide.data(), wide.size()), L"图层\r\nA");
    Source plain{"{\\rtf1 not parsed}"};
    StreamInBytes(SF_TEXT, plain);
    EXPECT_EQ(Text(), L"{\\rtf1 not parsed}") << "plain text streaming never reads RTF";
    Source selection{"{\\rtf1 \\b X}"};
    Select(1, 3);
    StreamInBytes(SF_RTF | SFF_SELECTION, selection);
    EXPECT_EQ(Text(), L"{Xtf1 not parsed}");
    EXPECT_TRUE(Format(1, 2).dwEffects & CFE_BOLD);
}

TEST_F(TextServicesTest, KeysMoveTheCaretAndExtendTheSelection) {
    KeyWindow(services);
    test::TypeText(L"hello big world");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"hello big world");
    EXPECT_EQ(Sel().cpMin, 15);
    struct Step {
        int vk;
        std::initializer_list<int> mods;
        LONG min, max;
    } steps[] = {
        {VK_LEFT, {VK_CONTROL}, 10, 10},
        {VK_LEFT, {VK_CONTROL}, 6, 6},
        {VK_RIGHT, {}, 7, 7},
        {VK_RIGHT, {VK_CONTROL, VK_SHIFT}, 7, 10},
        {VK_HOME, {VK_SHIFT}, 0, 7},
        {VK_LEFT, {}, 0, 0},
        {VK_END, {}, 15, 15},
        {VK_HOME, {VK_CONTROL}, 0, 0},
        {VK_END, {VK_CONTROL, VK_SHIFT}, 0, 15},
    };
    for (const Step& s : steps) {
        test::Key(s.vk, s.mods);
        test::PumpUntilIdle();
        EXPECT_EQ(Sel().cpMin, s.min) << "key " << s.vk;
        EXPECT_EQ(Sel().cpMax, s.max) << "key " << s.vk;
    }
    EXPECT_FALSE(host.caretShown) << "no caret over a selection";
    test::Key(VK_RIGHT);
    test::PumpUntilIdle();
    EXPECT_TRUE(host.caretShown);
    test::Key(VK_BACK);
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"hello big worl");
    test::Key(VK_BACK, {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"hello big ");
    test::Key(VK_LEFT, {VK_CONTROL});
    test::Key(VK_DELETE, {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"hello ");
    test::Key(VK_RETURN);
    test::TypeText(L"中文输入");
    test::PumpUntilIdle();
    LRESULT r = 0;
    services->TxSendMessage(WM_IME_CHAR, L'法', 0, &r);
    EXPECT_EQ(Text(), L"hello \r中文输入法");
    EXPECT_EQ(Send(EM_GETLINECOUNT), 2);
}

TEST_F(TextServicesTest, PageKeysMoveAViewAndClipboardKeysCopyAndPaste) {
    host.client = RECT{0, 0, 200, 64};
    services->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TXTBIT_CLIENTRECTCHANGE);
    std::wstring text;
    for (int i = 0; i < 30; ++i) {
        text += L"line" + std::to_wstring(i % 10) + L"\r";
    }
    text.pop_back();
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    KeyWindow(services);
    const LRESULT linesPerPage = 64 / (host.vRange / Send(EM_GETLINECOUNT));
    test::Key(VK_NEXT);
    test::PumpUntilIdle();
    const LRESULT line = Send(EM_LINEFROMCHAR, static_cast<WPARAM>(Sel().cpMin));
    EXPECT_GE(line, linesPerPage - 1);
    EXPECT_LE(line, linesPerPage + 1);
    EXPECT_GT(host.vPos, 0);
    test::Key(VK_PRIOR);
    test::PumpUntilIdle();
    EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(Sel().cpMin)), 0);

    test::Key(VK_END, {VK_SHIFT});
    test::Key(VK_INSERT, {VK_CONTROL});
    test::Key(VK_END, {VK_CONTROL});
    test::Key(VK_INSERT, {VK_SHIFT});
    test::PumpUntilIdle();
    EXPECT_EQ(Text().substr(Text().size() - 10), L"line9line0");
    test::Key('A', {VK_CONTROL});
    test::Key('X', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"");
    test::Key('V', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Send(EM_GETLINECOUNT), 30);
}

TEST_F(TextServicesTest, UpAndDownKeepTheColumnAcrossLines) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"aaaaaaaa\r\nbb\r\ncccccccc"));
    KeyWindow(services);
    Select(6, 6);
    test::Key(VK_DOWN);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel().cpMin, 11) << "the short line's end";
    test::Key(VK_DOWN);
    test::PumpUntilIdle();
    EXPECT_EQ(Sel().cpMin, 18) << "back at column 6";
    test::Key(VK_UP, {VK_SHIFT});
    test::PumpUntilIdle();
    EXPECT_EQ(Sel().cpMin, 11);
    EXPECT_EQ(Sel().cpMax, 18);
}

TEST_F(TextServicesTest, TypingIsUndoneAsOneStepAndRedone) {
    KeyWindow(services);
    test::TypeText(L"abc");
    test::Key(VK_LEFT);
    test::TypeText(L"X");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"abXc");
    EXPECT_TRUE(Send(EM_CANUNDO));
    test::Key('Z', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"abc") << "the caret move ended the first group";
    test::Key('Z', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"");
    EXPECT_FALSE(Send(EM_CANUNDO));
    test::Key('Y', {VK_CONTROL});
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"abc");
    EXPECT_TRUE(Send(EM_REDO));
    EXPECT_EQ(Text(), L"abXc");
    // A format change is a step of its own.
    SetFormat(0, 2, CFM_BOLD, CFE_BOLD);
    EXPECT_TRUE(Send(EM_UNDO));
    EXPECT_FALSE(Format(0, 2).dwEffects & CFE_BOLD);
    // So is a change of alignment.
    Select(0, 0);
    PARAFORMAT2 pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_TRUE(Send(EM_UNDO));
    Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_LEFT);
    EXPECT_TRUE(Send(EM_REDO));
    Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_CENTER);
    // A replacement that cannot be undone empties the history.
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"!"));
    EXPECT_FALSE(Send(EM_CANUNDO));
}

TEST_F(TextServicesTest, LongTextWrapsAndScrollsThroughTheHostBars) {
    const std::wstring text = SetLongTextInASmallView();
    const LRESULT lines = Send(EM_GETLINECOUNT);
    EXPECT_GT(lines, 4);
    EXPECT_GT(host.vRange, 60) << "the content height went to the vertical bar";
    EXPECT_EQ(host.vPos, 0);
    Send(WM_SETFOCUS);
    Select(static_cast<LONG>(text.size()), static_cast<LONG>(text.size()));
    EXPECT_EQ(host.vPos, host.vRange - 60) << "the caret was scrolled into view";
    const LRESULT first = Send(EM_GETFIRSTVISIBLELINE);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, lines);
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(host.vPos, 5);
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), 0);
    EXPECT_EQ(host.vPos, host.vRange - 60) << "clamped to the last page";
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_LT(host.vPos, host.vRange - 60);
    // What the host reads back matches what it was told.
    LONG minPos = -1;
    LONG maxPos = -1;
    LONG pos = -1;
    LONG page = -1;
    BOOL enabled = FALSE;
    ASSERT_EQ(services->TxGetVScroll(&minPos, &maxPos, &pos, &page, &enabled), S_OK);
    EXPECT_EQ(minPos, 0);
    EXPECT_EQ(maxPos, host.vRange);
    EXPECT_EQ(pos, host.vPos);
    EXPECT_EQ(page, 60);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(services->TxGetHScroll(nullptr, &maxPos, &pos, nullptr, &enabled), S_OK)
        << "any part may be null";
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(enabled) << "wrapped text is never wider than the view";
    // Words are not split where a space offers a break.
    for (LONG line = 0; line < lines; ++line) {
        const LRESULT start = Send(EM_LINEINDEX, static_cast<WPARAM>(line));
        EXPECT_EQ(start % 5, 0) << "line " << line;
    }
}

TEST_F(TextServicesTest, DrawingPaintsTextInsideTheBoundsOnly) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"红字 black"));
    SetFormat(0, 2, CFM_COLOR, 0, RGB(255, 0, 0));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 320;
    info.bmiHeader.biHeight = -220;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    auto* px = static_cast<std::uint32_t*>(bits);
    std::fill(px, px + 320 * 220, 0x11223344u);
    host.backStyle = TXTBACK_TRANSPARENT;
    RECT bounds{10, 10, 300, 200};
    ASSERT_EQ(services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, nullptr,
                               nullptr, 0, TXTVIEW_ACTIVE),
              S_OK);
    int red = 0;
    int dark = 0;
    int outside = 0;
    for (int y = 0; y < 220; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t p = px[y * 320 + x];
            const bool inside = x >= 10 && x < 300 && y >= 10 && y < 200;
            if (p == 0x11223344u) {
                continue;
            }
            if (!inside) {
                ++outside;
            } else if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) {
                ++red;
            } else if ((p & 0xFFFFFF) == 0) {
                ++dark;
            }
        }
    }
    EXPECT_GT(red, 10) << "the red run";
    EXPECT_GT(dark, 10) << "the automatic colour";
    EXPECT_EQ(outside, 0);
    // Opaque: the background of the view is filled.
    host.backStyle = TXTBACK_OPAQUE;
    services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, nullptr, nullptr,
                     0, TXTVIEW_ACTIVE);
    EXPECT_EQ(px[190 * 320 + 290] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[5 * 320 + 5], 0x11223344u);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(TextServicesTest, ALineWithoutWrappingScrollsSideways) {
    host.bits &= ~TXTBIT_WORDWRAP;
    host.scrollBars = WS_HSCROLL | ES_AUTOHSCROLL;
    host.client = RECT{0, 0, 100, 40};
    services->OnTxPropertyBitsChange(TXTBIT_WORDWRAP, 0);
    host.vRange = -1;
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"一行很长很长的文字没有折行一直向右"));
    EXPECT_EQ(Send(EM_GETLINECOUNT), 1);
    EXPECT_GT(host.hRange, 100);
    EXPECT_EQ(host.vRange, -1) << "no vertical bar was asked for";
    Send(WM_SETFOCUS);
    Send(EM_SETSEL, 17, 17);
    EXPECT_GT(host.hPos, 0) << "the caret at the end pulled the view along";
    Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(host.hPos, 0);
    LONG maxPos = -1;
    LONG page = -1;
    BOOL enabled = FALSE;
    ASSERT_EQ(services->TxGetHScroll(nullptr, &maxPos, nullptr, &page, &enabled), S_OK);
    EXPECT_EQ(maxPos, host.hRange);
    EXPECT_EQ(page, 100);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(services->TxGetVScroll(nullptr, nullptr, nullptr, nullptr, &enabled), S_OK);
    EXPECT_FALSE(enabled) << "one line fits the height";
}

TEST_F(TextServicesTest, NotificationsFollowTheEventMask) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc"));
    EXPECT_TRUE(host.notifications.empty());
    EXPECT_EQ(Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE), 0);
    EXPECT_EQ(Send(EM_GETEVENTMASK), static_cast<LRESULT>(ENM_CHANGE | ENM_SELCHANGE));
    Select(1, 2);
    ASSERT_FALSE(host.selChanges.empty());
    EXPECT_EQ(host.selChanges.back().cpMin, 1);
    EXPECT_EQ(host.selChanges.back().cpMax, 2);
    host.notifications.clear();
    Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Z"));
    EXPECT_NE(std::find(host.notifications.begin(), host.notifications.end(), EN_CHANGE),
              host.notifications.end());
    EXPECT_NE(std::find(host.notifications.begin(), host.notifications.end(), EN_SELCHANGE),
              host.notifications.end());
    host.notifications.clear();
    Send(EM_EXLIMITTEXT, 0, 4);
    Select(4, 4);
    Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"xyz"));
    EXPECT_EQ(Text(), L"aZcx") << "cut at the maximum length";
    EXPECT_NE(std::find(host.notifications.begin(), host.notifications.end(), EN_MAXTEXT),
              host.notifications.end());
}

TEST_F(TextServicesTest, FindWalksEitherWayWithCaseAndWholeWords) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Layer layer LAYERS 图层 layer"));
    struct Case {
        WPARAM flags;
        LONG from, to;
        const wchar_t* what;
        LRESULT hit;
    } cases[] = {
        {FR_DOWN, 0, -1, L"layer", 0},
        {FR_DOWN | FR_MATCHCASE, 0, -1, L"layer", 6},
        {FR_DOWN | FR_WHOLEWORD, 7, -1, L"layer", 22},
        {FR_DOWN, 7, -1, L"layer", 12},
        {0, 28, 0, L"layer", 22},
        {FR_DOWN, 0, -1, L"图层", 19},
        {FR_DOWN, 0, 4, L"layer", -1},
        {FR_DOWN, 0, -1, L"absent", -1},
    };
    for (const Case& c : cases) {
        FINDTEXTEXW ft;
        ft.chrg = CHARRANGE{c.from, c.to};
        ft.lpstrText = c.what;
        EXPECT_EQ(Send(EM_FINDTEXTEXW, c.flags, reinterpret_cast<LPARAM>(&ft)), c.hit)
            << c.what << " " << c.flags;
        if (c.hit >= 0) {
            EXPECT_EQ(ft.chrgText.cpMax - ft.chrgText.cpMin, static_cast<LONG>(std::wcslen(c.what)));
        }
    }
}

TEST_F(TextServicesTest, CopyPutsTextAndRtfAndPasteTakesTheFormatting) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"粗体 plain"));
    SetFormat(0, 2, CFM_BOLD, CFE_BOLD);
    Select(0, 8);
    Send(WM_COPY);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    const UINT rtfFormat = RegisterClipboardFormatW(CF_RTF);
    ASSERT_TRUE(IsClipboardFormatAvailable(rtfFormat));

    RecordingHost otherHost;
    ITextServices* other = Make(otherHost);
    Send(WM_PASTE, 0, 0, other);
    EXPECT_EQ(Text(other), L"粗体 plain");
    EXPECT_TRUE(Format(0, 2, other).dwEffects & CFE_BOLD);
    EXPECT_FALSE(Format(3, 4, other).dwEffects & CFE_BOLD);

    // A callback that refuses, and one that asks for a format: nothing goes in.
    ScriptedCallback callback;
    Send(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&callback), other);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), other);
    callback.answer = E_FAIL;
    Send(WM_PASTE, 0, 0, other);
    EXPECT_EQ(Text(other), L"");
    EXPECT_EQ(callback.asked, std::vector<DWORD>{RECO_PASTE});
    // The callback's choice of objects falls back to the text formats.
    callback.answer = S_OK;
    callback.choose = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CF_RETEXTOBJ));
    Send(WM_PASTE, 0, 0, other);
    EXPECT_EQ(Text(other), L"粗体 plain");
    EXPECT_TRUE(Format(0, 2, other).dwEffects & CFE_BOLD);
    Send(EM_SETOLECALLBACK, 0, 0, other);
    EXPECT_EQ(callback.refs, 0u) << "the services let go of the callback";

    // Cut removes what it copied.
    Select(0, 2);
    Send(WM_CUT);
    EXPECT_EQ(Text(), L" plain");
}

TEST_F(TextServicesTest, PasteOfABitmapOnlyClipboardInsertsNothing) {
    HWND owner = CreateRecorder(WS_POPUP, 0, 0, 1, 1);
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmap(4, 4, 1, 32, nullptr));
    CloseClipboard();
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"keep"));
    Send(WM_PASTE);
    EXPECT_EQ(Text(), L"keep");
    EXPECT_FALSE(Send(EM_CANPASTE));
}

TEST_F(TextServicesTest, DropInsertsTextAtThePointAndRefusesOtherData) {
    HWND window = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    host.window = window;
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abcdef"));
    IDropTarget* target = nullptr;
    ASSERT_EQ(services->TxGetDropTarget(&target), S_OK);
    ASSERT_EQ(RegisterDragDrop(window, target), S_OK);
    EXPECT_EQ(RegisterDragDrop(window, target), DRAGDROP_E_ALREADYREGISTERED);
    target->Release();

    const std::string rtf = "{\\rtf1 \\b XY}";
    IDataObject* data = CreateMemoryDataObject({{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CF_RTF)),
                                                 std::vector<BYTE>(rtf.begin(), rtf.end() + 1)}});
    POINTL at{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 3);
    POINT screen{at.x + 1, at.y + 2};
    ClientToScreen(window, &screen);
    EXPECT_EQ(DropOnWindow(window, data, screen), DROPEFFECT_COPY);
    data->Release();
    EXPECT_EQ(Text(), L"abcXYdef");
    EXPECT_TRUE(Format(3, 5).dwEffects & CFE_BOLD);
    EXPECT_EQ(Sel().cpMin, 3) << "the dropped text is selected";
    EXPECT_EQ(Sel().cpMax, 5);

    IDataObject* picture = CreateMemoryDataObject({{CLIPFORMAT{CF_DIB}, std::vector<BYTE>(64, 0)}});
    EXPECT_EQ(DropOnWindow(window, picture, screen), DROPEFFECT_NONE);
    picture->Release();
    EXPECT_EQ(Text(), L"abcXYdef");
    EXPECT_EQ(RevokeDragDrop(window), S_OK);
    EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(TextServicesTest, ReadOnlyTextTakesNoTypingButTheOwnersReplacement) {
    host.bits |= TXTBIT_READONLY;
    services->OnTxPropertyBitsChange(TXTBIT_READONLY, TXTBIT_READONLY);
    KeyWindow(services);
    test::TypeText(L"typed");
    test::PumpUntilIdle();
    EXPECT_EQ(Text(), L"");
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"set"));
    EXPECT_EQ(Text(), L"set");
}

TEST_F(TextServicesTest, MouseSelectsWithCaptureAndDoubleClickTakesAWord) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"one two three"));
    POINTL a{};
    POINTL b{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), 4);
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), 7);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(a.x + 1), static_cast<WORD>(a.y + 2)));
    EXPECT_EQ(host.focusRequests, 1);
    EXPECT_TRUE(host.captured);
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(b.x + 1), static_cast<WORD>(b.y + 2)));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(b.x + 1), static_cast<WORD>(b.y + 2)));
    EXPECT_FALSE(host.captured);
    EXPECT_EQ(Sel().cpMin, 4);
    EXPECT_EQ(Sel().cpMax, 7);
    POINTL c{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&c), 9);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(c.x + 1), static_cast<WORD>(c.y + 2)));
    EXPECT_EQ(Sel().cpMin, 8);
    EXPECT_EQ(Sel().cpMax, 13);
    ScriptedCallback callback;
    Send(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&callback));
    Send(WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ(callback.contextMenus, 1);
    Send(EM_SETOLECALLBACK, 0, 0);
}

// The messages the tests above do not reach, in one pass each: lengths and ranges, lines, limits and
// the modified flag, undo history, zoom, the format rectangle, scrolling, and what is left to the host.
TEST_F(TextServicesTest, TextRangesLengthsAndSelectionKinds) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"中b\r\ncd"));
    struct LengthCase {
        DWORD flags;
        UINT codepage;
        LRESULT length;
    } lengths[] = {
        {GTL_DEFAULT, CP_UNICODE_TEXT, 5},
        {GTL_USECRLF, CP_UNICODE_TEXT, 6},
        {GTL_USECRLF | GTL_NUMBYTES, CP_GBK, 7},
        {GTL_NUMBYTES, CP_UNICODE_TEXT, 5},
    };
    for (const LengthCase& c : lengths) {
        GETTEXTLENGTHEX gl{c.flags, c.codepage};
        EXPECT_EQ(Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl)), c.length) << c.flags;
    }
    EXPECT_EQ(Send(EM_GETTEXTLENGTHEX), 5) << "no request counts characters";

    wchar_t buffer[16];
    TEXTRANGEW range{{1, 4}, buffer};
    EXPECT_EQ(Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 3);
    EXPECT_EQ(std::wstring(buffer), L"b\rc");
    range.chrg = CHARRANGE{2, -1};
    EXPECT_EQ(Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 3);
    EXPECT_EQ(std::wstring(buffer), L"\rcd");

    struct KindCase {
        LONG a, b;
        LRESULT kind;
    } kinds[] = {{1, 1, SEL_EMPTY}, {1, 2, SEL_TEXT}, {1, 4, SEL_TEXT | SEL_MULTICHAR}};
    for (const KindCase& c : kinds) {
        Select(c.a, c.b);
        EXPECT_EQ(Send(EM_SELECTIONTYPE), c.kind) << c.a << "," << c.b;
    }

    FINDTEXTW find{{0, -1}, L"CD"};
    EXPECT_EQ(Send(EM_FINDTEXTW, FR_DOWN, reinterpret_cast<LPARAM>(&find)), 3);
    EXPECT_EQ(Send(EM_FINDTEXTW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find)), -1);
    EXPECT_EQ(Send(EM_FINDTEXTW, FR_DOWN), -1) << "no request finds nothing";

    POINTL at{};
    Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 3);
    POINTL inside{at.x + 1, at.y + 2};
    EXPECT_EQ(Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)), 3);
}

TEST_F(TextServicesTest, LinesAreReadByIndexAndByCharacter) {
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"one\rtwo words\rthree"));
    EXPECT_EQ(Send(EM_EXLINEFROMCHAR, 0, 5), 1);
    EXPECT_EQ(Send(EM_EXLINEFROMCHAR, 0, 15), 2);
    Select(5, 5);
    EXPECT_EQ(Send(EM_EXLINEFROMCHAR, 0, -1), 1) << "-1 asks for the selection's line";
    EXPECT_EQ(Send(EM_LINELENGTH, 5), 9);
    EXPECT_EQ(Send(EM_LINELENGTH, static_cast<WPARAM>(-1)), 9) << "-1 asks for the selection's line";
    // The room goes in the buffer's first word.
    wchar_t line[16] = {};
    const WORD room = 16;
    std::memcpy(line, &room, sizeof room);
    EXPECT_EQ(Send(EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::wstring(line, 5), L"three");
    const WORD little = 2;
    std::memcpy(line, &little, sizeof little);
    EXPECT_EQ(Send(EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2) << "cut to the room the caller gave";
    EXPECT_EQ(std::wstring(line, 2), L"tw");
    EXPECT_EQ(Send(EM_GETLINE, 3, reinterpret_cast<LPARAM>(line)), 0) << "no such line";
}

TEST_F(TextServicesTest, LimitsModifiedFlagOptionsAndUndoHistory) {
    struct LimitCase {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT limit;
    } limits[] = {
        {EM_LIMITTEXT, 10, 0, 10},
        {EM_LIMITTEXT, 0, 0, 0xFFFF},
        {EM_EXLIMITTEXT, 0, 100000, 100000},
        {EM_EXLIMITTEXT, 0, 0, 0xFFFF},
    };
    for (const LimitCase& c : limits) {
        Send(c.msg, c.wParam, c.lParam);
        EXPECT_EQ(Send(EM_GETLIMITTEXT), c.limit) << c.msg << " " << c.wParam << " " << c.lParam;
    }
    Send(EM_SETMODIFY, TRUE);
    EXPECT_EQ(Send(EM_GETMODIFY), TRUE);
    Send(EM_SETMODIFY, FALSE);
    EXPECT_EQ(Send(EM_GETMODIFY), FALSE);
    EXPECT_EQ(Send(EM_SETLANGOPTIONS, 0, 0x0082), TRUE);
    EXPECT_EQ(Send(EM_GETLANGOPTIONS), 0x0082);

    // Typing groups until asked to stop; undo and redo are told apart.
    Send(WM_CHAR, 'a');
    Send(WM_CHAR, 'b');
    Send(EM_STOPGROUPTYPING);
    Send(WM_UNICHAR, 'c');
    EXPECT_EQ(Send(WM_UNICHAR, WM_UNICHAR_NOCHAR), TRUE)
        << "the host learns that Unicode characters are taken";
    EXPECT_EQ(Text(), L"abc");
    EXPECT_EQ(Send(EM_GETMODIFY), TRUE);
    EXPECT_FALSE(Send(EM_CANREDO));
    EXPECT_EQ(Send(WM_UNDO), TRUE);
    EXPECT_EQ(Text(), L"ab");
    EXPECT_TRUE(Send(EM_CANREDO));
    EXPECT_TRUE(Send(EM_CANUNDO));
    Send(EM_EMPTYUNDOBUFFER);
    EXPECT_FALSE(Send(EM_CANUNDO));
    EXPECT_FALSE(Send(EM_CANREDO));
    EXPECT_EQ(Send(WM_UNDO), FALSE);

    // Clearing takes the selection without the clipboard, and read-only text keeps it.
    Select(0, 1);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), L"b");
    Send(EM_SETREADONLY, TRUE);
    Select(0, 1);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), L"b");
    EXPECT_EQ(Send(EM_UNDO), FALSE);
}

TEST_F(TextServicesTest, ZoomAndFormatRectangle) {
    int num = -1;
    int den = -1;
    EXPECT_EQ(Send(EM_GETZOOM, reinterpret_cast<WPARAM>(&num), reinterpret_cast<LPARAM>(&den)), TRUE);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(den, 0);
    struct ZoomCase {
        int num, den;
        LRESULT taken;
    } zooms[] = {{3, 2, TRUE}, {65, 1, FALSE}, {1, 65, FALSE}, {-1, 2, FALSE}, {0, 0, TRUE}, {7, 8, TRUE}};
    int wantNum = 0;
    int wantDen = 0;
    for (const ZoomCase& c : zooms) {
        EXPECT_EQ(Send(EM_SETZOOM, static_cast<WPARAM>(c.num), c.den), c.taken) << c.num << "/" << c.den;
        if (c.taken) {
            wantNum = c.num;
            wantDen = c.den;
        }
        Send(EM_GETZOOM, reinterpret_cast<WPARAM>(&num), reinterpret_cast<LPARAM>(&den));
        EXPECT_EQ(num, wantNum);
        EXPECT_EQ(den, wantDen);
    }

    RECT rect{};
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.right - rect.left, 300) << "the client area to begin with";
    const RECT format{10, 20, 110, 70};
    Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 110);
    EXPECT_EQ(rect.bottom, 70);
    Send(EM_SETRECT);
    Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.right - rect.left, 300) << "no rectangle goes back to the client area";
}

TEST_F(TextServicesTest, ScrollMessagesMoveTheViewByLinesPagesAndEnds) {
    const std::wstring text = SetLongTextInASmallView();
    const int last = host.vRange - 60;
    ASSERT_GT(last, 60);
    EXPECT_EQ(Send(EM_SCROLL, SB_LINEDOWN), MAKELRESULT(1, TRUE)) << "one line, and done";
    const int lineHeight = host.vPos;
    ASSERT_GT(lineHeight, 0);
    Send(EM_SCROLL, SB_PAGEDOWN);
    EXPECT_EQ(host.vPos, lineHeight + 60);
    Send(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(host.vPos, 60);
    Send(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(host.vPos, 0);
    Send(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(host.vPos, last);
    Send(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(host.vPos, 0);
    Send(EM_SCROLL, MAKEWPARAM(SB_THUMBTRACK, 30));
    EXPECT_EQ(host.vPos, 0) << "EM_SCROLL takes no thumb position";
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 30));
    EXPECT_EQ(host.vPos, 30);
    EXPECT_EQ(Send(EM_LINESCROLL, 0, 2), TRUE);
    EXPECT_EQ(host.vPos, 30 + 2 * lineHeight);
    Send(WM_VSCROLL, SB_TOP);
    Select(static_cast<LONG>(text.size()), static_cast<LONG>(text.size()));
    Send(WM_VSCROLL, SB_TOP);
    Send(EM_SCROLLCARET);
    EXPECT_EQ(host.vPos, last) << "the caret at the end is brought into view";
}

TEST_F(TextServicesTest, WhatTheServicesLeaveToTheHost) {
    for (UINT msg : {UINT(WM_KEYUP), UINT(WM_SYSKEYDOWN), UINT(WM_SYSKEYUP), UINT(WM_SYSCHAR),
                     UINT(WM_DEADCHAR), UINT(WM_USER + 999)}) {
        LRESULT r = -1;
        EXPECT_EQ(services->TxSendMessage(msg, 0, 0, &r), S_FALSE) << msg;
        EXPECT_EQ(r, 0) << msg;
    }
    for (UINT msg : {UINT(WM_TIMER), UINT(WM_RBUTTONDOWN), UINT(WM_RBUTTONUP)}) {
        EXPECT_EQ(services->TxSendMessage(msg, 0, 0, nullptr), S_OK) << msg;
    }
    EXPECT_EQ(Send(WM_SETCURSOR), TRUE);
    Send(WM_SETFOCUS);
    EXPECT_TRUE(host.caretShown);
    const int before = host.invalidations;
    Send(WM_KILLFOCUS);
    EXPECT_FALSE(host.caretShown);
    EXPECT_GT(host.invalidations, before);
    const int shown = host.invalidations;
    Send(EM_HIDESELECTION, TRUE);
    EXPECT_GT(host.invalidations, shown) << "the selection is drawn again without its highlight";

    IRichEditOle* ole = nullptr;
    EXPECT_EQ(Send(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)), TRUE);
    ASSERT_NE(ole, nullptr);
    IRichEditOle* again = nullptr;
    Send(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&again));
    EXPECT_EQ(again, ole) << "one object, counted for each caller";
    again->Release();
    ole->Release();
    EXPECT_EQ(Send(EM_GETOLEINTERFACE), FALSE);

    // Paste of a chosen format takes only that one.
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"pasted"));
    Select(0, 6);
    Send(WM_COPY);
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    Send(EM_PASTESPECIAL, CF_UNICODETEXT);
    EXPECT_EQ(Text(), L"pasted");
}

}  // namespace
}  // namespace np::win::testing
