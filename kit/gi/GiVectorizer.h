#pragma once
// Turns the entities of a block (model space, paper space with its viewports, any block) and transient
// drawables into a display list. Entities the vectorizer has no own drawing for are drawn through
// their exploded pieces, so every entity the database models shows.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "kit/db/DbEntity.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gi/GiDisplayList.h"
#include "kit/gi/GiDrawable.h"

class OdDbBlockTableRecord;
class OdDbTextStyleTableRecord;

class OdGiDbVectorizer : public OdGiWorldDraw, public OdGiWorldGeometry, public OdGiSubEntityTraits {
public:
    explicit OdGiDbVectorizer(OdGiContextForDbDatabase* ctx);
    ~OdGiDbVectorizer() override;

    // Chord deviation for curves, in drawing units (the view sets it from its scale).
    void setDeviation(double d) { m_deviation = d > 0 ? d : 0; }
    // Layers hidden in addition to the frozen and off ones (frozen in a viewport).
    void setHiddenLayers(const std::set<OdDbObjectId>& layers) {
        m_hiddenLayers = layers;
        ++m_hiddenSerial;
    }
    // Whether a block is vectorised once per look and placed for each of its references (on unless the
    // context turns it off).
    void setBlockInstancing(bool on) { m_instancing = on; }
    bool blockInstancing() const { return m_instancing; }
    // Whether a reference placing a block picture goes into the output as one instance of the picture
    // (drawers that know instances) rather than as a copy of its primitives (off unless set).
    void setInstanceRecords(bool on) { m_instanceRecords = on; }
    // Block pictures made so far (each placed for every reference with its look).
    std::size_t blockPictures() const { return m_pictures.size(); }

    // Every entity of the block into out. A paper-space block draws its viewports' model space.
    void drawBlock(const OdDbObjectId& blockId, OdGiDisplayList& out);
    // One top-level entity (with its nested content) into out.
    void drawEntity(const OdDbEntity* entity, OdGiDisplayList& out);
    // A transient drawable into out; its primitives carry the drawable's id (null for transients).
    // A drawable that draws nothing in world terms is drawn for viewport, when given, through its
    // per-view drawing; the list is then marked as made for that view.
    void drawDrawable(const OdGiDrawable* drawable, OdGiDisplayList& out,
                      const OdGiViewport* viewport = nullptr);
    // The entities drawBlock draws, in drawing order (a layout's own overall viewport left out).
    // threads: how many may open the entities side by side (a block of many entities).
    static std::vector<OdDbObjectId> drawnEntities(const OdDbObjectId& blockId, unsigned threads = 1);

    // OdGiWorldDraw
    OdGiWorldGeometry& geometry() const override { return const_cast<OdGiDbVectorizer&>(*this); }
    OdGiSubEntityTraits& subEntityTraits() const override { return const_cast<OdGiDbVectorizer&>(*this); }
    OdGiContext* context() const override { return m_ctx.get(); }
    double deviation() const override;

    // OdGiWorldGeometry
    void polyline(std::int32_t n, const OdGePoint3d* points, const OdGeVector3d* normal = nullptr) override;
    void polygon(std::int32_t n, const OdGePoint3d* points) override;
    void circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) override;
    void circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                     const OdGeVector3d& startVector, double sweepAngle,
                     OdGiArcType arcType = kOdGiArcSimple) override;
    void text(const OdGePoint3d& position, const OdGeVector3d& normal, const OdGeVector3d& direction,
              double height, double widthFactor, double oblique, const OdString& msg) override;
    void pushModelTransform(const OdGeMatrix3d& xfm) override;
    void popModelTransform() override;
    void draw(const OdGiDrawable* drawable) override;

    // OdGiSubEntityTraits
    void setColor(std::uint16_t aci) override;
    void setTrueColor(const OdCmEntityColor& color) override { m_traits.color = color; }
    void setLayer(const OdDbObjectId& layer) override { m_traits.layer = layer; }
    void setLineType(const OdDbObjectId& linetype) override { m_traits.linetype = linetype; }
    void setLineWeight(OdDb::LineWeight weight) override { m_traits.lineWeight = weight; }
    void setLineTypeScale(double scale) override { m_traits.ltScale = scale; }
    void setFillType(OdGiFillType fill) override { m_traits.fill = fill; }
    void setTransparency(const OdCmTransparency& transparency) { m_traits.transparency = transparency; }
    OdCmEntityColor trueColor() const override { return m_traits.color; }
    OdDbObjectId layer() const override { return m_traits.layer; }
    OdDb::LineWeight lineWeight() const override { return m_traits.lineWeight; }
    OdGiFillType fillType() const override { return m_traits.fill; }

    // Text with a style record: the entities' own text drawing. box gets the text's 4 corners.
    void styledText(const OdGeMatrix3d& textToWorld, const OdDbObjectId& styleId, const OdString& msg,
                    double* layoutWidth = nullptr);
    // An area of several rings (holes by the even-odd rule): filled when the fill type says so, else
    // the ring outlines.
    void polygonSet(const std::vector<std::vector<OdGePoint3d>>& rings);
    // A raster image: pixel (px, py) from the top-left lies at origin + u px + v (height - py); only
    // the part inside boundary shows.
    void image(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
               std::shared_ptr<const OdGiImageData> data, const OdGePoint3d* boundary, std::int32_t n);
    // The next filled areas take this gradient (null: plain fill).
    void setGradient(const OdGiGradient* gradient) { m_gradient = gradient; }
    // Width of msg in text units (capital height 1, no width factor) in the style.
    double textWidth(const OdDbObjectId& styleId, const OdString& msg);
    // Fonts of a text style, of a TrueType face named in formatted text, or of SHX files (a shape or
    // text font and a big font), looked up once per vectorizer.
    const OdTextFonts& fontsOf(const OdDbObjectId& styleId);
    const OdTextFonts& fontsOfFace(const std::wstring& typeface, bool bold, bool italic);
    const OdTextFonts& fontsOfFiles(const std::wstring& fileName, const std::wstring& bigFontFileName);
    // Advance of one character in text units of the fonts, measured once per vectorizer.
    double charAdvance(const OdTextFonts& fonts, wchar_t c);
    // The layout of text in the fonts, made once per vectorizer for each different string (drawings
    // repeat their texts; the fonts' glyph look-ups are shared by every thread).
    OdTextLayout layoutText(const OdTextFonts& fonts, std::wstring_view text);
    // Text already free of control codes in the given fonts; text units map through textToWorld.
    void fontText(const OdGeMatrix3d& textToWorld, const OdTextFonts& fonts, std::wstring_view text);
    // A line that belongs to text (underline, fraction bar): never dashed by the entity's linetype.
    void textLine(const OdGePoint3d& from, const OdGePoint3d& to);
    // An area filled whatever the fill mode says (the background mask of text).
    void maskArea(std::int32_t n, const OdGePoint3d* points);
    // Whether an entity shows under the current block context (visibility, layer on and thawed).
    bool isVisible(const OdDbEntity* entity) const;
    // Sets the traits from an entity's properties.
    void setEntityTraits(const OdDbEntity* entity);
    // Draws the entities of a block with the current transform as the content of a block reference.
    void drawBlockContent(const OdDbObjectId& blockId, const OdDbEntity* reference);
    void drawNested(const OdDbEntity* entity);
    // Whether the entities being drawn are the content of a block reference.
    bool insideBlock() const { return !m_blockChain.empty(); }
    // Geometry drawn while off does not count in the extents (infinite lines).
    void setExtentsCounting(bool on) { m_countExtents = on; }

private:
    struct Traits {
        OdCmEntityColor color = OdCmEntityColor(OdCmEntityColor::kByLayer);
        OdDbObjectId layer;
        OdDbObjectId linetype;
        OdDb::LineWeight lineWeight = OdDb::kLnWtByLayer;
        double ltScale = 1;
        OdGiFillType fill = kOdGiFillNever;
        OdCmTransparency transparency;
    };
    // What ByBlock and layer "0" mean inside the current block reference.
    struct BlockContext {
        OdCmEntityColor color = OdCmEntityColor(OdCmEntityColor::kForeground);
        OdDbObjectId layer;
        OdDbObjectId linetype;
        OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
        std::uint8_t alpha = 255;
        bool nested = false;
    };
    // A linetype's pattern: dash lengths in linetype units (negative: a gap, 0: a dot) and the shapes and
    // texts drawn at the end of their dashes.
    struct LinePattern {
        struct Element {
            std::size_t dash = 0;
            OdShxFontPtr shapes;  // shape element: the style's shape file and the shape number
            unsigned shapeNumber = 0;
            OdTextLayout text;  // text element: laid out once in the style's fonts
            std::vector<std::shared_ptr<const OdTextGlyphRun>> runs;  // its runs, shared by the lists
            double scale = 1, rotation = 0, widthFactor = 1, oblique = 0;
            bool absolute = false;
            OdGeVector2d offset;
        };
        std::vector<double> dashes;
        std::vector<Element> elements;
    };
    struct Resolved {
        OdCmEntityColor color;
        std::int16_t lineWeight = 0;
        std::uint8_t alpha = 255;
        const LinePattern* pattern = nullptr;
    };

    Resolved resolve();
    OdDbObjectId effectiveLayer(const OdDbObjectId& layer) const;
    std::int32_t entityIndex();
    std::int32_t pathIndex();
    OdGePoint2d xf(const OdGePoint3d& p) const;
    // The outline of the entity id as drawn, in this list's coordinates; null when it draws no
    // area's worth of points.
    std::shared_ptr<const std::vector<OdGePoint2d>> clipOutline(const OdDbObjectId& id);
    void emitPolyline(const std::vector<OdGePoint2d>& pts, bool closed);
    void emitRaw(OdGiPrimitive::Kind kind, const std::vector<OdGePoint2d>& pts, bool closed,
                 const Resolved& r);
    void drawViewport(const OdDbEntity* viewport);
    const LinePattern* patternOf(const OdDbObjectId& linetype);
    // The shape or text of a pattern element at p of a path going along dir (layout units).
    void drawPatternElement(const LinePattern::Element& e, const OdGePoint2d& p, const OdGeVector2d& dir,
                            double scale, const Resolved& r);
    // Strokes and glyph runs of laid-out text, placed by m (text units to layout units); runs holds
    // the layout's runs as the lists share them.
    void emitTextLayout(const OdGeMatrix3d& m, const OdTextLayout& layout,
                        const std::vector<std::shared_ptr<const OdTextGlyphRun>>& runs, const Resolved& r);
    // A layout as layoutText makes it, kept with its runs to share.
    struct SharedLayout {
        OdTextFonts fonts;  // kept with each layout so the keys' addresses stay theirs
        OdTextLayout layout;
        std::vector<std::shared_ptr<const OdTextGlyphRun>> runs;
    };
    const SharedLayout& sharedLayout(const OdTextFonts& fonts, std::wstring_view text);
    double scaleOfTransform() const;

    // A block's primitives in its own coordinates, made once for one look (the reference's by-block
    // properties and layer, its scale, the chord deviation, the hidden layers) and placed by transform
    // for every reference with that look.
    struct BlockPicture {
        std::shared_ptr<OdGiDisplayList> list = std::make_shared<OdGiDisplayList>();
        std::vector<std::uint8_t> counted;  // per primitive: whether it counts in the extents
        // Holds what a mirroring transform must not mirror (linetype shapes and texts, gradients).
        bool turnSensitive = false;
        double scale = 1;  // of the reference it was drawn for: the picture is drawn at that scale
    };
    struct BlockLook {
        OdDbObjectId block, layer, linetype;
        std::uint32_t color = 0;
        std::int16_t lineWeight = 0;
        std::uint8_t alpha = 255;
        bool countExtents = true;
        int depth = 0;
        double deviation = 0;
        double scale = 1;
        unsigned long hiddenSerial = 0;
        bool operator<(const BlockLook& o) const {
            return std::tie(block, layer, linetype, color, lineWeight, alpha, countExtents, depth, deviation,
                            scale, hiddenSerial) < std::tie(o.block, o.layer, o.linetype, o.color,
                                                            o.lineWeight, o.alpha, o.countExtents, o.depth,
                                                            o.deviation, o.scale, o.hiddenSerial);
        }
    };
    // Draws the block's entities under the current block context (the part drawBlockContent shares).
    void drawBlockEntities(const OdDbBlockTableRecord* block);
    // The picture of the block for the current context, made when first asked; null when instancing is
    // off or the current transform cannot place it (not a similarity in the drawing plane, or a mirror
    // of a picture that must not be mirrored). A picture that met a block cycle or the depth limit
    // depends on where it was drawn: it is left in once, for this reference alone.
    const BlockPicture* blockPicture(const OdDbBlockTableRecord* block, std::unique_ptr<BlockPicture>& once);
    // The picture's primitives into the output, placed by the current transform.
    void placePicture(const BlockPicture& picture);
    // The picture into the output as one instance of it, placed by the current transform.
    void placeInstance(const BlockPicture& picture);
    // The map of the picture's coordinates to the output's for the current transform.
    void pictureMap(const BlockPicture& picture, double xf[6]) const;
    // A new path in the output of the entities that hold what is drawn now (the top-level one first).
    std::int32_t holderPath();
    // The picture's hulls, once it is drawn.
    void finishPicture(BlockPicture& picture);

    OdGiContextForDbDatabasePtr m_ctx;
    OdDbDatabase* m_db = nullptr;
    // Looked up once: these name lookups would otherwise run for every primitive.
    OdDbObjectId m_layerZero, m_ltByLayer, m_ltByBlock, m_ltContinuous, m_styleStandard;
    OdGiDisplayList* m_out = nullptr;
    Traits m_traits;
    std::vector<OdGeMatrix3d> m_xforms;
    std::vector<BlockContext> m_blocks;
    OdDbObjectId m_topEntity;
    std::int32_t m_topIndex = -1;
    // Entities drawn inside the top-level one, outermost first, with the map of their coordinates.
    std::vector<std::pair<OdDbObjectId, OdGeMatrix3d>> m_nest;
    std::int32_t m_pathIndex = -1;
    std::int32_t m_clip = -1;
    double m_deviation = 0;
    int m_depth = 0;
    std::vector<OdDbObjectId> m_blockChain;  // the blocks being drawn, outermost first
    bool m_countExtents = true;
    double m_ltScale = 1;
    std::set<OdDbObjectId> m_hiddenLayers;
    std::map<OdDbObjectId, LinePattern> m_patternCache;
    std::map<OdDbObjectId, OdTextFonts> m_fontCache;
    std::map<std::wstring, OdTextFonts> m_namedFontCache;
    std::map<const OdTextFonts*, std::unordered_map<wchar_t, double>> m_advances;
    const OdTextFonts* m_lastAdvanceFonts = nullptr;
    std::unordered_map<wchar_t, double>* m_lastAdvances = nullptr;
    struct LayerInfo {
        bool hidden = false;
        bool locked = false;
        OdCmEntityColor color;
        OdDbObjectId linetype;
        OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
        std::uint8_t alpha = 255;
    };
    std::map<OdDbObjectId, LayerInfo> m_layerCache;
    OdDbObjectId m_lastLayer;
    const LayerInfo* m_lastLayerInfo = nullptr;
    std::vector<OdGePoint2d> m_scratch;
    struct LayoutKey {
        const void* shx;
        const void* bigFont;
        const void* ttf;
        std::wstring text;
    };
    // Looked up by the text as it stands: a drawing's hundred thousand texts make no key to find theirs.
    struct LayoutKeyView {
        const void* shx;
        const void* bigFont;
        const void* ttf;
        std::wstring_view text;
    };
    struct LayoutLess {
        using is_transparent = void;
        static LayoutKeyView view(const LayoutKey& k) { return {k.shx, k.bigFont, k.ttf, k.text}; }
        static const LayoutKeyView& view(const LayoutKeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const LayoutKeyView x = view(a), y = view(b);
            return std::tie(x.shx, x.bigFont, x.ttf, x.text) < std::tie(y.shx, y.bigFont, y.ttf, y.text);
        }
    };
    std::map<LayoutKey, SharedLayout, LayoutLess> m_layouts;
    // The text of a message with its %% codes decoded: the message itself when it has none.
    std::wstring_view decodedText(const OdString& msg);
    std::wstring m_decoded;
    const OdGiGradient* m_gradient = nullptr;
    bool m_instancing = true;
    bool m_instanceRecords = false;
    unsigned long m_hiddenSerial = 0;
    std::map<BlockLook, std::unique_ptr<BlockPicture>> m_pictures;
    std::set<BlockLook> m_looksMet;  // looks drawn once in place, pictured when met again
    std::size_t m_picturePoints = 0;  // held by all pictures, so pathological drawings stop making more
    BlockPicture* m_recording = nullptr;  // the picture being made
    bool m_recordSpoilt = false;           // the picture met a cycle or the depth limit: not kept
    const LayerInfo& layerInfo(const OdDbObjectId& layer);
};

// Draws one entity of the database through a world-draw (the entities' own drawing).
void odGiDrawDbEntity(const OdDbEntity* entity, OdGiDbVectorizer* v);
