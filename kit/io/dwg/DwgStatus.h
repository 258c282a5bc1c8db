#pragma once

#include <string>

namespace kit::dwg {

// Outcome of reading a DWG file; the kit's result codes are derived from it at the API boundary.
enum class DwgStatus {
    Ok,
    NotDwg,              // the first bytes are no DWG version string
    UnsupportedVersion,  // a DWG, but of a release we don't read (R12 and older, pre-release R13)
    Truncated,           // the file ends before a structure that it announces
    Encrypted,           // password-protected drawing
    Damaged,             // a checksum, sentinel or structure does not hold
};

const char* dwgStatusName(DwgStatus s);

// A status with the message that tells the user what went wrong and where.
struct DwgError {
    DwgStatus status = DwgStatus::Ok;
    std::string message;

    bool ok() const { return status == DwgStatus::Ok; }
    static DwgError make(DwgStatus s, std::string msg) { return DwgError{s, std::move(msg)}; }
};

}  // namespace kit::dwg
