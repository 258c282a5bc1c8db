#pragma once
// The context a device draws a database through: the database, the palette background (which decides
// what the foreground colour 7 looks like), plot generation and lineweight display, and an optional
// colour converter that maps every drawn colour (monochrome display, plot styles).
#include <cstdint>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/gi/PsPlotStyleTable.h"
#include "kit/runtime/RxObject.h"

class OdColorConverterCallback : public OdRxObject {
public:
    // Colour to draw for c (0x00BBGGRR).
    virtual ODCOLORREF convert(ODCOLORREF c) const = 0;
};
using OdColorConverterCallbackPtr = OdSmartPtr<OdColorConverterCallback>;

class OdGiContext : public OdRxObject {
public:
    virtual OdDbDatabase* database() const { return nullptr; }
    virtual ODCOLORREF paletteBackground() const { return m_background; }
    virtual void setPaletteBackground(ODCOLORREF c) { m_background = c; }
    virtual bool isPlotGeneration() const { return m_plot; }
    virtual void setPlotGeneration(bool v) { m_plot = v; }

    // How plot styles apply to what is drawn: none, by the object's ACI colour, or by its named style.
    enum PStyleType { kPsNone = 0, kPsByColor = 1, kPsByName = 2 };
    virtual PStyleType plotStyleType() const { return kPsNone; }
    // The style of ACI colour penNumber (1..255) for kPsByColor.
    virtual void plotStyle(int penNumber, OdPsPlotStyleData& data) const;
    // The named style of id (an entry of the plot style name dictionary; null: the "Normal" style).
    virtual void plotStyle(const OdDbObjectId& nameId, OdPsPlotStyleData& data) const;
    // What a lineweight looks like: kind 0 whether points take their lineweight (0/1), kind 1 the line
    // cap and kind 2 the line join (0 butt/mitre, 1 square/bevel, 2 round).
    enum LineWeightStyle { kPointLineWeight = 0, kLineCapStyle = 1, kLineJoinStyle = 2 };
    virtual unsigned lineWeightConfiguration(LineWeightStyle kind) const;
    // Smoothness of TrueType text in percent (the drawing's TEXTQLTY).
    virtual unsigned textQuality() const { return 50; }
    // Asked between entities: true stops the drawing of what is left (a cancelled print).
    virtual bool regenAbort() const { return false; }

private:
    ODCOLORREF m_background = 0;
    bool m_plot = false;
};
using OdGiContextPtr = OdSmartPtr<OdGiContext>;

class OdGiContextForDbDatabase : public OdGiContext {
    ODRX_DECLARE_MEMBERS(OdGiContextForDbDatabase);

public:
    OdGiContextForDbDatabase() = default;
    OdDbDatabase* database() const override { return m_db.get(); }
    OdDbDatabase* getDatabase() const { return m_db.get(); }
    void setDatabase(OdDbDatabase* db) { m_db = db; }
    // Follows the database's LWDISPLAY unless the caller decides.
    bool isLineWeightDisplayOn() const;
    void setLineWeightDisplay(int mode) { m_lwMode = mode; }  // -1 follow the database, 0 off, 1 on
    // Fill of solids, wide polylines and solid hatches (FILLMODE); on by default.
    bool fillMode() const { return m_fill; }
    void setFillMode(bool v) { m_fill = v; }
    OdColorConverterCallback* colorConverter() const { return m_converter.get(); }
    void setColorConverter(OdColorConverterCallback* cb) { m_converter = cb; }
    // Whether a block's picture is made once per look (its by-block properties, the deviation) and
    // placed for every reference by its transform; off, every reference vectorises its block again
    // (the reference the instanced pictures are checked against).
    bool blockInstancing() const { return m_instancing; }
    void setBlockInstancing(bool v) { m_instancing = v; }

    // Plot styles from the loaded table, by the drawing's PSTYLEMODE; none without a table.
    PStyleType plotStyleType() const override;
    void plotStyle(int penNumber, OdPsPlotStyleData& data) const override;
    void plotStyle(const OdDbObjectId& nameId, OdPsPlotStyleData& data) const override;
    unsigned textQuality() const override;
    // The table plot styles come from (a .ctb or .stb file read by the caller); null clears it.
    void loadPlotStyleTable(OdPsPlotStyleTable* table) { m_psTable = table; }
    OdPsPlotStyleTable* getPlotStyleTable() const { return m_psTable.get(); }

private:
    OdDbDatabasePtr m_db;
    int m_lwMode = -1;
    bool m_fill = true;
    bool m_instancing = true;
    OdColorConverterCallbackPtr m_converter;
    OdPsPlotStyleTablePtr m_psTable;
};
using OdGiContextForDbDatabasePtr = OdSmartPtr<OdGiContextForDbDatabase>;
