#pragma once

#include "kit/db/DbSymbolTableRecord.h"

// A text style: font file (SHX or TrueType), big font, fixed height, width factor, oblique angle.
class OdDbTextStyleTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbTextStyleTableRecord);
    ODDB_DECLARE_FIELDS();

    enum {
        kStyleFlags = OdDbSymbolTableRecord::kFieldCount,  // DWG shape-file and vertical bits
        kTextSize,
        kXScale,
        kObliquing,
        kGenerationFlags,  // 2 backwards, 4 upside down
        kPriorSize,
        kFileName,
        kBigFontFileName,
        kFieldCount
    };

    OdDbTextStyleTableRecord() = default;

    // Flag 1 of the record: a shape file, not a text font.
    bool isShapeFile() const { return (flags() & 1) != 0; }
    void setIsShapeFile(bool v) { setFlags(v ? flags() | 1 : flags() & ~1); }
    bool isVertical() const { return (flags() & 4) != 0; }
    void setIsVertical(bool v) { setFlags(v ? flags() | 4 : flags() & ~4); }
    double textSize() const { return fieldDouble(kTextSize); }
    void setTextSize(double v) { setFieldDouble(kTextSize, v); }
    double xScale() const { return fieldDouble(kXScale); }
    void setXScale(double v) { setFieldDouble(kXScale, v); }
    double obliquingAngle() const { return fieldDouble(kObliquing); }
    void setObliquingAngle(double radians) { setFieldDouble(kObliquing, radians); }
    bool isBackwards() const { return (fieldInt(kGenerationFlags) & 2) != 0; }
    bool isUpsideDown() const { return (fieldInt(kGenerationFlags) & 4) != 0; }
    void setIsBackwards(bool v);
    void setIsUpsideDown(bool v);
    double priorSize() const { return fieldDouble(kPriorSize); }
    void setPriorSize(double v) { setFieldDouble(kPriorSize, v); }
    OdString fileName() const { return fieldString(kFileName); }
    void setFileName(const OdString& s) { setFieldString(kFileName, s); }
    OdString bigFontFileName() const { return fieldString(kBigFontFileName); }
    void setBigFontFileName(const OdString& s) { setFieldString(kBigFontFileName, s); }

    // The TrueType description (kept in the ACAD extended data like the files do).
    void setFont(const OdString& typeface, bool bold, bool italic, int charset, int pitchAndFamily);
    // False when the style has no TrueType description.
    bool font(OdString& typeface, bool& bold, bool& italic, int& charset, int& pitchAndFamily) const;

    OdString dxfSubclass() const override { return L"AcDbTextStyleTableRecord"; }
};
using OdDbTextStyleTableRecordPtr = OdSmartPtr<OdDbTextStyleTableRecord>;
