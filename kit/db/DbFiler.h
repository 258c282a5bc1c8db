#pragma once

#include <bitset>
#include <cstdint>

#include "kit/db/Db.h"
#include "kit/db/DbField.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/OdString.h"

class OdDbDatabase;
class OdCmColor;
struct OdResBufItems;

// The DWG side of an object's data as the object reads and writes it: one method per bit code of the
// format. The DWG layer implements it over its bit streams (data, strings and handles: a filer of an
// R2007+ record takes T from the string stream and H from the handle stream by itself).
class OdDbDwgFiler {
public:
    virtual ~OdDbDwgFiler() = default;
    virtual OdDb::DwgVersion dwgVersion() const = 0;
    virtual OdDbDatabase* database() const = 0;
    // Set by readers after a read past the end or a malformed value.
    virtual bool isError() const { return false; }

    virtual bool rdB() = 0;
    virtual int rdBB() = 0;
    virtual std::uint8_t rdRC() = 0;
    virtual std::int16_t rdRS() = 0;
    virtual std::int32_t rdRL() = 0;
    virtual double rdRD() = 0;
    virtual std::int16_t rdBS() = 0;
    virtual std::int32_t rdBL() = 0;
    virtual std::int64_t rdBLL() = 0;
    virtual double rdBD() = 0;
    virtual double rdDD(double defaultValue) = 0;
    virtual OdGePoint2d rd2RD() = 0;
    virtual OdGePoint2d rd2BD() = 0;
    virtual OdGePoint3d rd3BD() = 0;
    virtual OdGePoint3d rd3RD() = 0;
    virtual double rdBT() = 0;
    virtual OdGeVector3d rdBE() = 0;
    virtual std::int32_t rdMS() = 0;
    virtual std::int64_t rdMC() = 0;
    virtual OdString rdT() = 0;      // TV or TU as the version says
    virtual OdString rdTV() = 0;     // 8-bit text even in R2007+ (a few fields)
    virtual OdDbObjectId rdH() = 0;  // resolves the handle reference to an id (created when new)
    virtual void rdCMC(OdCmColor& color) = 0;
    virtual void rdENC(OdCmColor& color, std::uint32_t& transparency) = 0;
    virtual OdBinaryData rdBytes(std::uint32_t count) = 0;
    // 8-bit text in the drawing's code page (XRecord strings before 2007); the default takes bytes as
    // Latin-1, filers that know the code page convert properly.
    virtual OdString decodeAnsi(const OdBinaryData& bytes) const;
    virtual OdBinaryData encodeAnsi(const OdString& text) const;

    virtual void wrB(bool v) = 0;
    virtual void wrBB(int v) = 0;
    virtual void wrRC(std::uint8_t v) = 0;
    virtual void wrRS(std::int16_t v) = 0;
    virtual void wrRL(std::int32_t v) = 0;
    virtual void wrRD(double v) = 0;
    virtual void wrBS(std::int16_t v) = 0;
    virtual void wrBL(std::int32_t v) = 0;
    virtual void wrBLL(std::int64_t v) = 0;
    virtual void wrBD(double v) = 0;
    virtual void wrDD(double v, double defaultValue) = 0;
    virtual void wr2RD(const OdGePoint2d& p) = 0;
    virtual void wr2BD(const OdGePoint2d& p) = 0;
    virtual void wr3BD(const OdGePoint3d& p) = 0;
    virtual void wr3RD(const OdGePoint3d& p) = 0;
    virtual void wrBT(double v) = 0;
    virtual void wrBE(const OdGeVector3d& v) = 0;
    virtual void wrMS(std::int32_t v) = 0;
    virtual void wrMC(std::int64_t v) = 0;
    virtual void wrT(const OdString& v) = 0;
    virtual void wrTV(const OdString& v) = 0;
    virtual void wrH(int code, const OdDbObjectId& id) = 0;
    virtual void wrCMC(const OdCmColor& color) = 0;
    virtual void wrENC(const OdCmColor& color, std::uint32_t transparency) = 0;
    virtual void wrBytes(const OdBinaryData& bytes) = 0;
};

// The DXF side: a stream of (group code, value) items. Readers implement it over text and binary DXF;
// objects pull items until the next group 0.
class OdDbDxfFiler {
public:
    virtual ~OdDbDxfFiler() = default;
    virtual OdDb::DwgVersion dwgVersion() const = 0;  // the version written, or the file's version read
    virtual OdDbDatabase* database() const = 0;

    // Reading. nextItem advances and answers the group code (0 at the next object; -1 at the end of the
    // data); pushBackItem makes the current item the next one again (one level).
    virtual int nextItem() = 0;
    virtual void pushBackItem() = 0;
    virtual bool atEndOfObject() = 0;  // the next item is group 0 or the end
    virtual OdString rdString() = 0;
    // The current item's text (as rdString gives it) appended to `to`: readers that keep many texts in
    // one store take them without a string each.
    virtual void rdStringAppend(std::wstring& to) { to += rdString().str(); }
    virtual bool rdBool() = 0;
    virtual std::int32_t rdInt32() = 0;  // every integer group (8 to 64 bits) reads as a number
    virtual std::int64_t rdInt64() = 0;
    virtual double rdDouble() = 0;
    virtual OdDbHandle rdHandle() = 0;  // hexadecimal text of the current item
    virtual OdBinaryData rdBinaryChunk() = 0;
    // The current item (`code`) and the items after it, each as OdResBufItems::readDxfItem reads it,
    // appended to `items` up to the first item whose code is in `stops` or is 0 or less (which is made
    // the next item again). False, with nothing read, where the filer has no quicker way than item by
    // item: a filer over groups in memory reads the run in one go, into storage taken at its size.
    using TCodeSet = std::bitset<1072>;  // every code a DXF group may have
    virtual bool rdItemsRun(OdResBufItems& items, int code, const TCodeSet& stops) {
        (void)items;
        (void)code;
        (void)stops;
        return false;
    }
    // The items after the current one as far as they hold reals, at most `max` of them: their codes and
    // values into `out` and their number into `count`, all left unread (skipItems reads them). False
    // where the filer has no quicker way than item by item: a filer over groups in memory hands a
    // polyline its thousands of vertex coordinates without two calls each.
    struct TRealItem {
        int code;
        double value;
    };
    virtual bool peekReals(TRealItem* out, std::size_t max, std::size_t& count) {
        (void)out;
        (void)max;
        count = 0;
        return false;
    }
    // The current item's text as the name of a record of `table`: the record's id, or null when there
    // is none of that name (`name` then holds the text). Entities name their layer and linetype so.
    virtual OdDbObjectId rdSymbolId(OdDbField::Table table, OdString& name);
    // Reads `count` items as that many nextItem calls would, the last of them becoming the current one.
    virtual void skipItems(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            nextItem();
    }

    // Writing.
    virtual void wrString(int code, const OdString& v) = 0;
    virtual void wrBool(int code, bool v) = 0;
    virtual void wrInt8(int code, std::int8_t v) = 0;
    virtual void wrInt16(int code, std::int16_t v) = 0;
    virtual void wrInt32(int code, std::int32_t v) = 0;
    virtual void wrInt64(int code, std::int64_t v) = 0;
    virtual void wrDouble(int code, double v) = 0;
    virtual void wrHandle(int code, OdDbHandle h) = 0;
    virtual void wrBinaryChunk(int code, const OdBinaryData& data) = 0;
    // The number the file's CLASSES section gives the class of DXF name `dxfName` (500 on), for proxy
    // records; 0 when the file lists no such class.
    virtual int dxfClassNumber(const OdString& dxfName) const {
        (void)dxfName;
        return 0;
    }

    // Conveniences in terms of the above.
    void wrSubclassMarker(const OdString& name) { wrString(100, name); }
    void wrPoint3d(int code, const OdGePoint3d& p) {
        wrDouble(code, p.x);
        wrDouble(code + 10, p.y);
        wrDouble(code + 20, p.z);
    }
    void wrVector3d(int code, const OdGeVector3d& v) { wrPoint3d(code, OdGePoint3d(v.x, v.y, v.z)); }
    void wrPoint2d(int code, const OdGePoint2d& p) {
        wrDouble(code, p.x);
        wrDouble(code + 10, p.y);
    }
    void wrAngle(int code, double radians);
    void wrObjectId(int code, const OdDbObjectId& id) {
        wrHandle(code, id.isNull() ? OdDbHandle() : id.getHandle());
    }
    // Reads the y (and z) items that follow an x item of a point group; missing ones stay 0.
    OdGePoint3d rdPoint3d(int xCode);
    double rdAngle() { return rdDouble() * 3.14159265358979323846 / 180.0; }
    OdDbObjectId rdObjectId();  // the current item's handle as an id of the filer's database
};
