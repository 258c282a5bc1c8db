#include "app/windows/FileDialogWnd.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <filesystem>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellHelpers.h"
#include "app/windows/WindowShadow.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Path.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XDropListCtrl.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XListBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/XTreeCtrl.h"
#include "ui/core/XBrush.h"
#include "ui/draw/SDImage.h"

using np::win::FileDialogKind;

namespace {

constexpr int kRowHeight = 28;

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return s;
}

// "*.dwg" style patterns: a star matches any run, a question mark one character; no case.
bool GlobMatch(const std::wstring& pattern, const std::wstring& name) {
    size_t p = 0, n = 0, star = std::wstring::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

// The folder as this system names it, in the program's wide form.
std::wstring SystemFolder(const std::wstring& folder) {
    if (folder.empty()) {
        return L"";
    }
    std::wstring out = np::WidePath(np::ResolvePath(folder));
    while (out.size() > 1 && (out.back() == L'/' || out.back() == L'\\')) {
        out.pop_back();
    }
    return out;
}

bool IsFolder(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_directory(np::ResolvePath(path), ec);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\') {
        return folder + name;
    }
    return folder + L"/" + name;
}

std::wstring ParentOf(const std::wstring& folder) {
    std::wstring f = folder;
    while (f.size() > 1 && (f.back() == L'/' || f.back() == L'\\')) {
        f.pop_back();
    }
    const size_t at = f.find_last_of(L"/\\");
    if (at == std::wstring::npos) {
        return f;
    }
    return at == 0 ? f.substr(0, 1) : f.substr(0, at);
}

}  // namespace

CFileDialogWnd::CFileDialogWnd(np::win::TFileDialogRequest request)
    : CShellBox(L"\\common\\filedialog.xml", "FileDialog"), m_request(std::move(request)) {
    m_filterIndex = std::max(1, m_request.filterIndex);
}

CFileDialogWnd::~CFileDialogWnd() {
    Files = nullptr;
    Folders = nullptr;
    SfFiles = nullptr;
    SfFolders = nullptr;
    DlFilter = nullptr;
    EdName = nullptr;
    StPath = nullptr;
    StWndTitle = nullptr;
    BtnUp = nullptr;
    BtnCancel = nullptr;
    BtnOK = nullptr;
    BtnClose = nullptr;
}

void CFileDialogWnd::OnSkinLoaded() {
    BtnClose = FindControl(L"BtnClose");
    BtnOK = FindControl(L"btnOK");
    BtnCancel = FindControl(L"btnCancel");
    BtnUp = FindControl(L"btnUp");
    StWndTitle = FindControl(L"stWndTitle");
    StPath = FindControl(L"stPath");
    EdName = FindControlAs<CXEdit>(L"edName");
    DlFilter = FindControlAs<CXDropListCtrl>(L"dlFilter");
    SfFolders = FindControlAs<CXScrollFrame>(L"sfFolders");
    SfFiles = FindControlAs<CXScrollFrame>(L"sfFiles");
    for (CXFrame* b : {BtnClose.p, BtnOK.p, BtnCancel.p, BtnUp.p}) {
        Observe(b, kButtonClick);
    }
    Observe(EdName, kEditEventKeyDown);
    Observe(DlFilter, kDropListChosen);

    Folders = new CXTreeCtrl();
    Observe(Folders, kTreeItemActivated);
    Observe(Folders, kTreeItemExpanded);
    if (SfFolders) {
        SfFolders->SetContent(Folders);
    }
    Files = new CXListBox();
    if (SfFiles) {
        SfFiles->SetStep(kRowHeight);
        SfFiles->SetContent(Files);
    }
}

std::vector<std::wstring> CFileDialogWnd::ListedNames() const {
    std::vector<std::wstring> names;
    for (const TEntry& e : m_entries) {
        names.push_back(e.name);
    }
    return names;
}

void CFileDialogWnd::AddFolderItem(CXTreeItem* parent, const std::wstring& label, const std::wstring& path) {
    XPtr<CXTreeItem> item(new CXTreeItem());
    item->SetText(label);
    item->ItemHeight = GetDpiScale()->ScaleValue(kRowHeight);
    item->SetRect(RECT{0, 0, 0, item->ItemHeight}, false);
    item->NormalClr = RGB(0x1F, 0x23, 0x29);
    item->OnClr = RGB(0x1F, 0x23, 0x29);
    item->PushedClr = RGB(0x16, 0x77, 0xFF);
    XPtr<CSDImage> collapsed = SkinImage(L"\\common\\icon_arrow.png");
    XPtr<CSDImage> expanded = SkinImage(L"\\common\\icon_expand.png");
    item->IconNormal = collapsed.p;
    item->IconOn = collapsed.p;
    item->IconDown = collapsed.p;
    item->IconPushed = collapsed.p;
    item->IconNormal2 = expanded.p;
    item->IconOn2 = expanded.p;
    item->IconDown2 = expanded.p;
    item->IconPushed2 = expanded.p;
    item->BkgOn = SkinImage(L"\\common\\hover.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p;
    item->BkgPushed = SkinImage(L"\\common\\selected.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p;
    item->BkgDown = item->BkgPushed;
    m_itemPaths[item.p] = path;
    if (parent) {
        parent->AddChild(static_cast<CXFrame*>(item.p));
    } else {
        Folders->AddChild(static_cast<CXFrame*>(item.p));
    }
}

void CFileDialogWnd::FillPlaces() {
    const std::wstring home = SystemFolder(np::WidePath(np::ResolvePath(GetDocumentsPath(nullptr))));
    struct Place {
        const wchar_t* label;
        std::wstring path;
    };
    const std::wstring homeDir = ParentOf(home);
    const Place places[] = {
        {L"桌面", SystemFolder(np::KnownFolderPath(CSIDL_DESKTOPDIRECTORY))},
        {L"文档", home},
        {L"主文件夹", homeDir},
        {L"此电脑", L"/"},
    };
    for (const Place& p : places) {
        if (!p.path.empty() && IsFolder(p.path)) {
            AddFolderItem(nullptr, p.label, p.path);
        }
    }
}

void CFileDialogWnd::ExpandFolderItem(CXTreeItem* item) {
    if (!item || m_itemFilled[item]) {
        return;
    }
    m_itemFilled[item] = true;
    const std::wstring folder = m_itemPaths[item];
    std::vector<std::wstring> subfolders;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(np::ResolvePath(folder), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name[0] != '.' && it->is_directory(typeError)) {
            subfolders.push_back(Utf8ToWide(name));
        }
    }
    std::sort(subfolders.begin(), subfolders.end(),
              [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
    for (const std::wstring& name : subfolders) {
        AddFolderItem(item, name, Join(folder, name));
    }
    item->SetLevel(item->GetLevel());
    if (Folders) {
        Folders->Relayout();
    }
    if (SfFolders) {
        SfFolders->Relayout();
    }
}

bool CFileDialogWnd::MatchesFilter(const std::wstring& name) const {
    if (m_request.filters.empty()) {
        return true;
    }
    const size_t index =
        static_cast<size_t>(std::clamp(m_filterIndex, 1, static_cast<int>(m_request.filters.size())));
    const std::wstring& patterns = m_request.filters[index - 1].second;
    size_t start = 0;
    for (;;) {
        const size_t end = patterns.find(L';', start);
        std::wstring pattern =
            patterns.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        while (!pattern.empty() && pattern.front() == L' ') {
            pattern.erase(0, 1);
        }
        if (pattern == L"*.*" || GlobMatch(Lower(pattern), Lower(name))) {
            return true;
        }
        if (end == std::wstring::npos) {
            return false;
        }
        start = end + 1;
    }
}

void CFileDialogWnd::Navigate(const std::wstring& folder) {
    std::wstring target = SystemFolder(folder);
    if (target.empty() || !IsFolder(target)) {
        return;
    }
    m_folder = target;
    if (auto* path = dynamic_cast<CXStatic*>(StPath.p)) {
        path->SetText(m_folder);
    }
    std::vector<TEntry> folders, files;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(np::ResolvePath(m_folder), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::error_code typeError;
        TEntry entry{Utf8ToWide(name), it->is_directory(typeError)};
        if (entry.folder) {
            folders.push_back(entry);
        } else if (m_request.kind != FileDialogKind::Folder && MatchesFilter(entry.name)) {
            files.push_back(entry);
        }
    }
    auto byName = [](const TEntry& a, const TEntry& b) { return Lower(a.name) < Lower(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_entries = folders;
    m_entries.insert(m_entries.end(), files.begin(), files.end());

    if (!Files) {
        return;
    }
    Files->RemoveAllChildren();
    const TDpiScale* scale = GetDpiScale();
    XPtr<CSDImage> folderIcon = SkinImage(L"\\common\\icon_folder.png");
    XPtr<CSDImage> fileIcon = SkinImage(L"\\common\\icon_file.png");
    XPtr<CSDImage> drawingIcon = SkinImage(L"\\common\\icon_drawing.png");
    XPtr<CSDImage> hover = SkinImage(L"\\common\\hover.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    XPtr<CSDImage> selected = SkinImage(L"\\common\\selected.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const TEntry& e = m_entries[i];
        XPtr<CXButton> row(new CXButton());
        row->SetName(L"entry" + std::to_wstring(i));
        row->SetRect(RECT{0, 0, 0, scale->ScaleValue(kRowHeight)}, false);
        row->SetDockType(kDockTop);
        const std::wstring ext = Lower(GetFileExtension(e.name, false));
        CSDImage* icon = e.folder                           ? folderIcon.p
                         : (ext == L"dwg" || ext == L"dxf") ? drawingIcon.p
                                                            : fileIcon.p;
        for (auto& ico : row->Ico) {
            ico = icon;
        }
        row->IconDockType = EBoxPlace::Left;
        row->SetIconMargin(RECT{10, 0, 0, 0}, true);
        row->TextDockType = EBoxPlace::Left;
        row->SetTextMargin(RECT{34, 0, 8, 0}, true);
        row->SetTextColorAll(RGB(0x1F, 0x23, 0x29));
        row->Bkg[1] = hover.p;
        row->Bkg[2] = selected.p;
        row->Bkg[3] = selected.p;
        row->SetTextAll(e.name);
        Observe(row, kButtonClick);
        Observe(row, kButtonDoubleClick);
        Files->AddChild(static_cast<CXFrame*>(row.p));
    }
    Files->Relayout();
    if (SfFiles) {
        SfFiles->SetContent(nullptr);
        SfFiles->SetContent(Files);
        SfFiles->SetVScrollPos(0);
        SfFiles->Relayout();
    }
    if (CXFrame* root = GetRootFrame()) {
        root->Invalidate();
    }
}

std::vector<std::wstring> CFileDialogWnd::TypedNames() const {
    std::vector<std::wstring> names;
    const std::wstring text = EdName ? EdName->GetText() : L"";
    // Several names come in double quotes, as the system dialog writes them.
    if (text.find(L'"') != std::wstring::npos) {
        for (size_t at = text.find(L'"'); at != std::wstring::npos;) {
            const size_t end = text.find(L'"', at + 1);
            if (end == std::wstring::npos) {
                break;
            }
            if (end > at + 1) {
                names.push_back(text.substr(at + 1, end - at - 1));
            }
            at = text.find(L'"', end + 1);
        }
        return names;
    }
    std::wstring name = text;
    while (!name.empty() && name.back() == L' ') {
        name.pop_back();
    }
    while (!name.empty() && name.front() == L' ') {
        name.erase(0, 1);
    }
    if (!name.empty()) {
        names.push_back(name);
    }
    return names;
}

bool CFileDialogWnd::Finish(const std::vector<std::wstring>& names) {
    m_answer.ok = true;
    m_answer.folder = m_folder;
    m_answer.names = names;
    m_answer.filterIndex = m_filterIndex;
    CShellBox::Finish(kModalOk);
    return true;
}

void CFileDialogWnd::Accept() {
    if (m_request.kind == FileDialogKind::Folder) {
        Finish({});
        return;
    }
    std::vector<std::wstring> names = TypedNames();
    if (names.empty()) {
        return;
    }
    // A typed folder (absolute or below the current one) is opened rather than chosen.
    if (names.size() == 1) {
        const std::wstring& n = names[0];
        const bool absolute = !n.empty() && (n[0] == L'/' || n[0] == L'\\' || (n.size() > 1 && n[1] == L':'));
        const std::wstring full = absolute ? n : Join(m_folder, n);
        if (IsFolder(full)) {
            Navigate(full);
            if (EdName) {
                EdName->SetText(L"");
            }
            return;
        }
        if (absolute) {
            const std::wstring parent = ParentOf(full);
            if (!IsFolder(parent)) {
                return;
            }
            Navigate(parent);
            names[0] = full.substr(full.find_last_of(L"/\\") + 1);
        }
    }
    for (const std::wstring& n : names) {
        if (n.find_first_of(L"/\\") != std::wstring::npos) {
            return;  // a name in a folder that is not shown cannot be chosen here
        }
    }
    if (m_request.kind == FileDialogKind::Open) {
        if (!(m_request.flags & OFN_ALLOWMULTISELECT) && names.size() > 1) {
            names.resize(1);
        }
        for (const std::wstring& n : names) {
            if (!PathFileExistsW(Join(m_folder, n).c_str())) {
                ShowNormalMsgBox(m_hWnd, L"找不到文件",
                                 CStringW((L"“" + n + L"”不存在，请检查文件名。").c_str()), 0);
                return;
            }
        }
        Finish(names);
        return;
    }
    // Save: one name, with the default extension when it has none; an existing file is replaced only
    // when the user says so.
    // A name without an extension takes the one of the chosen type ("*.dxf"), else the default one.
    std::wstring extension = m_request.defaultExtension;
    if (m_filterIndex >= 1 && static_cast<size_t>(m_filterIndex) <= m_request.filters.size()) {
        const std::wstring& pattern = m_request.filters[static_cast<size_t>(m_filterIndex) - 1].second;
        if (pattern.rfind(L"*.", 0) == 0 && pattern.find_first_of(L"*?;", 2) == std::wstring::npos) {
            extension = pattern.substr(2);
        }
    }
    std::wstring name = names[0];
    if (!extension.empty() && GetFileExtension(name, false).empty()) {
        name += L"." + extension;
        names[0] = name;
    }
    if ((m_request.flags & OFN_OVERWRITEPROMPT) && PathFileExistsW(Join(m_folder, name).c_str())) {
        if (ShowNormalConfirmBox(m_hWnd, L"确认另存为",
                                 CStringW((L"“" + name + L"”已存在。\n要替换它吗？").c_str()),
                                 0) != kModalOk) {
            return;
        }
    }
    Finish({names[0]});
}

void CFileDialogWnd::OnEntryChosen(int index, bool activate) {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return;
    }
    const TEntry entry = m_entries[static_cast<size_t>(index)];
    if (entry.folder) {
        if (activate) {
            Navigate(Join(m_folder, entry.name));
        }
        return;
    }
    if (EdName) {
        EdName->SetText(entry.name);
    }
    if (activate) {
        Accept();
    }
}

UINT CFileDialogWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender) {
        return 0;
    }
    if (id == kButtonClick && sender == static_cast<CXElement*>(BtnOK.p)) {
        Accept();
    } else if (id == kButtonClick && (sender == static_cast<CXElement*>(BtnCancel.p) ||
                                      sender == static_cast<CXElement*>(BtnClose.p))) {
        CShellBox::Finish(kModalCancel);
    } else if (id == kButtonClick && sender == static_cast<CXElement*>(BtnUp.p)) {
        Navigate(ParentOf(m_folder));
    } else if (id == kEditEventKeyDown && sender == static_cast<CXElement*>(EdName.p)) {
        auto* key = reinterpret_cast<unsigned long long*>(param);
        if (key && *key == VK_RETURN) {
            *key = 0;
            Accept();
        }
    } else if (id == kDropListChosen && sender == static_cast<CXElement*>(DlFilter.p)) {
        m_filterIndex = DlFilter->GetSelectedIndex() + 1;
        Navigate(m_folder);
    } else if (id == kTreeItemActivated) {
        auto* item = reinterpret_cast<CXTreeItem*>(param);
        if (m_itemPaths.count(item)) {
            Navigate(m_itemPaths[item]);
        }
    } else if (id == kTreeItemExpanded) {
        ExpandFolderItem(reinterpret_cast<CXTreeItem*>(param));
    } else if (id == kButtonClick || id == kButtonDoubleClick) {
        const std::wstring& name = sender->GetName();
        if (name.rfind(L"entry", 0) == 0 && name.size() > 5) {
            OnEntryChosen(static_cast<int>(std::wcstol(name.c_str() + 5, nullptr, 10)),
                          id == kButtonDoubleClick);
        }
    }
    return 0;
}

np::win::TFileDialogAnswer CFileDialogWnd::Run() {
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return {};
    }
    const bool save = m_request.kind == FileDialogKind::Save;
    std::wstring title = m_request.title;
    if (title.empty()) {
        title = m_request.kind == FileDialogKind::Open ? L"打开" : save ? L"另存为" : L"选择文件夹";
    }
    SetFrameText(StWndTitle, title);
    if (auto* ok = dynamic_cast<CXButton*>(BtnOK.p)) {
        ok->SetTextAll(m_request.kind == FileDialogKind::Open ? L"打开" : save ? L"保存" : L"选择");
    }
    if (DlFilter) {
        if (m_request.filters.empty()) {
            DlFilter->AddEntry(L"所有文件(*.*)");
        }
        for (const auto& [description, pattern] : m_request.filters) {
            DlFilter->AddEntry(description);
        }
        const size_t shown = m_request.filters.empty() ? 0 : static_cast<size_t>(m_filterIndex - 1);
        DlFilter->SelectedIndex = static_cast<int>(shown);
        DlFilter->SetTextAll(m_request.filters.empty()
                                 ? L"所有文件(*.*)"
                                 : m_request.filters[std::min(shown, m_request.filters.size() - 1)].first);
    }
    if (m_request.kind == FileDialogKind::Folder) {
        if (CXFrame* row = FindControl(L"nameRow")) {
            row->SetVisible(false);
        }
    }
    if (EdName && !m_request.fileName.empty()) {
        EdName->SetText(m_request.fileName);
    }
    FillPlaces();
    std::wstring start = SystemFolder(m_request.initialFolder);
    if (start.empty() || !IsFolder(start)) {
        start = SystemFolder(GetDocumentsPath(nullptr));
    }
    Navigate(start);
    LayOutAndRepaint();
    PlaceOverOwner();
    HWND owner = BoxOwner(m_request.owner);
    DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
    return ModalResult == kModalOk ? m_answer : np::win::TFileDialogAnswer{};
}

np::win::TFileDialogAnswer RunSkinnedFileDialog(const np::win::TFileDialogRequest& request) {
    XPtr<CFileDialogWnd> dialog(new CFileDialogWnd(request));
    ApplyWindowShadow(dialog.p);
    dialog->Create(request.owner, nullptr, nullptr, WS_POPUP, 0);
    return dialog->Run();
}
