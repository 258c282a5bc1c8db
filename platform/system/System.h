// The small system interface of the maintenance broker and its worker. Every action that looks
// at or changes the system goes through ISystem, so the callers stay free of the operating
// system and tests can put a prepared system in its place.
//
// The Linux implementation (LinuxSystem) is real where Linux has the same facility: processes,
// environments, file modes and ownership, links, kernel random bytes. Where it has not, it
// stands in under a configurable system root:
//   BRIGHTWING_SYSTEM_ROOT     folder that stands for the machine's drives: drive C is its
//                              folder "C", so the Windows directory is "C/Windows" and
//                              ProgramData "C/ProgramData" (see SafeFiles.h for drive paths).
//   BRIGHTWING_STANDIN_TOKEN   "elevated" or "limited": the elevation flag of the token; unset
//                              means elevated exactly when the effective user is root; any
//                              other value makes the token query fail.
//   BRIGHTWING_STANDIN_PROMPT  answer of the elevation prompt: "accept" starts the program with
//                              an elevated token, "decline" (the default: nobody is there to
//                              click) is the user's cancel, anything else a failing prompt.
// The two stand-in variables count only together with a stand-in system root: without one, any
// caller could declare itself elevated through its environment, so elevation is then the
// effective user being root and the prompt is declined.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/SysResult.h"

namespace np::sys {

// The system's error for a prompt the user cancelled.
constexpr std::uint32_t kErrorCancelled = 1223;
// The system's exit code for "elevation required".
constexpr std::uint32_t kExitElevationRequired = 740;
// Creation flag that keeps a console child without a window; recorded, meaningless on Linux.
constexpr std::uint32_t kCreateNoWindow = 0x8000000;

// An open file; closes itself.
class CFileHandle {
public:
    CFileHandle() = default;
    explicit CFileHandle(int fd) : m_fd(fd) {}
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.Release()) {}
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    ~CFileHandle() { Close(); }

    int Fd() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    // Returns the close error as errno, 0 on success.
    int Close();

private:
    int m_fd = -1;
};

// Security of a new folder or file: inherited from its parent, or the protected form that only
// the administrators (here: the owner, root when we are root) may open.
enum class ESecurity { Inherited, Protected };

// Receives the child's output as it comes.
using OutputSink = std::function<void(const char* data, std::size_t size)>;

struct TProcessSpec {
    std::string program;                   // path of the executable
    const CFileHandle* image = nullptr;    // when set, exactly this open file is executed
    std::vector<std::string> arguments;    // without the program name
    std::string workingDirectory;          // empty: the caller's
    std::vector<std::string> environment;  // "NAME=value" entries, the child's whole environment
    std::string standardInput;             // written to the child, then its input is closed
    OutputSink standardOutput;             // absent: the output is read and dropped
    OutputSink standardError;
    bool hidden = true;
    std::uint32_t creationFlags = 0;
    int timeoutMs = -1;  // > 0: the child is killed after this long and the run fails with kProcessTimedOut
};

// The error text of a run that exceeded its time limit.
constexpr const char* kProcessTimedOut = "process exceeded its time limit";

// A started elevated copy: systemError is the prompt's own error (kErrorCancelled when the user
// declined), error a text for any failure, pid the started process.
struct TElevatedStart {
    std::uint32_t systemError = 0;
    std::string error;
    pid_t pid = -1;
};

class ISystem {
public:
    virtual ~ISystem() = default;

    // Token and elevation.
    virtual TResult<bool> IsProcessElevated() = 0;
    // Starts `file` with the parameter text (Windows quoting) elevated, hidden, in `directory`,
    // with no standard streams connected to ours.
    virtual TElevatedStart StartElevated(const std::string& file, const std::string& parameters,
                                         const std::string& directory) = 0;
    // Waits for a started process without a time limit; returns its exit code.
    virtual TResult<std::uint32_t> WaitProcess(pid_t pid) = 0;

    // Folders and identity, as the system reports them (callers check and clean them).
    virtual TResult<std::string> WindowsDirectory() = 0;
    virtual TResult<std::string> ProgramDataDirectory() = 0;
    virtual TResult<std::string> ExecutablePath() = 0;
    virtual std::vector<std::string> InheritedEnvironment() = 0;
    virtual TResult<std::vector<std::uint8_t>> RandomBytes(std::size_t count) = 0;

    // Private files. CreateDirectory reports created=false (no error) when the name is taken.
    virtual TResult<bool> CreateDirectory(const std::string& path, ESecurity security) = 0;
    // A new file (never an existing one, never through a link) open for reading and writing.
    virtual TResult<CFileHandle> CreateNewFile(const std::string& path, ESecurity security) = 0;
    // An existing file open for reading, never through a link.
    virtual TResult<CFileHandle> OpenForRead(const std::string& path) = 0;
    virtual TStatus RemoveFile(const std::string& path) = 0;
    virtual TStatus RemoveDirectory(const std::string& path) = 0;

    // Runs a child to its end; the result is its exit code (a signal death counts 128 + signal).
    virtual TResult<std::uint32_t> RunProcess(const TProcessSpec& spec) = 0;
};

// The process-wide Linux implementation.
ISystem& LinuxSystem();

// What the stand-in's settings and the effective user make of the elevation query and the prompt
// (null: the variable is unset). The Linux implementation asks these with its own environment.
TResult<bool> StandInElevation(const char* systemRoot, const char* token, bool effectiveUserIsRoot);
enum class EPromptAnswer { Accept, Decline, Fail };
EPromptAnswer StandInPromptAnswer(const char* systemRoot, const char* prompt);

// Linux keeps the low 8 bits of an exit code. The system's codes above 255 that the broker
// relies on travel as their low byte and are read back by ExitCodeFromStatus.
int ExitStatusFromCode(std::uint32_t code);
std::uint32_t ExitCodeFromStatus(int status);

}  // namespace np::sys
