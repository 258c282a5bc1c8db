// The worker of the T3 panel: a drawing made with the T3 architecture add-on goes through the cloud
// conversion; any other drawing is copied unchanged under its output name ("<name>_t3.dwg").
#pragma once

#include <atomic>
#include <mutex>

#include "converter/worker/CadConvertThreader.h"

class CTZCadToT3Threader : public CCadCvtNormalThreader {
public:
    CTZCadToT3Threader(std::uint64_t id, std::wstring deviceKey, std::string cookie, CvtProgressCallback progress,
                       CvtResultCallback result, CvtIdleCallback idle);
    bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t version,
                 const std::function<void(float)>& progress, const TRunningDataPtr& data) override;
    // A removed file that is in its cloud conversion right now is cancelled there too.
    void RemoveFile(const TPCDocFileInfoPtr& file) override;

protected:
    // Stopping cancels the cloud conversion that runs, so that closing never waits for the service.
    void OnStopped() override;

private:
    // The file of the cloud conversion that runs and its cancel flag, which the flow checks between its
    // steps.
    struct TCloudRun {
        std::mutex lock;
        const TPCDocFileInfo* file = nullptr;
        std::atomic<int> cancel{0};
        bool stopped = false;
    };
    std::shared_ptr<TCloudRun> m_cloud = std::make_shared<TCloudRun>();
};
