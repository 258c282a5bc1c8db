/*
 * Runs the common life of a conversion panel: it builds the page from a skin, keeps the listed
 * files and their selection, and shares batches out among worker threads. Files enter through
 * AddFiles and wait with state pcds_none until StartConvert checks the output folder, marks them
 * converting and queues them. Workers report through callbacks that are posted to the UI thread,
 * where the records, rows and worker list are changed. Records are shared between list, selection
 * and queues, so a row's index is only a hint and the record itself is the identity.
 */
#include "converter/panels/CadConvertPanelBase.h"

#include <algorithm>
#include <set>

#include "app/ConverterConfigMgrs.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/UsageEvents.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellHelpers.h"
#include "platform/core/Com.h"
#include "platform/core/Path.h"
#include "platform/win/CommonDialogs.h"
#include "ui/core/SkinLoader.h"
#include "ui/draw/SDImage.h"
#include "ui/services/UITask.h"

namespace {

constexpr size_t kOpenBufferChars = 260000;
// The list of duplicate names stops before the text would pass this length.
constexpr size_t kDuplicateTextLimit = 100;

// Built on first use, so the hooks can be set or read without regard to the order in which globals
// are initialised.
TCvtPanelServices& Services() {
    static TCvtPanelServices services;
    return services;
}

std::atomic<std::uint64_t> g_threaderIds{0};

bool EndsWithSeparator(const std::wstring& s) {
    return !s.empty() && (s.back() == L'\\' || s.back() == L'/');
}

bool IsFixedLocation(const std::wstring& text) {
    return text == kDstOwnFolder || text == kDstDesktop || text == kDstDocuments;
}

bool IsExistingFolder(const std::wstring& path) {
    return !path.empty() && PathIsDirectoryW(path.c_str());
}

}  // namespace

// Used on both sides of extension and path comparisons, so the two sides are always folded by the
// same rule.
std::wstring LowerText(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(towlower(c));
    }
    return text;
}

// The name after the last separator (a backslash, or the slash the platform takes for one).
std::wstring NameAfterLastSeparator(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// The folder of a path, up to and with its last backslash (or slash).
std::wstring FolderWithSeparator(const std::wstring& path) {
    const size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

// "C:\a\Plan.DWG" becomes "*.dwg;" and is looked up in a list such as "*.dwg;*.dxf;". The closing
// semicolon makes it a whole-entry match, so ".dw" is not taken for ".dwg"; the last entry of the
// list needs its semicolon too.
bool HasListedExtension(const std::wstring& path, const std::wstring& extensions) {
    // The extension is what follows the last dot of the file's name, not of a folder.
    const size_t dot = path.rfind(L'.');
    const size_t sep = path.find_last_of(L"\\/");
    // In "C:\v1.2\plan" the last dot stands before the last separator and belongs to the folder,
    // so the file has no extension.
    if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) {
        return false;
    }
    return extensions.find(L"*" + LowerText(path.substr(dot)) + L";") != std::wstring::npos;
}

void CvtMessage(HWND owner, const std::wstring& title, const std::wstring& text, int icon) {
    // A message hook that has been set replaces the box altogether, so callers must not count on a
    // window having appeared.
    if (Services().message) {
        Services().message(owner, title, text, icon);
        return;
    }
    ShowNormalMsgBox(owner, CStringW(title.c_str()), CStringW(text.c_str()), icon);
}

int CvtConfirm(HWND owner, const std::wstring& title, const std::wstring& text, int icon) {
    if (Services().confirm) {
        return Services().confirm(owner, title, text, icon);
    }
    return ShowNormalConfirmBox(owner, CStringW(title.c_str()), CStringW(text.c_str()), icon);
}

void StyleFileListScrollFrame(CXScrollFrame* scroll) {
    if (!scroll) {
        return;
    }
    // A missing or disabled scale counts as 100 percent. There are only three images: 125 uses the
    // 150 one, and anything from 200 up uses the largest.
    const int percent = scroll->Scale() && scroll->Scale()->enabled ? scroll->Scale()->percent : 100;
    const wchar_t* file = percent == 100 ? L"\\common\\scroll_v.png"
                          : percent < 200 ? L"\\common\\scroll_v@150.png"
                                          : L"\\common\\scroll_v@200.png";
    // The stretchable middle of the nine-part image, in that image's own pixels; it has to change
    // together with the file chosen above.
    const RECT tile = percent == 100 ? RECT{3, 3, 5, 17} : percent < 200 ? RECT{4, 4, 8, 26} : RECT{6, 6, 10, 34};
    if (CXVScrollBar* bar = scroll->GetVScrollBar()) {
        XPtr<CSDImage> thumb(new CSDImage());
        thumb->SetDrawType(kDrawNineGrid);
        thumb->LoadFile(file, false, true, false);
        thumb->SetTileRect(tile);
        for (auto& body : bar->ThumbBody) {
            body = thumb.p;
        }
        XPtr<CSDImage> track = SkinImage(L"\\common\\scroll_bkg.png", kDrawStretch);
        bar->SetBackground(track.p);
    }
}

// Gives the folder with a closing separator, or an empty text when there is none to use. For the
// own-folder choice, "D:\p\a.dwg" gives "D:\p\", and an empty list gives nothing. A typed folder
// that does not exist also gives nothing, and StartConvert then refuses the batch.
std::wstring OutputFolderOfChoice(const std::wstring& text, const std::wstring& firstFile) {
    std::wstring folder;
    if (text == kDstOwnFolder) {
        folder = FolderWithSeparator(firstFile);
    } else if (text == kDstDesktop) {
        folder = GetDesktopDir();
    } else if (text == kDstDocuments) {
        folder = GetDocumentsPath(nullptr);
    } else if (IsExistingFolder(text)) {
        folder = text;
    }
    if (!folder.empty() && !EndsWithSeparator(folder)) {
        folder += L'\\';
    }
    return folder;
}

// A typed text that is neither a fixed choice nor an existing folder is stored as empty, which
// RestoredOutputChoice reads back as the own-folder choice.
std::wstring StoredOutputChoice(const std::wstring& text) {
    return IsFixedLocation(text) || IsExistingFolder(text) ? text : std::wstring();
}

std::wstring RestoredOutputChoice(const std::wstring& value) {
    // The folder is tested again on loading, since it may have been removed after it was saved.
    return value == kDstDocuments || value == kDstDesktop || IsExistingFolder(value) ? value
                                                                                      : std::wstring(kDstOwnFolder);
}

void UpdateClearSelectedButton(CXButton* button, int selected, int listed) {
    if (!button) {
        return;
    }
    if (selected > 0) {
        button->SetTextAll(FormatW(L"清除选中（%d/%d）", selected, listed));
        button->SetEnable(true);
    } else {
        button->SetTextAll(L"清除选中");
        button->SetEnable(false);
    }
    // Icon and text centred together, 4 pixels apart.
    const int gap = button->Scale() ? button->Scale()->ScaleValue(4) : 4;
    const SIZE text = button->CalcTextSize();
    CXDraw* icon = button->GetIcoNormal();
    const int iconWidth = icon ? icon->GetSize().cx : 0;
    // With a width of 120, a text of 60, an icon of 16 and a gap of 4, left is (120 - 60 - 16 - 4)
    // / 2 = 20, and the text starts at 20 + 16 + 4 = 40. A text too wide for the button starts at
    // 0 instead of a negative margin.
    const int left = std::max(0, (button->GetWidth() - static_cast<int>(text.cx) - iconWidth - gap) / 2);
    button->IconDockType = EBoxPlace::Left;
    button->TextDockType = EBoxPlace::Left;
    button->SetIconMargin(RECT{left, 0, 0, 0}, false);
    button->SetTextMargin(RECT{left + iconWidth + gap, 0, 0, 0}, false);
    button->Relayout();
    button->Invalidate();
}

// With a chosen folder only that one is tested. With the own-folder choice the folder of every
// listed file is tested, even of files outside the batch, and the first that refuses stops the
// start with a message.
bool CheckOutputWritable(HWND owner, bool ownFolder, const std::wstring& folder,
                         const std::vector<std::wstring>& listedPaths) {
    auto writable = [](const std::wstring& dir) {
        return Services().writable ? Services().writable(dir) : IsDirectoryWritable(dir);
    };
    if (!ownFolder) {
        if (!writable(folder)) {
            CvtMessage(owner, L"输出路径无权限", L"所选择的输出路径没有写入权限，请修改输出路径。", 1);
            return false;
        }
        return true;
    }
    std::vector<std::wstring> folders;
    std::set<std::wstring> seen;
    for (const std::wstring& path : listedPaths) {
        const std::wstring dir = FolderWithSeparator(path);
        // insert reports whether the folder is new, so each one is probed once and the vector
        // keeps list order. Its size later decides between the wording for one folder and for
        // several.
        if (seen.insert(dir).second) {
            folders.push_back(dir);
        }
    }
    for (const std::wstring& dir : folders) {
        if (!writable(dir)) {
            CvtMessage(owner, L"输出目录无权限",
                       folders.size() == 1 ? L"文档所在目录没有写入权限，请修改输出路径。"
                                           : L"部分文档所在目录没有写入权限，请修改输出路径。",
                       1);
            return false;
        }
    }
    return true;
}

// With a maximum of 5 and 10 files each, a load of 10 gives 1, 11 gives (11 + 9) / 10 = 2, and 95
// is held at 5. A maximum below 2 or a share of 0 or less means a single worker, which also keeps
// the division below from a zero.
std::size_t WantedThreaders(std::size_t load, int maxThreaders, int filesPerThreader) {
    if (maxThreaders < 2 || filesPerThreader <= 0 || load <= static_cast<std::size_t>(filesPerThreader)) {
        return 1;
    }
    const std::size_t per = static_cast<std::size_t>(filesPerThreader);
    return std::min(static_cast<std::size_t>(maxThreaders), (load + per - 1) / per);
}

// The text of the duplicate notice for the names found already in the list.
std::wstring DuplicateFilesText(const std::vector<std::wstring>& names) {
    if (names.empty()) {
        return {};
    }
    if (names.size() == 1) {
        return L"\"" + names[0] + L"\"已经存在，不用重复添加。";
    }
    std::wstring text = L"\"" + names[0] + L"\"";
    // The first name is put in whatever its length; only the later ones are measured against the
    // limit.
    for (size_t i = 1; i < names.size(); ++i) {
        const std::wstring item = L"，\"" + names[i] + L"\"";
        if (text.size() + item.size() > kDuplicateTextLimit) {
            text += L",...";
            break;
        }
        text += item;
    }
    // The count covers all the duplicates, also those left out after the dots.
    text += FormatW(L",共%d文件已存在，不用重复上传", static_cast<int>(names.size()));
    return text;
}

void SetCvtPanelServices(TCvtPanelServices services) {
    // The whole set is replaced: a hook left empty in the new one brings back the built-in
    // behaviour for that call.
    Services() = std::move(services);
}

std::uint64_t NextCvtThreaderId() {
    // Counts for the whole program, so two panels never share an id. The first is 1, and later
    // workers have higher ones, which gives the order from oldest to newest in m_threaders.
    return ++g_threaderIds;
}

CCadConvertPanelBase::CCadConvertPanelBase(const TCvtPanelDef& def)
    : m_def(def),
      m_observer(this, &CCadConvertPanelBase::OnEvent),
      m_maxThreaders(def.maxThreaders),
      m_filesPerThreader(def.filesPerThreader) {}

CCadConvertPanelBase::~CCadConvertPanelBase() {
    // Cleared before the workers are stopped, so a UI task they have already posted finds the flag
    // down and leaves this panel alone.
    m_alive->store(false);
    for (auto& [id, threader] : m_threaders) {
        threader->Stop();
    }
    m_threaders.clear();
}

CXFrame* CCadConvertPanelBase::Control(const wchar_t* name) const {
    CXFrame* out = nullptr;
    // The cast is needed because FindChild is not const. The reference it gives is released below,
    // so the result is borrowed; callers that keep it put it in an XPtr member.
    if (FAILED(const_cast<CCadConvertPanelBase*>(this)->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

HRESULT CCadConvertPanelBase::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    // The skin must be in place before InitControls, which looks up every control by its name in
    // it.
    LoadSkinElement(m_def.skinFile, m_def.skinElement, this);
    InitControls();
    return hr;
}

HRESULT CCadConvertPanelBase::SetVisible(bool visible) {
    // Read before the base changes it: files that waited for a hidden panel are added without a
    // duplicate notice, and only a panel already on show gives one.
    const bool wasVisible = IsVisible();
    const HRESULT hr = CXDockPanel::SetVisible(visible);
    if (visible && !m_pendingFiles.empty()) {
        // Taken out of the member before AddFiles, which may change visibility or show a message;
        // a nested call then finds the list empty and does not add the files again.
        const std::vector<std::wstring> pending = std::move(m_pendingFiles);
        m_pendingFiles.clear();
        AddFiles(pending, wasVisible);
    }
    return hr;
}

void CCadConvertPanelBase::InitControls() {
    m_dpDocList = Control(L"dpDocList");
    m_dpNoDoc = Control(L"dpNoDoc");
    m_dpTool = Control(L"dpTool");
    m_dpBottomTool = Control(L"dpBottomTool");
    m_dpDstPath = Control(L"dpDstPath");
    m_ckAllSelect = dynamic_cast<CXCheckBox*>(Control(L"ckAllSelect"));
    if (m_ckAllSelect) {
        m_ckAllSelect->AddEventObserver(kAsyncChangeEvent, &m_observer);
        // Starts checked to agree with AddFiles, which selects each file it adds.
        m_ckAllSelect->CheckValue = kChecked;
        m_ckAllSelect->ApplyStateImages();
    }
    m_sfDocList = dynamic_cast<CXScrollFrame*>(Control(L"sfDocList"));
    if (m_sfDocList) {
        m_sfDocList->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        StyleFileListScrollFrame(m_sfDocList.p);
    }
    m_btnClearAllSel = dynamic_cast<CXButton*>(Control(L"btnClearAllSel"));
    m_btnAddDoc = dynamic_cast<CXButton*>(Control(L"btnAddDoc"));
    m_btnAddDoc1 = dynamic_cast<CXButton*>(Control(L"btnAddDoc1"));
    m_btnChgDstPath = dynamic_cast<CXButton*>(Control(L"btnChgDstPath"));
    m_btnSetAndPreview = dynamic_cast<CXButton*>(Control(L"btnSetAndPreview"));
    m_btnOpenDstPath = dynamic_cast<CXButton*>(Control(L"btnOpenDstPath"));
    m_btnConvert = dynamic_cast<CXButton*>(Control(L"btnConvert"));
    // A skin may leave buttons out, so each is tested; the handlers compare senders against the
    // same members.
    for (CXButton* b : {m_btnClearAllSel.p, m_btnAddDoc.p, m_btnAddDoc1.p, m_btnChgDstPath.p, m_btnSetAndPreview.p,
                        m_btnOpenDstPath.p, m_btnConvert.p}) {
        if (b) {
            b->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    if (m_btnSetAndPreview) {
        m_btnSetAndPreview->SetVisible(false);
    }
    // Both stay off until the first files arrive: there is nothing to convert and, with the
    // own-folder choice, no folder to open.
    for (CXButton* b : {m_btnOpenDstPath.p, m_btnConvert.p}) {
        if (b) {
            b->SetEnable(false);
        }
    }
    if (m_dpDstPath) {
        m_cbDstPath = new CXComboBox();
        m_cbDstPath->SetParent(m_dpDstPath.p);
        m_cbDstPath->SetDockType(kDockFill);
        for (const wchar_t* text : {kDstOwnFolder, kDstDesktop, kDstDocuments}) {
            m_cbDstPath->AddString(text);
        }
        ApplyComboBoxLook(m_cbDstPath.p);
        // Restored before the observer is added, so putting the stored text back cannot run the
        // change handler and save over the setting.
        LoadOutputLocation();
        m_cbDstPath->AddEventObserver(kComboTextChanged, &m_observer);
    }
    // The subclass adds its own controls here, not in its constructor, because they need elements
    // from the loaded skin.
    InitOptionControls();
    if (m_dpDocList) {
        m_dpDocList->SetVisible(false);
    }
    if (m_dpNoDoc) {
        m_dpNoDoc->SetVisible(true);
    }
    m_docList = new CPCDocList();
    if (m_sfDocList) {
        m_docList->Create(m_sfDocList.p, L"转换");
        m_docList->SetDockType(kDockTop);
        m_docList->SetMargin(RECT{0, 0, 0, 0}, false);
        m_sfDocList->SetContent(m_docList.p);
    }
    // The list reports rows by index only; OnDocListItemEvent checks that index against m_files
    // before it uses it.
    m_docList->SetActionCallback([this](int index, PCDocListItemEvent action) { OnDocListItemEvent(index, action); });
    UpdateClearSelButton();
}

HWND CCadConvertPanelBase::OwnerWindow() {
    return GetHwnd();
}

void CCadConvertPanelBase::Message(const std::wstring& title, const std::wstring& text, int icon) {
    CvtMessage(OwnerWindow(), title, text, icon);
}

int CCadConvertPanelBase::Confirm(const std::wstring& title, const std::wstring& text, int icon) {
    return CvtConfirm(OwnerWindow(), title, text, icon);
}

bool CCadConvertPanelBase::Writable(const std::wstring& folder) {
    return Services().writable ? Services().writable(folder) : IsDirectoryWritable(folder);
}

bool CCadConvertPanelBase::IsFileInList(const std::wstring& path) const {
    const std::wstring key = LowerText(path);
    // Whole paths are compared without regard to case, so "C:\A.dwg" and "c:\a.DWG" are one file,
    // while files of the same name in two folders are both listed.
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const TPCDocFileInfoPtr& f) { return LowerText(f->strFilePath) == key; });
}

// Returns the number of files added. Missing files and those of other types are passed over
// without a word. Because each record is appended at once, a path that comes twice in the same
// call counts as a duplicate the second time.
int CCadConvertPanelBase::AddFiles(const std::vector<std::wstring>& paths, bool warnDuplicates) {
    std::vector<std::wstring> duplicates;
    int added = 0;
    const std::wstring extensions = m_def.extensions;
    for (const std::wstring& path : paths) {
        if (!PathFileExistsW(path.c_str())) {
            continue;
        }
        if (!HasListedExtension(path, extensions)) {
            continue;
        }
        const std::wstring name = NameAfterLastSeparator(path);
        if (IsFileInList(path)) {
            duplicates.push_back(name);
            continue;
        }
        // Remembered only for files really added; the next file dialog opens there.
        m_strLastFolder = FolderWithSeparator(path);
        auto record = std::make_shared<TPCDocFileInfo>();
        record->strFilePath = path;
        record->strFileName = name;
        m_files.push_back(record);
        // The key is the bare address for quick lookup, and the shared pointer beside it keeps
        // that address valid while the file is selected.
        m_selected->emplace(record.get(), record);
        ++added;
    }
    if (added > 0) {
        if (m_dpDocList && !m_dpDocList->IsVisible()) {
            ShowList(true);
        }
        ResendFiles();
        for (CXButton* b : {m_btnConvert.p, m_btnOpenDstPath.p}) {
            if (b) {
                b->SetEnable(true);
            }
        }
        UpdateClearSelButton();
    }
    // Last, so the list and buttons are already up to date while the message is on the screen.
    if (warnDuplicates && !duplicates.empty()) {
        Message(L"文件已存在", DuplicateFilesText(duplicates), 0);
    }
    return added;
}

void CCadConvertPanelBase::ShowList(bool hasFiles) {
    if (m_dpNoDoc) {
        m_dpNoDoc->SetVisible(!hasFiles);
    }
    if (m_dpDocList) {
        m_dpDocList->SetVisible(hasFiles);
    }
}

void CCadConvertPanelBase::ResendFiles() {
    if (!m_docList) {
        return;
    }
    // The selection is handed over as a shared object: row clicks change it in the list, and the
    // panel then only counts it again. So it is cleared and refilled in place, never swapped for a
    // new one.
    m_docList->SetFiles(m_files, m_selected);
    m_docList->RequestLayout();
    if (m_sfDocList) {
        m_sfDocList->RequestLayout();
        m_sfDocList->Invalidate();
    }
}

UINT CCadConvertPanelBase::OnEvent(int id, CXElement* sender, INT_PTR) {
    // A click handler can open a dialog, and its message loop may let go of the panel; this
    // reference keeps it until the handler is done.
    TKeepAlive<CXFrame> keep(this);
    if (!sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_ckAllSelect.p) && id == kAsyncChangeEvent) {
        OnSelectAllChanged();
    } else if (sender == static_cast<CXElement*>(m_sfDocList.p) && id == kScrollFrameVScrolled) {
        if (m_docList) {
            m_docList->Relayout();
        }
    } else if (sender == static_cast<CXElement*>(m_cbDstPath.p) && id == kComboTextChanged) {
        if (m_btnOpenDstPath) {
            // Off only when the own-folder choice has no file to take a folder from; the other
            // choices do not depend on the list.
            m_btnOpenDstPath->SetEnable(!(m_cbDstPath->GetText() == kDstOwnFolder && m_files.empty()));
        }
        SaveOutputLocation();
    } else if (id != kButtonClick) {
        return 0;
    } else if (sender == static_cast<CXElement*>(m_btnClearAllSel.p)) {
        OnClearSelectedClicked();
    } else if (sender == static_cast<CXElement*>(m_btnAddDoc.p) || sender == static_cast<CXElement*>(m_btnAddDoc1.p)) {
        OnAddFilesClicked();
    } else if (sender == static_cast<CXElement*>(m_btnConvert.p)) {
        OnConvertClicked();
    } else if (sender == static_cast<CXElement*>(m_btnChgDstPath.p)) {
        OnBrowseFolder();
    } else if (sender == static_cast<CXElement*>(m_btnSetAndPreview.p)) {
        OnSetAndPreviewClicked();
    } else if (sender == static_cast<CXElement*>(m_btnOpenDstPath.p)) {
        const std::wstring folder = GetOutputFolder();
        if (!folder.empty()) {
            ShowInExplorer(folder, false);
        }
    }
    return 0;
}

std::wstring BrowseForOutputFolder(HWND owner) {
    return BrowseForFolder(owner, L"请选择输出目录");
}

void CCadConvertPanelBase::OnBrowseFolder() {
    const std::wstring path = BrowseForOutputFolder(OwnerWindow());
    // An empty path means no folder was chosen, and the earlier choice stays.
    if (path.empty() || !m_cbDstPath) {
        return;
    }
    m_cbDstPath->SetText(path);
    m_cbDstPath->Invalidate();
    if (m_btnOpenDstPath) {
        m_btnOpenDstPath->SetEnable(true);
    }
    SaveOutputLocation();
}

std::vector<std::wstring> ChooseFilesToAdd(HWND owner, const std::wstring& folderFrom, const wchar_t* filterName,
                                           const wchar_t* filterPattern, const std::wstring& extensions,
                                           const wchar_t* moreFilters) {
    // A multiple selection comes back as one folder and many names in this single buffer, hence
    // its size. It must start zeroed, for the reading loop below stops at an empty name.
    std::vector<wchar_t> buffer(kOpenBufferChars, L'\0');
    // The dialog wants pairs of name and pattern, each ended by a null, and one more null after
    // the last pair. The further filters are written with bars, which become those nulls, so
    // "A|*.a" turns into two entries.
    std::wstring filter = filterName;
    filter.push_back(L'\0');
    filter += filterPattern;
    filter.push_back(L'\0');
    if (moreFilters && *moreFilters) {
        std::wstring more = moreFilters;
        std::replace(more.begin(), more.end(), L'|', L'\0');
        filter += more;
        filter.push_back(L'\0');
    }
    filter.push_back(L'\0');
    OPENFILENAMEW ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrInitialDir = folderFrom.c_str();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
    if (!GetOpenFileNameW(&ofn) || ofn.nFileOffset == 0) {
        return {};
    }
    // For one file the buffer holds "C:\p\a.dwg" with offset 5, and the first 5 characters are the
    // folder. For several it holds "C:\p", a null and then the names, also with offset 5; the text
    // length 4 is smaller and keeps the null out of the folder.
    std::wstring folder(buffer.data(), std::min<size_t>(ofn.nFileOffset, wcslen(buffer.data())));
    if (!EndsWithSeparator(folder)) {
        folder += L'\\';
    }
    std::vector<std::wstring> paths;
    for (size_t at = ofn.nFileOffset; at < buffer.size() && buffer[at];) {
        const std::wstring name(buffer.data() + at);
        // Steps over the name and its null. A single file's name is followed by zeros, so the same
        // loop serves both forms.
        at += name.size() + 1;
        const size_t dot = name.rfind(L'.');
        // Tested again because a typed name or one of the further filters can bring in a type this
        // panel does not take.
        if (dot != std::wstring::npos &&
            extensions.find(L"*" + LowerText(name.substr(dot)) + L";") != std::wstring::npos) {
            paths.push_back(folder + name);
        }
    }
    return paths;
}

void CCadConvertPanelBase::OnAddFilesClicked() {
    // A cancelled dialog gives an empty list, for which AddFiles changes nothing and shows no
    // message.
    AddFiles(ChooseFilesToAdd(OwnerWindow(), m_strLastFolder, m_def.filterName, m_def.filterPattern, m_def.extensions,
                              m_def.moreFilters),
             true);
}

void CCadConvertPanelBase::OnSelectAllChanged() {
    if (m_files.empty()) {
        return;
    }
    // Emptied first in either case: unchecking needs no more, and checking refills it from the
    // list, so no stale record is left.
    m_selected->clear();
    if (m_ckAllSelect && m_ckAllSelect->CheckValue == kChecked) {
        for (const auto& f : m_files) {
            m_selected->emplace(f.get(), f);
        }
    }
    ResendFiles();
    UpdateClearSelButton();
}

void CCadConvertPanelBase::OnDocListItemEvent(int index, PCDocListItemEvent action) {
    const bool valid = index >= 0 && index < static_cast<int>(m_files.size());
    switch (action) {
    case pcdle_selchanged: {
        UpdateClearSelButton();
        if (m_ckAllSelect) {
            // Comparing sizes is enough because the selection holds listed files only, each once.
            const int wanted = m_selected->size() == m_files.size() ? kChecked : kUnchecked;
            if (m_ckAllSelect->CheckValue != wanted) {
                m_ckAllSelect->CheckValue = wanted;
                m_ckAllSelect->ApplyStateImages();
            }
        }
        break;
    }
    case pcdle_delete: {
        if (valid) {
            // A copy of the shared pointer, not a reference: erasing from m_files would otherwise
            // leave nothing to name the record by in the steps below.
            const TPCDocFileInfoPtr record = m_files[index];
            m_files.erase(m_files.begin() + index);
            for (auto& [id, threader] : m_threaders) {
                // The row may be waiting in any worker's queue, and the panel does not note which
                // one, so all of them are asked.
                threader->RemoveFile(record);
            }
            m_selected->erase(record.get());
        }
        UpdateClearSelButton();
        if (m_files.empty()) {
            ShowList(false);
            if (m_btnConvert) {
                m_btnConvert->SetEnable(false);
            }
        }
        break;
    }
    case pcdle_convert:
    case pcdle_retry:
        if (valid) {
            ConvertOneFile(index, m_files[index]);
        }
        break;
    }
}

void CCadConvertPanelBase::ConvertOneFile(int index, const TPCDocFileInfoPtr& record) {
    // The row must still be the given record; an index left over from an earlier state of the list
    // is ignored.
    if (index < 0 || index >= static_cast<int>(m_files.size()) || m_files[index] != record) {
        return;
    }
    // Reset even if StartConvert then refuses the batch, so a failed file counts as not yet
    // converted and the convert button takes it next time.
    record->nState = pcds_none;
    StartConvert({record}, {index});
}

void CCadConvertPanelBase::OnClearSelectedClicked() {
    if (m_selected->empty()) {
        return;
    }
    if (Confirm(L"清除文件", FormatW(L"是否清除选中的%d个文件？", static_cast<int>(m_selected->size())), 0) != 1) {
        return;
    }
    // A cleared file is dropped from every queue too, as a deleted row is: it is not converted after all.
    for (const auto& [key, record] : *m_selected) {
        for (auto& [id, threader] : m_threaders) {
            threader->RemoveFile(record);
        }
    }
    // With everything selected the list is simply emptied; otherwise the loop goes from the back,
    // so an erased entry does not shift those still to be looked at.
    if (m_selected->size() == m_files.size()) {
        m_files.clear();
    } else {
        for (size_t i = m_files.size(); i-- > 0;) {
            if (m_selected->count(m_files[i].get())) {
                m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Only now, as the loops above still look the records up in it.
    m_selected->clear();
    ResendFiles();
    UpdateClearSelButton();
    if (m_files.empty()) {
        if (m_btnConvert) {
            m_btnConvert->SetEnable(false);
        }
        // Only the own-folder choice loses its folder with the last file; a fixed or chosen folder
        // can still be opened.
        if (m_btnOpenDstPath && m_cbDstPath && m_cbDstPath->GetText() == kDstOwnFolder) {
            m_btnOpenDstPath->SetEnable(false);
        }
        ShowList(false);
    }
}

void CCadConvertPanelBase::UpdateClearSelButton() {
    UpdateClearSelectedButton(m_btnClearAllSel.p, static_cast<int>(m_selected->size()), static_cast<int>(m_files.size()));
}

std::wstring CCadConvertPanelBase::GetOutputFolder() const {
    const std::wstring text = m_cbDstPath ? m_cbDstPath->GetText() : std::wstring(kDstOwnFolder);
    // With the own-folder choice this is the first listed file's folder, even if the files come
    // from several. It serves for opening a folder and as the test for an empty path, while the
    // workers' parameters get an empty folder then.
    return OutputFolderOfChoice(text, m_files.empty() ? std::wstring() : m_files.front()->strFilePath);
}

void CCadConvertPanelBase::LoadOutputLocation() {
    if (!m_cbDstPath) {
        return;
    }
    m_cbDstPath->SetText(RestoredOutputChoice(CPCConfigMgr::GetInstance()->*m_def.configValue));
}

void CCadConvertPanelBase::SaveOutputLocation() {
    if (!m_cbDstPath) {
        return;
    }
    const std::wstring text = m_cbDstPath->GetText();
    CPCConfigMgr* config = CPCConfigMgr::GetInstance();
    // Written to this panel's own setting through the member pointer in its definition, so the
    // panels remember their folders apart from each other.
    config->*m_def.configValue = StoredOutputChoice(text);
    config->Save();
}

// Files not yet converted go first and alone. Only when there are none is the user asked about
// converting again, and then finished and failed files are both taken.
void CCadConvertPanelBase::OnConvertClicked() {
    TPCDocFileVector records;
    std::vector<int> indexes;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->nState == pcds_none) {
            records.push_back(m_files[i]);
            indexes.push_back(static_cast<int>(i));
        }
    }
    if (!records.empty()) {
        StartConvert(records, indexes);
        return;
    }
    if (m_files.empty() ||
        Confirm(L"转换已完成", L"所有文件已转换完成，是否要使用最新设置重新转换？", 0) != 1) {
        return;
    }
    // Files still queued or converting keep their place: queueing them again would convert them twice.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->nState == pcds_converting) {
            continue;
        }
        m_files[i]->nState = pcds_none;
        // The old result is forgotten, so the record does not point to an earlier output while it
        // waits for the new one.
        m_files[i]->strOutputPath.clear();
        records.push_back(m_files[i]);
        indexes.push_back(static_cast<int>(i));
    }
    if (!records.empty()) {
        StartConvert(records, indexes);
    }
}

// The two lists run side by side: indexes[i] is the row of records[i]. Every check that can refuse
// comes before the first state change, so a refused batch leaves the files as they were.
void CCadConvertPanelBase::StartConvert(const TPCDocFileVector& records, const std::vector<int>& indexes) {
    if (records.size() != indexes.size() || records.empty()) {
        return;
    }
    const std::wstring folder = GetOutputFolder();
    if (folder.empty()) {
        Message(L"路径错误", L"输出路径不能空。", 1);
        return;
    }
    const bool ownFolder = !m_cbDstPath || m_cbDstPath->GetText() == kDstOwnFolder;
    std::vector<std::wstring> listed;
    for (const auto& f : m_files) {
        listed.push_back(f->strFilePath);
    }
    if (!CheckOutputWritable(OwnerWindow(), ownFolder, folder, listed)) {
        return;
    }
    ReportEvent(m_def.eventWord, L"none", L"");
    // An empty folder in the parameters stands for the own-folder choice, so each file's output
    // place is not fixed here for the whole batch.
    const TCadCvtOutputNormalParamPtr param = MakeOutputParam(ownFolder ? std::wstring() : folder);
    for (size_t i = 0; i < records.size(); ++i) {
        // Marked before queueing, so another click on the convert button does not gather the same
        // files again.
        records[i]->nState = pcds_converting;
        SetRowState(indexes[i], pcds_converting);
    }
    size_t total = records.size();
    for (auto& [id, threader] : m_threaders) {
        // Files still queued from earlier batches count towards the load. With 10 files per
        // worker, 6 new ones and 8 waiting make 14, which asks for two workers.
        total += threader->QueueLength();
    }
    const size_t wanted = WantedThreaders(total, m_maxThreaders, m_filesPerThreader);
    std::shared_ptr<CCadCvtNormalThreader> created;
    // One call adds one worker at most, even if more are wanted; the others can follow with later
    // batches.
    if (m_threaders.size() < wanted) {
        const std::uint64_t id = NextCvtThreaderId();
        // The callbacks hold the flag weakly and test it on the UI thread. The lock fails once the
        // panel is gone, and the value is false while it is being destroyed, so the bare this is
        // used only on a living panel.
        std::weak_ptr<std::atomic<bool>> alive = m_alive;
        created = CreateThreader(
            id,
            [this, alive](const TPCDocFileInfoPtr& file, int index, float fraction) {
                PostUITask([this, alive, file, index, fraction]() {
                    if (auto a = alive.lock(); a && a->load()) {
                        OnConvertProgressUI(file, index, fraction);
                    }
                });
            },
            [this, alive](const TPCDocFileInfoPtr& file, int index, const std::wstring& path) {
                PostUITask([this, alive, file, index, path]() {
                    if (auto a = alive.lock(); a && a->load()) {
                        OnConvertResultUI(file, index, path);
                    }
                });
            },
            [this, alive](std::uint64_t threaderId) {
                PostUITask([this, alive, threaderId]() {
                    if (auto a = alive.lock(); a && a->load()) {
                        OnThreaderIdleUI(threaderId);
                    }
                });
            });
        // Listed before the files are dealt out, so the new worker gets its share of this batch.
        m_threaders[id] = created;
    }
    // One file per threader on each pass, from the newest threader down.
    size_t next = 0;
    while (next < records.size() && !m_threaders.empty()) {
        // With two workers and five files the newer one gets files 0, 2 and 4 and the older one 1
        // and 3. The newer starts each pass because its queue is the emptier one when it has just
        // been made.
        for (auto it = m_threaders.rbegin(); it != m_threaders.rend() && next < records.size(); ++it, ++next) {
            it->second->AddTask(records[next], indexes[next], param);
        }
    }
    // Started only after its queue is filled, so it does not find an empty queue at once and
    // report itself idle.
    if (created) {
        created->Start();
    }
}

void CCadConvertPanelBase::SetRowState(int index, int state) {
    if (m_docList) {
        // The list may have no row to give for this index; the state is then kept in the record
        // alone.
        if (CPCDocListItem* row = m_docList->GetVisibleItem(index)) {
            row->SetState(state);
        }
    }
}

void CCadConvertPanelBase::OnConvertResultUI(const TPCDocFileInfoPtr& record, int index, const std::wstring& path) {
    if (m_files.empty() || !record) {
        return;
    }
    record->strOutputPath = path;
    // An empty output path is how a worker reports failure.
    record->nState = path.empty() ? pcds_fail : pcds_success;
    int row = -1;
    // The index dates from when the file was queued. If row 1 was deleted since, a file queued as
    // row 3 is now row 2, so the record is searched for when the index no longer fits. A file that
    // has left the list gets its state but no row is touched.
    if (index >= 0 && index < static_cast<int>(m_files.size()) && m_files[index] == record) {
        row = index;
    } else {
        auto it = std::find(m_files.begin(), m_files.end(), record);
        row = it == m_files.end() ? -1 : static_cast<int>(it - m_files.begin());
    }
    if (row >= 0) {
        SetRowState(row, record->nState);
    }
}

void CCadConvertPanelBase::OnThreaderIdleUI(std::uint64_t id) {
    auto it = m_threaders.find(id);
    if (it == m_threaders.end()) {
        return;
    }
    // Asked again here because a new batch may have filled the queue between the worker's report
    // and this task; such a worker stays in use.
    if (it->second->QueueLength() == 0) {
        // This copy keeps the worker alive after it leaves the map, so Stop can still be called on
        // it.
        std::shared_ptr<CCadCvtNormalThreader> threader = it->second;
        m_threaders.erase(it);
        threader->Stop();
    }
}
