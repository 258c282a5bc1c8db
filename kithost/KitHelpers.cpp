#include "kithost/KitHelpers.h"

#include <atomic>

#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

namespace {

constexpr wchar_t kTextStyle[] = L"MIREL_DIMENSION_TS";
constexpr wchar_t kOldTextStyle[] = L"MIREL_MEASURE_TS";
constexpr wchar_t kDimStyle[] = L"MIREL_DIMENSION_DF";
constexpr wchar_t kOldDimStyle[] = L"MIREL_MEASURE_DS";
constexpr wchar_t kFont[] = L"DovOvIvoUni.shx";
constexpr wchar_t kBigFont[] = L"DovOvIvoBig.shx";

std::atomic<bool> g_textStyleRenamed{false};

OdDbObjectId FirstRecord(const OdDbObjectId& tableId) {
    try {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(tableId.openObject(OdDb::kForRead).get());
        if (table) {
            OdDbSymbolTableIteratorPtr it = table->newIterator();
            if (!it->done()) {
                return it->getRecordId();
            }
        }
    } catch (...) {
        // The caller already reports the failure that brought it here.
    }
    return OdDbObjectId();
}

bool SameNoCase(const OdString& a, const wchar_t* b) {
    const std::wstring& s = a.str();
    const std::wstring t = b;
    return s.size() == t.size() && std::equal(s.begin(), s.end(), t.begin(), [](wchar_t x, wchar_t y) {
               return towlower(x) == towlower(y);
           });
}

}  // namespace

namespace np_test {
void ResetMeasureTextStyleRename() {
    g_textStyleRenamed = false;
}
}  // namespace np_test

OdDbObjectId GetMeasureTextStyle(OdDbDatabase* db) {
    try {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        OdDbObjectId id = table->getAt(kTextStyle);
        if (!id.isNull()) {
            return id;
        }
        id = table->getAt(kOldTextStyle);
        if (!id.isNull()) {
            if (!g_textStyleRenamed.exchange(true)) {
                OdDbTextStyleTableRecordPtr record =
                    OdDbTextStyleTableRecord::cast(id.safeOpenObject(OdDb::kForWrite).get());
                if (!record) {
                    throw OdError(eNotThatKindOfClass);
                }
                record->setName(kTextStyle);
                if (!SameNoCase(record->fileName(), kFont)) {
                    record->setFileName(kFont);
                    record->setBigFontFileName(kBigFont);
                }
            }
            return id;
        }
        OdDbTextStyleTableRecordPtr record = OdDbTextStyleTableRecord::createObject();
        record->setName(kTextStyle);
        record->setTextSize(0);
        record->setIsShapeFile(false);
        record->setFileName(kFont);
        record->setBigFontFileName(kBigFont);
        return table->add(record.get());
    } catch (const OdError& error) {
        LogDebug(L"GetMeasureTextStyleID--error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"GetMeasureTextStyleID--error: Unknown exception is caught...");
    }
    return FirstRecord(db->getTextStyleTableId());
}

OdDbObjectId GetMeasureDimStyle(OdDbDatabase* db) {
    try {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(db->getDimStyleTableId().safeOpenObject(OdDb::kForWrite).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        OdDbObjectId id = table->getAt(kDimStyle);
        if (!id.isNull()) {
            return id;
        }
        id = table->getAt(kOldDimStyle);
        if (!id.isNull()) {
            OdDbDimStyleTableRecordPtr record =
                OdDbDimStyleTableRecord::cast(id.safeOpenObject(OdDb::kForWrite).get());
            if (!record) {
                throw OdError(eNotThatKindOfClass);
            }
            record->setName(kDimStyle);
            return id;
        }
        OdDbDimStyleTableRecordPtr record = OdDbDimStyleTableRecord::createObject();
        record->setName(kDimStyle);
        record->setDimscale(1.0);
        record->setDimtxsty(GetMeasureTextStyle(db));
        const OdDbObjectId byLayer = db->getLinetypeByLayerId();
        for (const wchar_t* name : {L"DIMLTYPE", L"DIMLTEX1", L"DIMLTEX2"}) {
            record->setVar(name, OdDbFieldValue(byLayer));
        }
        record->setVar(L"DIMLWD", OdDbFieldValue(std::int64_t{-1}));
        record->setVar(L"DIMLWE", OdDbFieldValue(std::int64_t{-1}));
        record->setDimtxt(300.0);
        record->setVar(L"DIMAZIN", OdDbFieldValue(std::int64_t{2}));
        record->setVar(L"DIMGAP", OdDbFieldValue(150.0));
        record->setDimdec(2);
        record->setVar(L"DIMTSZ", OdDbFieldValue(0.0));
        return table->add(record.get());
    } catch (const OdError& error) {
        LogDebug(L"GetMeasureDimStyleID--error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"GetMeasureDimStyleID--error: Unknown exception is caught...");
    }
    return FirstRecord(db->getDimStyleTableId());
}

OdDbDimStyleTableRecordPtr GetMeasureDimStyleRecord(OdDbDatabase* db) {
    const OdDbObjectId id = GetMeasureDimStyle(db);
    return id.isNull() ? OdDbDimStyleTableRecordPtr() : OdDbDimStyleTableRecord::cast(id.openObject());
}

bool CmColorToRgb(const OdCmColor& color, std::uint32_t& rgb) {
    rgb = 0xFFFFFF;
    if (color.isByACI() && !color.isByLayer() && !color.isByBlock()) {
        const std::uint32_t value = OdCmEntityColor::lookUpRGB(static_cast<std::uint8_t>(color.colorIndex()));
        // The palette gives 0x00RRGGBB; Windows colours are 0x00BBGGRR.
        rgb = ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
        return true;
    }
    if (color.isByColor()) {
        rgb = std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 |
              std::uint32_t(color.blue()) << 16;
        return true;
    }
    return false;
}

OdCmColor RgbToCmColor(std::uint32_t rgb) {
    return OdCmColor::fromRGB(static_cast<std::uint8_t>(rgb & 0xFF),
                              static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                              static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
}

void MapKitProgress(const std::function<void(float)>& report, float base, float span, int phaseKind,
                    int percent) {
    if (!report) {
        return;
    }
    const float f = static_cast<float>(percent) / 100.0f;
    switch (phaseKind) {
        case 1:
            report(base + span * 0.2f * f);
            break;
        case 2:
            report(base + span * (0.2f + 0.8f * f));
            break;
        case 3:
            report(base + span * 0.3f * f);
            break;
        case 4:
            report(base + span * (0.3f + 0.7f * f));
            break;
        case 5:
        case 6:
            report(base + span * f);
            break;
        default:
            break;
    }
}

std::wstring RemoveFileNameChars(const std::wstring& text) {
    static constexpr std::wstring_view kForbidden = L"<>/\\\":;?,*|=` ";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (kForbidden.find(c) == std::wstring_view::npos) {
            out += c;
        }
    }
    return out;
}

double MillimetersPerUnit(int unitCode) {
    switch (unitCode) {
        case 1:
        case 22:
            return 25.4;
        case 2:
        case 21:
            return 304.8;
        case 3:
        case 24:
            return 1609344.0;
        case 5:
            return 10.0;
        case 6:
            return 1000.0;
        case 7:
            return 1000000.0;
        case 8:
            return 2.54e-5;
        case 9:
            return 0.0254;
        case 10:
        case 23:
            return 914.4;
        case 11:
            return 1e-7;
        case 12:
            return 1e-6;
        case 13:
            return 0.001;
        case 14:
            return 100.0;
        case 15:
            return 10000.0;
        case 16:
            return 100000.0;
        case 17:
            return 1e12;
        case 18:
            return 1.5e14;
        case 19:
            return 9.46e18;
        case 20:
            return 3.08567758128e19;
        default:
            return 1.0;
    }
}
