#pragma once
// The context a device draws a database through: the database, the palette background (which decides
// what the foreground colour 7 looks like), plot generation and lineweight display, and an optional
// colour converter that maps every drawn colour (monochrome display, plot styles).
#include <cstdint>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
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

private:
    OdDbDatabasePtr m_db;
    int m_lwMode = -1;
    bool m_fill = true;
    bool m_instancing = true;
    OdColorConverterCallbackPtr m_converter;
};
using OdGiContextForDbDatabasePtr = OdSmartPtr<OdGiContextForDbDatabase>;
