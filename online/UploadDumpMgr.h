// The upload of a crash dump by the program started again with "/ud": the dump is zipped in
// memory, the web API hands out an upload policy for it, and the zip is posted to the storage host
// as a form. The dump is deleted only once the storage host accepted it; otherwise it stays for
// the next start. Never uploads while "debug.data" lies in the program folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CUploadDumpMgr {
public:
    virtual ~CUploadDumpMgr() = default;

    static CUploadDumpMgr& Instance();

    // True when a policy was obtained and the form post was attempted.
    bool UploadDumps(const std::wstring& dumpPath, std::wstring& reply);
    // Gets the upload policy for the (already percent-encoded) upload name and builds the form text
    // that goes before the file's bytes.
    bool PostFile(std::wstring& host, std::wstring& formHead, const std::wstring& uploadName);
    // The dump as a one-entry zip archive, in memory.
    bool ZipToMemory(const std::wstring& path, std::vector<std::uint8_t>& bytes);
};

// The multipart boundary of the dump upload.
extern const char kDumpUploadBoundary[];

// Registers the uploader with the start-up's "/ud" switch: it reports the "crash" event, then uploads.
void RegisterDumpUploader();
