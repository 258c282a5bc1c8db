// Results of system actions: a value and an error text in the form the callers print.
#pragma once

#include <string>
#include <utility>

namespace np::sys {

// An empty error means success.
struct TStatus {
    std::string error;

    bool Ok() const { return error.empty(); }
};

template <class T>
struct TResult {
    T value{};
    std::string error;

    bool Ok() const { return error.empty(); }
    static TResult Fail(std::string text) {
        TResult r;
        r.error = std::move(text);
        return r;
    }
    static TResult Of(T v) {
        TResult r;
        r.value = std::move(v);
        return r;
    }
};

// The system's own text for an errno value.
std::string ErrnoText(int err);

}  // namespace np::sys
