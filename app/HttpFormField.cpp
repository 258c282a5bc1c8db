#include "app/HttpFormField.h"

#include <utility>

THttpFormField::THttpFormField(THttpFormField&& other) noexcept
    : kind(other.kind),
      borrowed(other.borrowed),
      name(std::move(other.name)),
      value(std::move(other.value)),
      data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)) {}

THttpFormField& THttpFormField::operator=(THttpFormField&& other) noexcept {
    if (this != &other) {
        if (!borrowed && size > 0 && data) {
            delete[] data;
        }
        kind = other.kind;
        borrowed = other.borrowed;
        name = std::move(other.name);
        value = std::move(other.value);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

THttpFormField::~THttpFormField() {
    if (!borrowed && size > 0 && data) {
        delete[] data;
    }
}

void AppendHttpFormField(const char* name, const char* value, std::vector<THttpFormField>* fields) {
    if (!fields) {
        return;
    }
    THttpFormField field;
    field.kind = true;
    field.borrowed = false;
    field.name = name ? name : "";
    field.value = value ? value : "";
    fields->push_back(std::move(field));
}
