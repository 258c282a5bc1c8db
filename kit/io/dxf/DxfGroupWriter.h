#pragma once
// Writes DXF groups as ASCII or binary DXF into a byte buffer.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/io/dxf/DxfGroup.h"

namespace dxf {

class CDxfGroupWriter {
public:
    // `shortCodes` writes the one-byte group codes of R12 binary files. `precision` is the number of
    // significant digits of real values in ASCII files (the shortest exact form is used when shorter);
    // 17 keeps every bit, so a drawing read back from its DXF holds the same numbers.
    CDxfGroupWriter(std::string& out, bool binary, bool shortCodes = false, int precision = 17);

    void Write(const TDxfGroup& group);
    void String(int code, std::string_view value);
    void Double(int code, double value);
    void Integer(int code, std::int64_t value);

    bool IsBinary() const { return m_binary; }
    // A drawing's writer refuses a real that is not finite (OdError eInvalidInput), which no reader
    // takes back; a document's groups are written as they were read.
    void RefuseNonFinite(bool refuse) { m_refuseNonFinite = refuse; }

    // The ASCII form of a real value as this writer puts it in a file.
    static std::string FormatDouble(double value, int precision);

private:
    void Code(int code);
    void Text(std::string_view value);

    std::string& m_out;
    bool m_binary;
    bool m_shortCodes;
    int m_precision;
    bool m_refuseNonFinite = false;
};

}  // namespace dxf
