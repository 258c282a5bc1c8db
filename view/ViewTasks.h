// Long work of the drawing view run as shell tasks: fetching the fonts a loaded drawing misses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/windows/AsyncFunction.h"

class CAFDownloadFont : public CAsyncFunctionBase {
public:
    CAFDownloadFont(std::vector<std::wstring> fontNames, AsyncOwnerCallback owner);
    ~CAFDownloadFont() override;

    // Asks the font manager for every font; the task finishes once each has been answered, fetched or
    // not.
    void Start() override;
    void Stop() override { m_stopped = true; }

    std::uint32_t GetAnswered() const { return m_answered; }

private:
    void OnAnswered();

    std::vector<std::wstring> m_fontNames;
    std::uint32_t m_answered = 0;
    bool m_stopped = false;
    bool m_finished = false;
};
