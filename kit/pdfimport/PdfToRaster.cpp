/*
 * Opens a PDF through MuPDF, from a path or from bytes in memory, and answers with its page count,
 * a page's size or a page drawn as a bitmap. Each public call builds its own Document, which holds
 * the MuPDF context and the opened file and drops both on return, so nothing is kept between calls
 * and each call parses the file again. Errors raised inside MuPDF end here as a count of 0, false
 * or a null image. Page numbers count from 0.
 */
#include "kit/pdfimport/PdfToRaster.h"

#include <mupdf/fitz.h>

#include <cmath>
#include <cstring>

ODRX_CONS_DEFINE_MEMBERS(OdPdf2ImageConverter, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdPdfToRasterServices, OdRxModule)

namespace {

// Compared with the page's pixel count before the pixmap is allocated, so a huge page or
// resolution costs no memory. An A4 page of 595 x 842 points at 300 dpi has about 8.7 million
// pixels, far below these 268,435,456. It is a double so that it meets a product of doubles that
// cannot wrap round.
constexpr double kMaxPixels = double(1 << 28);

// Swallows MuPDF's messages, which would otherwise go to the error output; callers learn of a
// failure by the return value alone.
void Quiet(void*, const char*) {}

// One opened document for the length of a call.
class Document {
public:
    // The file at path, or (with data) the PDF in data, which must outlive the document.
    Document(const OdString& path, const OdString& password, const std::string* data = nullptr) {
        // The null lock table makes this a context for one thread at a time. The last argument
        // limits MuPDF's cache of decoded resources to 64 MiB.
        m_ctx = fz_new_context(nullptr, nullptr, 64 << 20);
        if (!m_ctx)
            return;
        fz_set_warning_callback(m_ctx, &Quiet, nullptr);
        fz_set_error_callback(m_ctx, &Quiet, nullptr);
        // Converted before fz_try, which is built on setjmp: an error inside the block jumps out
        // without running the destructors of C++ objects made there.
        const std::string file = path.toUtf8(), secret = password.toUtf8();
        fz_context* ctx = m_ctx;
        fz_stream* stream = nullptr;
        // Keeps the pointer's value intact across the jump of a MuPDF error, so the fz_always
        // block sees a stream opened before the error.
        fz_var(stream);
        fz_try(ctx) {
            fz_register_document_handlers(ctx);
            if (data) {
                stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(data->data()), data->size());
                // The type is named because a stream has no file name to tell it by. The document
                // holds its own reference to the stream, which is why ours can be dropped below on
                // success too.
                m_doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
            } else {
                m_doc = fz_open_document(ctx, file.c_str());
            }
            // A password that does not open the file leaves 0 pages. PageSize and Convert then
            // refuse any page number by their range check, so a locked file needs no check of its
            // own there.
            if (fz_needs_password(ctx, m_doc) && !fz_authenticate_password(ctx, m_doc, secret.c_str()))
                m_pages = 0;
            else
                m_pages = fz_count_pages(ctx, m_doc);
        }
        fz_always(ctx) {
            if (stream)
                fz_drop_stream(ctx, stream);
        }
        // m_doc may be null here (opening failed) or set (counting failed); the destructor copes
        // with both.
        fz_catch(ctx) {
            m_pages = 0;
        }
    }
    ~Document() {
        if (m_ctx) {
            // The document goes first, as freeing it needs the context.
            if (m_doc)
                fz_drop_document(m_ctx, m_doc);
            fz_drop_context(m_ctx);
        }
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    int pages() const { return m_pages; }
    fz_context* ctx() const { return m_ctx; }
    fz_document* doc() const { return m_doc; }

private:
    fz_context* m_ctx = nullptr;
    fz_document* m_doc = nullptr;
    int m_pages = 0;
};

// Writes the size only once the page has loaded, so both outputs are untouched when it returns
// false. The size is the difference of the box's corners, whatever its origin.
bool PageSize(Document& d, int page, double& widthPt, double& heightPt) {
    if (page < 0 || page >= d.pages())
        return false;
    fz_context* ctx = d.ctx();
    fz_page* p = nullptr;
    fz_var(p);
    bool ok = false;
    fz_try(ctx) {
        p = fz_load_page(ctx, d.doc(), page);
        const fz_rect bounds = fz_bound_page(ctx, p);
        widthPt = bounds.x1 - bounds.x0;
        heightPt = bounds.y1 - bounds.y0;
        ok = true;
    }
    fz_always(ctx) {
        if (p)
            fz_drop_page(ctx, p);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// Declared ahead for the public methods; the body follows in a second unnamed namespace, which is
// the same one within a source file.
OdGiRasterImagePtr Convert(Document& d, int page, double dpi);

}  // namespace

int OdPdf2ImageConverter::pageCount(const OdString& path, const OdString& password) {
    return Document(path, password).pages();
}

int OdPdf2ImageConverter::pageCountOfData(const std::string& pdf, const OdString& password) {
    // The pointer, not the text, selects reading from memory: empty data is still opened as data
    // and never as an empty path.
    return Document(OdString(), password, &pdf).pages();
}

bool OdPdf2ImageConverter::pageSize(const OdString& path, int page, double& widthPt, double& heightPt,
                                    const OdString& password) {
    Document d(path, password);
    return PageSize(d, page, widthPt, heightPt);
}

bool OdPdf2ImageConverter::pageSizeOfData(const std::string& pdf, int page, double& widthPt, double& heightPt,
                                          const OdString& password) {
    Document d(OdString(), password, &pdf);
    return PageSize(d, page, widthPt, heightPt);
}

OdGiRasterImagePtr OdPdf2ImageConverter::convertPdfToRaster(const OdString& path, int page, double dpi,
                                                            const OdString& password) {
    // Written as a negation so that NaN is refused along with zero and negative values; infinity
    // needs the second test. The file is not opened for a resolution that cannot be used.
    if (!(dpi > 0) || !std::isfinite(dpi))
        return OdGiRasterImagePtr();
    Document d(path, password);
    return Convert(d, page, dpi);
}

OdGiRasterImagePtr OdPdf2ImageConverter::convertPdfDataToRaster(const std::string& pdf, int page, double dpi,
                                                                const OdString& password) {
    if (!(dpi > 0) || !std::isfinite(dpi))
        return OdGiRasterImagePtr();
    Document d(OdString(), password, &pdf);
    return Convert(d, page, dpi);
}

namespace {

OdGiRasterImagePtr Convert(Document& d, int page, double dpi) {
    // Also catches a document that failed to open, as its count is 0.
    if (page < 0 || page >= d.pages())
        return OdGiRasterImagePtr();
    fz_context* ctx = d.ctx();
    OdGiRasterImagePtr result;
    fz_pixmap* pix = nullptr;
    fz_page* p = nullptr;
    fz_var(pix);
    fz_var(p);
    fz_try(ctx) {
        p = fz_load_page(ctx, d.doc(), page);
        const fz_rect bounds = fz_bound_page(ctx, p);
        // A PDF point is 1/72 inch, so 144 dpi gives a scale of 2 and a 595 x 842 page becomes
        // 1190 x 1684 pixels.
        const double scale = dpi / 72.0;
        const double pixels = (bounds.x1 - bounds.x0) * scale * (bounds.y1 - bounds.y0) * scale;
        if (pixels > 0 && pixels <= kMaxPixels) {
            // The final 0 asks for no alpha channel, which makes MuPDF paint on white instead of
            // leaving bare paper transparent.
            pix = fz_new_pixmap_from_page(ctx, p, fz_scale(float(scale), float(scale)), fz_device_rgb(ctx), 0);
            const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
            const int n = fz_pixmap_components(ctx, pix);
            const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
            const unsigned char* samples = fz_pixmap_samples(ctx, pix);
            auto* image = new OdGiRasterImageBuffer(std::uint32_t(w), std::uint32_t(h), OdGiRasterImageBuffer::bgr24());
            result = OdGiRasterImagePtr(image);
            for (int y = 0; y < h; ++y) {
                // Rows are found by the stride in bytes and pixels by the component count, so
                // neither is assumed to be tightly packed. The swap turns RGB into the image's
                // BGR: red, FF 00 00, is stored as 00 00 FF.
                const unsigned char* in = samples + std::ptrdiff_t(y) * stride;
                std::uint8_t* out = image->row(std::uint32_t(y));
                for (int x = 0; x < w; ++x, in += n, out += 3) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                }
            }
        }
    }
    fz_always(ctx) {
        if (pix)
            fz_drop_pixmap(ctx, pix);
        if (p)
            fz_drop_page(ctx, p);
    }
    fz_catch(ctx) {
        result = OdGiRasterImagePtr();
    }
    return result;
}

}  // namespace

OdPdf2ImageConverterPtr OdPdfToRasterServices::createConverter() {
    return OdPdf2ImageConverter::createObject();
}

OdRxModule* odPdfToRasterModuleEntry() {
    return new OdPdfToRasterServices();
}
