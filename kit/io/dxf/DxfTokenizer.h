#pragma once
// Splits ASCII and binary DXF data into groups, with the position of every group for error messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "kit/io/dxf/DxfGroup.h"

namespace dxf {

// The 22 bytes that open a binary DXF file.
inline constexpr std::string_view kDxfBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// Whether an integer fits the binary width of its value type, as the strict read requires; the value
// takes the bits of that width (65535 in a 16-bit group is -1).
bool DxfFitInteger(EDxfValueType type, std::int64_t& value);

// What CDxfTokenizer::NextRun tells of a group of its run that a reader of records looks at again.
enum : std::uint8_t {
    kDxfRunRecord = 1,    // code 0: a record starts
    kDxfRunHandle = 2,    // a handle
    kDxfRunToDecode = 4,  // a string that is not plain text (DxfIsPlainText)
};
struct TDxfRunNote {
    std::uint32_t index;  // among the groups of the run
    std::uint8_t what;    // kDxfRun... bits
    std::size_t start;    // of a record's start: the byte its code starts at
    std::size_t after;    // and the byte the group after it starts at
};

class CDxfTokenizer {
public:
    // The data must outlive the tokenizer. Binary data is recognised by its sentinel.
    explicit CDxfTokenizer(std::string_view data);
    // Reads ASCII data from `pos`, the first byte of a group's code line, as if `lines` lines came
    // before it, and stops (without an error) before the first group that starts at or after `limit`.
    // Lets parts of one file be read side by side.
    CDxfTokenizer(std::string_view data, std::size_t pos, std::size_t lines, std::size_t limit);

    // Reads on from `pos`, the first byte of a group, up to `limit` as the constructor above does, in
    // data of the same form (ASCII or binary) as before: how the groups of one record are read again.
    void Seek(std::size_t pos, std::size_t limit);

    bool IsBinary() const { return m_binary; }
    // Binary files before R13 write group codes in one byte.
    bool HasShortCodes() const { return m_shortCodes; }

    // Reads the next group. False at the end of the data or on an error; Error() tells which.
    bool Next(TDxfGroup& group);
    // The same without copying: the text points into the data, except the bytes of a binary group of
    // an ASCII file (decoded from hexadecimal), which stay valid only until the next call.
    bool Next(TDxfGroupView& group);
    // Reads on from where Next would, into `out` (room for `room` groups), the groups of ASCII data
    // that take the usual form, giving each the value Next gives it, and stops before the first other
    // one (a comment, binary bytes, an unusual code line or value, an error, the last bytes of the
    // data) or the limit; Next reads that one. Each group of the run takes two lines. A record's
    // start, a handle and a string that is not plain get a note in `notes` (room for `room`), in
    // order; `noted` tells how many. Returns how many groups it read (0 for binary data): one pass
    // that keeps its place in registers, where each call of Next starts afresh.
    std::size_t NextRun(TDxfGroupView* out, std::size_t room, TDxfRunNote* notes, std::size_t& noted);
    // The bytes of the last binary group read, until the next is read.
    std::string_view BinaryBytes() const { return m_bytes; }
    // Whether the text of the group last returned is known to be plain (DxfIsPlainText): told from the
    // bytes its reading loaded anyway, for most short strings. False says nothing; ask DxfIsPlainText.
    bool TextKnownPlain() const { return m_plain; }
    const TDxfError& Error() const { return m_error; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    // Where the next group starts, and how many lines lie before it.
    std::size_t Position() const { return m_pos; }
    std::size_t Size() const { return m_data.size(); }
    std::size_t LinesRead() const { return m_line; }

    // Position of the group last returned: its code line (ASCII, 1-based) or its byte offset (binary).
    std::size_t Line() const { return m_groupLine; }
    std::size_t Offset() const { return m_groupOffset; }
    // "line 12" or "byte offset 345" for the group last returned.
    std::string Where() const;

private:
    bool FastAscii(TDxfGroupView& group);
    bool NextAscii(TDxfGroupView& group);
    bool NextBinary(TDxfGroupView& group);
    bool AsciiCode(std::string_view codeLine, int& code);
    bool ReadLine(std::string_view& line);
    bool ReadBinaryCode(std::size_t& pos, int& code) const;
    bool Fail(EDxfStatus status, std::string message);
    bool FailValue(EDxfStatus status, std::string message);

    std::string_view m_data;
    std::size_t m_pos = 0;
    std::size_t m_limit = SIZE_MAX;
    std::size_t m_line = 0;  // lines consumed so far
    std::size_t m_groupLine = 0;
    std::size_t m_groupOffset = 0;
    bool m_binary = false;
    bool m_shortCodes = false;
    bool m_plain = false;
    TDxfError m_error;
    std::string m_bytes;  // the decoded bytes of the last binary group of an ASCII file
};

}  // namespace dxf
