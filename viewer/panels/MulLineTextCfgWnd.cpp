/*
 * Lets the user write or edit a multi-line text with its font, size, alignment, spacing and
 * colours in a modal window. One shared record carries the settings, while the rich edit control
 * holds the text and its character colours during the dialog. InitForNewText fills the record from
 * the stored settings, InitForEdit from an existing drawing text; one of them must run before
 * RunModal, which copies the record into the controls and then empties its text. OK reads text and
 * colours back from the editor, whereas the cancel paths leave the text empty. Changes of the look
 * are stored as defaults for later texts, except while an existing text is edited.
 */
#include "viewer/panels/MulLineTextCfgWnd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <map>

#include "app/PVConfigMgr.h"
#include "app/StringHelpers.h"
#include "controls/CstmComboBoxBase.h"
#include "draw/TextStyles.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbMTextRtf.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitHelpers.h"
#include "platform/win/WinUser.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/panels/TextCfgShared.h"
#include "viewer/panels/TextContents.h"

namespace {

// The spacing fields and the step buttons share these limits, so a click cannot be given a wider
// range than typing.
constexpr double kCharSpacingMin = 0.75;
constexpr double kCharSpacingMax = 4.0;
constexpr double kLineSpacingMin = 0.25;
constexpr double kLineSpacingMax = 4.0;

// Creates a number field that fills its panel. It gets no value here; UpdateControls supplies that
// from the record.
XPtr<CQZEditEx> MakeValueField(CXFrame* panel, double low, double high, int decimals, const wchar_t* suffix) {
    XPtr<CQZEditEx> field(new CQZEditEx());
    field->SetDockType(kDockFill);
    field->NormalBkgnd = FrameCellPicture(0).p;
    field->HotBkgnd = FrameCellPicture(1).p;
    field->EditingBkgnd = FrameCellPicture(2).p;
    field->TextColor = 0x4D433D;
    field->SetPadding(RECT{8, 1, 0, 1});
    field->EnterEndsEditing = 1;
    field->SetCursorType(3);
    field->Decimals = decimals;
    field->Suffix = suffix;
    field->SetRealRange(std::make_shared<double>(low), std::make_shared<double>(high));
    field->Create(panel, CQZEditEx::kReal);
    return field;
}

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
    // The lengths are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

}  // namespace

CMulLineTextCfgWnd::CMulLineTextCfgWnd()
    : CTextCfgWndBase(L"\\Viewer\\docframe\\mullinetextcfgwnd.xml", "MulLineTextCfgWnd") {}

CMulLineTextCfgWnd::~CMulLineTextCfgWnd() = default;

HRESULT CMulLineTextCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CMulLineTextCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CMulLineTextCfgWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                              DWORD mapId) {
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
        // Key presses that reach the window itself end here, and Esc closes it as a cancel. Keys
        // typed in the editor go to its own child window and arrive as kRichEditKeyDown in
        // OnBoxEvent instead.
        if (msg == WM_KEYDOWN) {
            if (wParam == VK_ESCAPE) {
                m_record->text.clear();
                Finish(kModalCancel);
            }
            result = 0;
            return TRUE;
        }
        // The low four bits of a system command belong to Windows and are masked off before the
        // comparison. The text is emptied here, and the closing itself is left to the base class
        // below.
        if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && lParam == 0 && m_record) {
            m_record->text.clear();
        }
        // The base class handles the showing first; the editor gets the focus after that, and not
        // when the window is being hidden (wParam 0).
        if (msg == WM_SHOWWINDOW) {
            const BOOL handled = CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (wParam && m_editor) {
                m_editor->SetFocus(true);
            }
            return handled;
        }
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CMulLineTextCfgWnd::OnSkinLoaded() {
    m_close = FindControl(L"btnClose");
    m_ok = FindControl(L"btnOK");
    MakeFontAndSizeControls();
    m_addChar = FindControl(L"btnAddCharSF");
    m_decChar = FindControl(L"btnDecCharSF");
    m_left = FindControl(L"btnLeftAli");
    m_centre = FindControl(L"btnCenterAli");
    m_right = FindControl(L"btnRightAli");
    m_addLine = FindControl(L"btnAddLineSF");
    m_decLine = FindControl(L"btnDecLineSF");
    for (CXFrame* button :
         {m_close.p, m_ok.p, m_addChar.p, m_decChar.p, m_left.p, m_centre.p, m_right.p, m_addLine.p, m_decLine.p}) {
        Observe(button, kButtonClick);
    }
    m_singleColour = FindControlAs<CXCheckBox>(L"ckTextSingleClr");
    // OnBoxEvent tests for this same id, 400, to store the state of the check box.
    Observe(m_singleColour.p, 400);
    if (XPtr<CXFrame> panel = FindControl(L"dpFontColor")) {
        m_colorList = new CTextColorComboBox();
        m_colorList->SetDockType(kDockAbsolute2);
        m_colorList->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
        m_colorList->ApplyDefaultLook();
        m_colorList->SetListItemSize(SIZE{100, 24}, true);
        m_colorList->SetListPadding(RECT{4, 4, 4, 4}, true);
        m_colorList->SetGlyphRect(POINT{4, 3}, SIZE{18, 14});
        m_colorList->SetColorBarRect(POINT{4, 17}, SIZE{18, 5});
        // A colour pick arrives through this handler and not through OnBoxEvent.
        m_colorList->SetSelChangedHandler([this](const OdCmColor& color) { OnColorChanged(color); });
        m_colorList->SetParent(panel.p);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpCharSpacingFactor")) {
        m_charSpacing = MakeValueField(panel.p, kCharSpacingMin, kCharSpacingMax, 4, L"");
        Observe(m_charSpacing.p, kEditExCommit);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpLineSpacingFactor")) {
        m_lineSpacing = MakeValueField(panel.p, kLineSpacingMin, kLineSpacingMax, 3, L"x");
        Observe(m_lineSpacing.p, kEditExCommit);
    }
    if (XPtr<CXFrame> panel = FindControl(L"dpText")) {
        m_editor = new CQZRichEdit();
        // ES_NOHIDESEL keeps the selection visible while the focus is in the colour list, so the
        // user sees which part a colour will apply to. ES_WANTRETURN lets Enter start a new line.
        m_editor->SetStyle(ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN | WS_VSCROLL);
        m_editor->SetBkColor(RGB(184, 186, 191));
        m_editor->SetCharHeightPixels(15);
        m_editor->SetDockType(kDockFill);
        m_editor->SetParent(panel.p);
        Observe(m_editor.p, kRichEditKeyDown);
    }
    PlaceOverOwner();
}

// The editor can show RGB values only, so "by layer" is replaced with the layer's colour. A colour
// that cannot be converted is shown as black (0).
COLORREF CMulLineTextCfgWnd::ShownRgb(const OdCmColor& color) const {
    std::uint32_t rgb = 0;
    const OdCmColor shown = color.isByLayer() ? m_layerColor : color;
    return CmColorToRgb(shown, rgb) ? rgb : 0;
}

// The scope goes straight into EM_SETCHARFORMAT: the default format, the selection or the whole
// text. Only the colour is masked in, so bold, italic and size stay as they are.
void CMulLineTextCfgWnd::ApplyColour(COLORREF rgb, WPARAM scope) {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (!edit) {
        return;
    }
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = rgb;
    ::SendMessageW(edit, EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&format));
}

// Puts the caret behind the last character and inserts there, without an undo entry. The editor's
// window must exist; WriteTextToEditor checks that before calling.
void CMulLineTextCfgWnd::AppendEditorText(const std::wstring& text) {
    HWND edit = m_editor->GetChildHwnd();
    const LONG end = ::GetWindowTextLengthW(edit);
    CHARRANGE at{end, end};
    ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// A picked colour applies in one of three ways: to the text still to be typed when the editor is
// empty, to the whole text when the single colour box is checked, otherwise to the selection. The
// focus returns to the editor each time so that typing can go on.
void CMulLineTextCfgWnd::OnColorChanged(const OdCmColor& color) {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    const COLORREF rgb = ShownRgb(color);
    // With no text yet, the colour belongs to the text as a whole, so it goes into the record and
    // is stored as the default as well.
    if (!edit || ::GetWindowTextLengthW(edit) == 0) {
        m_currentColor = color;
        m_record->color = color;
        SaveLook();
        ApplyColour(rgb, SCF_DEFAULT);
        ApplyColour(rgb, SCF_SELECTION);
    } else if (m_singleColour && m_singleColour->CheckValue == kChecked) {
        // OK takes the record's colour from the first character.
        m_currentColor = color;
        ApplyColour(rgb, SCF_DEFAULT);
        ApplyColour(rgb, SCF_ALL);
    } else {
        CHARRANGE selection{};
        ::SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        // The colour of the first character stands for the whole text. A selection that starts
        // there therefore also changes the colour that OK compares with.
        if (selection.cpMin == 0) {
            m_currentColor = color;
        }
        ApplyColour(rgb, SCF_SELECTION);
    }
    if (m_editor) {
        m_editor->SetFocus(true);
    }
}

// Rebuilds the record's text and colour runs by selecting the editor's characters one at a time
// and asking for each one's colour. This moves the selection, and an empty text leaves the
// record's colour unchanged.
void CMulLineTextCfgWnd::ReadTextFromEditor() {
    m_record->text = EditorText();
    m_record->colorRuns.clear();
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (!edit || m_record->text.empty()) {
        return;
    }
    // The first colour may be matched to "by layer". Once a second colour has been found, later
    // lookups no longer prefer it.
    bool preferByLayer = true;
    bool havePrevious = false;
    OdCmColor previous;
    // Two positions run side by side, j in the string and p in the editor, because a line break is
    // CR LF in the string but one position in the editor. In "ab", line break, "cd" the letter c
    // has j = 4 and p = 3.
    LONG p = 0;
    const std::wstring& text = m_record->text;
    for (size_t j = 0; j < text.size(); ++j) {
        if (text[j] == L'\n') {
            continue;
        }
        CHARRANGE one{p, p + 1};
        ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        wchar_t selected[8] = {};
        const LRESULT got = ::SendMessageW(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected));
        if (got <= 0) {
            ++p;
            continue;
        }
        if (selected[0] != text[j]) {
            continue;  // the editor holds this character elsewhere (a line break): the next one is tried here
        }
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_COLOR;
        ::SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        const OdCmColor colour = m_colorList ? m_colorList->FindColorByRgb(format.crTextColor, preferByLayer)
                                             : RgbToCmColor(format.crTextColor);
        // The first character gives the colour of the whole text and starts no run; a run is added
        // later only where the colour changes.
        if (p == 0) {
            previous = colour;
            havePrevious = true;
            m_record->color = colour;
        } else if (!havePrevious || colour != previous) {
            preferByLayer = false;
            auto run = std::make_shared<TQZTextColorRun>();
            // Runs start at string positions, not editor positions, so they can be used directly
            // to cut the text in WriteTextToEditor.
            run->start = int(j);
            // A run carries the layer's actual colour instead of "by layer". The comparison with
            // the next character still uses the colour as it was looked up.
            run->color = colour.isByLayer() ? m_layerColor : colour;
            m_record->colorRuns.push_back(run);
            previous = colour;
            havePrevious = true;
        }
        ++p;
    }
}

// Takes a snapshot of text, main colour and runs. InitForEdit keeps one, and OK compares it with a
// second to learn whether the contents changed.
CMulLineTextCfgWnd::TShownContents CMulLineTextCfgWnd::ShownContents() const {
    TShownContents shown{m_record->text, m_record->color, {}};
    for (const auto& run : m_record->colorRuns) {
        if (run) {
            shown.runs.emplace_back(run->start, run->color.color());
        }
    }
    return shown;
}

// Fills the editor from the record, part by part when there are colour runs. For "abcdef" with
// runs at 2 (red) and 4 (blue) it writes "ab" in the main colour, "cd" in red and "ef" in blue.
void CMulLineTextCfgWnd::WriteTextToEditor() {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (!edit) {
        return;
    }
    ::SetWindowTextW(edit, L"");
    // The editor keeps plain RGB only; this member remembers which kind of colour it stands for,
    // and OK needs that.
    m_currentColor = m_record->color;
    ApplyColour(ShownRgb(m_record->color), SCF_DEFAULT);
    ApplyColour(ShownRgb(m_record->color), SCF_SELECTION);
    const std::wstring& text = m_record->text;
    if (text.empty()) {
        return;
    }
    if (m_record->colorRuns.empty()) {
        ::SetWindowTextW(edit, text.c_str());
        return;
    }
    // The map sorts the runs by start and keeps the last of several with the same start. Clamping
    // keeps the later substr calls inside the text.
    std::map<int, OdCmColor> runs;
    for (const auto& run : m_record->colorRuns) {
        if (run) {
            runs[std::clamp(run->start, 0, int(text.size()))] = run->color;
        }
    }
    int from = runs.begin()->first;
    AppendEditorText(text.substr(0, size_t(from)));
    OdCmColor colour = runs.begin()->second;
    for (auto it = std::next(runs.begin()); it != runs.end(); ++it) {
        // The colour is set at the caret before the part is inserted, so the new characters take
        // it over.
        ApplyColour(ShownRgb(colour), SCF_SELECTION);
        AppendEditorText(text.substr(size_t(from), size_t(it->first - from)));
        from = it->first;
        colour = it->second;
    }
    ApplyColour(ShownRgb(colour), SCF_SELECTION);
    AppendEditorText(text.substr(size_t(from)));
    const LONG end = ::GetWindowTextLengthW(edit);
    CHARRANGE caret{end, end};
    ::SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    // The caret ends behind the text in the colour of the last run, so further typing continues in
    // that colour.
    ApplyColour(ShownRgb(colour), SCF_SELECTION);
}

void CMulLineTextCfgWnd::StreamRtfIntoEditor(const std::string& rtf) {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (!edit) {
        return;
    }
    // The kit's RTF is 7-bit text: it reads the same in every ANSI code page.
    const char* position = rtf.c_str();
    EDITSTREAM stream;
    // The callback gets the address of the local read position. That is sound because EM_STREAMIN
    // returns only after the callback has delivered its data, while both position and rtf still
    // exist.
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&position);
    stream.pfnCallback = &CQZRichEdit::ReadTextChunk;
    ::SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

std::wstring CMulLineTextCfgWnd::EditorText() const {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (!edit) {
        return {};
    }
    const int length = ::GetWindowTextLengthW(edit);
    // One extra character makes room for the terminating zero that GetWindowTextW writes; the
    // resize afterwards drops it again.
    std::wstring text(size_t(length) + 1, L'\0');
    ::GetWindowTextW(edit, text.data(), length + 1);
    text.resize(size_t(length));
    return text;
}

void CMulLineTextCfgWnd::SaveLook() {
    // Changing an existing text must not alter the defaults used for new ones.
    if (IsEditMode()) {
        return;
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->textfontname = m_record->fontName;
    config->textisbold = m_record->bold;
    config->textisitalics = m_record->italic;
    config->textclr = int(m_record->color.color());
    config->mtextalitype = m_record->alignment;
    config->mtextlinespacingf = float(m_record->lineSpacing);
    config->mtextcharspacingf = float(m_record->widthFactor);
    config->Save();
}

void CMulLineTextCfgWnd::InitForNewText(std::shared_ptr<CMeasureNormalParamMge> hub,
                                        std::shared_ptr<CCadLayerCacheMge> layers) {
    m_hub = std::move(hub);
    const CPVConfigMgr& config = *CPVConfigMgr::GetInstance();
    m_record = std::make_shared<TQZTextCfgResult>();
    m_record->fontName = config.textfontname;
    m_record->bold = config.textisbold;
    m_record->italic = config.textisitalics;
    m_record->color = TextColorFromConfig(config.textclr);
    // Stored settings outside their range are replaced: an alignment other than 0 to 2 becomes 0,
    // and spacing factors of zero or less become 1.
    m_record->alignment = config.mtextalitype >= 0 && config.mtextalitype <= 2 ? config.mtextalitype : 0;
    m_record->lineSpacing = config.mtextlinespacingf > 0 ? config.mtextlinespacingf : 1.0;
    m_record->widthFactor = config.mtextcharspacingf > 0 ? config.mtextcharspacingf : 1.0;
    m_record->autoHeight = m_hub && m_hub->IsAutoTextHeight() ? 1 : 0;
    // Without a hub the height starts at 100 and automatic height is off.
    m_record->height = m_hub ? m_hub->GetTextHeight() : 100.0;
    if (layers) {
        OdDbDatabase* db = layers->database();
        // A new text lies on the current layer, so that layer's colour is what "by layer" shows in
        // the colour list and in the editor.
        m_layerColor = layers->GetLayerColor(db ? db->getCLAYER() : OdDbObjectId());
    }
    if (m_colorList) {
        m_colorList->SetByLayerColor(m_layerColor);
    }
    if (m_singleColour) {
        m_singleColour->CheckValue = config.ismtextsingleclr ? kChecked : kUnchecked;
        m_singleColour->ApplyStateImages();
    }
}

// Loads an existing text in layers, each overriding the one before: the text style, the entity's
// own properties, then the font and colour codes in its contents. Returns false when the entity is
// no multi-line text or its style cannot be loaded.
bool CMulLineTextCfgWnd::InitForEdit(OdDbEntityPtr entity, std::shared_ptr<CCadLayerCacheMge> layers,
                                     const std::shared_ptr<OdCmColor>& blockColor,
                                     const std::shared_ptr<TQZTextCfgResult>& unedited) {
    auto* text = entity ? dynamic_cast<OdDbMText*>(entity.get()) : nullptr;
    if (!text) {
        return false;
    }
    if (layers) {
        // The layer colour has to be known before ShownRgb and ReadTextFromEditor run further
        // down, since both replace "by layer" with it.
        m_layerColor = layers->GetLayerColor(text->layerId());
        if (m_colorList) {
            m_colorList->SetByLayerColor(m_layerColor);
        }
    }
    m_record = std::make_shared<TQZTextCfgResult>();
    m_editedFont = std::make_shared<TCadFontInfo>();
    if (!LoadTextStyleToTextParam(EffectiveTextStyle(text->textStyle(), text->database()), *m_record,
                                  *m_editedFont)) {
        return false;
    }
    const std::wstring contents = text->contents().c_str();
    const std::wstring plain = text->text().c_str();
    m_record->height = text->textHeight();
    m_record->autoHeight = 0;
    // Only the horizontal part of the attachment matters here: 0 is left, 1 centre and 2 right;
    // top, middle and bottom are not kept in the record.
    switch (text->attachment()) {
        case OdDbMText::kTopCenter:
        case OdDbMText::kMiddleCenter:
        case OdDbMText::kBottomCenter:
            m_record->alignment = 1;
            break;
        case OdDbMText::kTopRight:
        case OdDbMText::kMiddleRight:
        case OdDbMText::kBottomRight:
            m_record->alignment = 2;
            break;
        default:
            m_record->alignment = 0;
            break;
    }
    m_record->lineSpacing = text->lineSpacingFactor();
    m_record->widthFactor = GetWidthFactorFromContents(contents);
    const OdCmColor own = text->color();
    // The editor reads the text, its symbols as their code text and the colours of its parts from the
    // contents' RTF; text without a colour code shows in the text's own colour.
    const COLORREF shown = ShownRgb(NormaliseTextColor(own, blockColor, true));
    // A COLORREF holds red in its lowest byte, while this call gets red in the highest of the
    // three. Orange, RGB(255, 128, 0), is 0x0080FF as a COLORREF and is passed as 0xFF8000.
    std::string rtf = odDbMTextToRtf(text->contents(), std::int32_t(((shown & 0xFF) << 16) | (shown & 0xFF00) |
                                                                      ((shown >> 16) & 0xFF)));
    ConvertRtfSymbolEscapes(rtf);
    StreamRtfIntoEditor(rtf);
    ReadTextFromEditor();
    // The snapshot is taken after the text went through the editor and back, the same way as at
    // OK. Changes caused by the round trip alone thus do not count as an edit.
    m_readContents = ShownContents();
    // The read has just set the colour of the first character; the text's own colour takes its
    // place until a colour code below overrides it.
    m_record->color = NormaliseTextColor(own, blockColor, true);
    if (unedited) {
        *unedited = *m_record;
        // Without a block colour, a colour that is neither by layer, indexed nor RGB is handed
        // back as the entity has it, not in its normalised form.
        if (!blockColor && !(own.isByLayer() || own.isByACI() || own.isByColor())) {
            unedited->color = own;  // the copy keeps the text's own colour
        }
    }
    std::wstring font = GetFontNameFromContents(contents, plain);
    if (!font.empty()) {
        // A file name names its face by the part before the extension; it is a TrueType face when the
        // font manager lists it as one.
        const size_t slash = font.find_last_of(L"\\/");
        const size_t dot = font.rfind(L'.');
        // A dot counts as the start of an extension only behind the last slash: "a.b\font" has
        // none, while "a\font.ttf" is reduced to "font".
        const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
        if (hasExtension) {
            font = font.substr(slash == std::wstring::npos ? 0 : slash + 1);
            font = font.substr(0, font.rfind(L'.'));
        }
        for (const auto& listed : CCadFontMge::GetInstance().GetFontList()) {
            // The list's spelling of the name is used. When no entry matches, the font of the text
            // style stays.
            if (listed && SameNameNoCase(listed->name, font)) {
                m_record->fontName = listed->name;
                // Kind 1 is what ApplyEditorFace treats as TrueType. A name without an extension
                // gets it directly; a file name takes the kind from the list.
                m_editedFont->kind = hasExtension ? listed->kind : 1;
                break;
            }
        }
    }
    const TContentsColor code = GetColorFromContents(contents, plain);
    if (code.found) {
        // An indexed colour stays indexed instead of being turned into RGB.
        m_record->color = code.isAci ? OdCmColor::fromACI(std::int16_t(code.aci)) : OdCmColor();
        if (!code.isAci) {
            m_record->color.setRGB(code.red, code.green, code.blue);
        }
    }
    m_editedFont->name = m_editedFont->fontFile = m_editedFont->bigFontFile = m_record->fontName;
    if (m_singleColour) {
        // Editing starts with the box checked whatever the stored setting says, and OnBoxEvent
        // does not store changes to it in this mode.
        m_singleColour->CheckValue = kChecked;
        m_singleColour->ApplyStateImages();
    }
    return true;
}

int CMulLineTextCfgWnd::RunModal(HWND owner) {
    FillFontList();
    UpdateControls();
    LayOutAndRepaint();
    // This has to come before the record is emptied, because the record is the source of what the
    // editor shows.
    WriteTextToEditor();
    // The text and its runs are read back from the editor at OK.
    m_record->text.clear();
    m_record->colorRuns.clear();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

// The three buttons act as one choice: exactly the one matching the record is pushed. An alignment
// out of range is set to 0 in the record itself, since it also goes to the editor.
void CMulLineTextCfgWnd::ShowAlignment() {
    if (m_record->alignment < 0 || m_record->alignment > 2) {
        m_record->alignment = 0;
    }
    const CXFrame* buttons[3] = {m_left.p, m_centre.p, m_right.p};
    for (int i = 0; i < 3; ++i) {
        if (auto* b = dynamic_cast<CXButton*>(const_cast<CXFrame*>(buttons[i]))) {
            b->SetState(i == m_record->alignment ? kStatePushed : kStateNormal);
        }
    }
    if (m_editor) {
        m_editor->SetParagraphAlign(m_record->alignment);
    }
}

void CMulLineTextCfgWnd::ApplyEditorFace() {
    if (!m_editor) {
        return;
    }
    // Bold and italic show for TrueType fonts only. The record keeps both flags, so they take
    // effect again when the user returns to such a font.
    const bool trueType = m_selectedFont && m_selectedFont->kind == 1;
    m_editor->SetBold(trueType && m_record->bold);
    m_editor->SetItalic(trueType && m_record->italic);
}

// Brings the controls in line with the record but leaves the editor's text alone; RunModal writes
// that afterwards.
void CMulLineTextCfgWnd::UpdateControls() {
    if (m_fontList) {
        m_fontList->SetText(m_record->fontName);
    }
    ShowBoldItalic();
    if (m_colorList) {
        m_colorList->SetColor(m_record->color);
    }
    FillSizeList();
    if (m_charSpacing) {
        m_charSpacing->SetRealValue(m_record->widthFactor);
    }
    if (m_lineSpacing) {
        m_lineSpacing->SetRealValue(m_record->lineSpacing);
    }
    ShowAlignment();
    ApplyEditorFace();
}

void CMulLineTextCfgWnd::InsertText(const std::wstring& text) {
    HWND edit = m_editor ? m_editor->GetChildHwnd() : nullptr;
    if (text.empty() || !edit) {
        return;
    }
    ::SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The record's text is filled again here while the dialog is still open, which is one reason
    // why the cancel paths have to empty it. The colour runs wait until OK.
    m_record->text = EditorText();
    m_editor->SetFocus(true);
}

void CMulLineTextCfgWnd::OnSymbolPicked(int id) {
    if (id == kMulLineTextMoreSymbols) {
        PickMoreSymbolsLater();
        return;
    }
    InsertText(MulLineTextSymbolText(id));
}

UINT CMulLineTextCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    CXFrame* from = static_cast<CXFrame*>(sender);
    // Shared by both pairs of spacing buttons. The field and the stored settings are touched only
    // when StepWithin reports a change, for example from 1.0 to 1.05 for the character spacing.
    auto step = [this](double& value, double delta, double low, double high, CQZEditEx* field) {
        if (StepWithin(value, delta, low, high)) {
            if (field) {
                field->SetRealValue(value);
            }
            SaveLook();
        }
    };
    if (id == kButtonClick) {
        if (from == m_close.p) {
            m_record->text.clear();
            Finish(kModalCancel);
        } else if (from == m_ok.p) {
            if (m_editor) {
                // The read that follows moves the selection over the characters one by one; with
                // the editor hidden the user does not see that.
                m_editor->SetVisible(false);
            }
            ReadTextFromEditor();
            // The comparison must come before the correction of the colour below, because the
            // snapshot from InitForEdit was taken without such a correction.
            m_record->contentsAsRead = m_readContents && *m_readContents == ShownContents();
            // A lookup by RGB can report "by layer" for a colour that merely looks like the
            // layer's. If the user picked index 1 on a red layer, the picked colour replaces it
            // here; by block, also as index 0, does not.
            if (m_record->color != m_currentColor && m_record->color.isByLayer() && !m_currentColor.isByBlock() &&
                !(m_currentColor.isByACI() && m_currentColor.colorIndex() == 0)) {
                m_record->color = m_currentColor;
            }
            SaveLook();
            Finish(kModalOk);
        } else if (from == m_bold.p || from == m_italic.p) {
            auto* b = static_cast<CXButton*>(from);
            // The button's state is the switch: a pushed button turns the property off, any other
            // state turns it on.
            const int on = b->State == kStatePushed ? 0 : 1;
            b->SetState(on ? kStatePushed : kStateNormal);
            (from == m_bold.p ? m_record->bold : m_record->italic) = on;
            SaveLook();
            ApplyEditorFace();
        } else if (from == m_special.p) {
            ShowSymbolMenu(MulLineTextSymbolMenu());
        } else if (from == m_addChar.p || from == m_decChar.p) {
            step(m_record->widthFactor, from == m_addChar.p ? 0.05 : -0.05, kCharSpacingMin, kCharSpacingMax,
                 m_charSpacing.p);
        } else if (from == m_addLine.p || from == m_decLine.p) {
            step(m_record->lineSpacing, from == m_addLine.p ? 0.25 : -0.25, kLineSpacingMin, kLineSpacingMax,
                 m_lineSpacing.p);
        } else if (from == m_addSize.p || from == m_decSize.p) {
            StepHeight(from == m_addSize.p ? 100 : -100);
        } else {
            const CXFrame* aligns[3] = {m_left.p, m_centre.p, m_right.p};
            for (int i = 0; i < 3; ++i) {
                // A click on the alignment already in force changes nothing and saves nothing.
                if (from == aligns[i] && m_record->alignment != i) {
                    m_record->alignment = i;
                    ShowAlignment();
                    SaveLook();
                }
            }
        }
        return 0;
    }
    if (id == kComboTextChanged) {
        if (from == static_cast<CXFrame*>(m_fontList.p)) {
            m_record->fontName = m_fontList->GetText();
            // The font record is looked up before the editor is updated, since ApplyEditorFace
            // decides on bold and italic by its kind.
            m_selectedFont = FindTextFont(m_record->fontName, m_editedFont);
            SaveLook();
            ShowBoldItalic();
            ApplyEditorFace();
        } else if (from == static_cast<CXFrame*>(m_sizeList.p)) {
            const std::wstring text = m_sizeList->GetText();
            if (text == kTextSizeAuto) {
                SetAutoHeight(1);
            } else {
                // Choosing a number ends automatic height before the height is set.
                SetAutoHeight(0);
                SetHeight(std::wcstod(text.c_str(), nullptr));
            }
            RefreshFontSize();
        }
        return 0;
    }
    if (id == kEditExCommit) {
        CQZEditEx* field = dynamic_cast<CQZEditEx*>(from);
        // A commit counts only if the field holds a value and the user changed it. Otherwise the
        // size is just refreshed and the spacing factors stay as they are.
        const bool typed = field && field->RealValue && field->ChangedByUser;
        if (field == m_sizeEdit.p) {
            if (typed) {
                if (m_record->autoHeight) {
                    SetAutoHeight(0);
                }
                SetHeight(*field->RealValue);
            }
            RefreshFontSize();
        } else if (typed && field == m_charSpacing.p) {
            m_record->widthFactor = *field->RealValue;
            SaveLook();
        } else if (typed && field == m_lineSpacing.p) {
            m_record->lineSpacing = *field->RealValue;
            SaveLook();
        }
        return 0;
    }
    if (id == 400 && from == static_cast<CXFrame*>(m_singleColour.p) && !IsEditMode()) {
        CPVConfigMgr::GetInstance()->ismtextsingleclr = m_singleColour->CheckValue == kChecked ? 1 : 0;
        CPVConfigMgr::GetInstance()->Save();
        return 0;
    }
    // The editor has the focus while typing, so Esc pressed there is reported through this event
    // and has to cancel in the same way as in ProcessWindowMessage.
    if (id == kRichEditKeyDown && from == static_cast<CXFrame*>(m_editor.p) && param == VK_ESCAPE) {
        m_record->text.clear();
        Finish(kModalCancel);
    }
    return 0;
}

std::shared_ptr<TQZTextCfgResult> CMulLineTextCfgWnd::Show(HWND parent, std::shared_ptr<CMeasureNormalParamMge> hub,
                                                           std::shared_ptr<CCadLayerCacheMge> layers) {
    return RunForNewText(new CMulLineTextCfgWnd(), parent, std::move(hub), std::move(layers));
}

std::shared_ptr<TQZTextCfgResult> CMulLineTextCfgWnd::ShowForEdit(HWND parent, OdDbEntityPtr text,
                                                                  std::shared_ptr<CMeasureNormalParamMge> hub,
                                                                  std::shared_ptr<CCadLayerCacheMge> layers,
                                                                  std::shared_ptr<OdCmColor> blockColor,
                                                                  std::shared_ptr<TQZTextCfgResult> unedited) {
    return RunForEdit(new CMulLineTextCfgWnd(), parent, std::move(text), std::move(hub), std::move(layers), blockColor, unedited);
}
