#pragma once
// What the frame-output tests share: the headless display with the UI task window, a generated drawing
// of several sheets, a fake output that renders tokens and writes small files, and the debug log read
// back from a file of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DebugLog.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "platform/core/DebugOutput.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/UITask.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/output/ViewRectOutput.h"

namespace np::viewrect::test {

class UiThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        odKitInitialize();
        char pattern[] = "/tmp/np-vroutput-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        ASSERT_TRUE(CreateUIAsyncWindow());
    }
    void TearDown() override {
        np::win::test::PumpUntilIdle();
        ClearUIAsyncTasks(true);
        StopLogCapture();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Lines of the debug log from here on go to a file of this test.
    void StartLogCapture() {
        m_log = m_dir / "debug.log";
        np::SetDebugOutputSink(np::DebugSink::File, m_log.string());
        np_test::ForceDebugDataState(true);
    }
    void StopLogCapture() {
        if (m_log.empty()) {
            return;
        }
        np::SetDebugOutputSink(np::DebugSink::Stderr);
        np_test::ResetDebugDataState();
    }
    // How many captured lines hold the text.
    int LogLinesWith(const std::string& text) const {
        std::ifstream in(m_log, std::ios::binary);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_log;
};

// A model space of several A3 sheets, each one frame, and its extents.
struct TSheets {
    OdDbDatabasePtr db;
    OdGeExtents3d extents;
    explicit TSheets(int count) : db(odGenerateManySheets(count, 80)) { db->computeExtents(extents, false); }
};

// A recognised kernel over the sheets (recognised on the calling thread).
inline std::shared_ptr<CViewRectDiscernKernel> RecognisedKernel(const TSheets& sheets) {
    auto kernel = std::make_shared<CViewRectDiscernKernel>(sheets.db, sheets.extents);
    kernel->DiscernGlobal(nullptr);
    return kernel;
}

// Renders a distinct token per call and writes each frame as a small text file; a chosen frame may fail.
class CFakeFrameOutput : public CViewRectOutput {
public:
    CFakeFrameOutput(std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring path, std::wstring folder = {})
        : CViewRectOutput(std::move(kernel), std::move(path)), folder(std::move(folder)) {}

    std::wstring GetOutputName() const override { return L"转换"; }
    bool Activate() override {
        ++activations;
        return true;
    }
    void Deactivate() override { ++deactivations; }
    VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int, int) override {
        ++renders;
        renderedIds.push_back(frame->id);
        if (failPreview) {
            return {};
        }
        // The record's type is opaque here: a token of our own stands in for the picture.
        auto token = std::make_shared<int>(renders);
        return VRPreviewImagePtr(token, reinterpret_cast<CCadPrintGpBitmap*>(token.get()));
    }
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override {
        TPerFrameRun run{folder, L"txt", 20, true, oneAtEnd};
        WriteOneFilePerFrame(
            run,
            [this, cancel](const TDViewRectInfo& frame, const std::wstring& path) {
                ++written;
                if (written == failAt) {
                    return false;
                }
                std::ofstream(std::filesystem::path(path)) << std::string(frame.id.begin(), frame.id.end());
                if (written == cancelAfter && cancel) {
                    cancel->store(1);
                }
                return true;
            },
            cancel, failed, files, std::move(progress));
    }

    std::wstring folder;
    int activations = 0;
    int deactivations = 0;
    int renders = 0;
    std::vector<std::wstring> renderedIds;
    bool failPreview = false;
    int written = 0;
    int failAt = 0;       // the write that fails (1-based), 0 none
    int cancelAfter = 0;  // the write after which the run is cancelled, 0 none
    bool oneAtEnd = true; // the run reports 1 after its last frame whatever happened
};

// Progress values as they arrive from any thread.
struct TProgressLog {
    std::mutex mutex;
    std::vector<float> values;
    VRProgressFn Fn() {
        return [this](float v) {
            std::lock_guard<std::mutex> lock(mutex);
            values.push_back(v);
        };
    }
};

}  // namespace np::viewrect::test
