/*
 * Converts PDF files to drawings on the base threader's thread and queue, with callbacks and
 * cancel marks of its own. AddTask queues a closure that calls ConvertFile, which checks the
 * cancel mark, converts the page range and reports the first drawing. Its record points to the
 * base's record and shares that one's lock and stop flag, so the two must be replaced together.
 */
#include "converter/worker/PdfToCadThreader.h"

#include <atomic>

#include "app/DebugLog.h"
#include "kithost/PdfConvert.h"
#include "platform/core/FileSystem.h"

namespace {

// The kit's thread attribute of workers that import PDF pages.
constexpr int kImportsPdf = 3;

}  // namespace

// The base gets no progress or result callback, because ConvertFile reports through the PDF ones
// kept in m_ptc.
CPdfToCadThreader::CPdfToCadThreader(std::uint64_t id, PdfProgressCallback progress, PdfResultCallback result,
                                     CvtIdleCallback idle)
    : CCadConvertThreader(id, nullptr, nullptr, std::move(idle), kImportsPdf), m_ptc(std::make_shared<TPTCRunningData>()) {
    m_ptc->base = m_data;
    m_ptc->fnProgress = std::move(progress);
    m_ptc->fnResult = std::move(result);
}

// Stop has just replaced m_data. Without this rebinding, new tasks would still read the old
// record's stop flag, which stays 1, and have their drawings deleted.
void CPdfToCadThreader::OnStopped() {
    auto fresh = std::make_shared<TPTCRunningData>();
    fresh->base = m_data;
    fresh->fnProgress = m_ptc->fnProgress;
    fresh->fnResult = m_ptc->fnResult;
    m_ptc = fresh;
}

// The folder goes first, so a dot in a folder name is never taken for the extension's. Only the
// last dot cuts: "in\plan.v2.pdf" gives "plan.v2", and a name without a dot stays whole.
std::wstring CPdfToCadThreader::BaseNameOf(const std::wstring& fileName) {
    const size_t sep = fileName.find_last_of(L"\\/");
    std::wstring name = sep == std::wstring::npos ? fileName : fileName.substr(sep + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) {
        name.erase(dot);
    }
    return name;
}

void CPdfToCadThreader::AddTask(const TPDFFileInfoPtr& file, int index, const TPdfToCadOutputParamPtr& param) {
    if (!file || !param) {
        return;
    }
    TPTCRunningDataPtr data = m_ptc;
    {
        std::lock_guard<std::mutex> lock(data->base->csLock);
        data->cancelled.erase(file.get());
    }
    // The base's own record of the task is nobody else's, so its cancel test never stops a PDF.
    auto record = std::make_shared<TPCDocFileInfo>();
    record->strFilePath = file->path;
    record->strFileName = file->name;
    PushTask(record, [file, index, param, data]() { ConvertFile(file, index, param, data); });
}

void CPdfToCadThreader::CancelFile(const TPDFFileInfoPtr& file) {
    if (!file) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_ptc->base->csLock);
    // The mark is read once, as ConvertFile begins; a file already converting is not stopped by
    // it.
    m_ptc->cancelled.insert(file.get());
}

void CPdfToCadThreader::ConvertFile(const TPDFFileInfoPtr& file, int index, const TPdfToCadOutputParamPtr& param,
                                    const TPTCRunningDataPtr& data) {
    {
        std::lock_guard<std::mutex> lock(data->base->csLock);
        if (data->cancelled.erase(file.get()) > 0) {
            return;
        }
    }
    TPdf2DwgParam settings;
    settings.outputFolder = param->strDstDir;
    settings.baseName = BaseNameOf(file->name);
    // Clamped before the cast: a -1 would otherwise become page 4294967295.
    settings.firstPage = static_cast<std::uint32_t>(std::max(0, LoadPageOf(file->firstPage)));
    settings.lastPage = static_cast<std::uint32_t>(std::max(0, LoadPageOf(file->lastPage)));
    settings.merge = param->nMerge;
    auto progress = [data, file, index](float fraction) {
        if (data->fnProgress) {
            data->fnProgress(file, index, fraction);
        }
    };
    std::vector<std::wstring> outputs;
    const bool ok = ConvertPdfPageToDwg(file->path, settings, progress, outputs) != 0 && !outputs.empty();
    // Stopped while the file converted (its panel gone, the converter closing): the file is cancelled, and
    // the drawings it wrote are no result anyone asked for any more.
    if (data->base->bStop.load() != 0) {
        // A late conversion still holds the record it started with, so it sees the stop even after
        // the threader has moved to a new one.
        for (const std::wstring& output : outputs) {
            ::DeleteFileW(output.c_str());
        }
        LogDebugLine(L"PdfToCad: stopped during [%s]; its %zu drawings removed", file->path.c_str(), outputs.size());
        return;
    }
    if (data->fnResult) {
        // Several drawings may have been written, but the callback gets the first one's path; an
        // empty path means failure.
        data->fnResult(file, index, ok ? outputs.front() : std::wstring());
    }
}
