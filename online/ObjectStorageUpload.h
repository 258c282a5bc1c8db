// A small client of the cloud object storage: a resumable multipart upload of one file with
// temporary credentials and an upload callback. Parts are uploaded by several threads; the upload
// id and the finished parts are kept in a checkpoint file, so a later call for the same file and
// object continues where an interrupted one stopped.
#pragma once

#include <cstddef>
#include <string>

struct TObjectStorageUpload {
    std::string endpoint;  // "host[:port]" (https) or a full "http://" / "https://" address
    std::string bucket;
    std::string objectKey;
    std::string accessKeyId;
    std::string accessKeySecret;
    std::string securityToken;
    std::wstring localPath;
    std::wstring checkpointFolder;
    std::string callbackUrl;
    // Already escaped for a JSON string; the storage service fills its ${...} variables.
    std::string callbackBody;
    std::size_t partSize = 1048576;
    int threads = 3;
};

// True when every part arrived and the upload was completed with its callback answered; reply then
// holds the callback's answer. A failed upload keeps its checkpoint for the next call.
bool UploadObjectWithCallback(const TObjectStorageUpload& upload, std::string& reply);

// The shell's form: fails at once without endpoint, local path, object file name, object key or
// any of the three credentials. Parts of 1 MiB, 3 threads.
bool UploadFileWithCallback(const std::string& endpoint, const std::wstring& localPath,
                            const std::string& objectFileName, const std::string& bucket,
                            const std::string& objectKey, const std::string& accessKeyId,
                            const std::string& accessKeySecret, const std::string& securityToken,
                            const std::wstring& checkpointFolder, const std::string& callbackUrl,
                            const std::string& callbackBody, std::string& reply);

// "OSS <id>:<signature>" of a request, from the verb, content type, date, the x-oss- headers
// (lower-case names, sorted, "name:value\n" each) and the resource "/bucket/key?subresources".
std::string SignObjectStorageRequest(const std::string& secret, const std::string& verb,
                                     const std::string& contentType, const std::string& date,
                                     const std::string& ossHeaders, const std::string& resource);
