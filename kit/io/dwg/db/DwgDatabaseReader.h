#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/runtime/OdResult.h"
#include "kit/runtime/OdString.h"

class OdDbDatabase;
class OdDbAuditInfo;

namespace kit::dwg {

// What a read found besides the drawing itself.
struct DwgReadReport {
    std::size_t objects = 0;             // objects read into the database
    std::vector<std::string> skipped;    // damaged objects left out, with the reason
    std::vector<std::string> inexact;    // modelled objects whose data did not end where the record does
    std::map<std::string, int> proxies;  // unmodelled types kept as proxies, by DXF name
    std::size_t decodedAside = 0;        // objects decoded on the kept worker threads
};

// How a read may decode objects on the kept worker threads (the ones the DXF load uses).
enum class DwgReadThreads {
    kAuto,     // when the drawing has enough objects to gain from it
    kInOrder,  // every object on the calling thread, one after the other
    kAlways,   // on the threads whatever the drawing's size (to compare both ways on small drawings)
};

}  // namespace kit::dwg

// Reads a DWG file image into an empty database: header variables, classes, every object with its
// handle, owner, reactors, extension dictionary and extended data; symbol tables, blocks with their
// entities and dictionaries are linked up as in the file. Objects of classes the kit does not model
// are kept as proxies with their raw DWG data; a proxy record that names its class and the release (or
// DXF) of its data, as our writer makes them, gives back the object the kit keeps of that class. A damaged
// object is skipped and reported to `audit` (and in `message`); a file that cannot be read at all gives its
// error code and a message. Objects may be decoded on several threads; the database comes out the same.
OdResult odDwgReadDatabase(OdDbDatabase* db, const std::uint8_t* data, std::size_t size, OdDbAuditInfo* audit,
                           OdString* message = nullptr, kit::dwg::DwgReadReport* report = nullptr,
                           kit::dwg::DwgReadThreads threads = kit::dwg::DwgReadThreads::kAuto);

// As odDwgReadDatabase(), from a file image that stays valid for the read and is not copied: `release`
// hears of the parts of it the read looks at no more, whose memory the caller may give back.
OdResult odDwgReadDatabaseView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                               const std::function<void(std::size_t from, std::size_t to)>& release,
                               OdDbAuditInfo* audit, OdString* message = nullptr,
                               kit::dwg::DwgReadReport* report = nullptr);

// The kit's DWG file format in the format registry (reading; writing is not offered).
void odRegisterDwgFormat();
