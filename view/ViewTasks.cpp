#include "view/ViewTasks.h"

#include "kithost/CadFontMge.h"
#include "ui/services/UITask.h"

CAFDownloadFont::CAFDownloadFont(std::vector<std::wstring> fontNames, AsyncOwnerCallback owner)
    : CAsyncFunctionBase(std::move(owner)), m_fontNames(std::move(fontNames)) {}

CAFDownloadFont::~CAFDownloadFont() = default;

void CAFDownloadFont::Start() {
    if (m_fontNames.empty()) {
        m_finished = true;
        NotifyOwner(kAsyncFinished);
        return;
    }
    const std::uint64_t serial = GetSerial();
    CAFDownloadFont* self = this;
    // The manager may answer on its own threads: each answer comes back to the UI thread and reaches
    // the task only while it lives.
    auto answer = [serial, self](std::shared_ptr<std::wstring>, int) {
        PostUITask([serial, self] {
            if (IsAsyncFunctionAliveBySerial(serial)) {
                self->OnAnswered();
            }
        });
    };
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    for (const std::wstring& name : m_fontNames) {
        fonts.RequestFontDownload(name, answer);
    }
}

void CAFDownloadFont::OnAnswered() {
    ++m_answered;
    if (!m_stopped) {
        ReportProgress(static_cast<float>(static_cast<double>(m_answered) / m_fontNames.size()));
    }
    if (m_answered >= m_fontNames.size() && !m_finished) {
        m_finished = true;
        NotifyOwner(kAsyncFinished);
    }
}
