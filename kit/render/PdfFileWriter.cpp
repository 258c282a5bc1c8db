#include "kit/render/PdfFileWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "kit/fonts/TrueTypeFace.h"
#include "kit/render/VectorFileText.h"
#include "kit/render/VectorOutputFile.h"
#include "platform/core/Utf8.h"

namespace {

// A text of the document information: plain ASCII as a literal, anything else as UTF-16BE with its
// byte-order mark, so readers show Chinese titles.
std::string odPdfTextString(const std::string& utf8) {
    bool ascii = true;
    for (unsigned char c : utf8)
        if (c >= 0x80 || c < 0x20)
            ascii = false;
    if (ascii) {
        std::string s = "(";
        for (char c : utf8) {
            if (c == '(' || c == ')' || c == '\\')
                s += '\\';
            s += c;
        }
        return s + ")";
    }
    std::u16string units = u"\xFEFF";
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = np::NextUtf8(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units += char16_t(0xD800 + (cp >> 10));
            units += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            units += char16_t(cp);
        }
    }
    static const char* hex = "0123456789ABCDEF";
    std::string s = "<";
    for (char16_t u : units)
        for (int shift : {12, 8, 4, 0})
            s += hex[(u >> shift) & 0xF];
    return s + ">";
}

// Page content is cut into chunks of about this size, each compressed on a thread of its own and
// written as soon as it and those before it are done: the file grows as the page is painted, and what
// is held meanwhile is a few chunks, never the page. Each of up to six workers holds a chunk and its
// compressed copy, and a spare keeps both buffers: a quarter of a megabyte keeps that below 5 MB
// (at a megabyte it was over 20 MB of a large drawing's export) and compresses as well.
constexpr std::size_t kChunkBytes = std::size_t(256) << 10;
// Forms keep their coordinates within this reach of their origin (the painter sees to it).
constexpr double kFormReach = 3e5;

// The fastest level: about four times sooner than the default, the file a little larger.
constexpr int kLevel = Z_BEST_SPEED;

// data compressed into out (whose room is kept for the next use); false when zlib refused.
bool deflateInto(const std::string& data, std::string& out) {
    uLongf size = compressBound(uLong(data.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), kLevel) != Z_OK) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

void appendMatrix(std::string& s, const double m[6]) {
    for (int i = 0; i < 6; ++i) {
        odAppendReal(s, m[i]);
        s += ' ';
    }
}

void appendColor(std::string& s, ODCOLORREF c, const char* op) {
    for (unsigned v : {ODGETRED(c), ODGETGREEN(c), ODGETBLUE(c)}) {
        odAppendCoord(s, v / 255.0);
        s += ' ';
    }
    s += op;
    s += '\n';
}

// The graphics state a content stream has set, as far as this writer knows it.
struct State {
    static constexpr std::int64_t kUnknown = -1;
    std::int64_t stroke = kUnknown, fill = kUnknown, alpha = kUnknown;
    double width = -1;
};

// Content that must end up as one stream object (a form's), compressed a stretch at a time as it
// grows: what is held is its compressed part and the stretch being written.
class StreamPacker {
public:
    StreamPacker() = default;
    ~StreamPacker() {
        if (m_open)
            deflateEnd(&m_z);
    }
    // Never moved: zlib's state points back at its stream.
    StreamPacker(const StreamPacker&) = delete;
    StreamPacker& operator=(const StreamPacker&) = delete;

    // data compressed onto what came before it and emptied; last: the stream ends with it. False when
    // zlib refused (then and ever after).
    bool add(std::string& data, bool last) {
        if (!m_open && !m_failed) {
            m_open = deflateInit(&m_z, kLevel) == Z_OK;
            m_failed = !m_open;
        }
        if (m_failed)
            return false;
        m_z.next_in = reinterpret_cast<Bytef*>(data.data());
        m_z.avail_in = uInt(data.size());
        for (;;) {
            std::size_t at = m_packed.size();
            std::size_t room = std::max<std::size_t>(std::size_t(1) << 16, deflateBound(&m_z, m_z.avail_in));
            m_packed.resize(at + room);
            m_z.next_out = reinterpret_cast<Bytef*>(m_packed.data() + at);
            m_z.avail_out = uInt(room);
            int res = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            m_packed.resize(at + room - m_z.avail_out);
            if (res == Z_STREAM_END || (!last && res == Z_OK && m_z.avail_in == 0 && m_z.avail_out > 0))
                break;
            if (res != Z_OK && res != Z_BUF_ERROR) {
                m_failed = true;
                return false;
            }
        }
        data.clear();
        return true;
    }
    const std::string& packed() const { return m_packed; }

private:
    z_stream m_z{};
    bool m_open = false, m_failed = false;
    std::string m_packed;
};

// A content stream being written: the page's or a form's.
struct Stream {
    int id = 0;  // the form's object (0 for the page)
    std::string content;
    std::vector<State> states{State{}};
    std::unique_ptr<StreamPacker> packer;  // a form's content compressed so far, once it is large
};

// A stretch of page content on its way to the file: compressed on a worker, then written.
struct Chunk {
    std::string raw, packed;
    bool packedOk = false;
};

// One embedded font of a face: up to 256 of its glyphs, with the characters they stand for.
struct GlyphFont {
    int id = 0;
    std::vector<unsigned> glyphs;
    std::vector<std::u32string> text;
    std::vector<long> widths;  // advances in whole thousandths of an em (cut, as Cairo's files did)
};

struct FaceFonts {
    OdTrueTypeFacePtr face;  // kept alive for its path
    std::map<unsigned, std::pair<int, int>> codes;  // glyph -> (index into fonts, code)
    std::vector<GlyphFont> fonts;
};

}  // namespace

struct OdPdfFileWriter::Impl {
    OdVectorOutputFile file;
    std::vector<long long> offsets{0};  // by object number
    std::vector<int> pages;
    std::string creator, title, author;

    // The page being drawn, and the forms open inside it (innermost last).
    bool inPage = false;
    double pageWidth = 0, pageHeight = 0;
    std::vector<Stream> streams;
    std::string path;  // the path being built
    // The page's chunks being compressed, oldest first; finished ones go to the file in this order.
    std::deque<std::pair<std::unique_ptr<Chunk>, std::future<void>>> pending;
    std::vector<std::unique_ptr<Chunk>> spare;  // written chunks whose buffers serve again
    std::vector<int> contents;  // the page's content objects written so far
    std::size_t maxPending = 2;

    // Named resources every page and form shares.
    std::map<int, std::string> alphas;  // ExtGState by alpha
    std::vector<int> xobjects, shadings;
    std::map<std::pair<const OdGiImageData*, bool>, int> images;  // of the page being drawn
    std::map<const OdTrueTypeFace*, FaceFonts> faces;
    std::vector<std::pair<const OdTrueTypeFace*, int>> fontOrder;  // (face, font index) by creation

    Stream& top() { return streams.back(); }
    State& state() { return top().states.back(); }
    std::string& out() { return top().content; }

    void write(const std::string& s) { file.write(s); }

    int newId() {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void writeObject(int id, const std::string& dict, const std::string* stream = nullptr, bool compressed = false) {
        offsets[std::size_t(id)] = file.offset();
        std::string head;
        odAppendInt(head, id);
        head += " 0 obj\n";
        if (!stream) {
            head += dict;
            head += "\nendobj\n";
            write(head);
            return;
        }
        head += "<< ";
        head += dict;
        head += " /Length ";
        odAppendInt(head, static_cast<long long>(stream->size()));
        if (compressed)
            head += " /Filter /FlateDecode";
        head += " >>\nstream\n";
        write(head);
        write(*stream);
        write("\nendstream\nendobj\n");
    }

    void writeStream(int id, const std::string& dict, const std::string& data) {
        std::string packed;
        if (!deflateInto(data, packed)) {
            file.fail();
            return;
        }
        writeObject(id, dict, &packed, true);
    }

    // The oldest chunk, once compressed, written as a content object of the page.
    void writeOldestChunk() {
        auto& [chunk, done] = pending.front();
        done.get();
        if (!chunk->packedOk) {
            file.fail();
        } else {
            int id = newId();
            writeObject(id, "", &chunk->packed, true);
            contents.push_back(id);
        }
        chunk->raw.clear();
        chunk->packed.clear();
        spare.push_back(std::move(chunk));
        pending.pop_front();
    }

    // The page content so far goes to a worker to be compressed; what the workers have finished, in
    // order, goes to the file. Painting waits while as many chunks as there are workers for are open.
    void cutChunk() {
        while (!pending.empty() && pending.front().second.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            writeOldestChunk();
        while (pending.size() >= maxPending)
            writeOldestChunk();
        std::unique_ptr<Chunk> chunk;
        if (spare.empty()) {
            chunk = std::make_unique<Chunk>();
            chunk->raw.reserve(kChunkBytes + kChunkBytes / 4);
        } else {
            chunk = std::move(spare.back());
            spare.pop_back();
        }
        chunk->raw.swap(out());
        Chunk* c = chunk.get();
        // Without a thread to start, the chunk is compressed where it is waited for.
        std::future<void> done = std::async(std::launch::async | std::launch::deferred,
                                            [c] { c->packedOk = deflateInto(c->raw, c->packed); });
        pending.emplace_back(std::move(chunk), std::move(done));
    }

    // A form's content, once large, is compressed as it grows.
    void packForm() {
        Stream& form = top();
        if (!form.packer)
            form.packer = std::make_unique<StreamPacker>();
        if (!form.packer->add(form.content, false))
            file.fail();
    }

    // Whether there is a path to paint on a page; a path built outside one is dropped.
    bool pathToPaint() {
        if (inPage && !path.empty())
            return true;
        path.clear();
        return false;
    }

    void painted() {
        path.clear();
        if (out().size() < kChunkBytes)
            return;
        if (streams.size() == 1)
            cutChunk();
        else
            packForm();
    }

    void setAlpha(std::uint8_t a) {
        if (state().alpha == a)
            return;
        state().alpha = a;
        std::string& s = out();
        s += "/Ga";
        odAppendInt(s, a);
        s += " gs\n";
        if (!alphas.count(a)) {
            std::string d = "<< /CA ";
            odAppendReal(d, a / 255.0);
            d += " /ca ";
            odAppendReal(d, a / 255.0);
            d += " >>";
            alphas[a] = d;
        }
    }
    void setStroke(ODCOLORREF c) {
        if (state().stroke == std::int64_t(c & 0xFFFFFF))
            return;
        state().stroke = std::int64_t(c & 0xFFFFFF);
        appendColor(out(), c, "RG");
    }
    void setFill(ODCOLORREF c) {
        if (state().fill == std::int64_t(c & 0xFFFFFF))
            return;
        state().fill = std::int64_t(c & 0xFFFFFF);
        appendColor(out(), c, "rg");
    }
    void setWidth(double w) {
        if (state().width == w)
            return;
        state().width = w;
        odAppendCoord(out(), w);
        out() += " w\n";
    }

    // The embedded font and code of a glyph of a face, made on first use.
    std::pair<int, int> codeOf(const OdTrueTypeFacePtr& face, unsigned glyph, char32_t ch) {
        FaceFonts& ff = faces[face.get()];
        if (!ff.face)
            ff.face = face;
        auto it = ff.codes.find(glyph);
        if (it != ff.codes.end())
            return it->second;
        if (ff.fonts.empty() || ff.fonts.back().glyphs.size() >= 256) {
            ff.fonts.push_back(GlyphFont{newId(), {}, {}, {}});
            fontOrder.emplace_back(face.get(), int(ff.fonts.size() - 1));
        }
        GlyphFont& font = ff.fonts.back();
        std::pair<int, int> code{int(ff.fonts.size() - 1), int(font.glyphs.size())};
        font.glyphs.push_back(glyph);
        font.text.push_back(ch ? std::u32string(1, ch) : std::u32string());
        font.widths.push_back(long(std::floor(face->advance(glyph) * 1000 + 1e-6)));
        ff.codes.emplace(glyph, code);
        return code;
    }

    void writeFonts();
    void writeFont(FT_Face ft, const GlyphFont& font);
};

namespace {

// A compact font of the glyphs of one font of a face, as readers draw embedded fonts: glyph outlines
// as charstrings in units of a thousandth of an em, named g0, g1, ... after their codes.
class CompactFont {
public:
    explicit CompactFont(double unitsPerEm) : m_scale(1000.0 / unitsPerEm) {}

    // The glyph's charstring from its outline (null for a glyph without one); its advance in font units.
    void addGlyph(const FT_Outline* outline, long advance) {
        m_cs.clear();
        m_x = m_y = 0;
        m_width = std::lround(double(advance) * m_scale);
        m_widthPending = true;
        if (outline) {
            FT_Outline_Funcs funcs{moveCb, lineCb, conicCb, cubicCb, 0, 0};
            FT_Outline_Decompose(const_cast<FT_Outline*>(outline), &funcs, this);
        }
        takeWidth();
        m_cs += char(14);  // endchar
        m_glyphs.push_back(m_cs);
    }
    // The box of every glyph, thousandths of an em.
    long box(int i) const { return m_box[i]; }

    std::string bytes(const std::string& name) const {
        std::vector<std::string> names{name}, strings, glyphs{std::string(1, char(14))};
        for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
            strings.push_back("g" + std::to_string(i));
            glyphs.push_back(m_glyphs[i]);
        }
        std::string nameIndex = index(names), stringIndex = index(strings), globalSubrs = index({});
        std::string charset(1, '\0');
        for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
            unsigned sid = unsigned(391 + i);
            charset += char(sid >> 8);
            charset += char(sid & 0xFF);
        }
        std::string charStrings = index(glyphs);
        // defaultWidthX 0, nominalWidthX 0: each glyph gives its width.
        const std::string priv = {char(139), char(20), char(139), char(21)};
        const std::size_t topSize = 4 * 5 + 1 + 6 + 6 + 11;
        const std::size_t topIndexSize = 2 + 1 + 2 * 4 + topSize;
        std::size_t at = 4 + nameIndex.size() + topIndexSize + stringIndex.size() + globalSubrs.size();
        std::size_t charsetAt = at, charStringsAt = charsetAt + charset.size(),
                    privateAt = charStringsAt + charStrings.size();
        std::string top;
        for (int i = 0; i < 4; ++i)
            int32(top, m_box[i]);
        top += char(5);  // FontBBox
        int32(top, long(charsetAt));
        top += char(15);
        int32(top, long(charStringsAt));
        top += char(17);
        int32(top, long(priv.size()));
        int32(top, long(privateAt));
        top += char(18);
        std::string out = {char(1), char(0), char(4), char(4)};
        out += nameIndex;
        out += index({top});
        out += stringIndex;
        out += globalSubrs;
        out += charset;
        out += charStrings;
        out += priv;
        return out;
    }

private:
    static void int32(std::string& s, long v) {
        s += char(29);
        for (int shift = 24; shift >= 0; shift -= 8)
            s += char((static_cast<unsigned long>(v) >> shift) & 0xFF);
    }
    static std::string index(const std::vector<std::string>& items) {
        std::string s;
        s += char(items.size() >> 8);
        s += char(items.size() & 0xFF);
        if (items.empty())
            return s;
        s += char(4);
        unsigned long offset = 1;
        auto put = [&s](unsigned long v) {
            for (int shift = 24; shift >= 0; shift -= 8)
                s += char((v >> shift) & 0xFF);
        };
        put(offset);
        for (const std::string& item : items) {
            offset += item.size();
            put(offset);
        }
        for (const std::string& item : items)
            s += item;
        return s;
    }
    // A 16.16 operand.
    void fixed(long long v) {
        m_cs += char(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            m_cs += char((static_cast<unsigned long long>(v) >> shift) & 0xFF);
    }
    void takeWidth() {
        if (!m_widthPending)
            return;
        m_widthPending = false;
        fixed(static_cast<long long>(m_width) * 65536);
    }
    // Points in 16.16 thousandths of an em; operands are what they move by from the last point.
    long long toFixed(double v) const { return std::llround(v * m_scale * 65536); }
    void point(double x, double y) {
        long long fx = toFixed(x), fy = toFixed(y);
        fixed(fx - m_x);
        fixed(fy - m_y);
        m_x = fx;
        m_y = fy;
        long bx = long(fx / 65536), by = long(fy / 65536);
        m_box[0] = std::min(m_box[0], bx - 1);
        m_box[1] = std::min(m_box[1], by - 1);
        m_box[2] = std::max(m_box[2], bx + 1);
        m_box[3] = std::max(m_box[3], by + 1);
    }
    static int moveCb(const FT_Vector* to, void* user) {
        auto* f = static_cast<CompactFont*>(user);
        f->takeWidth();
        f->point(double(to->x), double(to->y));
        f->m_cs += char(21);  // rmoveto
        f->m_px = double(to->x);
        f->m_py = double(to->y);
        return 0;
    }
    static int lineCb(const FT_Vector* to, void* user) {
        auto* f = static_cast<CompactFont*>(user);
        f->point(double(to->x), double(to->y));
        f->m_cs += char(5);  // rlineto
        f->m_px = double(to->x);
        f->m_py = double(to->y);
        return 0;
    }
    static int conicCb(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* f = static_cast<CompactFont*>(user);
        double cx = double(c->x), cy = double(c->y), tx = double(to->x), ty = double(to->y);
        f->point(f->m_px + 2.0 / 3 * (cx - f->m_px), f->m_py + 2.0 / 3 * (cy - f->m_py));
        f->point(tx + 2.0 / 3 * (cx - tx), ty + 2.0 / 3 * (cy - ty));
        f->point(tx, ty);
        f->m_cs += char(8);  // rrcurveto
        f->m_px = tx;
        f->m_py = ty;
        return 0;
    }
    static int cubicCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* f = static_cast<CompactFont*>(user);
        f->point(double(c1->x), double(c1->y));
        f->point(double(c2->x), double(c2->y));
        f->point(double(to->x), double(to->y));
        f->m_cs += char(8);
        f->m_px = double(to->x);
        f->m_py = double(to->y);
        return 0;
    }

    double m_scale;
    std::string m_cs;
    long long m_x = 0, m_y = 0;
    double m_px = 0, m_py = 0;  // the last point in font units
    long m_width = 0;
    bool m_widthPending = false;
    long m_box[4] = {0, 0, 0, 0};
    std::vector<std::string> m_glyphs;
};

void appendUtf16(std::string& s, const std::u32string& text) {
    for (char32_t c : text) {
        if (c >= 0x10000) {
            c -= 0x10000;
            odAppendHex(s, unsigned(0xD800 + (c >> 10)), 4);
            odAppendHex(s, unsigned(0xDC00 + (c & 0x3FF)), 4);
        } else {
            odAppendHex(s, unsigned(c), 4);
        }
    }
}

}  // namespace

void OdPdfFileWriter::Impl::writeFont(FT_Face ft, const GlyphFont& font) {
    CompactFont cff(ft && ft->units_per_EM > 0 ? double(ft->units_per_EM) : 1000.0);
    std::string widths = "[", differences = "[0";
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        if (ft && FT_Load_Glyph(ft, font.glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            cff.addGlyph(&ft->glyph->outline, ft->glyph->advance.x);
        else
            cff.addGlyph(nullptr, 0);
        odAppendInt(widths, font.widths[i]);
        widths += ' ';
        differences += " /g";
        odAppendInt(differences, static_cast<long long>(i));
    }
    widths += "]";
    differences += "]";
    std::string name = "NPF";
    odAppendInt(name, font.id);
    int fileId = newId();
    writeStream(fileId, "/Subtype /Type1C", cff.bytes(name));
    std::string box;
    for (int i = 0; i < 4; ++i) {
        odAppendInt(box, cff.box(i));
        box += ' ';
    }
    int descriptor = newId();
    std::string d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + box +
                    "] /ItalicAngle 0 /Ascent ";
    odAppendInt(d, cff.box(3));
    d += " /Descent ";
    odAppendInt(d, cff.box(1));
    d += " /CapHeight ";
    odAppendInt(d, cff.box(3));
    d += " /StemV 80 /FontFile3 ";
    odAppendInt(d, fileId);
    d += " 0 R >>";
    writeObject(descriptor, d);
    // The characters of the codes, so text is found and copied.
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    std::vector<std::size_t> mapped;
    for (std::size_t i = 0; i < font.text.size(); ++i)
        if (!font.text[i].empty())
            mapped.push_back(i);
    for (std::size_t at = 0; at < mapped.size(); at += 100) {
        std::size_t n = std::min<std::size_t>(100, mapped.size() - at);
        odAppendInt(cmap, static_cast<long long>(n));
        cmap += " beginbfchar\n";
        for (std::size_t k = at; k < at + n; ++k) {
            cmap += '<';
            odAppendHex(cmap, unsigned(mapped[k]), 2);
            cmap += "> <";
            appendUtf16(cmap, font.text[mapped[k]]);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    int cmapId = newId();
    writeStream(cmapId, "", cmap);
    std::string f = "<< /Type /Font /Subtype /Type1 /BaseFont /" + name + " /FirstChar 0 /LastChar ";
    odAppendInt(f, static_cast<long long>(font.glyphs.size()) - 1);
    f += " /Widths " + widths + " /Encoding << /Type /Encoding /Differences " + differences + " >> /FontDescriptor ";
    odAppendInt(f, descriptor);
    f += " 0 R /ToUnicode ";
    odAppendInt(f, cmapId);
    f += " 0 R >>";
    writeObject(font.id, f);
}

void OdPdfFileWriter::Impl::writeFonts() {
    if (faces.empty())
        return;
    // A FreeType face of its own for each font file: the painters' faces are set to sizes and
    // transforms by whoever draws with them meanwhile.
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        lib = nullptr;
    for (auto& [key, ff] : faces) {
        FT_Face ft = nullptr;
        if (lib && FT_New_Face(lib, ff.face->path().c_str(), ff.face->faceIndex(), &ft) != 0)
            ft = nullptr;
        for (const GlyphFont& font : ff.fonts)
            writeFont(ft, font);
        if (ft)
            FT_Done_Face(ft);
    }
    if (lib)
        FT_Done_FreeType(lib);
}

OdPdfFileWriter::OdPdfFileWriter() : m_impl(std::make_unique<Impl>()) {}

OdPdfFileWriter::~OdPdfFileWriter() {
    finish();
}

bool OdPdfFileWriter::open(const std::string& path, const std::string& creator) {
    if (!m_impl->file.open(path))
        return false;
    return start(creator);
}

bool OdPdfFileWriter::openMemory(std::string* sink, const std::string& creator) {
    if (!m_impl->file.openMemory(sink))
        return false;
    return start(creator);
}

void OdPdfFileWriter::setInfo(const std::string& title, const std::string& author, const std::string& creator) {
    m_impl->title = title;
    m_impl->author = author;
    m_impl->creator = creator;
}

bool OdPdfFileWriter::start(const std::string& creator) {
    Impl& m = *m_impl;
    // Enough workers to keep up with the painting thread on most machines, few enough chunks held.
    m.maxPending = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 6);
    m.creator = creator;
    // 1 the catalogue, 2 the page tree, 3 the shared resources, 4 the document information.
    for (int i = 0; i < 4; ++i)
        m.newId();
    m.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    return !m.file.failed();
}

void OdPdfFileWriter::abandon() {
    Impl& m = *m_impl;
    // The workers still hold chunks of the page: they end before the file goes.
    // (One already taken may be left when memory ran out while it was written.)
    for (auto& p : m.pending)
        if (p.second.valid())
            p.second.wait();
    m.pending.clear();
    m.file.fail();
    m.file.close();
}

bool OdPdfFileWriter::isOpen() const {
    return m_impl->file.isOpen();
}

void OdPdfFileWriter::beginPage(double width, double height) {
    Impl& m = *m_impl;
    if (m.inPage)
        endPage();
    m.inPage = true;
    m.pageHeight = height;
    m.streams.clear();
    m.streams.emplace_back();
    m.path.clear();
    // Device units: points, y down from the top-left corner; lines end and join round.
    std::string& s = m.out();
    s = "1 0 0 -1 0 ";
    odAppendCoord(s, height);
    s += " cm\n1 J 1 j\n";
    State& st = m.state();
    st.stroke = st.fill = 0;
    st.alpha = 255;
    st.width = 1;
    m.pageWidth = width;
}

void OdPdfFileWriter::endPage() {
    Impl& m = *m_impl;
    if (!m.inPage)
        return;
    while (m.streams.size() > 1)
        endForm();
    m.cutChunk();
    while (!m.pending.empty())
        m.writeOldestChunk();
    m.spare.clear();
    std::string contents = "[";
    for (int id : m.contents) {
        odAppendInt(contents, id);
        contents += " 0 R ";
    }
    contents += "]";
    m.contents.clear();
    int page = m.newId();
    std::string d = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    odAppendCoord(d, m.pageWidth);
    d += ' ';
    odAppendCoord(d, m.pageHeight);
    d += "] /Resources 3 0 R /Contents " + contents + " >>";
    m.writeObject(page, d);
    m.pages.push_back(page);
    m.images.clear();
    m.streams.clear();
    m.inPage = false;
}

bool OdPdfFileWriter::finish() {
    Impl& m = *m_impl;
    if (!m.file.isOpen())
        return false;
    endPage();
    m.writeFonts();
    std::string res = "<< /ExtGState <<";
    for (const auto& [a, d] : m.alphas) {
        res += " /Ga";
        odAppendInt(res, a);
        res += ' ' + d;
    }
    // Each named after its object: /X12 12 0 R.
    auto named = [&res](const char* prefix, int id) {
        res += " /";
        res += prefix;
        odAppendInt(res, id);
        res += ' ';
        odAppendInt(res, id);
        res += " 0 R";
    };
    res += " >> /XObject <<";
    for (int id : m.xobjects)
        named("X", id);
    res += " >> /Shading <<";
    for (int id : m.shadings)
        named("Sh", id);
    res += " >> /Font <<";
    for (const auto& [face, index] : m.fontOrder)
        named("T", m.faces[face].fonts[std::size_t(index)].id);
    res += " >> >>";
    m.writeObject(3, res);
    std::string kids = "<< /Type /Pages /Kids [";
    for (int p : m.pages) {
        odAppendInt(kids, p);
        kids += " 0 R ";
    }
    kids += "] /Count ";
    odAppendInt(kids, static_cast<long long>(m.pages.size()));
    kids += " >>";
    m.writeObject(2, kids);
    m.writeObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string info = "<< /Creator " + odPdfTextString(m.creator) + " /Producer " + odPdfTextString(m.creator);
    if (!m.title.empty())
        info += " /Title " + odPdfTextString(m.title);
    if (!m.author.empty())
        info += " /Author " + odPdfTextString(m.author);
    m.writeObject(4, info + " >>");
    long long xref = m.file.offset();
    std::string x = "xref\n0 ";
    odAppendInt(x, static_cast<long long>(m.offsets.size()));
    x += "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < m.offsets.size(); ++i) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%010lld 00000 n \n", m.offsets[i]);
        x += buf;
        if (x.size() >= kChunkBytes) {
            m.write(x);
            x.clear();
        }
    }
    x += "trailer\n<< /Size ";
    odAppendInt(x, static_cast<long long>(m.offsets.size()));
    x += " /Root 1 0 R /Info 4 0 R >>\nstartxref\n";
    odAppendInt(x, xref);
    x += "\n%%EOF\n";
    m.write(x);
    bool ok = m.file.close();
    m.faces.clear();
    m.fontOrder.clear();
    return ok;
}

void OdPdfFileWriter::save() {
    Impl& m = *m_impl;
    if (!m.inPage)
        return;
    m.top().states.push_back(m.state());
    m.out() += "q\n";
}

void OdPdfFileWriter::restore() {
    Impl& m = *m_impl;
    if (!m.inPage || m.top().states.size() < 2)
        return;
    m.top().states.pop_back();
    m.out() += "Q\n";
}

void OdPdfFileWriter::moveTo(double x, double y) {
    std::string& p = m_impl->path;
    odAppendCoord(p, x);
    p += ' ';
    odAppendCoord(p, y);
    p += " m\n";
}

void OdPdfFileWriter::lineTo(double x, double y) {
    std::string& p = m_impl->path;
    odAppendCoord(p, x);
    p += ' ';
    odAppendCoord(p, y);
    p += " l\n";
}

void OdPdfFileWriter::closePath() {
    m_impl->path += "h\n";
}

void OdPdfFileWriter::rectangle(double x, double y, double w, double h) {
    std::string& p = m_impl->path;
    odAppendCoord(p, x);
    p += ' ';
    odAppendCoord(p, y);
    p += ' ';
    odAppendCoord(p, w);
    p += ' ';
    odAppendCoord(p, h);
    p += " re\n";
}

void OdPdfFileWriter::stroke(ODCOLORREF color, std::uint8_t alpha, double width) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    m.setAlpha(alpha);
    m.setStroke(color);
    m.setWidth(width);
    m.out() += m.path;
    m.out() += "S\n";
    m.painted();
}

void OdPdfFileWriter::fill(ODCOLORREF color, std::uint8_t alpha, bool evenOdd, double outlineWidth) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    m.setAlpha(alpha);
    m.setFill(color);
    if (outlineWidth > 0) {
        m.setStroke(color);
        m.setWidth(outlineWidth);
    }
    m.out() += m.path;
    m.out() += outlineWidth > 0 ? (evenOdd ? "B*\n" : "B\n") : (evenOdd ? "f*\n" : "f\n");
    m.painted();
}

void OdPdfFileWriter::fillGradient(double x0, double y0, double x1, double y1, ODCOLORREF from, ODCOLORREF to) {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    int id = m.newId();
    std::string d = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [";
    for (double v : {x0, y0, x1, y1}) {
        odAppendCoord(d, v);
        d += ' ';
    }
    d += "] /Function << /FunctionType 2 /Domain [0 1] /C0 [";
    for (unsigned v : {ODGETRED(from), ODGETGREEN(from), ODGETBLUE(from)}) {
        odAppendCoord(d, v / 255.0);
        d += ' ';
    }
    d += "] /C1 [";
    for (unsigned v : {ODGETRED(to), ODGETGREEN(to), ODGETBLUE(to)}) {
        odAppendCoord(d, v / 255.0);
        d += ' ';
    }
    d += "] /N 1 >> /Extend [true true] >>";
    m.writeObject(id, d);
    m.shadings.push_back(id);
    m.setAlpha(255);
    std::string& s = m.out();
    s += "q\n";
    s += m.path;
    s += "W* n /Sh";
    odAppendInt(s, id);
    s += " sh\nQ\n";
    m.painted();
}

void OdPdfFileWriter::clip() {
    Impl& m = *m_impl;
    if (!m.pathToPaint())
        return;
    m.out() += m.path;
    m.out() += "W n\n";
    m.path.clear();
}

void OdPdfFileWriter::setDash(const double* dashes, int count) {
    Impl& m = *m_impl;
    if (!m.inPage)
        return;
    std::string& s = m.out();
    s += '[';
    for (int i = 0; i < count; ++i) {
        odAppendCoord(s, dashes[i]);
        s += ' ';
    }
    s += "] 0 d\n";
}

void OdPdfFileWriter::drawImage(const OdGiImageData& image, const double m6[6], bool smooth) {
    Impl& m = *m_impl;
    if (!m.inPage || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
        return;
    auto key = std::make_pair(&image, smooth);
    auto it = m.images.find(key);
    if (it == m.images.end()) {
        // Straight colours beside their coverage, as the file keeps them (the pixels are premultiplied).
        std::size_t n = std::size_t(image.width) * std::size_t(image.height);
        std::string rgb(n * 3, '\0'), alpha(n, '\0');
        bool opaque = true;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t px = image.pixels[i];
            unsigned a = px >> 24;
            auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            rgb[i * 3] = char(un((px >> 16) & 0xFF));
            rgb[i * 3 + 1] = char(un((px >> 8) & 0xFF));
            rgb[i * 3 + 2] = char(un(px & 0xFF));
            alpha[i] = char(a);
            opaque = opaque && a == 255;
        }
        std::string size = "/Width ";
        odAppendInt(size, image.width);
        size += " /Height ";
        odAppendInt(size, image.height);
        size += " /BitsPerComponent 8";
        size += smooth ? " /Interpolate true" : " /Interpolate false";
        std::string d = "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB";
        if (!opaque) {
            int mask = m.newId();
            m.writeStream(mask, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray", alpha);
            d += " /SMask ";
            odAppendInt(d, mask);
            d += " 0 R";
        }
        int id = m.newId();
        m.writeStream(id, d, rgb);
        m.xobjects.push_back(id);
        it = m.images.emplace(key, id).first;
    }
    m.path.clear();
    m.setAlpha(255);
    std::string& s = m.out();
    s += "q\n";
    appendMatrix(s, m6);
    s += "cm\n";
    odAppendInt(s, image.width);
    s += " 0 0 ";
    odAppendInt(s, -image.height);
    s += " 0 ";
    odAppendInt(s, image.height);
    s += " cm\n/X";
    odAppendInt(s, it->second);
    s += " Do\nQ\n";
    m.painted();
}

void OdPdfFileWriter::drawGlyphs(const OdTextGlyphRun& run, const double m6[6], ODCOLORREF color, std::uint8_t alpha) {
    Impl& m = *m_impl;
    if (!m.inPage || !run.face || run.glyphs.empty() || run.x.size() < run.glyphs.size())
        return;
    // One character per glyph when the run has as many; otherwise the glyphs carry no text.
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < run.utf8.size();) {
        std::size_t n = np::Utf8SequenceLength(static_cast<unsigned char>(run.utf8[pos]));
        if (n == 0 || pos + n > run.utf8.size())
            break;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(run.utf8.data() + pos);
        char32_t c = n == 1 ? b[0]
                     : n == 2 ? ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu)
                     : n == 3 ? ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu)
                              : ((b[0] & 0x07u) << 18) | ((b[1] & 0x3Fu) << 12) | ((b[2] & 0x3Fu) << 6) | (b[3] & 0x3Fu);
        chars.push_back(c);
        pos += n;
    }
    if (chars.size() != run.glyphs.size())
        chars.assign(run.glyphs.size(), 0);
    m.path.clear();
    m.setAlpha(alpha);
    m.setFill(color);
    std::string& s = m.out();
    s += "BT\n";
    appendMatrix(s, m6);
    s += "Tm\n";
    // A glyph goes where the last one's advance leaves it unless the run moves it a thousandth of an
    // em or more from there (kerning, spacing), as Cairo's files placed them: readers snap glyphs to
    // pixels from those places.
    int font = -1;
    const double em = run.emScale;
    double pen = run.x[0];
    odAppendReal(s, pen);
    s += " 0 Td\n";
    bool open = false;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        auto [index, code] = m.codeOf(run.face, run.glyphs[i], chars[i]);
        const GlyphFont& glyphFont = m.faces[run.face.get()].fonts[std::size_t(index)];
        if (glyphFont.id != font) {
            if (open)
                s += "] TJ\n";
            font = glyphFont.id;
            s += "/T";
            odAppendInt(s, font);
            s += ' ';
            odAppendReal(s, em);
            s += " Tf\n[";
            open = true;
        }
        s += '<';
        odAppendHex(s, unsigned(code), 2);
        s += '>';
        const double width = double(glyphFont.widths[std::size_t(code)]);
        pen += width * em / 1000;
        if (i + 1 < run.glyphs.size() && em != 0) {
            const double apart = (run.x[i + 1] - run.x[i]) * 1000 / em - width;
            const long long adjust = std::abs(apart) < 1 ? 0 : std::llround((pen - run.x[i + 1]) * 1000 / em);
            if (adjust) {
                s += ' ';
                odAppendInt(s, adjust);
                s += ' ';
                pen -= double(adjust) * em / 1000;
            }
        }
    }
    s += "] TJ\nET\n";
    m.painted();
}

int OdPdfFileWriter::beginForm() {
    Impl& m = *m_impl;
    if (!m.inPage)
        return 0;
    m.path.clear();
    Stream form;
    form.id = m.newId();
    // A form draws in the state of each place that paints it: nothing of it is known.
    m.streams.push_back(std::move(form));
    return m.top().id;
}

void OdPdfFileWriter::endForm() {
    Impl& m = *m_impl;
    if (m.streams.size() < 2)
        return;
    Stream form = std::move(m.streams.back());
    m.streams.pop_back();
    m.path.clear();
    while (form.states.size() > 1) {
        form.states.pop_back();
        form.content += "Q\n";
    }
    std::string d = "/Type /XObject /Subtype /Form /BBox [";
    for (double v : {-kFormReach, -kFormReach, kFormReach, kFormReach}) {
        odAppendCoord(d, v);
        d += ' ';
    }
    d += "] /Resources 3 0 R";
    if (!form.packer) {
        m.writeStream(form.id, d, form.content);
    } else if (form.packer->add(form.content, true)) {
        m.writeObject(form.id, d, &form.packer->packed(), true);
    } else {
        m.file.fail();
    }
    m.xobjects.push_back(form.id);
}

void OdPdfFileWriter::placeForm(int form, const double m6[6]) {
    Impl& m = *m_impl;
    if (!m.inPage || form <= 0)
        return;
    m.path.clear();
    std::string& s = m.out();
    s += "q\n";
    appendMatrix(s, m6);
    s += "cm /X";
    odAppendInt(s, form);
    s += " Do\nQ\n";
    m.painted();
}
