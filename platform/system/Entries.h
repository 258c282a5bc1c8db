// Folder entries as they are, never through a link at the last component: the file operations of
// the maintenance worker that the standard library does not offer (link counts, owners, exclusive
// creation, appends that refuse links), and the identity of users.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/SysResult.h"
#include "platform/system/System.h"

namespace np::sys {

using UserId = uid_t;
using ProcessId = pid_t;

// The effective user of this process (root stands for the administrators).
UserId EffectiveUser();
// The login name of a user; empty when the system does not know the user.
std::string UserName(UserId user);

// An entry itself (a link is reported as a link, not followed).
struct TEntryInfo {
    bool exists = false;
    bool missing = false;  // exists == false because nothing is there (not an error looking)
    bool link = false;
    bool directory = false;
    bool regular = false;
    unsigned mode = 0;  // permission bits
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    UserId owner = 0;
};
TEntryInfo EntryInfo(const std::string& path);
// The same facts of what a path leads to, following links.
TEntryInfo TargetInfo(const std::string& path);

// Removes a file or link (never a folder); "missing" as the error text when nothing was there.
TStatus RemoveEntry(const std::string& path);
// Makes one folder with the mode; created=false (no error) when the name is taken.
TResult<bool> MakeFolder(const std::string& path, unsigned mode);
TStatus SetMode(const std::string& path, unsigned mode);
TStatus RenameEntry(const std::string& from, const std::string& to);

// Creates a new file (never an existing one, never through a link) with content and mode, flushed
// to the disk.
TStatus WriteNewFileDurably(const std::string& path, const std::string& content, unsigned mode);
// Appends text to the file, creating it with mode 0644; a link at the path is refused.
TStatus AppendNoFollow(const std::string& path, const std::string& text);

// Appends text to <root>/<components...>: every folder is opened as a real folder (made when
// missing), the file is created when missing and must be a regular file with one link.
enum class EAppendRefusal { None, ParentNotReal, NotAFile, LinkCount, WriteFailed };
EAppendRefusal AppendUnderRoot(const std::string& root, const std::vector<std::string>& components,
                               const std::string& text, std::string& errorText);

// Processes: this one, whether one can still be signalled, and ending one at once.
ProcessId CurrentProcess();
bool ProcessExists(ProcessId process);
void KillProcess(ProcessId process);
// Removes a variable from this process's environment.
void UnsetEnvironmentVariable(const std::string& name);
// The names of this process's environment variables, and its whole "NAME=value" entries.
std::vector<std::string> EnvironmentVariableNames();
std::vector<std::string> EnvironmentEntries();

// An exclusive advisory lock on a file of its own (created 0600, never through a link), standing for
// a named mutex; released when the object goes.
class CExclusiveFileLock {
public:
    CExclusiveFileLock() = default;
    ~CExclusiveFileLock();
    CExclusiveFileLock(const CExclusiveFileLock&) = delete;
    CExclusiveFileLock& operator=(const CExclusiveFileLock&) = delete;
    // Opens the lock file; the error text when it cannot be opened.
    TStatus Open(const std::string& path);
    // One attempt to take the lock without waiting.
    bool TryLock();
    void Close();

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Whole content of a file, never through a link; nullopt-like failure with the system's error text.
TResult<std::string> ReadFileNoFollow(const std::string& path);
// Opens an existing regular file with exactly one link for reading, never through a link; info
// describes the opened file. Fails with "link" when a link stands at path, "type" when it is no
// single-link regular file, or the system's error text.
TResult<CFileHandle> OpenSingleLinkFile(const std::string& path, TEntryInfo& info);
// A new file (never an existing one, never through a link) with the mode, open for writing.
TResult<CFileHandle> CreateNewFileWithMode(const std::string& path, unsigned mode);
// Copies what is left of an open file to a new private file (0600), flushed to the disk; TooLarge
// when more than limit bytes come.
enum class ECopyResult { Copied, TooLarge, Failed };
ECopyResult CopyToNewFile(int from, const std::string& to, std::uint64_t limit, std::string& errorText);

// The machine an executable file is built for (its format's machine number: 3 x86, 62 x86-64,
// 183 ARM64); fails with "header" when the file has no executable header, or the error text.
constexpr int kMachineX86 = 3;
constexpr int kMachineX86_64 = 62;
constexpr int kMachineArm64 = 183;
TResult<int> ExecutableMachine(const std::string& path);

// Plain descriptors for callers that keep them open as leases (-1 when the file cannot be opened):
// an existing file for reading, or a file opened for reading and writing and created with mode when
// missing; neither through a link.
int OpenReadNoFollow(const std::string& path);
int OpenOrCreateNoFollow(const std::string& path, unsigned mode);
void CloseDescriptor(int fd);
// Advisory locks without waiting: shared (any number of holders) or exclusive; true when taken.
bool TryLockShared(int fd);
bool TryLockExclusive(int fd);
// Whether another holder has a lock on the file (an exclusive try is refused as would-block).
bool IsLockedElsewhere(const std::string& path);

// Whether a process runs: it exists (even when we may not signal it) and is not a zombie waiting
// for whoever adopted it.
bool ProcessRunning(ProcessId process);
// Asks a process to end.
void AskProcessToEnd(ProcessId process);
// What tells a process from a later one that reuses its id: the file it runs (without the mark the
// system adds once that file is replaced) and its start time in clock ticks after boot. Empty and 0
// when the process cannot be inspected.
struct TProcessIdentity {
    std::string executable;
    unsigned long long startTicks = 0;
    bool Known() const { return !executable.empty() && startTicks != 0; }
    bool operator==(const TProcessIdentity&) const = default;
};
TProcessIdentity ProcessIdentityOf(ProcessId process);
// Starts image with arguments and exactly environment as a service of its own: detached from us
// (a session of its own, standard streams on the null device), not our child. Its process id.
TResult<ProcessId> StartDetachedService(const std::string& image, const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment);

// Local stream sockets (the stand-in for named pipes): a connected descriptor, or the error text.
TResult<int> ConnectLocalSocket(const std::string& path);
// Whether something still listens at path (a listener whose queue is full counts): a probe that
// never waits.
bool LocalSocketAnswers(const std::string& path);

// A listening local socket at path. A name another process still serves is never taken over
// (Served); a dead socket file left there is replaced; replaceAlways removes whatever is there first.
struct TLocalListener {
    enum class EState { Listening, Unusable, Served, BindFailed, ListenFailed } state = EState::Unusable;
    int fd = -1;
    std::string error;
};
TLocalListener ListenLocalSocket(const std::string& path, int backlog, bool replaceAlways);
// The next connection of a listener (interrupted waits are retried); -1 when the listener fails.
int AcceptConnection(int listener);
// The process and user at the other end of a connected local socket, as the kernel tells them.
bool PeerOfLocalSocket(int fd, ProcessId& process, UserId& user);
// Sends all bytes over a socket (a closed peer is an error, not a signal) or writes them to any
// other descriptor; stops quietly at the first failure.
void SendAll(int fd, const void* data, std::size_t size);
// Waits until the descriptor has something to read: Ready, TimedOut, or Failed with the error text.
enum class EWait { Ready, TimedOut, Failed };
EWait WaitReadable(int fd, int timeoutMs, std::string& error);
// Reads what is there, up to size bytes: the count, 0 at the end, -1 on an error.
long ReadSome(int fd, void* buffer, std::size_t size);

// Change notices of one folder (files written, moved in, created, deleted, re-permissioned): a
// watch descriptor, or -1 when the system offers none.
int WatchFolder(const std::string& folder);
// Waits up to timeoutMs for changes; true (the notices taken) when there were some.
bool WaitForFolderChange(int watch, int timeoutMs);

// Runs work in a child process that carries only the user's identity (its primary group, no
// supplementary groups), so nothing is done for the user that it could not do itself. What work
// passes to emit reaches the caller at once; the result is everything that arrived (empty when the
// child could not start or drop its identity).
using EmitFn = std::function<void(const std::string& bytes)>;
std::string RunAsUser(UserId user, const std::function<void(const EmitFn& emit)>& work);

// The user of a login name and its primary group; false when the system has no such user.
bool UserByName(const std::string& name, UserId& user, unsigned& group);
// Gives an entry to a user and group.
TStatus SetOwner(const std::string& path, UserId user, unsigned group);
// The rights new files lose (the process's file creation mask).
unsigned CreationMask();
// Where a descriptor's offset stands; -1 on an error.
long long DescriptorOffset(int fd);
// Whether a descriptor was opened for reading only.
bool OpenedReadOnly(int fd);
// Reads up to size bytes at offset without moving the descriptor's offset; -1 on an error.
long ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);
// A new empty file of a unique name made from prefix (a path; six characters are added), open
// for reading and writing; its path in path.
TResult<CFileHandle> CreateUniqueFile(const std::string& prefix, std::string& path);

// A dotted IPv4 address as a number (first octet highest); false when text is not one.
bool ParseIpv4(const std::string& text, std::uint32_t& address);

}  // namespace np::sys
