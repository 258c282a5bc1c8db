// Answers that tests queue for the platform's dialogs (message boxes, colour dialogs): the next
// dialogs take them in order, instead of showing a window, and keep what they were asked.
#pragma once

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace np::win {

template <class Answer, class Request>
class ScriptedAnswers {
public:
    void Push(Answer answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.clear();
        m_asked.clear();
    }
    std::vector<Request> TakeAsked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_asked, {});
    }
    // The next answer for this request, if a test queued one.
    bool Next(const Request& request, Answer& answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answers.empty()) {
            return false;
        }
        answer = std::move(m_answers.front());
        m_answers.pop_front();
        m_asked.push_back(request);
        return true;
    }

private:
    std::mutex m_mutex;
    std::deque<Answer> m_answers;
    std::vector<Request> m_asked;
};

}  // namespace np::win
