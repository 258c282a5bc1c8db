// A signing key of the tests' own, standing for the update signers' key, and the manifest form.
#pragma once

#include <openssl/evp.h>

#include <string>

#include "broker/Payloads.h"
#include "broker/worker/Base64.h"
#include "broker/worker/CleanerUpdate.h"

namespace np::broker::test {

class CTestSigner {
public:
    CTestSigner() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~CTestSigner() { EVP_PKEY_free(m_key); }
    std::string PublicKey() const {
        unsigned char raw[32];
        std::size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &len);
        return worker::Base64Encode(std::string(reinterpret_cast<char*>(raw), len));
    }
    std::string Sign(const std::string& manifest) const {
        const std::string message = std::string("BRIGHTWING-CLEANER-V1") + std::string(1, '\0') + manifest;
        unsigned char sig[64];
        std::size_t len = sizeof sig;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size());
        EVP_MD_CTX_free(ctx);
        return worker::Base64Encode(std::string(reinterpret_cast<char*>(sig), len));
    }

private:
    EVP_PKEY* m_key = nullptr;
};

inline std::string Manifest(const std::string& broker, const std::string& version,
                            const std::string& extra = "", const std::string& rid = worker::RunningRid()) {
    return "{\"schema\":1,\"domain\":\"BRIGHTWING-CLEANER-V1\",\"kind\":\"brightwing-windows-cleaner\","
           "\"keyId\":\"k1\","
           "\"brand\":\"brightwing\",\"rid\":\"" +
           rid + "\",\"version\":\"" + version + "\",\"size\":" + std::to_string(broker.size()) +
           ",\"sha256\":\"" + HexLower(Sha256(broker.data(), broker.size())) + "\"" + extra + "}";
}

}  // namespace np::broker::test
