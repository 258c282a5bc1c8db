// A small strict JSON reader: one value at a time, with the offset where it ended, so callers
// can refuse trailing data and unknown keys precisely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace np::broker {

struct TJsonMember;

struct TJsonValue {
    enum class EType { Null, Bool, Number, String, Array, Object };
    EType type = EType::Null;
    bool boolean = false;
    std::string text;  // a string's value, or a number's literal
    std::vector<TJsonValue> items;
    // In order, duplicates kept. A member type of our own: a std::pair of a still incomplete value
    // may not be instantiated (clang's standard library checks refuse it).
    std::vector<TJsonMember> members;
};

struct TJsonMember {
    std::string first;  // the name
    TJsonValue second;  // the value
};

// Parses one value starting at `pos` (leading white space skipped). On success `pos` is just
// after the value and the error is empty.
std::string ParseJsonValue(const std::string& text, std::size_t& pos, TJsonValue& out);

// Skips JSON white space.
void SkipJsonSpace(const std::string& text, std::size_t& pos);

// A number literal as a whole number in the 64-bit range (no fraction, no exponent).
bool JsonWholeNumber(const TJsonValue& v, std::int64_t& out);

}  // namespace np::broker
