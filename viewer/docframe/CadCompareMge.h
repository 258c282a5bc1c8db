// The drawing comparisons the viewer runs as processes of its own executable: which two open documents
// each compares, whether it still runs, bringing its window forward and ending it. Documents are known
// by their ids, which are never given again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/CompareParam.h"

// One compare request: for each drawing its document, view window, own path and the temporary copy the
// comparer loads.
struct TCadCompareRequest {
    std::uint64_t doc1 = 0;
    std::int64_t wnd1 = 0;
    std::wstring src1;
    std::wstring real1;
    std::uint64_t doc2 = 0;
    std::int64_t wnd2 = 0;
    std::wstring src2;
    std::wstring real2;
};

class CCadCompareCouple {
public:
    explicit CCadCompareCouple(std::shared_ptr<TCadCompareRequest> request) : m_request(std::move(request)) {}
    ~CCadCompareCouple();
    void SetProcess(void* process) { m_process = process; }
    bool IsAlive();
    void EndProcess();
    void BringToFront();
    const TCadCompareRequest& GetRequest() const { return *m_request; }
    void* GetProcess() const { return m_process; }

private:
    std::shared_ptr<TCadCompareRequest> m_request;
    void* m_process = nullptr;
    void* m_window = nullptr;
};

class CCadCompareMge {
public:
    static CCadCompareMge& GetInstance();
    ~CCadCompareMge();

    bool ActivateDocCouple(std::uint64_t doc);
    bool ActivateCouple(std::uint64_t doc1, std::uint64_t doc2);
    // Starts the comparer for the request; a start that fails is reported over owner, its temporary
    // copies are deleted and nothing is recorded. False when it did not start.
    bool StartCompare(std::shared_ptr<TCadCompareRequest> request, bool allowMore, void* owner);
    void ClearAll();
    void RemoveCouple(const std::shared_ptr<CCadCompareCouple>& couple);
    size_t CountCouples(std::uint64_t doc) const;

    // The parameter block of a request, signed at the given tick count.
    static std::string BuildParamBlock(const TCadCompareRequest& request, std::int64_t tick);

private:
    // document id -> partner document id -> couple
    std::map<std::uint64_t, std::map<std::uint64_t, std::shared_ptr<CCadCompareCouple>>> m_docs;
};
