#pragma once
// The database's DXF filer over our groups: reading the groups of one record, and writing groups
// through the group writer and the file's text codec.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "kit/db/DbFiler.h"
#include "kit/io/dxf/DxfGroup.h"
#include "kit/io/dxf/DxfGroupWriter.h"
#include "kit/io/dxf/DxfTextCodec.h"

namespace dxf {

class CDxfInFiler : public OdDbDxfFiler {
public:
    CDxfInFiler(OdDbDatabase* db, OdDb::DwgVersion version) : m_db(db), m_version(version) {}

    // The groups of one record (after its group 0); the filer answers 0 past their end.
    void Reset(std::span<const TDxfGroupView> groups);
    // Index of the current item in the groups (the next one to read after a push back).
    std::size_t Position() const { return m_pos; }

    OdDb::DwgVersion dwgVersion() const override { return m_version; }
    OdDbDatabase* database() const override { return m_db; }

    int nextItem() override;
    void pushBackItem() override;
    bool atEndOfObject() override;
    OdString rdString() override;
    void rdStringAppend(std::wstring& to) override;
    bool rdBool() override;
    std::int32_t rdInt32() override;
    std::int64_t rdInt64() override;
    double rdDouble() override;
    OdDbHandle rdHandle() override;
    OdBinaryData rdBinaryChunk() override;
    bool rdItemsRun(OdResBufItems& items, int code, const TCodeSet& stops) override;
    bool peekReals(TRealItem* out, std::size_t max, std::size_t& count) override;
    void skipItems(std::size_t count) override;
    OdDbObjectId rdSymbolId(OdDbField::Table table, OdString& name) override;
    // Drops the names rdSymbolId remembers: to be called when records of the tables it answers for may
    // have changed (a new section).
    void ForgetSymbols() { m_symbols = {}; }

    void wrString(int, const OdString&) override {}
    void wrBool(int, bool) override {}
    void wrInt8(int, std::int8_t) override {}
    void wrInt16(int, std::int16_t) override {}
    void wrInt32(int, std::int32_t) override {}
    void wrInt64(int, std::int64_t) override {}
    void wrDouble(int, double) override {}
    void wrHandle(int, OdDbHandle) override {}
    void wrBinaryChunk(int, const OdBinaryData&) override {}

private:
    const TDxfGroupView* Current() const { return m_cur < m_end ? &m_groups[m_cur] : nullptr; }

    OdDbDatabase* m_db;
    OdDb::DwgVersion m_version;
    std::span<const TDxfGroupView> m_groups;
    std::size_t m_end = 0;
    std::size_t m_pos = 0;         // next item
    std::size_t m_cur = SIZE_MAX;  // current item
    // The last records rdSymbolId found: entity after entity names the same few layers and linetypes.
    struct TSymbol {
        OdDbField::Table table = OdDbField::kNoTable;
        std::string name;
        OdDbObjectId id;
    };
    std::array<TSymbol, 4> m_symbols;
    std::size_t m_nextSymbol = 0;
};

class CDxfOutFiler : public OdDbDxfFiler {
public:
    CDxfOutFiler(CDxfGroupWriter& writer, const CDxfTextCodec& codec, OdDbDatabase* db,
                 OdDb::DwgVersion version)
        : m_writer(writer), m_codec(codec), m_db(db), m_version(version) {}

    OdDb::DwgVersion dwgVersion() const override { return m_version; }
    OdDbDatabase* database() const override { return m_db; }

    int nextItem() override { return -1; }
    void pushBackItem() override {}
    bool atEndOfObject() override { return true; }
    OdString rdString() override { return OdString(); }
    bool rdBool() override { return false; }
    std::int32_t rdInt32() override { return 0; }
    std::int64_t rdInt64() override { return 0; }
    double rdDouble() override { return 0.0; }
    OdDbHandle rdHandle() override { return OdDbHandle(); }
    OdBinaryData rdBinaryChunk() override { return OdBinaryData(); }

    void wrString(int code, const OdString& v) override;
    void wrBool(int code, bool v) override { m_writer.Integer(code, v ? 1 : 0); }
    void wrInt8(int code, std::int8_t v) override { m_writer.Integer(code, v); }
    void wrInt16(int code, std::int16_t v) override { m_writer.Integer(code, v); }
    void wrInt32(int code, std::int32_t v) override { m_writer.Integer(code, v); }
    void wrInt64(int code, std::int64_t v) override { m_writer.Integer(code, v); }
    void wrDouble(int code, double v) override { m_writer.Double(code, v); }
    void wrHandle(int code, OdDbHandle h) override;
    void wrBinaryChunk(int code, const OdBinaryData& data) override;

    // Text already in UTF-8.
    void WriteUtf8(int code, std::string_view text);

private:
    CDxfGroupWriter& m_writer;
    const CDxfTextCodec& m_codec;
    OdDbDatabase* m_db;
    OdDb::DwgVersion m_version;
};

// Hexadecimal text to a handle; false for text that is not a handle.
bool DxfParseHandle(std::string_view hex, std::uint64_t& value);
std::string DxfHandleText(std::uint64_t value);

}  // namespace dxf
