// The PDF export settings window with its page preview: colours, background, lineweights, paper and
// orientation, over a view (one page, the view's exporter) or a list of drawing files (one page each).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/gs/GsDefs.h"
#include "output/CadToPdfExporter.h"
#include "output/ExportCfgWndBase.h"

inline constexpr IID IID_CExportPdfCfgWnd = np::MakeGuid("61AFAA92-D7ED-4C83-BA5D-F2D9344CBD02");

class CExportPdfCfgWnd : public CExportCfgWndBase {
public:
    CExportPdfCfgWnd();
    ~CExportPdfCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ExportPdfCfgWnd_Cls"; }

    // View mode: the exporter is made at once for the view (device is its layout helper). out keeps
    // the window for the opener, which takes the exporter and the settings from it.
    static int ShowModal(HWND parent, OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                         std::shared_ptr<TCad2PdfExportParam> params, XPtr<CExportPdfCfgWnd>* out);
    // File-list mode: one page per drawing file.
    static int ShowModalForFiles(HWND parent, const std::vector<std::wstring>& files,
                                 std::shared_ptr<TCad2PdfExportParam> params, XPtr<CExportPdfCfgWnd>* out);
    // The window made and created but not run, for the two functions above and for tests.
    static XPtr<CExportPdfCfgWnd> Make(HWND parent);
    // The run's steps after creation (tests run them without the modal loop).
    void PrepareViewMode(OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                         std::shared_ptr<TCad2PdfExportParam> params);
    void PrepareFileMode(const std::vector<std::wstring>& files, std::shared_ptr<TCad2PdfExportParam> params);

    std::shared_ptr<CCadToPdfExporter> Exporter() const { return m_exporter; }
    std::shared_ptr<TCad2PdfExportParam> Params() const { return m_params; }
    static CExportPdfCfgWnd* Live();

    XPtr<CXFrame> DpPaperSize, DpPaperDirection;
    XPtr<CXCheckBox> CkVertical, CkHorizontal;
    XPtr<CXComboBox> PaperCombo;

    void OnPaperPicked();
    void ApplyParamsToControls();

protected:
    int& ColorMode() override { return m_params->m_colorMode; }
    ODCOLORREF& Background() override { return m_params->m_bkgColor; }
    double& LineWeight() override { return m_params->m_lineWeight; }
    void StoreField(Field field) override;
    std::vector<const wchar_t*> OwnElementNames() const override;
    void BindOwnElements() override;
    bool OnOwnEvent(int id, CXElement* sender, INT_PTR param) override;
    void OnChangeApplied() override { SchedulePreview(1); }
    void MakePageExporter(int index) override;
    std::shared_ptr<CQZImageData> RenderPicture(int width, int height) override;
    LiveWindow LiveWindowOfClass() const override {
        return [] { return static_cast<CExportCfgWndBase*>(Live()); };
    }

private:
    std::shared_ptr<CCadToPdfExporter> m_exporter;
    std::shared_ptr<TCad2PdfExportParam> m_params;
};

// The paper texts of the window's combo box, by paper size type.
const std::vector<std::wstring>& PdfPaperTexts();
// Makes the export windows known to the skin's class factory.
void RegisterExportCfgWindows();
