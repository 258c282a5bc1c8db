// Resumable upload of a local file to object storage with a server callback: parts of 1 MiB sent
// by three threads, a checkpoint file that lets a failed upload go on where it stopped, requests
// signed with the access key and the security token, the same proxy choice as the other
// transfers. Endpoints given as an IP address are addressed path-style (/bucket/key).
#pragma once

#include <cstdint>
#include <string>

struct TOssUploadParams {
    std::string endpoint;    // "https://host" or "http://ip:port"
    std::string secondText;  // stored, not used by the upload
    std::string filePath;    // UTF-8
    std::string bucket;
    std::string objectKey;
    std::string keyId;
    std::string keySecret;
    std::string securityToken;
    std::string checkpointDir;  // optional: no resumption without it
};

constexpr std::uint64_t kOssPartBytes = 1048576;
constexpr int kOssUploadThreads = 3;

// True when the object was stored and the callback accepted; etag receives the object's ETag.
bool OssUploadFile(const TOssUploadParams& params, const std::string& callbackUrl,
                   const std::string& callbackBody, std::string& etag);

// The signature of one request: base64 of HMAC-SHA1 over the string to sign.
std::string OssSignature(const std::string& secret, const std::string& stringToSign);
