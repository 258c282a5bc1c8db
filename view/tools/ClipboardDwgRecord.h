// Drawings exchanged with other CAD programs travel over the clipboard as a fixed-size record naming
// a temporary drawing file. The reader takes such a record off the clipboard; the edit operations
// also read the selection mode they start with from the viewer's settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Record sizes as they stand on the clipboard, and where each form sits in the reader's buffer.
inline constexpr std::size_t kClipboardShortRecordSize = 592;    // "AutoCAD.r15", "AutoCAD.r16"
inline constexpr std::size_t kClipboardLongRecordSize = 1120;    // "AutoCAD.r17" to "AutoCAD.r22"
inline constexpr std::size_t kClipboardLongPathFieldSize = 520;  // UTF-16 path, 260 code units
inline constexpr std::size_t kClipboardLongRecordOffset = 592;
inline constexpr std::size_t kClipboardShortFlagOffset = 1712;
inline constexpr std::size_t kClipboardRecordBufferSize = 1720;

// The reader's zero-filled buffer: the short record, the long record, the short-form flag.
struct TClipboardDwgRecord {
    std::array<std::uint8_t, kClipboardRecordBufferSize> bytes{};

    // 1 when the short record was read, 0 when the long one was.
    std::int32_t ShortFormFlag() const;
    bool IsShortForm() const { return ShortFormFlag() == 1; }
    // The temporary drawing's path as the record holds it, cut at its first zero and never read past
    // its field: a record written by another program need not end its path with a zero.
    std::string ShortFormPath() const;    // 8-bit characters of the short record
    std::u16string LongFormPath() const;  // UTF-16 of the long record
};

// The first usable record on the clipboard (long forms from "AutoCAD.r22" down, then the short
// ones), or null when there is none, its size is wrong or the clipboard cannot be opened.
std::shared_ptr<TClipboardDwgRecord> ReadClipboardDwgRecord();

// The selection mode an edit operation starts with (0 free, 1 single shape, 2 layer, 3 block); a
// stored value outside that range is put back to 0 in the settings.
int GetDefaultSelectMode();
