#pragma once

#include "kit/db/DbFiler.h"
#include "kit/io/dwg/DwgObjectRecord.h"

class OdCmColor;

namespace kit::dwg {

OdDb::DwgVersion dwgDbVersion(DwgVersion v);
// The kit's colour from a decoded CMC/ENC value.
OdCmColor dwgToCmColor(const DwgColor& c);

// The reading side of the kit's DWG filer over one opened object record: data from the data stream,
// text from the string stream (2007+; inline before), handle references from the handle stream,
// resolved to ids of the database (ids are created for objects read later). Writing calls are not
// meant for a reading filer; they mark the filer as failed so a misuse cannot go unnoticed.
class DwgInFiler : public OdDbDwgFiler {
public:
    DwgInFiler(DwgObjectRecord& record, OdDbDatabase* db) : m_record(record), m_db(db) {}

    OdDb::DwgVersion dwgVersion() const override { return dwgDbVersion(m_record.version()); }
    OdDbDatabase* database() const override { return m_db; }
    bool isError() const override {
        return m_failed || !m_record.data().ok() || !m_record.strings().ok() || !m_record.handles().ok();
    }

    bool rdB() override { return d().readB(); }
    int rdBB() override { return d().readBB(); }
    std::uint8_t rdRC() override { return d().readRC(); }
    std::int16_t rdRS() override { return static_cast<std::int16_t>(d().readRS()); }
    std::int32_t rdRL() override { return static_cast<std::int32_t>(d().readRL()); }
    double rdRD() override { return d().readRD(); }
    std::int16_t rdBS() override { return d().readBSd(); }
    std::int32_t rdBL() override { return d().readBLd(); }
    std::int64_t rdBLL() override { return static_cast<std::int64_t>(d().readBLL()); }
    double rdBD() override { return d().readBD(); }
    double rdDD(double defaultValue) override { return d().readDD(defaultValue); }
    OdGePoint2d rd2RD() override;
    OdGePoint2d rd2BD() override;
    OdGePoint3d rd3BD() override;
    OdGePoint3d rd3RD() override;
    double rdBT() override { return d().readBT(); }
    OdGeVector3d rdBE() override;
    std::int32_t rdMS() override { return static_cast<std::int32_t>(d().readMS()); }
    std::int64_t rdMC() override { return d().readMC(); }
    OdString rdT() override { return OdString(d().readT()); }
    OdString rdTV() override { return OdString(d().readTV()); }
    OdDbObjectId rdH() override;
    void rdCMC(OdCmColor& color) override;
    void rdENC(OdCmColor& color, std::uint32_t& transparency) override;
    OdBinaryData rdBytes(std::uint32_t count) override;

    void wrB(bool) override { m_failed = true; }
    void wrBB(int) override { m_failed = true; }
    void wrRC(std::uint8_t) override { m_failed = true; }
    void wrRS(std::int16_t) override { m_failed = true; }
    void wrRL(std::int32_t) override { m_failed = true; }
    void wrRD(double) override { m_failed = true; }
    void wrBS(std::int16_t) override { m_failed = true; }
    void wrBL(std::int32_t) override { m_failed = true; }
    void wrBLL(std::int64_t) override { m_failed = true; }
    void wrBD(double) override { m_failed = true; }
    void wrDD(double, double) override { m_failed = true; }
    void wr2RD(const OdGePoint2d&) override { m_failed = true; }
    void wr2BD(const OdGePoint2d&) override { m_failed = true; }
    void wr3BD(const OdGePoint3d&) override { m_failed = true; }
    void wr3RD(const OdGePoint3d&) override { m_failed = true; }
    void wrBT(double) override { m_failed = true; }
    void wrBE(const OdGeVector3d&) override { m_failed = true; }
    void wrMS(std::int32_t) override { m_failed = true; }
    void wrMC(std::int64_t) override { m_failed = true; }
    void wrT(const OdString&) override { m_failed = true; }
    void wrTV(const OdString&) override { m_failed = true; }
    void wrH(int, const OdDbObjectId&) override { m_failed = true; }
    void wrCMC(const OdCmColor&) override { m_failed = true; }
    void wrENC(const OdCmColor&, std::uint32_t) override { m_failed = true; }
    void wrBytes(const OdBinaryData&) override { m_failed = true; }

    // The id of an absolute handle (null for handle 0).
    OdDbObjectId idOf(uint64_t handle) const;

private:
    DwgBitReader& d() { return m_record.data(); }

    DwgObjectRecord& m_record;
    OdDbDatabase* m_db;
    bool m_failed = false;
};

}  // namespace kit::dwg
