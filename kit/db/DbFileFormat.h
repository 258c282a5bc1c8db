#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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
    // Fills an empty database from a file the strict read refuses, keeping what can be read; every
    // repair goes to `audit` (errors found and fixed). A format without a recovering read reads strictly.
    // Whether a damaged file may still be this format's (a recovering read looks less strictly).
    virtual bool canRecover(const std::uint8_t* head, std::size_t size) const { return canRead(head, size); }
    virtual OdResult recover(OdDbDatabase* db, const OdBinaryData& file, const OdString& path,
                             OdDbAuditInfo* audit) {
        return read(db, file, path, audit);
    }
    // Whether readView() takes a file's bytes as they are mapped from it: a file read by path is then
    // mapped, never read into memory first.
    virtual bool readsViews() const { return false; }
    // As read(), from bytes that stay valid for the read. `release` tells that the read is done with
    // bytes [from, to) and looks at them no more: the caller may give their memory back. Without
    // readsViews(), the bytes are copied and read().
    virtual OdResult readView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                              const std::function<void(std::size_t from, std::size_t to)>& release,
                              const OdString& path, OdDbAuditInfo* audit);
    // Whether readStream() asks for each part of a file before it looks at it: a large file read by
    // path is then read as the format goes, never held whole.
    virtual bool readsStreams() const { return false; }
    // As readView(), from bytes that start out unfilled: `fetch` fills bytes [from, to) in (again,
    // after a release), false when they cannot be had (the file shrank or changed). Without
    // readsStreams(), the whole file is fetched and readView() reads it.
    virtual OdResult readStream(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                                const std::function<bool(std::size_t from, std::size_t to)>& fetch,
                                const std::function<void(std::size_t from, std::size_t to)>& release,
                                const OdString& path, OdDbAuditInfo* audit);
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

// The largest drawing file a read takes (no real drawing comes near it); a larger one is refused with
// eOutOfMemory before anything is read.
inline constexpr std::uint64_t kOdDbMaxDrawingFileBytes = std::uint64_t(2) << 30;

// Reads the file at path into db through the registry (eCantOpenFile, eNotADrawingFile, or the format's
// result); writes db to path in the given type and version.
OdResult odDbReadDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit = nullptr);
OdResult odDbReadDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                               OdDbAuditInfo* audit = nullptr);
// The same through the format's recovering read: what a damaged file still holds, with its repairs
// listed in `audit`. Kit errors come back as results, never thrown.
OdResult odDbRecoverDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit);
OdResult odDbRecoverDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                                  OdDbAuditInfo* audit);
OdResult odDbWriteDrawingFile(const OdDbDatabase* db, const OdString& path, OdDb::SaveType type,
                              OdDb::DwgVersion version);
