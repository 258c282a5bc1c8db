#pragma once
// The PDF and the image settings panes of the frame page. The two are twins: background, line colour,
// lineweights and output folder on both; paper, orientation and one file or one per frame on the PDF
// pane; quality and file format on the image pane. Every change goes at once into the output (its
// settings record, folder or one-file flag) and into the viewer configuration, which is saved; changes
// that alter the picture also make the output renew its preview.
#include <memory>
#include <string>

#include "ui/core/XPtr.h"
#include "viewrect/ui/PVRPane.h"
#include "viewrect/ui/PVRPaneControls.h"

class CPVRExportPane : public CPVRPane {
public:
    // type: vr_topdf or vr_toimg.
    CPVRExportPane(IPVRPaneHost* host, ViewRectOutputType type);
    ~CPVRExportPane() override;

    bool Bind(CXElement* paneFrame, IEventObserver* observer) override;
    bool OnEvent(int id, CXElement* sender, INT_PTR param) override;
    void Fill(const std::shared_ptr<CViewRectOutput>& output) override;

    ViewRectOutputType GetType() const { return m_type; }
    bool IsPdf() const { return m_type == vr_topdf; }
    // The custom output folder of this page (empty: next to the drawing); it ends with a separator.
    const std::wstring& GetCustomFolder() const { return m_customFolder; }
    // The pane's control of that name (as the skin names it), or null.
    CXFrame* Control(const std::wstring& name) const;
    // The paper combo of the PDF pane, the format combo of the image pane.
    CXComboBox* GetComboBox() const { return m_combo.p; }

    // A factor below 0.1 (lineweights off) is shown as 1.0: "%0.1f倍" on the label, "%0.1f" in the edit.
    void ShowLineweight(double value);
    void ShowFolder(const std::wstring& folder);

private:
    struct TTarget;
    enum class Field { kColor, kBackground, kLineweight, kPaper, kPortrait, kFolder, kQuality, kExtension };

    // The pane's output as each handler reaches it through the manager (created when missing).
    TTarget Target() const;
    static TTarget TargetOf(const std::shared_ptr<CViewRectOutput>& output);
    // Writes the field's value into its configuration key and saves the configuration.
    void Store(const TTarget& target, Field field) const;
    // The skin's name of a control: kind, the pane's letters, role ("ck", "BCBlack": ckCPTPBCBlack).
    std::wstring Name(const wchar_t* kind, const wchar_t* role) const;

    // The values of the radio groups applied, as the skin's boxes give them.
    void OnBackground(int value);
    void OnLineColor(int value);
    void OnLineweightSwitch(int on);
    void StepLineweight(int tenths);
    void OnLineweightTextChanged();
    void CommitLineweightEdit();
    void OnOrientation(int portrait);
    void OnFiles(int merge);
    void OnQuality(int quality);
    void OnComboPicked();
    void OnFolderOption(int custom);
    void OnBrowse();
    void FillShared(const TTarget& target);
    void FillFolder(const TTarget& target);
    void SetOutFolder(const TTarget& target, const std::wstring& folder);

    IPVRPaneHost* m_host;
    ViewRectOutputType m_type;
    std::wstring m_customFolder;
    XPtr<CXFrame> m_root;
    CPVRRadioGroup m_background, m_lineColor, m_lineweight, m_folderOption, m_orientation, m_files, m_quality;
    CPVRValueBox m_lwValue, m_folderBox;
    XPtr<CXFrame> m_lwRegion, m_decLW, m_addLW, m_folderRegion, m_browse, m_paperDirection;
    XPtr<CXComboBox> m_combo;
};
