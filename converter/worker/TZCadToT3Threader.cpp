/*
 * Turns one source drawing into its output file, by a plain copy or by a cloud request, depending
 * on what the probe of the source says. Convert publishes the running file and a cancel flag in
 * m_cloud, and RemoveFile and OnStopped raise that flag while the request is under way. The lock
 * keeps the file pointer, the flag and the stop mark consistent between them.
 */
#include "converter/worker/TZCadToT3Threader.h"

#include "app/DebugLog.h"
#include "app/UsageEvents.h"
#include "kithost/T3Drawing.h"
#include "online/CloudRequest.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

// The kit's thread attribute of workers that load drawings.
constexpr int kLoadsDrawings = 1;
constexpr int kProbeT3 = 1;
constexpr int kProbeOther = 0;

}  // namespace

CTZCadToT3Threader::CTZCadToT3Threader(std::uint64_t id, std::wstring deviceKey, std::string cookie,
                                       CvtProgressCallback progress, CvtResultCallback result, CvtIdleCallback idle)
    : CCadCvtNormalThreader(id, std::move(progress), std::move(result), std::move(idle), kLoadsDrawings) {
    m_data->strNameSuffix = L"_t3";
    m_data->strExtraW = std::move(deviceKey);
    m_data->strExtraA = std::move(cookie);
}

bool CTZCadToT3Threader::Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t,
                                 const std::function<void(float)>& progress, const TRunningDataPtr& data) {
    // A probe result that is neither of the two constants leaves ok false: nothing is written and
    // the file counts as failed.
    const int probe = CheckT3DrawingFile(file->strFilePath);
    bool ok = false;
    if (probe == kProbeOther) {
        ok = CopyFileW(file->strFilePath.c_str(), path.c_str(), FALSE) != 0;
    } else if (probe == kProbeT3) {
        {
            std::lock_guard<std::mutex> lock(m_cloud->lock);
            m_cloud->file = file.get();
            // A stop that came before this point is carried over; a plain reset to 0 would lose it
            // and let the request run on.
            m_cloud->cancel = m_cloud->stopped ? 1 : 0;
        }
        std::string taskKey;
        const int code = CRequest::Instance().RequestCadToT3Conversion(file->strFilePath, path, data->strExtraW,
                                                                       data->strExtraA, &m_cloud->cancel, taskKey);
        {
            std::lock_guard<std::mutex> lock(m_cloud->lock);
            // From here on a late RemoveFile of this file no longer matches and leaves the flag
            // alone.
            m_cloud->file = nullptr;
        }
        ReportEvent(L"cvt_t3", L"none", L"cvtres=%d", code);
        ok = code == kCloudOk;
        if (!ok) {
            if (!taskKey.empty()) {
                CRequest::Instance().CancelCadToT3Task(taskKey);
            }
            // A failed request may leave an incomplete output behind, which must not pass for a
            // result.
            if (PathFileExistsW(path.c_str())) {
                DeleteFileW(path.c_str());
            }
        }
    }
    if (progress) {
        progress(1.0f);
    }
    return ok;
}

void CTZCadToT3Threader::RemoveFile(const TPCDocFileInfoPtr& file) {
    CCadCvtNormalThreader::RemoveFile(file);
    std::lock_guard<std::mutex> lock(m_cloud->lock);
    if (file && m_cloud->file == file.get()) {
        m_cloud->cancel = 1;
    }
}

void CTZCadToT3Threader::OnStopped() {
    std::lock_guard<std::mutex> lock(m_cloud->lock);
    m_cloud->stopped = true;
    m_cloud->cancel = 1;
}
