#include "app/PDFInfoHelper.h"

#include <chrono>

#include "app/StringHelpers.h"
#include "kit/pdfimport/PdfImport.h"
#include "kit/runtime/RxVariantValue.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"
#include "ui/services/UITask.h"

namespace {

// The C runtime's upper-casing in its default locale: the letters a to z only.
std::wstring FoldAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

std::wstring FileNameOf(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.find_last_of(L'/');
    }
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

CPDFInfoHelper::~CPDFInfoHelper() {
    Stop();
}

void CPDFInfoHelper::Start() {
    if (m_thread.joinable()) {
        return;
    }
    m_stop = 0;
    m_deliver = std::make_shared<std::atomic<bool>>(true);
    m_thread = std::thread([this] { Run(); });
}

void CPDFInfoHelper::RequestPDFInfo(const std::wstring& path,
                                    std::function<void(std::shared_ptr<TPDFFileInfo>)> callback) {
    auto item = std::make_shared<TMakePDFInfoReqItem>();
    item->path = path;
    item->callback = std::move(callback);
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(item));
}

void CPDFInfoHelper::Stop() {
    m_stop = 1;
    if (m_deliver) {
        *m_deliver = false;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_lock);
    m_queue.clear();
}

void CPDFInfoHelper::Run() {
    const std::shared_ptr<std::atomic<bool>> deliver = m_deliver;
    while (m_stop == 0) {
        std::shared_ptr<TMakePDFInfoReqItem> item;
        {
            std::lock_guard lock(m_lock);
            if (!m_queue.empty()) {
                item = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (!item) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::shared_ptr<TPDFFileInfo> info = MakeInfo(item->path);
        PostUITask([item, info, deliver] {
            if (*deliver && item->callback) {
                item->callback(info);
            }
        });
    }
}

std::shared_ptr<TPDFFileInfo> CPDFInfoHelper::MakeInfo(const std::wstring& path) {
    auto info = std::make_shared<TPDFFileInfo>();
    info->name = FileNameOf(path);
    info->path = path;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return info;
    }
    LARGE_INTEGER size{};
    FILETIME written{};
    GetFileSizeEx(file, &size);
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    info->size = size.QuadPart;
    info->lastWriteTime = static_cast<std::int64_t>((std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    info->sizeText = FormatFileSize(static_cast<std::uint64_t>(info->size));

    const std::wstring key = FormatW(L"%s_%lld_%lld", FoldAscii(path).c_str(), static_cast<long long>(info->size),
                                     static_cast<long long>(info->lastWriteTime));
    if (auto hit = m_cache.find(key); hit != m_cache.end()) {
        info->pageCount = hit->second->pageCount;
        info->firstPage = 1;
        info->lastPage = info->pageCount;
        info->status = 0;
        return info;
    }
    // The document is opened without a password: a protected file stays unreadable here.
    OdPdfImportPtr reader = OdPdfImport::createObject();
    reader->properties()->putAt(L"PdfPath", OdRxVariantValue(OdString::fromUtf8(np::ResolvePath(path))));
    ++m_loads;
    if (!path.empty() && reader->loadDocument() == OdPdfImport::success) {
        info->pageCount = reader->pageCount();
        info->firstPage = 1;
        info->lastPage = info->pageCount;
        info->status = 0;
        m_cache[key] = info;
    }
    return info;
}
