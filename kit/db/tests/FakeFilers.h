/*
 * Keeps what an object writes in plain lists in memory, from which it can be read again. The DWG
 * filer is a queue: writing adds coded values at the back, reading takes them from the front and
 * notes an error when the code differs. The DXF filer keeps a list and a position: nextItem steps
 * to a group and the rd methods then give that group's value. To read back, a test can put one
 * filer's list into another.
 */
#pragma once

// Filers over plain lists of values, to check that what an object writes it reads back.

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFiler.h"

// DWG: each value is kept with the bit code it was written with; reading checks the code.
class ListDwgFiler : public OdDbDwgFiler {
public:
    using Value = std::variant<std::int64_t, double, OdString, OdGePoint3d, OdDbObjectId, OdBinaryData>;
    struct Item {
        std::string code;
        Value value;
    };

    ListDwgFiler(OdDb::DwgVersion v, OdDbDatabase* db) : m_version(v), m_db(db) {}
    OdDb::DwgVersion dwgVersion() const override { return m_version; }
    OdDbDatabase* database() const override { return m_db; }
    bool isError() const override { return m_error; }
    std::deque<Item>& items() { return m_items; }
    std::vector<std::string> log;  // bit codes in the order read or written

    // Integers are stored in 64 bits and narrowed to the width of the call. RS and BS give the
    // same type, but writing one and reading the other is an error.
    bool rdB() override { return rdInt("B") != 0; }
    int rdBB() override { return int(rdInt("BB")); }
    std::uint8_t rdRC() override { return std::uint8_t(rdInt("RC")); }
    std::int16_t rdRS() override { return std::int16_t(rdInt("RS")); }
    std::int32_t rdRL() override { return std::int32_t(rdInt("RL")); }
    double rdRD() override { return rdDouble("RD"); }
    std::int16_t rdBS() override { return std::int16_t(rdInt("BS")); }
    std::int32_t rdBL() override { return std::int32_t(rdInt("BL")); }
    std::int64_t rdBLL() override { return rdInt("BLL"); }
    double rdBD() override { return rdDouble("BD"); }
    // The default is not used, as wrDD stores the full value whatever its default.
    double rdDD(double) override { return rdDouble("DD"); }
    // Points in the plane are stored as points in space with z 0, so one variant kind serves both.
    OdGePoint2d rd2RD() override { return rdPoint("2RD").convert2d(); }
    OdGePoint2d rd2BD() override { return rdPoint("2BD").convert2d(); }
    OdGePoint3d rd3BD() override { return rdPoint("3BD"); }
    OdGePoint3d rd3RD() override { return rdPoint("3RD"); }
    double rdBT() override { return rdDouble("BT"); }
    OdGeVector3d rdBE() override { return rdPoint("BE").asVector(); }
    std::int32_t rdMS() override { return std::int32_t(rdInt("MS")); }
    std::int64_t rdMC() override { return rdInt("MC"); }
    OdString rdT() override { return rdString("T"); }
    OdString rdTV() override { return rdString("TV"); }
    OdDbObjectId rdH() override {
        Item* it = next("H");
        return it ? std::get<OdDbObjectId>(it->value) : OdDbObjectId();
    }
    void rdCMC(OdCmColor& c) override { c.setColor(std::uint32_t(rdInt("CMC"))); }
    void rdENC(OdCmColor& c, std::uint32_t& t) override {
        // Two items under the same code: colour first, then the second value, as wrENC puts them.
        c.setColor(std::uint32_t(rdInt("ENC")));
        t = std::uint32_t(rdInt("ENC"));
    }
    // The asked length is not compared; the chunk comes back as long as it was written.
    OdBinaryData rdBytes(std::uint32_t) override {
        Item* it = next("BYTES");
        return it ? std::get<OdBinaryData>(it->value) : OdBinaryData();
    }

    void wrB(bool v) override { put("B", std::int64_t(v)); }
    void wrBB(int v) override { put("BB", std::int64_t(v)); }
    void wrRC(std::uint8_t v) override { put("RC", std::int64_t(v)); }
    void wrRS(std::int16_t v) override { put("RS", std::int64_t(v)); }
    void wrRL(std::int32_t v) override { put("RL", std::int64_t(v)); }
    void wrRD(double v) override { put("RD", v); }
    void wrBS(std::int16_t v) override { put("BS", std::int64_t(v)); }
    void wrBL(std::int32_t v) override { put("BL", std::int64_t(v)); }
    void wrBLL(std::int64_t v) override { put("BLL", v); }
    void wrBD(double v) override { put("BD", v); }
    void wrDD(double v, double) override { put("DD", v); }
    void wr2RD(const OdGePoint2d& p) override { put("2RD", OdGePoint3d(p.x, p.y, 0)); }
    void wr2BD(const OdGePoint2d& p) override { put("2BD", OdGePoint3d(p.x, p.y, 0)); }
    void wr3BD(const OdGePoint3d& p) override { put("3BD", p); }
    void wr3RD(const OdGePoint3d& p) override { put("3RD", p); }
    void wrBT(double v) override { put("BT", v); }
    void wrBE(const OdGeVector3d& v) override { put("BE", OdGePoint3d(v.x, v.y, v.z)); }
    void wrMS(std::int32_t v) override { put("MS", std::int64_t(v)); }
    void wrMC(std::int64_t v) override { put("MC", v); }
    void wrT(const OdString& v) override { put("T", v); }
    void wrTV(const OdString& v) override { put("TV", v); }
    // The first argument is not kept, so the items do not show which kind of reference was
    // written.
    void wrH(int, const OdDbObjectId& id) override { put("H", id); }
    void wrCMC(const OdCmColor& c) override { put("CMC", std::int64_t(c.color())); }
    void wrENC(const OdCmColor& c, std::uint32_t t) override {
        put("ENC", std::int64_t(c.color()));
        put("ENC", std::int64_t(t));
    }
    void wrBytes(const OdBinaryData& b) override { put("BYTES", b); }

private:
    void put(const char* code, Value v) {
        log.push_back(code);
        m_items.push_back({code, std::move(v)});
    }
    // Returns a pointer to m_current, which the next successful call overwrites. On a wrong code
    // or an empty list it gives null and the callers return zero or an empty value. The item then
    // stays in front: with RS and BL queued, rdBL fails, a following rdRS succeeds, and isError
    // stays true.
    Item* next(const char* code) {
        log.push_back(code);
        if (m_items.empty() || m_items.front().code != code) {
            m_error = true;
            return nullptr;
        }
        // Copied out before the pop, which destroys the front item.
        m_current = m_items.front();
        m_items.pop_front();
        return &m_current;
    }
    std::int64_t rdInt(const char* code) {
        Item* it = next(code);
        return it ? std::get<std::int64_t>(it->value) : 0;
    }
    double rdDouble(const char* code) {
        Item* it = next(code);
        return it ? std::get<double>(it->value) : 0.0;
    }
    OdGePoint3d rdPoint(const char* code) {
        Item* it = next(code);
        return it ? std::get<OdGePoint3d>(it->value) : OdGePoint3d();
    }
    OdString rdString(const char* code) {
        Item* it = next(code);
        return it ? std::get<OdString>(it->value) : OdString();
    }

    OdDb::DwgVersion m_version;
    OdDbDatabase* m_db;
    std::deque<Item> m_items;
    Item m_current;
    bool m_error = false;
};

// DXF: (group code, text) pairs as a text DXF file has them.
class ListDxfFiler : public OdDbDxfFiler {
public:
    ListDxfFiler(OdDb::DwgVersion v, OdDbDatabase* db) : m_version(v), m_db(db) {}
    OdDb::DwgVersion dwgVersion() const override { return m_version; }
    OdDbDatabase* database() const override { return m_db; }
    std::vector<std::pair<int, std::string>>& groups() { return m_groups; }
    // For a second reading; writing does not move the position, so the first one needs no rewind.
    void rewind() { m_pos = 0; }

    // m_pos is the index after the current group. At the end it goes to one past the size, which
    // makes cur() empty; a push back then returns it to the size, and the next call gives -1
    // again.
    int nextItem() override {
        if (m_pos >= m_groups.size()) {
            m_pos = m_groups.size() + 1;
            return -1;
        }
        return m_groups[m_pos++].first;
    }
    // After it cur() is the group before, so the caller has to call nextItem again for the value.
    // At the start it does nothing.
    void pushBackItem() override {
        if (m_pos > m_groups.size())
            m_pos = m_groups.size() + 1;
        if (m_pos > 0)
            --m_pos;
    }
    // Looks at the group not yet taken; code 0 starts the next object.
    bool atEndOfObject() override { return m_pos >= m_groups.size() || m_groups[m_pos].first == 0; }
    OdString rdString() override { return OdString::fromUtf8(cur()); }
    bool rdBool() override { return std::stoi(cur()) != 0; }
    // Read in 64 bits and then narrowed, so an unsigned text such as 4294967295 gives -1 where
    // stoi would throw.
    std::int32_t rdInt32() override { return std::int32_t(std::stoll(cur())); }
    std::int64_t rdInt64() override { return std::stoll(cur()); }
    double rdDouble() override { return std::stod(cur()); }
    OdDbHandle rdHandle() override { return OdDbHandle(cur().c_str()); }
    OdBinaryData rdBinaryChunk() override {
        OdBinaryData out;
        const std::string& hex = cur();
        // Two digits a byte: 00FF10 gives three bytes, and an odd last digit is left out.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

    void wrString(int code, const OdString& v) override { m_groups.emplace_back(code, v.toUtf8()); }
    void wrBool(int code, bool v) override { m_groups.emplace_back(code, v ? "1" : "0"); }
    void wrInt8(int code, std::int8_t v) override { m_groups.emplace_back(code, std::to_string(v)); }
    void wrInt16(int code, std::int16_t v) override { m_groups.emplace_back(code, std::to_string(v)); }
    void wrInt32(int code, std::int32_t v) override { m_groups.emplace_back(code, std::to_string(v)); }
    void wrInt64(int code, std::int64_t v) override { m_groups.emplace_back(code, std::to_string(v)); }
    void wrDouble(int code, double v) override {
        char buf[64];
        // 17 significant digits are enough for stod to give back the same double.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        m_groups.emplace_back(code, buf);
    }
    void wrHandle(int code, OdDbHandle h) override { m_groups.emplace_back(code, h.ascii().toUtf8()); }
    void wrBinaryChunk(int code, const OdBinaryData& data) override {
        std::string hex;
        char buf[3];
        for (auto b : data) {
            std::snprintf(buf, sizeof buf, "%02X", b);
            hex += buf;
        }
        m_groups.emplace_back(code, hex);
    }

private:
    const std::string& cur() const {
        // Static, because the function returns a reference that has to outlive the call. Position
        // 0 is before the first nextItem.
        static const std::string kEmpty;
        return m_pos == 0 || m_pos > m_groups.size() ? kEmpty : m_groups[m_pos - 1].second;
    }
    OdDb::DwgVersion m_version;
    OdDbDatabase* m_db;
    std::vector<std::pair<int, std::string>> m_groups;
    std::size_t m_pos = 0;
};
