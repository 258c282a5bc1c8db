#pragma once

#include "kit/db/DbSymbolTableRecord.h"
#include "kit/ge/GeVector2d.h"

// A linetype: its dash pattern, with optional shapes or texts in the dashes.
class OdDbLinetypeTableRecord : public OdDbSymbolTableRecord {
    ODRX_DECLARE_MEMBERS(OdDbLinetypeTableRecord);
    ODDB_DECLARE_FIELDS();

    enum { kComments = OdDbSymbolTableRecord::kFieldCount, kPatternLength, kAlignment, kDashes, kFieldCount };

    struct Dash {
        double length = 0;        // negative: a gap; 0: a dot
        int shapeNumber = 0;      // shape code, or 0
        OdDbObjectId shapeStyle;  // text style of the shape file or of the text
        OdGeVector2d offset;
        double scale = 1.0;
        double rotation = 0;  // radians
        bool rotationAbsolute = false;
        OdString text;  // non-empty: the dash carries this text
        bool isShape = false;
    };

    OdDbLinetypeTableRecord() = default;

    OdString comments() const { return fieldString(kComments); }
    void setComments(const OdString& s) { setFieldString(kComments, s); }
    double patternLength() const { return fieldDouble(kPatternLength); }
    void setPatternLength(double v) { setFieldDouble(kPatternLength, v); }
    bool isScaledToFit() const { return fieldInt(kAlignment) == 'S'; }
    int numDashes() const { return int(m_dashes.size()); }
    void setNumDashes(int n);
    const Dash& dash(int i) const { return m_dashes.at(std::size_t(i)); }
    void setDash(int i, const Dash& d);
    double dashLengthAt(int i) const { return dash(i).length; }
    void setDashLengthAt(int i, double length);
    const std::vector<Dash>& dashes() const { return m_dashes; }

    OdString dxfSubclass() const override { return L"AcDbLinetypeTableRecord"; }
    void copyFrom(const OdRxObject* source) override;
    void translateIds(const OdDbIdMapping& idMap) override;

private:
    friend struct OdDbLinetypeIo;
    std::vector<Dash> m_dashes;
};
using OdDbLinetypeTableRecordPtr = OdSmartPtr<OdDbLinetypeTableRecord>;
