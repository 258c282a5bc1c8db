// The worker of the PDF panel: the chosen pages of each queued PDF written as DWG drawings, one per
// page or all of them in one. PDF files are described by their own records, so the worker keeps its
// own cancel marks and callbacks and queues plain tasks on the common worker base.
#pragma once

#include <memory>
#include <unordered_set>

#include "converter/lists/PCPdfList.h"
#include "converter/worker/CadConvertThreader.h"

using PdfProgressCallback = std::function<void(const TPDFFileInfoPtr& file, int index, float fraction)>;
// The first drawing written, or an empty path when the file failed.
using PdfResultCallback = std::function<void(const TPDFFileInfoPtr& file, int index, const std::wstring& path)>;

// One batch of the panel, shared by its tasks and not changed after queuing.
struct TPdfToCadOutputParam {
    std::wstring strDstDir;  // ends in a separator; empty: each PDF's own folder
    std::wstring strExt = L"dwg";
    int nMerge = 0;  // 1: every chosen page into one drawing; 0: one drawing per page
};
using TPdfToCadOutputParamPtr = std::shared_ptr<TPdfToCadOutputParam>;

struct TPTCRunningData {
    TRunningDataPtr base;  // its lock guards the cancel set
    std::unordered_set<const TPDFFileInfo*> cancelled;
    PdfProgressCallback fnProgress;
    PdfResultCallback fnResult;
};
using TPTCRunningDataPtr = std::shared_ptr<TPTCRunningData>;

class CPdfToCadThreader : public CCadConvertThreader {
public:
    CPdfToCadThreader(std::uint64_t id, PdfProgressCallback progress, PdfResultCallback result, CvtIdleCallback idle);

    // index: the file's row at queuing; it travels back unchanged. A cancel mark of the file goes.
    void AddTask(const TPDFFileInfoPtr& file, int index, const TPdfToCadOutputParamPtr& param);
    // The file's queued task will do nothing and report nothing.
    void CancelFile(const TPDFFileInfoPtr& file);

    // "plan.rev.pdf" gives "plan.rev"; a name without a dot stays whole.
    static std::wstring BaseNameOf(const std::wstring& fileName);

protected:
    void OnStopped() override;

private:
    static void ConvertFile(const TPDFFileInfoPtr& file, int index, const TPdfToCadOutputParamPtr& param,
                            const TPTCRunningDataPtr& data);

    TPTCRunningDataPtr m_ptc;
};
