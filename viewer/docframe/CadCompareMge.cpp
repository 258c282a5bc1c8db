/*
 * Keeps a table of running comparer processes, each shared by two document ids. StartCompare
 * launches a process and files one CCadCompareCouple under both ids, and the two Activate methods
 * bring a live one forward or forget a dead one. The table's shared pointers decide the lifetime:
 * when the last one goes, the couple's destructor ends the process and deletes the temporary
 * copies. Removing an entry is therefore also how a comparer is stopped.
 */
#include "viewer/docframe/CadCompareMge.h"

#include <vector>

#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Process.h"
#include "platform/core/Time.h"
#include "platform/win/WinUser.h"
#include "viewer/mainframe/ConverterLauncher.h"

namespace {

// Returns null when the process has no matching top-level window yet; the callers then leave
// m_window null and search again next time.
HWND FindCompareWindow(HANDLE process) {
    const DWORD pid = process ? GetProcessId(process) : 0;
    if (!pid) {
        return nullptr;
    }
    struct TSearch {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) {
            auto* s = reinterpret_cast<TSearch*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            wchar_t name[1024] = {};
            if (owner == s->pid && GetClassNameW(hwnd, name, 1024) > 0 &&
                std::wstring(name) == L"NorvoCadCompare_Cls_Qev") {
                // Returning FALSE stops the enumeration at the first match.
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

CCadCompareCouple::~CCadCompareCouple() {
    // The process has to end before the copies are deleted, since a file it holds open may refuse
    // deletion.
    EndProcess();
    // The copies were made for this comparer alone: once it has ended nothing reads them, and left
    // behind they would fill the temporary folder with drawings.
    if (m_request) {
        DeleteFileW(m_request->real1.c_str());
        DeleteFileW(m_request->real2.c_str());
    }
}

bool CCadCompareCouple::IsAlive() {
    if (!m_process) {
        return false;
    }
    // GetProcessId returns 0 on failure, so a handle it cannot resolve counts as an ended process.
    if (GetProcessId(m_process) == 0) {
        m_process = nullptr;
        return false;
    }
    // A process handle is signalled once the process has ended, so a timeout after 1 ms means it
    // still runs. Any other result closes the handle, after which EndProcess has nothing left to
    // do.
    if (WaitForSingleObject(m_process, 1) == WAIT_TIMEOUT) {
        return true;
    }
    CloseHandle(m_process);
    m_process = nullptr;
    return false;
}

void CCadCompareCouple::EndProcess() {
    if (!m_process) {
        return;
    }
    if (!m_window) {
        m_window = FindCompareWindow(m_process);
    }
    if (m_window) {
        PostMessageW(static_cast<HWND>(m_window), WM_CLOSE, 0, 0);
        m_window = nullptr;
    }
    // The comparer gets 100 ms to close by itself before it is terminated. TerminateProcess only
    // starts the ending, hence the second wait. One hung comparer can hold the caller for about
    // 1.1 seconds, three of them for about 3.3.
    if (WaitForSingleObject(m_process, 100) == WAIT_TIMEOUT) {
        TerminateProcess(m_process, 0);
        WaitForSingleObject(m_process, 1000);
    }
    CloseHandle(m_process);
    m_process = nullptr;
}

void CCadCompareCouple::BringToFront() {
    if (!m_process) {
        return;
    }
    if (!m_window) {
        m_window = FindCompareWindow(m_process);
    }
    HWND window = static_cast<HWND>(m_window);
    if (!window) {
        return;
    }
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    SetForegroundWindow(window);
    BringWindowToTop(window);
}

CCadCompareMge& CCadCompareMge::GetInstance() {
    static CCadCompareMge manager;
    return manager;
}

// The instance is a function static, so a normal program exit runs this and ends the comparers
// still listed.
CCadCompareMge::~CCadCompareMge() {
    ClearAll();
}

std::string CCadCompareMge::BuildParamBlock(const TCadCompareRequest& request, std::int64_t tick) {
    TCadCompareParam param;
    param.srcCadFile1 = request.src1;
    param.realCadFile1 = request.real1;
    param.cad1Wnd = request.wnd1;
    param.srcCadFile2 = request.src2;
    param.realCadFile2 = request.real2;
    param.cad2Wnd = request.wnd2;
    param.time = tick;
    return EncodeCompareParam(param);
}

bool CCadCompareMge::StartCompare(std::shared_ptr<TCadCompareRequest> request, bool allowMore, void* owner) {
    if (!request) {
        return false;
    }
    // Earlier comparers are ended before the new one starts, so they are gone even if that start
    // fails.
    if (!allowMore) {
        ClearAll();
    }
    const std::string block = BuildParamBlock(*request, static_cast<std::int64_t>(GetTickCount64()));
    // The block is widened character by character, which is right only while it is plain ASCII.
    void* process = StartOwnProgramProcess(
        {L"--WorkMode=start", L"--Project=Compare", L"--param=" + std::wstring(block.begin(), block.end())});
    if (!process) {
        // Nothing would ever compare them: the copies go, and no couple stands for a process that is not.
        DeleteFileW(request->real1.c_str());
        DeleteFileW(request->real2.c_str());
        ShowStartFailure(owner);
        return false;
    }
    // From here the couple answers for the temporary copies, and its destructor deletes them.
    auto couple = std::make_shared<CCadCompareCouple>(request);
    couple->SetProcess(process);
    // Filed in both directions so either document finds it. Starting the same pair again
    // overwrites both entries, and the old couple ends with its last reference.
    m_docs[request->doc1][request->doc2] = couple;
    m_docs[request->doc2][request->doc1] = couple;
    return true;
}

bool CCadCompareMge::ActivateDocCouple(std::uint64_t doc) {
    const auto it = m_docs.find(doc);
    if (it == m_docs.end()) {
        return false;
    }
    if (it->second.empty()) {
        m_docs.erase(it);
        return false;
    }
    // The map is ordered, so with partners 3 and 7 the couple with 3 is taken. The local copy
    // keeps it alive while its entries are erased.
    std::shared_ptr<CCadCompareCouple> couple = it->second.begin()->second;
    if (couple->IsAlive()) {
        couple->BringToFront();
        return true;
    }
    it->second.erase(it->second.begin());
    if (it->second.empty()) {
        m_docs.erase(it);
    }
    RemoveCouple(couple);
    return false;
}

// The order of the two ids does not matter, because StartCompare files the couple under both.
bool CCadCompareMge::ActivateCouple(std::uint64_t doc1, std::uint64_t doc2) {
    const auto it = m_docs.find(doc1);
    if (it == m_docs.end()) {
        return false;
    }
    if (it->second.empty()) {
        m_docs.erase(it);
        return false;
    }
    const auto partner = it->second.find(doc2);
    if (partner == it->second.end()) {
        return false;
    }
    std::shared_ptr<CCadCompareCouple> couple = partner->second;
    if (couple->IsAlive()) {
        couple->BringToFront();
        return true;
    }
    // The iterators are used up before RemoveCouple runs, since that call may erase the map they
    // point into.
    it->second.erase(partner);
    if (it->second.empty()) {
        m_docs.erase(it);
    }
    RemoveCouple(couple);
    return false;
}

// Pass a pointer held outside m_docs: a reference to an entry would be destroyed by the erase
// while the loop still compares against it. Emptied inner maps go after the loop, because erasing
// them inside it would invalidate the iteration.
void CCadCompareMge::RemoveCouple(const std::shared_ptr<CCadCompareCouple>& couple) {
    bool removed = false;
    for (auto& [doc, partners] : m_docs) {
        for (auto it = partners.begin(); it != partners.end(); ++it) {
            if (it->second == couple) {
                partners.erase(it);
                removed = true;
                break;
            }
        }
    }
    if (removed) {
        std::erase_if(m_docs, [](const auto& entry) { return entry.second.empty(); });
    }
}

void CCadCompareMge::ClearAll() {
    // A couple of 3 and 7 loses one reference with the map of 3 and is destroyed with the map of
    // 7, which can block in EndProcess.
    for (auto& [doc, partners] : m_docs) {
        partners.clear();
    }
    m_docs.clear();
}

// Counts entries, including a comparer that has ended but has not been noticed by an Activate
// call.
size_t CCadCompareMge::CountCouples(std::uint64_t doc) const {
    const auto it = m_docs.find(doc);
    return it == m_docs.end() ? 0 : it->second.size();
}
