// The drawing-to-image panel ("toimage") and the drawing-to-PDF panel ("topdf"): one picture, or one
// single-page PDF of the active layout, per listed drawing, rendered on a single worker with the
// export settings the viewer's own exports use. Each batch renders with a copy of the settings taken
// when it starts, so a change made in the settings window meanwhile applies to the next batch and a
// worker never reads a half-changed record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/panels/CadConvertPanelBase.h"
#include "output/CadToImgExporter.h"
#include "output/CadToPdfExporter.h"

inline constexpr IID IID_CCadToImgPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D75");
inline constexpr IID IID_CCadToPdfPanel = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D76");

// A row of a format box: its text and the output extension.
struct TExportFormatEntry {
    const wchar_t* text;
    const wchar_t* extension;
};
inline constexpr TExportFormatEntry kImgFormatEntries[7] = {
    {L"JPEG格式(*.jpg)", L"jpg"}, {L"PNG格式(*.png)", L"png"},          {L"GIF格式(*.gif)", L"gif"},
    {L"BMP格式(*.bmp)", L"bmp"},  {L"EMF格式(*.emf)", L"emf"},          {L"TIFF格式(*.tif;*.tiff)", L"tif"},
    {L"TGA格式(*.tga)", L"tga"},
};
inline constexpr TExportFormatEntry kPdfFormatEntries[1] = {{L"PDF格式(*.pdf)", L"pdf"}};

// The settings windows in file-list mode; replaceable for tests. Each edits the record it is given
// and answers 1 when closed with OK. Empty members open the program's own windows.
struct TExportCfgWindowRunners {
    std::function<int(HWND, const std::vector<std::wstring>&, const std::shared_ptr<TCad2ImgExportParam>&)> image;
    std::function<int(HWND, const std::vector<std::wstring>&, const std::shared_ptr<TCad2PdfExportParam>&)> pdf;
};
void SetExportCfgWindowRunners(TExportCfgWindowRunners runners);

// The output of one image batch; spExportParam is the batch's own copy of the settings.
struct TCadToImgOutputParam : TCadCvtOutputNormalParam {
    std::shared_ptr<TCad2ImgExportParam> spExportParam;
};
struct TCadToPdfOutputParam : TCadCvtOutputNormalParam {
    std::shared_ptr<TCad2PdfExportParam> spExportParam;
};

class CCadToImgThreader : public CCadCvtNormalThreader {
public:
    CCadToImgThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result, CvtIdleCallback idle);
    bool ConvertWithParam(const TPCDocFileInfoPtr& file, const std::wstring& path, const TCadCvtOutputNormalParam& param,
                          const std::function<void(float)>& progress, const TRunningDataPtr& data) override;
};

class CCadToPdfThreader : public CCadCvtNormalThreader {
public:
    CCadToPdfThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result, CvtIdleCallback idle);
    // Loading reports 0 to 0.3 of the file, the export 0.3 to 1.
    bool ConvertWithParam(const TPCDocFileInfoPtr& file, const std::wstring& path, const TCadCvtOutputNormalParam& param,
                          const std::function<void(float)>& progress, const TRunningDataPtr& data) override;
};

// What the two panels share: a format box in dpDstFormat, a visible settings button and one worker.
class CCadExportPanel : public CCadConvertPanelBase {
public:
    CXComboBox* FormatBox() const { return m_cbDstFormat.p; }
    // The extension of the format in the box; a text of no row gives the first row's.
    std::wstring GetDstExt() const;

protected:
    CCadExportPanel(const TCvtPanelDef& def, const TExportFormatEntry* formats, size_t count);
    void InitOptionControls() override;
    std::vector<std::wstring> ListedPaths() const;

    XPtr<CXFrame> m_dpDstFormat;
    XPtr<CXComboBox> m_cbDstFormat;
    const TExportFormatEntry* m_formats;
    size_t m_formatCount;
};

class CCadToImgPanel : public CCadExportPanel {
public:
    CCadToImgPanel();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

    std::wstring GetDstImageExt() const { return GetDstExt(); }
    const std::shared_ptr<TCad2ImgExportParam>& ExportParam() const { return m_spExportParam; }
    void OnSetAndPreviewClicked() override;

protected:
    void InitOptionControls() override;
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;

private:
    std::shared_ptr<TCad2ImgExportParam> m_spExportParam;
};

class CCadToPdfPanel : public CCadExportPanel {
public:
    CCadToPdfPanel();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    static CXElement* CreateInstance();

    const std::shared_ptr<TCad2PdfExportParam>& ExportParam() const { return m_spExportParam; }
    void OnSetAndPreviewClicked() override;

protected:
    std::shared_ptr<CCadCvtNormalThreader> CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                          CvtResultCallback result, CvtIdleCallback idle) override;
    TCadCvtOutputNormalParamPtr MakeOutputParam(const std::wstring& dstDir) override;

private:
    std::shared_ptr<TCad2PdfExportParam> m_spExportParam;
};
