#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/db/Db.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/RxObject.h"

class OdDbDatabase;
class OdDbAuditInfo;

// A drawing file format the kit reads and/or writes. The DXF and DWG layers each register one from
// their registration function; the database's readFile/writeFile go through the registry.
class OdDbFileFormat : public OdRxObject {
public:
    virtual OdString name() const = 0;  // "DXF", "DWG"
    virtual OdDb::SaveType saveType() const = 0;
    // Whether the first bytes of a file are this format's.
    virtual bool canRead(const std::uint8_t* head, std::size_t size) const = 0;
    // Fills an empty database from the whole file. Must not report eOk for data it did not understand.
    virtual OdResult read(OdDbDatabase* db, const OdBinaryData& file, const OdString& path,
                          OdDbAuditInfo* audit) = 0;
    virtual bool canWrite(OdDb::DwgVersion version) const = 0;
    virtual OdResult write(const OdDbDatabase* db, OdBinaryData& out, OdDb::DwgVersion version) = 0;
};
using OdDbFileFormatPtr = OdSmartPtr<OdDbFileFormat>;

// Registers a format; a format of the same name replaces the earlier one.
void odDbRegisterFileFormat(OdDbFileFormat* format);
void odDbUnregisterFileFormat(const OdString& name);
// The format that recognises head, or null.
OdDbFileFormatPtr odDbFindFileFormat(const std::uint8_t* head, std::size_t size);
OdDbFileFormatPtr odDbFileFormatFor(OdDb::SaveType type);

// Reads the file at path into db through the registry (eCantOpenFile, eNotADrawingFile, or the format's
// result); writes db to path in the given type and version.
OdResult odDbReadDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit = nullptr);
OdResult odDbReadDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                               OdDbAuditInfo* audit = nullptr);
OdResult odDbWriteDrawingFile(const OdDbDatabase* db, const OdString& path, OdDb::SaveType type,
                              OdDb::DwgVersion version);
