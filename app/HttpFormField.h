// One field of a multipart form posted by CurlPerformRequest: a text field (name and value) or a
// file part (file name and bytes from memory, sent as the part "file").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct THttpFormField {
    THttpFormField() = default;
    // Owned bytes are released with the field, so a field is moved, never copied.
    THttpFormField(const THttpFormField&) = delete;
    THttpFormField& operator=(const THttpFormField&) = delete;
    THttpFormField(THttpFormField&& other) noexcept;
    THttpFormField& operator=(THttpFormField&& other) noexcept;
    // Frees data with delete[] when it is owned (not borrowed) and size is above 0.
    ~THttpFormField();

    bool kind = true;       // true: text field; false: file part from memory
    bool borrowed = false;  // data belongs to somebody else
    std::string name;       // field name, or the file name of a file part (UTF-8)
    std::string value;      // text of a text field
    std::uint8_t* data = nullptr;
    std::int32_t size = 0;
};

void AppendHttpFormField(const char* name, const char* value, std::vector<THttpFormField>* fields);
