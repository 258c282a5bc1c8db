#include "kithost/KitFileOutput.h"

#include <atomic>
#include <cmath>

#include "app/FileMonitorCfgMgr.h"
#include "app/StringHelpers.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"
#include "kit/runtime/OdError.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Process.h"

namespace {

std::atomic<unsigned> g_tempSerial{0};

std::wstring TempBeside(const std::wstring& destination) {
    const std::size_t slash = destination.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : destination.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? destination : destination.substr(slash + 1);
    return folder + L"~" + name + FormatW(L".%lu-%u.part", static_cast<unsigned long>(GetCurrentProcessId()),
                                          g_tempSerial.fetch_add(1));
}

}  // namespace

void WriteFileReplacing(const std::wstring& destination, const std::function<void(const std::wstring& temp)>& write) {
    CFileMonitorCfgMgr::GetInstance()->AddIgnoredFile(destination);
    const std::wstring temp = TempBeside(destination);
    try {
        write(temp);
    } catch (...) {
        DeleteFileW(temp.c_str());
        throw;
    }
    if (!MoveFileExW(temp.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        throw OdError(eFileWriteError);
    }
}

bool ZoomActiveViewportToExtents(OdDbDatabase* db, double margin, double* fieldWidth) {
    if (!db) {
        return false;
    }
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject());
    if (!table) {
        return false;
    }
    OdDbViewportTableRecordPtr active =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    if (!active) {
        return false;
    }
    // The record keeps the view's width and height in drawing units: the view then covers the extents
    // exactly, with the margin.
    double aspect = active->height() > 1e-12 ? std::fabs(active->width()) / active->height() : 1.0;
    OdGeExtents3d ext;
    if (db->computeExtents(ext)) {
        const double w = std::max(ext.maxPoint().x - ext.minPoint().x, 1e-9);
        const double h = std::max(ext.maxPoint().y - ext.minPoint().y, 1e-9);
        aspect = w / h;
        const double height = h * margin;
        active->setCenterPoint(OdGePoint2d((ext.minPoint().x + ext.maxPoint().x) / 2, (ext.minPoint().y + ext.maxPoint().y) / 2));
        active->setHeight(height);
        active->setWidth(w * margin);
        db->setEXTMIN(ext.minPoint());
        db->setEXTMAX(ext.maxPoint());
        if (OdDbLayoutPtr model = OdDbLayout::cast(db->findLayoutNamed(L"Model").openObject(OdDb::kForWrite))) {
            model->setExtents(ext.minPoint(), ext.maxPoint());
        }
    }
    if (fieldWidth) {
        *fieldWidth = std::fabs(active->height() * aspect);
    }
    return true;
}
