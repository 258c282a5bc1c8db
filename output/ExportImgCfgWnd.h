// The image export settings window with its preview: colours, background, lineweight factor, quality
// and file format, over a view or a list of drawing files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/gs/GsDefs.h"
#include "output/CadToImgExporter.h"
#include "output/ExportCfgWndBase.h"

// Asking QueryInterface for this id tells whether an element is this window.
inline constexpr IID IID_CExportImgCfgWnd = np::MakeGuid("07A3977E-0AA3-43D7-AADC-C805485CAD0B");

// Supplies the picture-specific half of the settings window: CExportCfgWndBase reaches the
// parameters, controls and exporter through the protected overrides.
class CExportImgCfgWnd : public CExportCfgWndBase {
public:
    CExportImgCfgWnd();
    ~CExportImgCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ExportImgCfgWnd_Cls"; }

    // The window works on the object behind params itself, so the caller sees the user's changes
    // there as well.
    static int ShowModal(HWND parent, OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                         std::shared_ptr<TCad2ImgExportParam> params, XPtr<CExportImgCfgWnd>* out);
    static int ShowModalForFiles(HWND parent, const std::vector<std::wstring>& files,
                                 std::shared_ptr<TCad2ImgExportParam> params, XPtr<CExportImgCfgWnd>* out);
    static XPtr<CExportImgCfgWnd> Make(HWND parent);
    void PrepareViewMode(OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                         std::shared_ptr<TCad2ImgExportParam> params);
    void PrepareFileMode(const std::vector<std::wstring>& files, std::shared_ptr<TCad2ImgExportParam> params);

    // Null until a Prepare function or a page change has made an exporter.
    std::shared_ptr<CCadToImgExporter> Exporter() const { return m_exporter; }
    std::shared_ptr<TCad2ImgExportParam> Params() const { return m_params; }
    static CExportImgCfgWnd* Live();

    XPtr<CXCheckBox> CkIQNormal, CkIQ4K, CkIQ8K;
    XPtr<CXFrame> DpDstImgExt;
    XPtr<CXComboBox> FormatCombo;

    void OnFormatPicked();
    void ApplyParamsToControls();

protected:
    // These three return references into the current m_params. A Prepare function replaces that
    // object, so fetch them again afterwards instead of keeping them.
    int& ColorMode() override { return m_params->m_colorMode; }
    ODCOLORREF& Background() override { return m_params->m_bkgColor; }
    double& LineWeight() override { return m_params->m_lineWeight; }
    void StoreField(Field field) override;
    std::vector<const wchar_t*> OwnElementNames() const override;
    void BindOwnElements() override;
    bool OnOwnEvent(int id, CXElement* sender, INT_PTR param) override;
    // Draws directly, where the PDF window schedules its preview.
    void OnChangeApplied() override { RenderAndShowPreview(); }
    void MakePageExporter(int index) override;
    std::shared_ptr<CQZImageData> RenderPicture(int width, int height) override;
    // The returned function captures nothing and looks the window up when called, so it yields
    // null once the live window is destroyed.
    LiveWindow LiveWindowOfClass() const override {
        return [] { return static_cast<CExportCfgWndBase*>(Live()); };
    }

private:
    // Borrowed from one of the three quality box members, which hold the references; null until
    // ApplyParamsToControls runs.
    CXCheckBox* m_currentQualityBox = nullptr;
    // Shared with whoever calls Exporter(), so it can outlive the window.
    std::shared_ptr<CCadToImgExporter> m_exporter;
    std::shared_ptr<TCad2ImgExportParam> m_params;
};

// Links a combo text to the extension it stands for; both pointers refer to string literals, so
// nothing is freed.
struct TImageFormatRow {
    const wchar_t* text;
    const wchar_t* extension;
};
// The format rows of the window's combo box.
const std::vector<TImageFormatRow>& ImageFormatRows();
