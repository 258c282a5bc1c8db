// The worker of the version change (and of the DXF to DWG panel): each file read and written again as
// a DWG of the batch's version.
#pragma once

#include "converter/worker/CadConvertThreader.h"

class CCadChgVerThreader : public CCadCvtNormalThreader {
public:
    CCadChgVerThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                       CvtIdleCallback idle);
    bool Convert(const TPCDocFileInfoPtr& file, const std::wstring& path, std::int64_t version,
                 const std::function<void(float)>& progress, const TRunningDataPtr& data) override;
};
