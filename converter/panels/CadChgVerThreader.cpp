/*
 * Writes each queued file again as a DWG by one call into the kit, with the queue and the
 * callbacks left to the base worker.
 */
#include "converter/panels/CadChgVerThreader.h"

#include <algorithm>

#include "kithost/CadFileConvert.h"

namespace {

// The kit's thread attribute of workers that load drawings.
constexpr int kLoadsDrawings = 1;
// The newest version code the converter offers.
constexpr std::int64_t kNewestVersionCode = 33;

}  // namespace

CCadChgVerThreader::CCadChgVerThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                                       CvtIdleCallback idle)
    : CCadCvtNormalThreader(id, std::move(progress), std::move(result), std::move(idle), kLoadsDrawings) {}

bool CCadChgVerThreader::Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t version,
                                 const std::function<void(float)>& progress, const TRunningDataPtr&) {
    // Clamped while still 64 bits wide, so a large value cannot be cut by the cast: 40 gives 33,
    // and 27 stays 27.
    const int code = static_cast<int>(std::min(version, kNewestVersionCode));
    return SaveCadFileAs(file->strFilePath, path, code, 0, progress) != 0;
}
