#include "view/tools/ClipboardDwgRecord.h"

#include <cstring>

#include "app/PVConfigMgr.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"

namespace {

// Copies the clipboard's data of one format into the buffer when it has exactly the record's size.
// Answers whether the format had data at all, so that a wrong size still ends the search.
bool TakeFormat(UINT format, std::size_t size, std::uint8_t* into, bool& read) {
    if (format == 0) {
        return false;
    }
    HANDLE data = GetClipboardData(format);
    if (!data) {
        return false;
    }
    HGLOBAL block = static_cast<HGLOBAL>(data);
    if (GlobalSize(block) == size) {
        if (const void* p = GlobalLock(block)) {
            std::memcpy(into, p, size);
            GlobalUnlock(block);
            read = true;
        }
    }
    return true;
}

}  // namespace

std::int32_t TClipboardDwgRecord::ShortFormFlag() const {
    std::int32_t flag = 0;
    std::memcpy(&flag, bytes.data() + kClipboardShortFlagOffset, sizeof(flag));
    return flag;
}

std::string TClipboardDwgRecord::ShortFormPath() const {
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const void* end = std::memchr(p, 0, kClipboardShortRecordSize);
    return std::string(p, end ? static_cast<const char*>(end) - p : kClipboardShortRecordSize);
}

std::u16string TClipboardDwgRecord::LongFormPath() const {
    std::u16string out;
    const std::uint8_t* p = bytes.data() + kClipboardLongRecordOffset;
    for (std::size_t i = 0; i + 1 < kClipboardLongPathFieldSize; i += 2) {
        const char16_t c = char16_t(p[i] | (p[i + 1] << 8));
        if (c == 0) {
            break;
        }
        out.push_back(c);
    }
    return out;
}

std::shared_ptr<TClipboardDwgRecord> ReadClipboardDwgRecord() {
    auto record = std::make_shared<TClipboardDwgRecord>();
    const auto& formats = np::ui::AutoCadClipboardFormats();
    // A held clipboard leaves every request empty below; closing it then fails harmlessly.
    const BOOL opened = OpenClipboard(nullptr);
    bool read = false;
    bool found = false;
    if (opened) {
        // Newest long form first; the short forms only when no long form has data.
        for (int i = 7; i >= 2 && !found; --i) {
            found = TakeFormat(formats[std::size_t(i)], kClipboardLongRecordSize,
                               record->bytes.data() + kClipboardLongRecordOffset, read);
        }
        if (found) {
            if (read) {
                std::memset(record->bytes.data() + kClipboardShortFlagOffset, 0, sizeof(std::int32_t));
            }
        } else {
            for (int i = 0; i <= 1 && !found; ++i) {
                found = TakeFormat(formats[std::size_t(i)], kClipboardShortRecordSize, record->bytes.data(),
                                   read);
            }
            if (read) {
                const std::int32_t one = 1;
                std::memcpy(record->bytes.data() + kClipboardShortFlagOffset, &one, sizeof(one));
            }
        }
        CloseClipboard();
    }
    if (!read) {
        return nullptr;
    }
    return record;
}

int GetDefaultSelectMode() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    const int mode = config->selentitymode;
    if (unsigned(mode) <= 3u) {
        return mode;
    }
    config->selentitymode = 0;
    config->Save();
    return 0;
}
