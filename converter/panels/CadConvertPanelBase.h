// What every conversion panel of the converter shares: the file list with its empty page, adding files
// (buttons, the open dialog, start-up files), selection with select-all and clear, the output location
// (three fixed choices or a browsed folder, remembered in pccConfig.ini), and batch conversion on up to
// a few background workers, each file's state shown in its row. A member gives its fixed values, its
// option controls, its worker and its batch parameters.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/XComboBox.h"
#include "converter/lists/PCDocList.h"
#include "converter/worker/CadConvertThreader.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/core/XDockPanel.h"

class CPCConfigMgr;

// The output-location texts, in list order.
inline constexpr wchar_t kDstOwnFolder[] = L"保存到文件当前目录";
inline constexpr wchar_t kDstDesktop[] = L"保存到桌面";
inline constexpr wchar_t kDstDocuments[] = L"保存到文档";

// The fixed values of one member of the family.
struct TCvtPanelDef {
    const char* skinElement;
    const wchar_t* skinFile;
    const wchar_t* extensions;     // "*.dwg;*.dxf;"
    const wchar_t* filterName;     // the open dialog's first filter
    const wchar_t* filterPattern;  // its pattern
    std::wstring CPCConfigMgr::*configValue;
    const wchar_t* eventWord;
    int maxThreaders;
    int filesPerThreader;
    const wchar_t* moreFilters = nullptr;  // further filters of the open dialog, "name|pattern|name|pattern"
};

// The boxes and checks a panel asks of the shell; replaceable for tests. Empty members use the program's
// own (the skinned boxes, IsDirectoryWritable, the open dialog and the folder browser).
struct TCvtPanelServices {
    std::function<void(HWND owner, const std::wstring& title, const std::wstring& text, int icon)> message;
    std::function<int(HWND owner, const std::wstring& title, const std::wstring& text, int icon)> confirm;
    std::function<bool(const std::wstring& folder)> writable;
};
void SetCvtPanelServices(TCvtPanelServices services);

// The text of the notice about files already in the list: one quoted name, or the names joined by
// full-width commas (cut with ",..." before 100 characters) and the count.
std::wstring DuplicateFilesText(const std::vector<std::wstring>& names);

// Threader ids of all panels come from one counter; the first is 1.
std::uint64_t NextCvtThreaderId();

// What the panels of the converter share besides the drawing panels' base (the PDF panel lists
// records of its own kind and uses these).
void CvtMessage(HWND owner, const std::wstring& title, const std::wstring& text, int icon);
int CvtConfirm(HWND owner, const std::wstring& title, const std::wstring& text, int icon);
// The look of a list's scroll frame at the UI scale.
void StyleFileListScrollFrame(CXScrollFrame* scroll);
// The output folder of a location text, with a separator at its end; firstFile: the path of the first
// listed file (empty when the list is empty). Empty when there is none.
std::wstring OutputFolderOfChoice(const std::wstring& text, const std::wstring& firstFile);
// What the setting stores of a location text, and the text a stored value gives back.
std::wstring StoredOutputChoice(const std::wstring& text);
std::wstring RestoredOutputChoice(const std::wstring& value);
// "清除选中（n/m）" enabled, or "清除选中" disabled; icon and text centred together.
void UpdateClearSelectedButton(CXButton* button, int selected, int listed);
// True when a batch may write: the chosen folder, or with the own-folder choice every folder of the
// listed files; otherwise the refusal was shown.
bool CheckOutputWritable(HWND owner, bool ownFolder, const std::wstring& folder,
                         const std::vector<std::wstring>& listedPaths);
// The open dialog with multiple selection (its first filter chosen, moreFilters after it); the chosen
// files whose extension is listed.
std::vector<std::wstring> ChooseFilesToAdd(HWND owner, const std::wstring& folderFrom, const wchar_t* filterName,
                                           const wchar_t* filterPattern, const std::wstring& extensions,
                                           const wchar_t* moreFilters = nullptr);
// The folder browser of the output location; empty when nothing was chosen.
std::wstring BrowseForOutputFolder(HWND owner);
std::wstring LowerText(std::wstring text);
// The threaders a pool should have for that load.
std::size_t WantedThreaders(std::size_t load, int maxThreaders, int filesPerThreader);
// The name after the last separator, and the folder up to and with it.
std::wstring NameAfterLastSeparator(const std::wstring& path);
std::wstring FolderWithSeparator(const std::wstring& path);
// True when the extension of path (after its name's last dot, lower-cased) is in the list "*.a;*.b;".
bool HasListedExtension(const std::wstring& path, const std::wstring& extensions);

class CCadConvertPanelBase : public CXDockPanel {
public:
    explicit CCadConvertPanelBase(const TCvtPanelDef& def);
    ~CCadConvertPanelBase() override;

    // Joins the parent, loads the member's skin and binds the controls.
    HRESULT SetParent(CXElement* parent) override;
    // On show, the pending start-up files are added (warned about only when the panel was shown before).
    HRESULT SetVisible(bool visible) override;

    int AddFiles(const std::vector<std::wstring>& paths, bool warnDuplicates);
    bool IsFileInList(const std::wstring& path) const;
    std::wstring GetOutputFolder() const;
    void StartConvert(const TPCDocFileVector& records, const std::vector<int>& indexes);

    void OnDocListItemEvent(int index, PCDocListItemEvent action);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    void OnAddFilesClicked();
    void OnClearSelectedClicked();
    void OnConvertClicked();
    void OnSelectAllChanged();
    void OnBrowseFolder();
    void ConvertOneFile(int index, const TPCDocFileInfoPtr& record);

    // State read by the tests and the member panels.
    const TPCDocFileVector& Files() const { return m_files; }
    const TPCDocSelectionPtr& Selection() const { return m_selected; }
    CPCDocList* DocList() const { return m_docList.p; }
    CXComboBox* DstPathBox() const { return m_cbDstPath.p; }
    CXFrame* Control(const wchar_t* name) const;
    const std::map<std::uint64_t, std::shared_ptr<CCadCvtNormalThreader>>& Threaders() const { return m_threaders; }
    std::vector<std::wstring> m_pendingFiles;

protected:
    // The member's option controls (InitControls step 8).
    virtual void InitOptionControls() {}
    virtual std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                  CvtResultCallback result, CvtIdleCallback idle) = 0;
    virtual TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) = 0;
    virtual void OnConvertProgressUI(const TPCDocFileInfoPtr&, int, float) {}
    // The settings button, shown by the members that have one.
    virtual void OnSetAndPreviewClicked() {}

    void InitControls();
    void LoadOutputLocation();
    void SaveOutputLocation();
    void UpdateClearSelButton();
    void ShowList(bool hasFiles);
    void ResendFiles();
    void OnConvertResultUI(const TPCDocFileInfoPtr& record, int index, const std::wstring& path);
    void OnThreaderIdleUI(std::uint64_t id);
    void SetRowState(int index, int state);
    void Message(const std::wstring& title, const std::wstring& text, int icon);
    int Confirm(const std::wstring& title, const std::wstring& text, int icon);
    bool Writable(const std::wstring& folder);
    HWND OwnerWindow();

    const TCvtPanelDef& m_def;
    TXEventObserverObj<CCadConvertPanelBase> m_observer;
    TPCDocFileVector m_files;
    TPCDocSelectionPtr m_selected = std::make_shared<TPCDocSelection>();
    int m_maxThreaders;
    int m_filesPerThreader;
    std::map<std::uint64_t, std::shared_ptr<CCadCvtNormalThreader>> m_threaders;
    std::wstring m_strLastFolder;
    // Cleared when the panel goes: work it posted to the UI thread then does nothing.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    XPtr<CXFrame> m_dpDocList, m_dpNoDoc, m_dpTool, m_dpBottomTool, m_dpDstPath;
    XPtr<CXCheckBox> m_ckAllSelect;
    XPtr<CXScrollFrame> m_sfDocList;
    XPtr<CXButton> m_btnClearAllSel, m_btnAddDoc, m_btnAddDoc1, m_btnChgDstPath, m_btnSetAndPreview,
        m_btnOpenDstPath, m_btnConvert;
    XPtr<CXComboBox> m_cbDstPath;
    XPtr<CPCDocList> m_docList;
};
