// The PDF panel ("frompdf"): PDF files listed with their page counts and page ranges, turned into DWG
// drawings, one per page or one per file, by a pool of up to five PDF workers. A file is listed when its
// PDF facts arrive from the background reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/XComboBox.h"
#include "converter/lists/PCPdfList.h"
#include "converter/worker/PdfToCadThreader.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/core/XDockPanel.h"

inline constexpr IID IID_CPdfToCadPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D72");

class CPdfToCadPanel : public CXDockPanel {
public:
    CPdfToCadPanel();
    ~CPdfToCadPanel() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

    HRESULT SetParent(CXElement* parent) override;
    HRESULT SetVisible(bool visible) override;

    // Hands the new PDFs to the reader; answers how many.
    int AddFiles(const std::vector<std::wstring>& paths, bool reportDuplicates);
    void OnPdfInfoLoaded(const TPDFFileInfoPtr& info);
    bool IsFileListed(const std::wstring& path) const;
    std::wstring GetOutputDir() const;
    void StartConversion(const TPDFFileVector& files, const std::vector<int>& indexes);

    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    void OnListItemEvent(int index, PCPdfListItemEvent action);
    void OnConvertClicked();
    void OnSelectAllChanged();
    void OnClearSelectedClicked();
    void OnAddFilesClicked();
    void ConvertOneFile(int index, const TPDFFileInfoPtr& file);
    void ApplyFileResult(const TPDFFileInfoPtr& file, int index, const std::wstring& path);
    void DropIdleWorker(std::uint64_t key);

    const TPDFFileVector& Files() const { return m_files; }
    const TPDFSelectionPtr& Selection() const { return m_selected; }
    CPCPdfList* PdfList() const { return m_pdfList.p; }
    CXComboBox* DstPathBox() const { return m_cbDstPath.p; }
    CXFrame* Control(const wchar_t* name) const;
    const std::map<std::uint64_t, std::shared_ptr<CPdfToCadThreader>>& Workers() const { return m_workers; }
    std::vector<std::wstring> m_pendingFiles;

private:
    void BuildUi();
    void RefreshList();
    void UpdateClearButton();
    void ShowList(bool show);
    void SetRowState(int index, int state);
    void SaveOutputDirChoice();
    void OnSplitMergeChanged(CXCheckBox* changed);
    HWND OwnerWindow();

    TXEventObserverObj<CPdfToCadPanel> m_observer;
    std::wstring m_strLastFolder;
    TPDFFileVector m_files;
    TPDFSelectionPtr m_selected = std::make_shared<TPDFSelection>();
    std::wstring m_strLastAdded;
    int m_bLoadFailed = 0;
    int m_maxWorkers = 5;
    int m_filesPerWorker = 10;
    std::map<std::uint64_t, std::shared_ptr<CPdfToCadThreader>> m_workers;
    // Cleared when the panel goes: answers and results posted to it then do nothing.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    XPtr<CXFrame> m_dpTool, m_dpBottomTool, m_dpDocList, m_dpNoDoc, m_dpDstPath;
    XPtr<CXCheckBox> m_ckAllSelect, m_ckSplit, m_ckMerge;
    XPtr<CXScrollFrame> m_sfDocList;
    XPtr<CXButton> m_btnAddDoc, m_btnClearAllSel, m_btnSetAndPreview, m_btnAddDoc1, m_btnConvert, m_btnChgDstPath,
        m_btnOpenDstPath;
    XPtr<CXComboBox> m_cbDstPath;
    XPtr<CPCPdfList> m_pdfList;
};
