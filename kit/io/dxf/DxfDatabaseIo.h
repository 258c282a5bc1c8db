#pragma once
// DXF files to and from the drawing database: the reader builds the database through its API from a
// read document (tables, blocks, entities, objects, header variables; unknown types as proxies), the
// writer files a database in a chosen version, ASCII or binary.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kit/db/Db.h"
#include "kit/runtime/OdArray.h"
#include "kit/io/dxf/DxfDocument.h"
#include "kit/runtime/OdResult.h"

class OdDbDatabase;
class OdDbObject;

namespace dxf {

// How a read failure names a header variable whose value it refused ("...header variable $LUNITS: ..."):
// the recovering read leaves that variable at its default.
inline constexpr const char* kDxfRefusedHeaderVariable = "header variable $";

OdDb::DwgVersion DxfToDwgVersion(EDxfVersion version);
// The DXF layout a database version is written in (R13 and R14 are written as 2000).
bool DxfFromDwgVersion(OdDb::DwgVersion version, EDxfVersion& dxfVersion);

// How a read may use the kept worker threads (DxfWorkers.h) to read records into objects side by side.
enum class EDxfReadThreads {
    kAuto,        // when the file is large enough to gain from it (kDxfMinGroupsSideBySide groups)
    kInOrder,     // every record on the calling thread, one after the other
    kSideBySide,  // on the threads whatever the file's size (its sections still need some records)
};
// Below it, waking the threads and the page-table work of memory touched on several processors cost
// more than they save: a file of 20,000 groups reads in order in about two thirds of the time.
inline constexpr std::size_t kDxfMinGroupsSideBySide = 24000;

// What a read did beyond filling the database.
struct TDxfReadStats {
    std::size_t readAhead = 0;   // records read into objects on the worker threads
    std::size_t addedAhead = 0;  // of those, entities the threads added to the database themselves
};


// Fills an empty database. On failure `message` names the line of the record that failed.
OdResult DxfReadDatabase(OdDbDatabase* db, const CDxfDocument& doc, std::string& message,
                         EDxfReadThreads threads = EDxfReadThreads::kAuto, TDxfReadStats* stats = nullptr);
// Reads DXF data (ASCII or binary) into an empty database. With `fetch`, the data starts out unfilled
// and the read asks for each part before it looks at it (a large file is then never held whole); a
// part that cannot be had fails the read with eFileAccessErr.
OdResult DxfReadDatabase(OdDbDatabase* db, std::string_view data, std::string& message,
                         EDxfReadThreads threads = EDxfReadThreads::kAuto, TDxfReadStats* stats = nullptr,
                         const TDxfRelease& release = TDxfRelease(), const TDxfFetch& fetch = TDxfFetch());

// Whether a write files long runs of entities on the kept worker threads (DxfWorkers.h) or all on the
// calling thread; the file is the same either way.
enum class EDxfWriteThreads {
    kAuto,
    kOne,
};

// Files the database as DXF of `version` (R12, 2000 to 2018). The progress goes to the database's host
// services as the phase "Saving to DXF".
OdResult DxfWriteDatabase(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, std::string& out,
                          std::string& message, EDxfWriteThreads threads = EDxfWriteThreads::kAuto);
// The same into a byte array, as a file format hands the file on.
OdResult DxfWriteDatabase(const OdDbDatabase* db, OdDb::DwgVersion version, bool binary, OdBinaryData& out,
                          std::string& message, EDxfWriteThreads threads = EDxfWriteThreads::kAuto);

// The record type an object is filed under ("LINE", "POLYLINE" for meshes, the kept type of proxies).
std::string DxfTypeName(const OdDbObject* obj);
// The type an object's class is listed under in the CLASSES section (the type it was read as, for an
// object that goes out as a proxy record).
std::string DxfClassName(const OdDbObject* obj);

// The kit result of a read error of the document layer.
OdResult DxfResultOf(EDxfStatus status);

}  // namespace dxf
