// Signatures of requests to the maker's web API: an MD5 over the parameters in a fixed order with
// the caller's key appended. The key is only hashed, never sent; this code holds no key of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// "&sign=" + digest of the query's distinct "&" items sorted as whole texts, joined by "&", then
// the key, in the thread's ANSI code page. The caller appends the result to the query.
std::wstring SignQueryString(const std::wstring& query, const std::wstring& key);

// Builds the JSON body: string and integer parameters, "ext" (compact JSON text of the extra
// parameters plus the device information) and "sign" (omitted for an empty key), one line ended by
// "\n". The string map is left holding the integers as decimal texts and the "ext" text.
bool SignJsonRequest(std::map<std::string, std::string>& strings,
                     const std::map<std::string, std::int32_t>& ints,
                     const std::map<std::string, std::string>& extraAnsi, const std::string& key,
                     std::string& body);
