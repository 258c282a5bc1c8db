// Child programs the way tests and tools start them: an argument vector, the caller's environment
// with additions (or an environment of its own), standard output optionally read through a pipe,
// and how the child ended (its exit code, or the signal that ended it).
#pragma once

#include <string>
#include <vector>

namespace np {

struct TChildExit {
    bool exited = false;  // ended by exit: code holds its exit code
    int code = -1;
    int signal = 0;  // ended by this signal
};

struct TChildOptions {
    std::vector<std::string> environment;  // "NAME=value" entries added to (or replacing) ours
    bool replaceEnvironment = false;
    std::vector<std::string> dropPrefixes;  // our variables whose names start so are not passed on
    bool captureOutput = false;             // standard output goes to a pipe read by ReadOutput*
    bool captureErrors = false;             // standard error goes to the pipe read by ReadOutput*
    bool closeOutput = false;               // the child starts with its standard output closed
    bool feedInput = false;                 // standard input comes from a pipe ended by CloseInput
    bool quiet = false;                     // standard output and error go to the null device
    std::string program;                    // when set, the file executed; argv[0] is then only its name
};

class CChildProcess {
public:
    CChildProcess() = default;
    // A child still running is ended and reaped.
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // argv[0] is the program's path. False when it could not be started.
    bool Start(const std::vector<std::string>& argv, const TChildOptions& options = {});
    int Id() const { return m_pid; }
    // One line of the child's output without its line end; empty at the end of the output.
    std::string ReadOutputLine();
    // The rest of the child's output.
    std::string ReadAllOutput();
    // Reads the child's output until what was read holds needle, timeoutMs pass (< 0: no limit) or
    // the output ends; what was read.
    std::string ReadOutputUntil(const std::string& needle, int timeoutMs = -1);
    // Waits for the end (once; later calls give the same answer).
    TChildExit Wait();
    // Whether the child has ended, without waiting.
    bool Ended();
    // Ends the child's input (it reads the end of its input).
    void CloseInput();
    // Sends a signal (the numbers of <csignal>).
    void Signal(int signal);

private:
    int m_pid = 0;
    int m_output = -1;
    int m_input = -1;
    bool m_reaped = false;
    TChildExit m_exit;
};

// Runs a program to its end with its output captured.
struct TProgramRun {
    TChildExit exit;
    std::string output;
};
TProgramRun RunProgram(const std::vector<std::string>& argv, const TChildOptions& options = {});

}  // namespace np
