#pragma once
// The frames written as files: to PDF (one file per frame, or every frame a page of one file) and as
// images (one per frame, the format by the extension of the settings), named after the drawing and
// never over an existing file. Previews are the same page or picture at the preview's size.
#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/render/GsLayoutHelper.h"
#include "output/CadToImgExporter.h"
#include "output/CadToPdfExporter.h"
#include "viewrect/output/ViewRectOutput.h"

class CViewRectToPdfExporter : public CViewRectOutput {
public:
    CViewRectToPdfExporter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                           std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath,
                           std::wstring outFolder);
    ~CViewRectToPdfExporter() override;

    std::wstring GetOutputName() const override { return L"转换"; }
    bool Activate() override { return true; }
    VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width, int height) override;
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override;

    // Stored and saved in the viewer configuration at once; the preview does not change.
    void SetMergeToOneFile(int merge);
    int GetMergeToOneFile() const { return m_mergeToOneFile; }
    const std::shared_ptr<TCad2PdfExportParam>& GetPdfParam() const { return m_pPdfParam; }
    void SetOutFolder(std::wstring folder) { m_outFolder = std::move(folder); }
    const std::wstring& GetOutFolder() const { return m_outFolder; }

private:
    // The name of the layout the frames lie in: the device's, else the drawing's current one.
    bool FramesLayoutName(std::wstring& name) const;

    OdDbDatabasePtr m_pDatabase;
    OdGsLayoutHelperPtr m_pDevice;
    std::shared_ptr<TCad2PdfExportParam> m_pPdfParam;
    int m_mergeToOneFile = 0;
    std::wstring m_outFolder;
};

class CViewRectToImageExporter : public CViewRectOutput {
public:
    CViewRectToImageExporter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                             std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath,
                             std::wstring outFolder);
    ~CViewRectToImageExporter() override;

    std::wstring GetOutputName() const override { return L"转换"; }
    bool Activate() override { return true; }
    VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width, int height) override;
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override;

    const std::shared_ptr<TCad2ImgExportParam>& GetImgParam() const { return m_pImgParam; }
    void SetOutFolder(std::wstring folder) { m_outFolder = std::move(folder); }
    const std::wstring& GetOutFolder() const { return m_outFolder; }

private:
    OdDbDatabasePtr m_pDatabase;
    OdGsLayoutHelperPtr m_pDevice;
    std::shared_ptr<TCad2ImgExportParam> m_pImgParam;
    std::wstring m_outFolder;
};

// A preview record over rendered pixels: the whole picture printable, drawn from its corner.
VRPreviewImagePtr MakeFramePreview(std::shared_ptr<CQZImageData> image);
