/*
 * Keeps a list of PDF files and converts them to DWG on a pool of workers. AddFiles requests
 * information about each path, and a row appears only when OnPdfInfoLoaded gets the answer.
 * StartConversion checks the output folder, marks the rows and deals the files out to the workers;
 * results and idle notices return through PostUITask to ApplyFileResult and DropIdleWorker.
 * Callbacks that can outlive the panel carry a weak pointer to m_alive and test it before they
 * touch any member.
 */
#include "converter/panels/PdfToCadPanel.h"

#include <algorithm>

#include "app/ConverterConfigMgrs.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "converter/panels/CadConvertPanelBase.h"
#include "platform/core/Path.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"

namespace {

constexpr wchar_t kPdfExtensions[] = L"*.pdf;";

// Any answer other than 1 counts as a refusal.
bool IsOk(int answer) {
    return answer == 1;
}

}  // namespace

// m_strLastFolder ends with a backslash from the start. The test for empty comes first because
// back() on an empty string is undefined.
CPdfToCadPanel::CPdfToCadPanel() : m_observer(this, &CPdfToCadPanel::OnEvent) {
    m_strLastFolder = GetDocumentsPath(nullptr);
    if (m_strLastFolder.empty() || m_strLastFolder.back() != L'\\') {
        m_strLastFolder += L'\\';
    }
}

// The flag is cleared before the workers are stopped, so a result or idle notice that arrives
// during the shutdown finds it false and leaves the half-destroyed panel alone.
CPdfToCadPanel::~CPdfToCadPanel() {
    m_alive->store(false);
    for (auto& [key, worker] : m_workers) {
        worker->Stop();
    }
    m_workers.clear();
}

HRESULT STDMETHODCALLTYPE CPdfToCadPanel::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPdfToCadPanel) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

CXElement* CPdfToCadPanel::CreateInstance() {
    return new CPdfToCadPanel();
}

// FindChild hands out a counted reference, which is given back at once. The result is therefore
// borrowed: callers must not release it, and it is good only while something else, such as the
// element tree, holds the element.
CXFrame* CPdfToCadPanel::Control(const wchar_t* name) const {
    CXFrame* out = nullptr;
    if (FAILED(const_cast<CPdfToCadPanel*>(this)->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

HWND CPdfToCadPanel::OwnerWindow() {
    return GetHwnd();
}

// The skin has to be loaded before BuildUi runs, because BuildUi looks its controls up by name
// among the children the skin creates.
HRESULT CPdfToCadPanel::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    LoadSkinElement(L"\\Converter\\frompdf\\frompdf.xml", "frompdf", this);
    BuildUi();
    return hr;
}

HRESULT CPdfToCadPanel::SetVisible(bool visible) {
    // Read before the base call changes it. Files that waited for a hidden panel are then added
    // without a message about duplicates, while a panel already on screen reports them.
    const bool wasVisible = IsVisible() && (!GetParent() || GetParent()->IsVisible());
    const HRESULT hr = CXDockPanel::SetVisible(visible);
    if (visible && !m_pendingFiles.empty()) {
        // The waiting list is emptied before AddFiles runs, since AddFiles can open a message box
        // and a nested call must not add the same files again. The clear is needed because a
        // moved-from vector has no guaranteed content.
        const std::vector<std::wstring> pending = std::move(m_pendingFiles);
        m_pendingFiles.clear();
        AddFiles(pending, wasVisible);
    }
    return hr;
}

// A control may be absent from the skin or be of another type. Both cases end as a null pointer,
// because dynamic_cast passes null through, so the code tests these pointers before use.
void CPdfToCadPanel::BuildUi() {
    m_dpDocList = Control(L"dpDocList");
    m_dpNoDoc = Control(L"dpNoDoc");
    m_dpTool = Control(L"dpTool");
    m_dpBottomTool = Control(L"dpBottomTool");
    m_dpDstPath = Control(L"dpDstPath");
    m_ckAllSelect = dynamic_cast<CXCheckBox*>(Control(L"ckAllSelect"));
    m_ckSplit = dynamic_cast<CXCheckBox*>(Control(L"ckSplit"));
    m_ckMerge = dynamic_cast<CXCheckBox*>(Control(L"ckMerge"));
    for (CXCheckBox* box : {m_ckAllSelect.p, m_ckSplit.p, m_ckMerge.p}) {
        if (box) {
            box->AddEventObserver(kAsyncChangeEvent, &m_observer);
        }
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
    for (CXButton* b : {m_btnClearAllSel.p, m_btnAddDoc.p, m_btnAddDoc1.p, m_btnChgDstPath.p, m_btnSetAndPreview.p,
                        m_btnOpenDstPath.p, m_btnConvert.p}) {
        if (b) {
            b->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    // OnEvent has no branch for this button, so it stays hidden in this panel.
    if (m_btnSetAndPreview) {
        m_btnSetAndPreview->SetVisible(false);
    }
    if (m_dpDstPath) {
        m_cbDstPath = new CXComboBox();
        m_cbDstPath->SetParent(m_dpDstPath.p);
        m_cbDstPath->SetDockType(kDockFill);
        for (const wchar_t* text : {kDstOwnFolder, kDstDesktop, kDstDocuments}) {
            m_cbDstPath->AddString(text);
        }
        ApplyComboBoxLook(m_cbDstPath.p);
        m_cbDstPath->SetText(RestoredOutputChoice(CPCConfigMgr::GetInstance()->frompdfdstpath));
        // Attached after the restored text is set, so filling the box does not come back as a
        // change and save the configuration again.
        m_cbDstPath->AddEventObserver(kComboTextChanged, &m_observer);
    }
    for (CXButton* b : {m_btnOpenDstPath.p, m_btnConvert.p}) {
        if (b) {
            b->SetEnable(false);
        }
    }
    // Split starts checked and Merge unchecked, which sets up the rule that OnSplitMergeChanged
    // keeps: exactly one of the two is on.
    for (CXCheckBox* box : {m_ckAllSelect.p, m_ckSplit.p}) {
        if (box) {
            box->CheckValue = kChecked;
            box->ApplyStateImages();
        }
    }
    if (m_ckMerge) {
        m_ckMerge->CheckValue = kUnchecked;
        m_ckMerge->ApplyStateImages();
    }
    ShowList(false);
    m_pdfList = new CPCPdfList();
    if (m_sfDocList) {
        m_pdfList->Create(m_sfDocList.p, L"转换");
        m_pdfList->SetDockType(kDockTop);
        m_pdfList->SetMargin(RECT{0, 0, 0, 0}, false);
        m_sfDocList->SetContent(m_pdfList.p);
    }
    m_pdfList->SetActionCallback([this](int index, PCPdfListItemEvent action) { OnListItemEvent(index, action); });
    UpdateClearButton();
}

// The empty-list hint and the list are shown in turn, never together.
void CPdfToCadPanel::ShowList(bool show) {
    if (m_dpNoDoc) {
        m_dpNoDoc->SetVisible(!show);
    }
    if (m_dpDocList) {
        m_dpDocList->SetVisible(show);
    }
}

void CPdfToCadPanel::RefreshList() {
    if (!m_pdfList) {
        return;
    }
    // The row list is given the shared selection map itself, not a copy, so what is ticked in a
    // row can be read from m_selected when pcple_selchanged arrives.
    m_pdfList->SetFiles(m_files, m_selected);
    m_pdfList->RequestLayout();
    if (m_sfDocList) {
        m_sfDocList->RequestLayout();
        m_sfDocList->Invalidate();
    }
    RequestLayout();
}

void CPdfToCadPanel::UpdateClearButton() {
    UpdateClearSelectedButton(m_btnClearAllSel.p, static_cast<int>(m_selected->size()),
                              static_cast<int>(m_files.size()));
}

// Paths are compared without regard to case, as Windows treats file names: "C:\A.PDF" and
// "c:\a.pdf" are one file.
bool CPdfToCadPanel::IsFileListed(const std::wstring& path) const {
    const std::wstring key = LowerText(path);
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const TPDFFileInfoPtr& f) { return LowerText(f->path) == key; });
}

// Returns the number of files requested, not the number of rows added, since rows appear later.
// Missing paths, folders and files with another extension are passed over without a message;
// duplicates are gathered so that one message names them all.
int CPdfToCadPanel::AddFiles(const std::vector<std::wstring>& paths, bool reportDuplicates) {
    std::vector<std::wstring> duplicates;
    int added = 0;
    for (const std::wstring& path : paths) {
        if (!PathFileExistsW(path.c_str()) || PathIsDirectoryW(path.c_str()) ||
            !HasListedExtension(path, kPdfExtensions)) {
            continue;
        }
        if (IsFileListed(path)) {
            duplicates.push_back(NameAfterLastSeparator(path));
            continue;
        }
        m_strLastFolder = FolderWithSeparator(path);
        // After the loop this holds the last path requested. OnPdfInfoLoaded waits for that path
        // before it asks about failed files, so a group of files leads to one question rather than
        // one per failure.
        m_strLastAdded = path;
        std::weak_ptr<std::atomic<bool>> alive = m_alive;
        CPDFInfoHelper::GetInstance()->Start();
        CPDFInfoHelper::GetInstance()->RequestPDFInfo(path, [this, alive](std::shared_ptr<TPDFFileInfo> info) {
            // The lock fails once the panel's flag is gone, and the load gives false while the
            // destructor is still running; both checks are needed to cover the two moments.
            if (auto a = alive.lock(); a && a->load()) {
                OnPdfInfoLoaded(info);
            }
        });
        ++added;
    }
    if (reportDuplicates && !duplicates.empty()) {
        CvtMessage(OwnerWindow(), L"文件已存在", DuplicateFilesText(duplicates), 0);
    }
    return added;
}

void CPdfToCadPanel::OnPdfInfoLoaded(const TPDFFileInfoPtr& info) {
    if (!info) {
        return;
    }
    // The confirmation below is modal, so the panel is held until the method has finished with its
    // members.
    TKeepAlive<CXFrame> keep(this);
    if (m_dpDocList && !m_dpDocList->IsVisible()) {
        ShowList(true);
    }
    // The same file added twice before its first answer came: the second answer goes.
    if (IsFileListed(info->path)) {
        return;
    }
    m_files.push_back(info);
    // A file that failed to load gets a row but is not selected. The map's key is the raw pointer
    // and its value the owning one, so a key cannot dangle while its entry exists.
    if (info->status != pcds_loadfail) {
        m_selected->emplace(info.get(), info);
    }
    RefreshList();
    for (CXButton* b : {m_btnConvert.p, m_btnOpenDstPath.p}) {
        if (b) {
            b->SetEnable(true);
        }
    }
    UpdateClearButton();
    if (info->status == pcds_loadfail) {
        m_bLoadFailed = 1;
    }
    // If a.pdf fails and b.pdf was added last, the answer for a.pdf only sets the flag, and the
    // question comes with the answer for b.pdf, even though b.pdf itself loaded.
    if (info->path != m_strLastAdded || !m_bLoadFailed) {
        return;
    }
    // Reset before the question opens, so answers that arrive while it is on screen do not ask
    // again for the same failure.
    m_bLoadFailed = 0;
    if (!IsOk(CvtConfirm(OwnerWindow(), L"PDF加载失败", L"部分PDF加载失败，是否自动从列表中清除？", 0))) {
        return;
    }
    // Walking down from the end keeps the positions still to be visited valid after an erase.
    // Testing before the decrement also ends the unsigned count at 0 without wrapping and copes
    // with an empty list.
    for (size_t i = m_files.size(); i-- > 0;) {
        if (m_files[i]->status == pcds_loadfail) {
            m_selected->erase(m_files[i].get());
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    RefreshList();
    UpdateClearButton();
    if (m_files.empty()) {
        if (m_btnConvert) {
            m_btnConvert->SetEnable(false);
        }
        // The own-folder choice takes its folder from the first listed file, so with no files
        // there is nothing to open. A fixed folder can still be opened.
        if (m_btnOpenDstPath && m_cbDstPath && m_cbDstPath->GetText() == kDstOwnFolder) {
            m_btnOpenDstPath->SetEnable(false);
        }
    }
}

// The branch order matters: check box, scroll and combo events are matched first, then everything
// that is not a click is turned away, so the branches after that test deal with clicks only. The
// panel holds itself because several handlers open modal windows.
UINT CPdfToCadPanel::OnEvent(int id, CXElement* sender, INT_PTR) {
    TKeepAlive<CXFrame> keep(this);
    if (!sender) {
        return 0;
    }
    if (id == kAsyncChangeEvent) {
        if (sender == static_cast<CXElement*>(m_ckAllSelect.p)) {
            OnSelectAllChanged();
        } else if (sender == static_cast<CXElement*>(m_ckSplit.p)) {
            OnSplitMergeChanged(m_ckSplit.p);
        } else if (sender == static_cast<CXElement*>(m_ckMerge.p)) {
            OnSplitMergeChanged(m_ckMerge.p);
        }
    } else if (sender == static_cast<CXElement*>(m_sfDocList.p) && id == kScrollFrameVScrolled) {
        if (m_pdfList) {
            m_pdfList->Relayout();
        }
    } else if (sender == static_cast<CXElement*>(m_cbDstPath.p) && id == kComboTextChanged) {
        if (m_btnOpenDstPath) {
            m_btnOpenDstPath->SetEnable(!(m_cbDstPath->GetText() == kDstOwnFolder && m_files.empty()));
        }
        SaveOutputDirChoice();
    } else if (id != kButtonClick) {
        return 0;
    } else if (sender == static_cast<CXElement*>(m_btnClearAllSel.p)) {
        OnClearSelectedClicked();
    } else if (sender == static_cast<CXElement*>(m_btnAddDoc.p) || sender == static_cast<CXElement*>(m_btnAddDoc1.p)) {
        OnAddFilesClicked();
    } else if (sender == static_cast<CXElement*>(m_btnConvert.p)) {
        OnConvertClicked();
    } else if (sender == static_cast<CXElement*>(m_btnChgDstPath.p)) {
        if (m_cbDstPath) {
            const std::wstring folder = BrowseForOutputFolder(OwnerWindow());
            // An empty answer leaves the present choice untouched. Otherwise the button and the
            // stored choice are updated right here, so neither depends on SetText raising a change
            // event.
            if (!folder.empty()) {
                m_cbDstPath->SetText(folder);
                m_cbDstPath->Invalidate();
                if (m_btnOpenDstPath) {
                    m_btnOpenDstPath->SetEnable(true);
                }
                SaveOutputDirChoice();
            }
        }
    } else if (sender == static_cast<CXElement*>(m_btnOpenDstPath.p)) {
        const std::wstring folder = GetOutputDir();
        if (!folder.empty()) {
            ShowInExplorer(folder, false);
        }
    }
    return 0;
}

// Makes two check boxes behave as a radio pair. The event arrives after the box has flipped, so
// CheckValue is the new state: ticking Merge comes here with Merge checked, and Split is then
// cleared.
void CPdfToCadPanel::OnSplitMergeChanged(CXCheckBox* changed) {
    CXCheckBox* other = changed == m_ckSplit.p ? m_ckMerge.p : m_ckSplit.p;
    if (changed->CheckValue != kChecked) {
        // The checked one was clicked: one of the pair always stays checked.
        changed->CheckValue = kChecked;
        changed->ApplyStateImages();
        changed->Invalidate();
        return;
    }
    if (other) {
        other->CheckValue = kUnchecked;
        other->ApplyStateImages();
        other->Invalidate();
    }
}

void CPdfToCadPanel::OnAddFilesClicked() {
    AddFiles(ChooseFilesToAdd(OwnerWindow(), m_strLastFolder, L"PDF文件(*.pdf)", L"*.pdf", kPdfExtensions), true);
}

// The selection is rebuilt from nothing rather than toggled row by row. Checking the box also
// takes in files that failed to load, which loading itself leaves unselected.
void CPdfToCadPanel::OnSelectAllChanged() {
    if (m_files.empty()) {
        return;
    }
    m_selected->clear();
    if (m_ckAllSelect && m_ckAllSelect->CheckValue == kChecked) {
        for (const auto& f : m_files) {
            m_selected->emplace(f.get(), f);
        }
    }
    RefreshList();
    UpdateClearButton();
}

void CPdfToCadPanel::OnClearSelectedClicked() {
    if (m_selected->empty()) {
        return;
    }
    if (!IsOk(CvtConfirm(OwnerWindow(), L"清除文件",
                         FormatW(L"是否清除选中的%d个文件？", static_cast<int>(m_selected->size())), 0))) {
        return;
    }
    // A cleared file leaves every queue as a deleted row does: it is not converted after all.
    for (const auto& [key, file] : *m_selected) {
        for (auto& [id, worker] : m_workers) {
            worker->CancelFile(file);
        }
    }
    // Equal sizes mean that everything is selected, because a file that leaves m_files is taken
    // out of m_selected as well. Otherwise the files are picked out by their raw pointers, and the
    // selection is emptied only after this loop has used it.
    if (m_selected->size() == m_files.size()) {
        m_files.clear();
    } else {
        for (size_t i = m_files.size(); i-- > 0;) {
            if (m_selected->count(m_files[i].get())) {
                m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    m_selected->clear();
    RefreshList();
    UpdateClearButton();
    if (m_files.empty()) {
        if (m_btnConvert) {
            m_btnConvert->SetEnable(false);
        }
        if (m_btnOpenDstPath && m_cbDstPath && m_cbDstPath->GetText() == kDstOwnFolder) {
            m_btnOpenDstPath->SetEnable(false);
        }
        ShowList(false);
    }
}

void CPdfToCadPanel::OnListItemEvent(int index, PCPdfListItemEvent action) {
    const bool valid = index >= 0 && index < static_cast<int>(m_files.size());
    switch (action) {
    case pcple_selchanged:
        UpdateClearButton();
        if (m_ckAllSelect) {
            // With three files and two selected the box is cleared; when the third is ticked it is
            // set again. It is touched only when its state really differs, which avoids needless
            // repaints.
            const int wanted = m_selected->size() == m_files.size() ? kChecked : kUnchecked;
            if (m_ckAllSelect->CheckValue != wanted) {
                m_ckAllSelect->CheckValue = wanted;
                m_ckAllSelect->ApplyStateImages();
                m_ckAllSelect->Invalidate();
            }
        }
        break;
    case pcple_delete:
        if (valid) {
            // Held by its own pointer because after the erase this index means the next file or
            // none, while the workers and the selection still have to be told which file went.
            const TPDFFileInfoPtr file = m_files[index];
            m_files.erase(m_files.begin() + index);
            for (auto& [id, worker] : m_workers) {
                worker->CancelFile(file);
            }
            m_selected->erase(file.get());
        }
        UpdateClearButton();
        if (m_files.empty()) {
            ShowList(false);
            if (m_btnConvert) {
                m_btnConvert->SetEnable(false);
            }
        }
        break;
    // Both actions take the same path, since ConvertOneFile resets the status whatever the earlier
    // outcome was.
    case pcple_convert:
    case pcple_retry:
        if (valid) {
            ConvertOneFile(index, m_files[index]);
        }
        break;
    }
}

// A missing box counts as the own-folder choice. For that choice the first file's folder stands
// for the whole list, and an empty list passes an empty path on.
std::wstring CPdfToCadPanel::GetOutputDir() const {
    const std::wstring text = m_cbDstPath ? m_cbDstPath->GetText() : std::wstring(kDstOwnFolder);
    return OutputFolderOfChoice(text, m_files.empty() ? std::wstring() : m_files.front()->path);
}

void CPdfToCadPanel::SaveOutputDirChoice() {
    if (!m_cbDstPath) {
        return;
    }
    CPCConfigMgr* config = CPCConfigMgr::GetInstance();
    // Stored in the form that RestoredOutputChoice turns back into box text when the panel is
    // built.
    config->frompdfdstpath = StoredOutputChoice(m_cbDstPath->GetText());
    config->Save();
}

// Goes by status, not by selection. With two converted files and one new one, only the new one
// starts; the offer to convert again comes only when no file is still at pcds_none.
void CPdfToCadPanel::OnConvertClicked() {
    TPDFFileVector files;
    std::vector<int> indexes;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->status == pcds_none) {
            files.push_back(m_files[i]);
            indexes.push_back(static_cast<int>(i));
        }
    }
    if (!files.empty()) {
        StartConversion(files, indexes);
        return;
    }
    if (m_files.empty() ||
        !IsOk(CvtConfirm(OwnerWindow(), L"转换已完成", L"所有文件已转换完成，是否要使用最新设置重新转换？", 0))) {
        return;
    }
    // Unreadable files stay out; files still queued keep their place rather than convert twice.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i]->status == pcds_loadfail || m_files[i]->status == pcds_converting) {
            continue;
        }
        m_files[i]->status = pcds_none;
        // This holds the output path of the previous run, which must not stay beside a file that
        // is about to be converted again.
        m_files[i]->extra.clear();
        files.push_back(m_files[i]);
        indexes.push_back(static_cast<int>(i));
    }
    if (!files.empty()) {
        StartConversion(files, indexes);
    }
}

// The index and the file must still belong together, so a request for a row that has moved or gone
// is dropped.
void CPdfToCadPanel::ConvertOneFile(int index, const TPDFFileInfoPtr& file) {
    if (index < 0 || index >= static_cast<int>(m_files.size()) || m_files[index] != file ||
        file->status == pcds_loadfail) {
        return;
    }
    file->status = pcds_none;
    StartConversion({file}, {index});
}

// A row that has no item at the moment is skipped. Nothing is lost, because the state is also kept
// in the file's status.
void CPdfToCadPanel::SetRowState(int index, int state) {
    if (m_pdfList) {
        if (CPCPdfListItem* row = m_pdfList->GetVisibleItem(index)) {
            row->SetState(state);
        }
    }
}

// The two vectors run in parallel: indexes[i] is the row of files[i]. The checks that can refuse
// come before any file is marked as converting, so after a refusal the files are still at
// pcds_none and can be started again.
void CPdfToCadPanel::StartConversion(const TPDFFileVector& files, const std::vector<int>& indexes) {
    if (files.size() != indexes.size() || files.empty()) {
        return;
    }
    const std::wstring folder = GetOutputDir();
    if (folder.empty()) {
        CvtMessage(OwnerWindow(), L"路径错误", L"输出路径不能空。", 1);
        return;
    }
    const bool ownFolder = !m_cbDstPath || m_cbDstPath->GetText() == kDstOwnFolder;
    std::vector<std::wstring> listed;
    for (const auto& f : m_files) {
        listed.push_back(f->path);
    }
    if (!CheckOutputWritable(OwnerWindow(), ownFolder, folder, listed)) {
        return;
    }
    auto param = std::make_shared<TPdfToCadOutputParam>();
    // With the own-folder choice, folder is only that of the first listed file and would be wrong
    // for files from elsewhere, so an empty string is passed instead.
    param->strDstDir = ownFolder ? std::wstring() : folder;
    param->strExt = L"dwg";
    param->nMerge = m_ckMerge && m_ckMerge->CheckValue == kChecked ? 1 : 0;
    for (size_t i = 0; i < files.size(); ++i) {
        files[i]->status = pcds_converting;
        SetRowState(indexes[i], pcds_converting);
    }
    // The pool is sized by the new files plus those still queued: three new files and queues of
    // two and one make a load of 6. A call adds at most one worker, so the pool grows step by
    // step.
    size_t load = files.size();
    for (auto& [key, worker] : m_workers) {
        load += worker->QueueLength();
    }
    std::shared_ptr<CPdfToCadThreader> created;
    if (m_workers.size() < WantedThreaders(load, m_maxWorkers, m_filesPerWorker)) {
        const std::uint64_t key = NextCvtThreaderId();
        std::weak_ptr<std::atomic<bool>> alive = m_alive;
        created = std::make_shared<CPdfToCadThreader>(
            key, [](const TPDFFileInfoPtr&, int, float) {},
            [this, alive](const TPDFFileInfoPtr& file, int index, const std::wstring& path) {
                // The liveness test sits inside the posted task, not before posting, because the
                // panel can be destroyed between the two.
                PostUITask([this, alive, file, index, path]() {
                    if (auto a = alive.lock(); a && a->load()) {
                        ApplyFileResult(file, index, path);
                    }
                });
            },
            [this, alive](std::uint64_t id) {
                PostUITask([this, alive, id]() {
                    if (auto a = alive.lock(); a && a->load()) {
                        DropIdleWorker(id);
                    }
                });
            });
        m_workers[key] = created;
    }
    // One file per worker on each pass, from the newest worker down.
    size_t next = 0;
    // This needs at least one worker in the map, as next only advances when a worker takes a file.
    // With five files and two workers, the newer one gets files 0, 2 and 4 and the older one 1 and
    // 3.
    while (next < files.size()) {
        for (auto it = m_workers.rbegin(); it != m_workers.rend() && next < files.size(); ++it, ++next) {
            it->second->AddTask(files[next], indexes[next], param);
        }
    }
    // A new worker starts only after its tasks are in the queue, so it does not begin with nothing
    // to do and report itself idle.
    if (created) {
        created->Start();
    }
}

// An empty path is the sign of a failed conversion. The status is recorded even if the file has
// left the list; then only the row update is skipped.
void CPdfToCadPanel::ApplyFileResult(const TPDFFileInfoPtr& file, int index, const std::wstring& path) {
    if (m_files.empty() || !file) {
        return;
    }
    file->extra = path;
    file->status = path.empty() ? pcds_fail : pcds_success;
    int row = -1;
    // The index dates from when the task was queued. If row 0 was deleted since, the file queued
    // as 2 now sits at 1; the pointer comparison notices that and the search finds the new row.
    if (index >= 0 && index < static_cast<int>(m_files.size()) && m_files[index] == file) {
        row = index;
    } else if (auto it = std::find(m_files.begin(), m_files.end(), file); it != m_files.end()) {
        row = static_cast<int>(it - m_files.begin());
    }
    if (row >= 0) {
        SetRowState(row, file->status);
    }
}

void CPdfToCadPanel::DropIdleWorker(std::uint64_t key) {
    auto it = m_workers.find(key);
    // The idle notice is posted, so by the time it is handled the worker may have been given new
    // files, or may already be gone. Only one whose queue is still empty is dropped.
    if (it == m_workers.end() || it->second->QueueLength() != 0) {
        return;
    }
    // The local pointer keeps the worker alive past the erase. Taking it out of the map before
    // stopping it means no new file can be dealt to a worker that is shutting down.
    std::shared_ptr<CPdfToCadThreader> worker = it->second;
    m_workers.erase(it);
    worker->Stop();
}
