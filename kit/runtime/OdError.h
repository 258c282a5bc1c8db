#pragma once

#include <exception>
#include <string>

#include "kit/runtime/OdResult.h"
#include "kit/runtime/OdString.h"

// The one exception the kit throws across its boundary: a result code with its description.
class OdError : public std::exception {
public:
    explicit OdError(OdResult code);
    OdError(OdResult code, const OdString& detail);
    explicit OdError(const OdString& message);  // eExtendedError with a free text

    OdResult code() const { return m_code; }
    // The code's description, followed by the detail when there is one.
    OdString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    OdResult m_code;
    OdString m_description;
    std::string m_what;
};

// Raised when a smart pointer or a cast is given an object of another class.
class OdError_NotThatKindOfClass : public OdError {
public:
    OdError_NotThatKindOfClass() : OdError(eNotThatKindOfClass) {}
};

// Raised when a file cannot be found or opened.
class OdError_FileNotFound : public OdError {
public:
    explicit OdError_FileNotFound(const OdString& path) : OdError(eCantOpenFile, path) {}
};

// Raises OdError(code) when code is not eOk.
inline void odThrowIfFailed(OdResult code) {
    if (code != eOk)
        throw OdError(code);
}
