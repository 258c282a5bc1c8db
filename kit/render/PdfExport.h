#pragma once
// The PDF export of the "TD_PdfExport" module: layouts of a drawing as pages of given paper sizes and
// margins (millimetres), each layout showing what its plot settings name (a window, or its extents),
// with the colour policy, background, palette and lineweight scale of the parameters and the document
// information, into a file or into memory. A page reactor hears each page and may stop the export
// before the next one.
#include <cstdint>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/render/GsModule.h"
#include "kit/runtime/OdArray.h"

// Paper and margins of one page, millimetres.
class OdGsPageParams {
public:
    OdGsPageParams() = default;
    OdGsPageParams(double width, double height) : m_width(width), m_height(height) {}
    double getPaperWidth() const { return m_width; }
    double getPaperHeight() const { return m_height; }
    void setPaperWidth(double v) { m_width = v; }
    void setPaperHeight(double v) { m_height = v; }
    double getLeftMargin() const { return m_left; }
    double getRightMargin() const { return m_right; }
    double getTopMargin() const { return m_top; }
    double getBottomMargin() const { return m_bottom; }
    void setMargins(double left, double right, double top, double bottom) {
        m_left = left;
        m_right = right;
        m_top = top;
        m_bottom = bottom;
    }

private:
    double m_width = 210, m_height = 297;
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
};

// What the export tells about its pages: prepared (all of them, before any is written), begun (just
// before page index is drawn; false stops the export there, pages already written stay) and ended.
class OdPdfExportPageReactor {
public:
    virtual void preparePage(int index) = 0;
    virtual bool beginPage(int index, const OdGsPageParams& page, bool lastPage) = 0;
    virtual void endPage(int index) = 0;

protected:
    ~OdPdfExportPageReactor() = default;
};

class PDFExportParams {
public:
    enum ExportFlags : std::uint32_t {
        kEmbededTTF = 0x001,
        kTTFTextAsGeometry = 0x002,
        kSHXTextAsGeometry = 0x004,
        kSimpleGeomOptimization = 0x008,
        kEmbededOptimizedTTF = 0x040,
        kFlateCompression = 0x100,
        kExportHyperlinks = 0x400,
        kZoomToExtentsMode = 0x800,
        kDefault = kEmbededOptimizedTTF | kFlateCompression | kZoomToExtentsMode
    };
    enum ColorPolicy { kNoPolicy = 0, kMono = 1, kGrayscale = 2 };

    void setDatabase(OdDbDatabase* db) { m_db = db; }
    OdDbDatabase* database() const { return m_db.get(); }
    // Layout names, one a page; pageParams()[i] is the paper of page i (a missing entry is A4).
    OdArray<OdString>& layouts() { return m_layouts; }
    const OdArray<OdString>& layouts() const { return m_layouts; }
    OdArray<OdGsPageParams>& pageParams() { return m_pages; }
    const OdArray<OdGsPageParams>& pageParams() const { return m_pages; }

    void setColorPolicy(ColorPolicy p) { m_policy = p; }
    ColorPolicy colorPolicy() const { return m_policy; }
    void setBackground(ODCOLORREF c) { m_background = c; }
    ODCOLORREF background() const { return m_background; }
    // 256 colours; null: the kit's palette for the background.
    void setPalette(const ODCOLORREF* palette) { m_palette = palette; }
    const ODCOLORREF* palette() const { return m_palette; }
    // Lineweights at this many times their size; 0 draws every line thin.
    void setLineWeightScale(double s) { m_lwScale = s; }
    double lineWeightScale() const { return m_lwScale; }
    void setExportFlags(std::uint32_t flags) { m_flags = flags; }
    std::uint32_t exportFlags() const { return m_flags; }
    void setGeomDPI(int dpi) { m_dpi = dpi; }
    int geomDPI() const { return m_dpi; }
    void setTitle(const OdString& s) { m_title = s; }
    void setAuthor(const OdString& s) { m_author = s; }
    void setCreator(const OdString& s) { m_creator = s; }
    const OdString& title() const { return m_title; }
    const OdString& author() const { return m_author; }
    const OdString& creator() const { return m_creator; }
    // The output: a file path, or memory (the sink the caller keeps; it takes precedence).
    void setOutput(const OdString& path) { m_path = path; }
    const OdString& output() const { return m_path; }
    void setOutputBuffer(std::string* sink) { m_sink = sink; }
    std::string* outputBuffer() const { return m_sink; }

private:
    OdDbDatabasePtr m_db;
    OdArray<OdString> m_layouts;
    OdArray<OdGsPageParams> m_pages;
    ColorPolicy m_policy = kNoPolicy;
    ODCOLORREF m_background = ODRGB(255, 255, 255);
    const ODCOLORREF* m_palette = nullptr;
    double m_lwScale = 1;
    std::uint32_t m_flags = kDefault;
    int m_dpi = 600;
    OdString m_title, m_author, m_creator;
    OdString m_path;
    std::string* m_sink = nullptr;
};

class OdPdfExport : public OdRxObject {
public:
    enum Result : unsigned {
        exOk = 0,
        exNullDatabase,
        exNoOutput,
        exCannotOpenOutput,
        exLayoutNotFound,
        exInvalidPageParams,
        exCancelled,
        exWriteError
    };
    // Writes the pages; exOk or the first failure (pages before a cancel stay in the document).
    unsigned exportPdf(PDFExportParams& params, OdPdfExportPageReactor* reactor = nullptr);
    OdString exportErrorToString(unsigned code) const;
};
using OdPdfExportPtr = OdSmartPtr<OdPdfExport>;

// The "TD_PdfExport" module: its exporter, and a PDF device for callers that drive one themselves.
class OdPdfExportModule : public OdGsModule {
public:
    OdPdfExportModule() : OdGsModule(kPdf) {}
    OdPdfExportPtr create();
};

// Makes the module (for module tables that register it under its name).
OdRxModule* odPdfExportModuleEntry();
