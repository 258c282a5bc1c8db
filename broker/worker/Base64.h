// Standard Base64 with padding.
#pragma once

#include <string>

namespace np::broker::worker {

std::string Base64Encode(const std::string& bytes);
// The six-bit value of one alphabet character, -1 for anything else (padding included).
int Base64Value(char c);
// Strict: only the alphabet, padding only at the end, length a multiple of four.
bool Base64Decode(const std::string& text, std::string& out);
// Loose: padding optional (used on text found in task actions).
bool Base64DecodeLoose(const std::string& text, std::string& out);

}  // namespace np::broker::worker
