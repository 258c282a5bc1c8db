// The GDI+ subset of the program: start-up, bitmaps from files, streams and pixel buffers, drawing
// images with the chosen interpolation, anti-aliased strings, solid fills, pens and paths (lines, arcs,
// Bézier curves, closed figures, fill modes), a world transform that all drawing goes through (so text
// and images turn with it), and the PNG encoder.
//
// Drawing on a Graphics made on an HDC composites onto the DC's pixels and then follows GDI's rule for
// the alpha byte (0 on a DIB section, opaque on a window surface); on a Bitmap it composites with alpha.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Com.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"

// The drawing context behind a Graphics (Cairo), named only.
typedef struct _cairo cairo_t;

// Pixel formats live outside the namespace, as the program's code names them unqualified.
using PixelFormat = INT;
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
constexpr PixelFormat PixelFormat32bppCMYK = 0x0000200F;

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using ::PixelFormat;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags { StringFormatFlagsNoWrap = 0x00001000, StringFormatFlagsNoClip = 0x00004000 };

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Version 1 only. The token is never 0 on success.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
    explicit Color(ARGB argb) : m_argb(argb) {}
    BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(m_argb); }
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    void SetFromCOLORREF(COLORREF c) { m_argb = MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
    }

private:
    ARGB m_argb = 0xFF000000;
};

struct Point {
    INT X = 0;
    INT Y = 0;
};
struct PointF {
    REAL X = 0;
    REAL Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};
struct Rect {
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};
struct RectF {
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    ::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues = 0;
    ULONG Type = 0;
    void* Value = nullptr;
};
struct EncoderParameters {
    UINT Count = 0;
    EncoderParameter Parameter[1];
};

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName = nullptr;
    const WCHAR* DllName = nullptr;
    const WCHAR* FormatDescription = nullptr;
    const WCHAR* FilenameExtension = nullptr;
    const WCHAR* MimeType = nullptr;
    DWORD Flags = 0;
    DWORD Version = 0;
    DWORD SigCount = 0;
    DWORD SigSize = 0;
    const BYTE* SigPattern = nullptr;
    const BYTE* SigMask = nullptr;
};

// The encoders: PNG only ("image/png"). size is the bytes GetImageEncoders needs.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

class Graphics;

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

    UINT GetWidth();
    UINT GetHeight();
    PixelFormat GetPixelFormat();
    // The status of the last call, reset to Ok by reading it.
    Status GetLastStatus();
    Status Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params = nullptr);
    Image* Clone();

protected:
    Image() = default;
    Status SetStatus(Status s) {
        if (s != Ok) {
            m_lastStatus = s;
        }
        return s;
    }
    void LoadEncoded(const void* data, size_t size);
    // Pixel access in straight 0xAARRGGBB.
    ARGB Get(int x, int y) const;
    void Put(int x, int y, ARGB v);
    // The whole picture premultiplied, rows top-down, one ARGB per pixel.
    std::vector<std::uint32_t> Premultiplied() const;

    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormatUndefined;    // how the pixels are stored
    PixelFormat m_reported = PixelFormatUndefined;  // what GetPixelFormat answers (a file's own format)
    long m_stride = 0;                              // bytes, may be negative
    BYTE* m_scan0 = nullptr;
    std::vector<BYTE> m_own;
    Status m_lastStatus = Ok;
    Status m_loadStatus = Ok;  // a failed load keeps failing every call

    friend class Graphics;
};

class Bitmap : public Image {
public:
    explicit Bitmap(const WCHAR* filename, BOOL useIcm = FALSE);
    explicit Bitmap(IStream* stream, BOOL useIcm = FALSE);
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // Over the caller's pixels, without copying; they must outlive the bitmap.
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    Bitmap(HBITMAP bitmap, HPALETTE palette);

    static Bitmap* FromFile(const WCHAR* filename, BOOL useIcm = FALSE);
    static Bitmap* FromStream(IStream* stream, BOOL useIcm = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);

    Status GetPixel(INT x, INT y, Color* color);
    Status SetPixel(INT x, INT y, const Color& color);
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    // A new 32-bit top-down DIB section of the picture composited over background.
    Status GetHBITMAP(const Color& background, HBITMAP* bitmap);

private:
    struct Lock {
        Rect rect;
        PixelFormat format = 0;
        UINT flags = 0;
        std::vector<BYTE> buffer;
    };
    std::unique_ptr<Lock> m_lock;
};

class Brush {
public:
    virtual ~Brush() = default;
    Status GetLastStatus() const { return Ok; }
    virtual ARGB ArgbValue() const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : m_color(color) {}
    Status GetColor(Color* color) const {
        if (!color) {
            return InvalidParameter;
        }
        *color = m_color;
        return Ok;
    }
    Status SetColor(const Color& color) {
        m_color = color;
        return Ok;
    }
    ARGB ArgbValue() const override { return m_color.GetValue(); }

private:
    Color m_color;
};

// ---- World transforms, pens and paths ----------------------------------------------------------

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

// x' = x * m11 + y * m21 + dx, y' = x * m12 + y * m22 + dy. Prepend applies the new operation
// before the matrix's own, Append after it.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_m{m11, m12, m21, m22, dx, dy} {}
    Status Reset();
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    // Degrees, clockwise on the screen (y downwards).
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Multiply(const Matrix* other, MatrixOrder order = MatrixOrderPrepend);
    // InvalidParameter for a matrix that has no inverse (the matrix is kept).
    Status Invert();
    Status GetElements(REAL* m) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    Status TransformPoints(PointF* points, INT count = 1) const;
    BOOL IsIdentity() const;
    BOOL IsInvertible() const;
    Matrix* Clone() const { return new Matrix(*this); }
    Status GetLastStatus() const { return Ok; }
    // m11, m12, m21, m22, dx, dy.
    const double* Elements() const { return m_m; }

private:
    void Combine(const double op[6], MatrixOrder order);
    double m_m[6] = {1, 0, 0, 1, 0, 0};
};

enum LineCap {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
};
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

// A pen: colour, width in world units (0: one device pixel whatever the transform), caps, join and
// dashes (lengths in multiples of the width, as GDI+ counts them). A line has one cap kind at both
// ends here: the start cap's.
class Pen {
public:
    explicit Pen(const Color& color, REAL width = 1.0f) : m_color(color), m_width(width) {}
    explicit Pen(const Brush* brush, REAL width = 1.0f);
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    Status SetLineJoin(LineJoin join);
    LineJoin GetLineJoin() const { return m_join; }
    Status SetMiterLimit(REAL limit);
    REAL GetMiterLimit() const { return m_miterLimit; }
    Status SetDashStyle(DashStyle style);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    // Custom dashes: alternating dash and gap lengths, each > 0.
    Status SetDashPattern(const REAL* lengths, INT count);
    Status SetDashOffset(REAL offset);
    // The dash lengths in use, in multiples of the width; empty for a solid line.
    std::vector<REAL> DashLengths() const;
    REAL GetDashOffset() const { return m_dashOffset; }
    Status GetLastStatus() const { return Ok; }

private:
    Color m_color;
    REAL m_width = 1;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    LineJoin m_join = LineJoinMiter;
    REAL m_miterLimit = 10;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_custom;
    REAL m_dashOffset = 0;
};

// Figures of lines, elliptic arcs and Bézier curves. Each Add joins the new piece to the open figure's
// last point; rectangles, ellipses and polygons are closed figures of their own.
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate) : m_fillMode(fillMode) {}
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLines(const PointF* points, INT count);
    // The arc of the ellipse in the rectangle from startAngle over sweepAngle (degrees, clockwise).
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
        return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
    }
    Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    // 3n + 1 points: a start and n curves.
    Status AddBeziers(const PointF* points, INT count);
    Status AddRectangle(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddEllipse(const RectF& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
    Status AddPolygon(const PointF* points, INT count);
    Status AddPath(const GraphicsPath* other, BOOL connect);
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();
    Status Reset();
    Status SetFillMode(FillMode mode);
    FillMode GetFillMode() const { return m_fillMode; }
    INT GetPointCount() const;
    // The bounds of the points after the matrix (when given), widened by half the pen's width.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status Transform(const Matrix* matrix);
    GraphicsPath* Clone() const { return new GraphicsPath(*this); }
    Status GetLastStatus() const { return Ok; }

    // One drawing step: a move, a line, a cubic curve (three points) or a close.
    struct Step {
        enum Kind { Move, Line, Curve, Close } kind;
        PointF p[3];
    };
    const std::vector<Step>& Steps() const { return m_steps; }

private:
    // Starts the piece at p: a move for a new figure, a line to p inside an open one.
    void JoinTo(const PointF& p);
    void ArcSteps(double x, double y, double w, double h, double start, double sweep);
    std::vector<Step> m_steps;
    bool m_open = false;
    FillMode m_fillMode;
};

class FontFamily {
public:
    explicit FontFamily(const WCHAR* name, void* collection = nullptr);
    BOOL IsAvailable() const { return m_status == Ok; }
    Status GetLastStatus() const { return m_status; }
    Status GetFamilyName(WCHAR* name, WORD language = 0) const;
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    Status m_status = Ok;
};

class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         void* collection = nullptr);
    Font(HDC dc, HFONT font);
    BOOL IsAvailable() const { return m_status == Ok; }
    Status GetLastStatus() const { return m_status; }
    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    // The equivalent GDI description at the pixel size drawing uses.
    LOGFONTW PixelLogFont() const;

private:
    void Init(const std::wstring& family, REAL emSize, INT style, Unit unit);
    std::wstring m_family;
    REAL m_size = 0;
    INT m_style = 0;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT flags = 0, WORD language = 0) : m_flags(flags) { (void)language; }
    Status SetAlignment(StringAlignment a) {
        m_align = a;
        return Ok;
    }
    Status SetLineAlignment(StringAlignment a) {
        m_lineAlign = a;
        return Ok;
    }
    Status SetFormatFlags(INT flags) {
        m_flags = flags;
        return Ok;
    }
    Status SetTrimming(StringTrimming t) {
        m_trimming = t;
        return Ok;
    }
    StringAlignment GetAlignment() const { return m_align; }
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    INT GetFormatFlags() const { return m_flags; }
    StringTrimming GetTrimming() const { return m_trimming; }

private:
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    INT m_flags = 0;
    StringTrimming m_trimming = StringTrimmingCharacter;
};

class Graphics {
public:
    explicit Graphics(HDC dc);
    explicit Graphics(Image* image);
    ~Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status GetLastStatus();
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return m_interpolation; }
    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return m_textHint; }
    Status SetCompositingMode(CompositingMode mode);

    Status Clear(const Color& color);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangle(const Brush* brush, const RectF& rect);

    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& dest);
    Status DrawImage(Image* image, const RectF& dest);
    // The source rectangle of image, unscaled, at (x, y).
    Status DrawImage(Image* image, INT x, INT y, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit srcUnit);
    Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit srcUnit, const void* imageAttributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr);

    // The world transform: what every drawing below goes through (text and images included).
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const RectF& rect) {
        return DrawRectangle(pen, rect.X, rect.Y, rect.Width, rect.Height);
    }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, const RectF& rect) {
        return DrawEllipse(pen, rect.X, rect.Y, rect.Width, rect.Height);
    }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const RectF& rect) {
        return FillEllipse(brush, rect.X, rect.Y, rect.Width, rect.Height);
    }
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count,
                       FillMode fillMode = FillModeAlternate);

    Status DrawString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                         const StringFormat* format, RectF* bounds);

private:
    struct Layer;
    Status Composite(const Layer& layer);
    Status SetStatus(Status s) {
        if (s != Ok) {
            m_lastStatus = s;
        }
        return s;
    }
    Status DrawImageRect(Image* image, double dx, double dy, double dw, double dh, double sx, double sy,
                         double sw, double sh);
    Status DrawText(const WCHAR* text, INT length, const Font* font, const RectF& layout, bool bounded,
                    const StringFormat* format, const Brush* brush, RectF* measure);
    // A layer over what the world rectangle covers on the target, and a cairo context on it that
    // draws in world coordinates; false when nothing of it is on the target.
    bool OpenLayer(Layer& layer, double x0, double y0, double x1, double y1, cairo_t** cr);
    Status Shape(const GraphicsPath& path, const Pen* pen, const Brush* brush);

    HDC m_dc = nullptr;
    Image* m_image = nullptr;
    InterpolationMode m_interpolation = InterpolationModeBilinear;
    SmoothingMode m_smoothing = SmoothingModeNone;
    TextRenderingHint m_textHint = TextRenderingHintSystemDefault;
    CompositingMode m_compositing = CompositingModeSourceOver;
    Status m_lastStatus = Ok;
    Matrix m_world;
};

}  // namespace Gdiplus
