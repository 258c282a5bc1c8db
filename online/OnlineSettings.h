// What the online services read from their surroundings: the URL table, the waits between tries
// and the signing keys of the cloud requests. Tests and other deployments replace them here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ProductUrlDef.h"

// The start-up's shared URL table unless one was set; NP_ONLINE_HOST, when set, stands for every host.
std::shared_ptr<CQJProductUrlDef> GetOnlineUrlDef();
void SetOnlineUrlDef(std::shared_ptr<CQJProductUrlDef> urls);

// Waits between tries of the cloud requests, in milliseconds.
struct TRequestTiming {
    int shortRetryMs = 50;     // policy and credentials requests
    int cancelRetryMs = 100;   // task cancel
    int ocrPollMs = 2000;      // table-recognition status
    int convertPollMs = 3000;  // T3 conversion status
    int flowRetryMs = 1000;    // upload and download attempts of the T3 conversion
    int reportRetryMs = 100;   // synchronous usage report attempts
};
TRequestTiming GetRequestTiming();
void SetRequestTiming(const TRequestTiming& timing);

// True while "dev.data" lies in the program folder: development key id, key and addresses.
bool IsDevEnvironment();
// "qx" in development, "tu" in production.
std::string GetCloudSignKeyId();
// The signing key of the cloud requests: NP_CLOUD_SIGN_KEY_DEV or NP_CLOUD_SIGN_KEY when set to 32
// characters, else the built-in key of the environment. Only ever hashed, never sent or logged.
std::string GetCloudSignKey();

// Where zipped drawings go for the cloud conversion: the storage endpoint and bucket of the
// environment (NP_OSS_ENDPOINT and NP_OSS_BUCKET replace the built-in ones) and the web API's
// upload callback address.
struct TObjectStorageTarget {
    std::string endpoint;
    std::string bucket;
    std::string callbackUrl;
};
TObjectStorageTarget GetObjectStorageTarget();

// Where the web-view engines come from. The per-user engine's archive is our own: the files it must
// hold, the sampled MD5 of its library (NP_WEBENGINE_DIGEST; empty accepts no installed copy), the
// data folders of the maker's other products that may lend a verified copy (NP_WEBENGINE_SIBLINGS,
// separated by ";"; none by default), the archive's address (NP_WEBENGINE_ARCHIVE_URL; its signed
// statement lies at the same address + ".sig"), the test window's page (NP_WEBVIEW_TEST_URL) and, for
// tests, another folder in place of the program folder's "webview".
struct TWebEngineSettings {
    std::wstring programWebviewFolder;
    std::wstring archiveUrl;
    std::string expectedDigest;
    std::vector<std::wstring> siblingDataFolders;
    std::wstring testPageUrl;
};
TWebEngineSettings GetWebEngineSettings();
void SetWebEngineSettings(const TWebEngineSettings& settings);
