/*
 * Extracts the embedded worker to disk, runs it and removes it. CreateLockedWorker checks the
 * payload in memory, writes it into a fresh randomly named folder, then reopens the file for
 * reading and hashes it again. RunWorker starts the child from that same read handle, so the
 * handle must stay open from the second check until the run is over. Up to the handover
 * CreateLockedWorker undoes its own partial work; from then on a guard object in RunWorker does
 * it.
 */
#include "broker/LockedWorker.h"

#include "broker/BoundedForwardWriter.h"
#include "broker/TrustedEnvironment.h"
#include "platform/system/Descriptors.h"

namespace np::broker {

using sys::CFileHandle;
using sys::ESecurity;
using sys::TResult;
using sys::TStatus;

namespace {

// SHA-256 of everything readable from the handle's current offset.
TResult<std::string> HashFrom(int fd) {
    // Reading moves the offset to the end, so a caller that wants the content again must rewind
    // first.
    auto all = sys::ReadToEnd(fd);
    if (!all.Ok()) {
        return TResult<std::string>::Fail(all.error);
    }
    return TResult<std::string>::Of(Sha256(all.value.data(), all.value.size()));
}

// Proves that the file holds what was meant to be written, by reading it back through the same
// handle. The expected digest is the raw 32 bytes from Sha256, not hex text.
TStatus WriteAndVerify(int fd, const TEmbeddedPayload& worker, const std::string& expected) {
    if (TStatus st = sys::WriteFully(fd, worker.data, worker.size); !st.Ok()) {
        return st;
    }
    if (TStatus st = sys::SyncFile(fd); !st.Ok()) {
        return st;
    }
    // After the write the offset is behind the last byte; without this step the hash would cover
    // no data and never match.
    if (TStatus st = sys::Rewind(fd); !st.Ok()) {
        return st;
    }
    auto digest = HashFrom(fd);
    if (!digest.Ok()) {
        return {digest.error};
    }
    if (digest.value != expected) {
        return {"new worker does not match the signed broker payload"};
    }
    return {};
}

std::string RandomHexName(const std::vector<std::uint8_t>& bytes) {
    // Two digits per byte, so the 16 random bytes used below give a 32-character name.
    return HexLower(std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TResult<bool> CreateWorkerDirectory(sys::ISystem& system, const std::string& path, bool isProtected) {
    // An existing folder is not a failure: false is passed through so that the caller can try
    // another name.
    auto r = system.CreateDirectory(path, isProtected ? ESecurity::Protected : ESecurity::Inherited);
    if (!r.Ok()) {
        return TResult<bool>::Fail(std::string(isProtected ? "create protected embedded worker directory: "
                                                           : "create embedded worker directory: ") +
                                   r.error);
    }
    return r;
}

// On success the caller owns the open handle, the file and the folder, and has to close the first
// and remove the other two. On failure the function has already tried to remove what it created.
TResult<TLockedWorker> CreateLockedWorker(sys::ISystem& system, const TEmbeddedPayload& worker) {
    using R = TResult<TLockedWorker>;
    if (worker.size == 0 || worker.data == nullptr) {
        return R::Fail("embedded worker is empty");
    }
    // Checked before the disk is touched, so a payload that differs from its recorded length or
    // digest is never written out.
    if (TStatus st = VerifyEmbeddedWorker(worker); !st.Ok()) {
        return R::Fail(st.error);
    }
    auto windows = TrustedWindowsDirectory(system);
    if (!windows.Ok()) {
        return R::Fail(windows.error);
    }
    const std::string temp = JoinPath(windows.value, "Temp");
    const auto kind = sys::PathKind(temp);
    if (!kind.Ok()) {
        return R::Fail("trusted Windows temporary directory is unavailable: " + kind.error);
    }
    if (kind.value != sys::EPathKind::Directory) {
        return R::Fail("trusted Windows temporary path is not a directory");
    }
    auto elevated = system.IsProcessElevated();
    if (!elevated.Ok()) {
        return R::Fail("inspect broker token before worker extraction: " + elevated.error);
    }
    // The token decides the protection of both folder and file: an elevated broker creates them as
    // Protected, otherwise they inherit from the parent directory.
    const bool isProtected = elevated.value;
    const ESecurity security = isProtected ? ESecurity::Protected : ESecurity::Inherited;
    const std::string expected = Sha256(worker.data, worker.size);

    std::string folder;
    // A new name is tried just when the folder already exists; other errors end the function at
    // once. A non-empty folder variable is the sign of success that stops the loop.
    for (int attempt = 0; attempt < kWorkerNameTries && folder.empty(); ++attempt) {
        auto bytes = system.RandomBytes(16);
        if (!bytes.Ok()) {
            return R::Fail("generate worker name: " + bytes.error);
        }
        std::string candidate = JoinPath(temp, kWorkerFolderPrefix + RandomHexName(bytes.value));
        auto created = CreateWorkerDirectory(system, candidate, isProtected);
        if (!created.Ok()) {
            return R::Fail(created.error);
        }
        if (created.value) {
            folder = candidate;
        }
    }
    if (folder.empty()) {
        return R::Fail("could not allocate a unique embedded worker path");
    }
    const std::string path = JoinPath(folder, kWorkerFileName);
    // The file goes first because a directory must be empty before it can be removed. Results are
    // ignored, so the original error is the one reported.
    auto removeBoth = [&] {
        system.RemoveFile(path);
        system.RemoveDirectory(folder);
    };

    auto file = system.CreateNewFile(path, security);
    if (!file.Ok()) {
        // No file was created, so there is just the folder to take back.
        system.RemoveDirectory(folder);
        return R::Fail("create embedded worker: " + file.error);
    }
    if (TStatus w = WriteAndVerify(file.value.Fd(), worker, expected); !w.Ok()) {
        file.value.Close();
        removeBoth();
        return R::Fail("write embedded worker: " + w.error);
    }
    // Close can still report a write error that earlier calls did not, so its result counts as
    // part of the write.
    if (int err = file.value.Close(); err != 0) {
        removeBoth();
        return R::Fail("close embedded worker: " + sys::ErrnoText(err));
    }

    // The write handle has to be closed by now; from here on the file is held through a read
    // handle.
    auto lock = system.OpenForRead(path);
    if (!lock.Ok()) {
        removeBoth();
        return R::Fail("lock embedded worker: " + lock.error);
    }
    // The first check went through the write handle, whereas this one was opened by path. Hashing
    // again ties the digest to the handle that is later executed.
    auto digest = HashFrom(lock.value.Fd());
    if (!digest.Ok() || digest.value != expected) {
        lock.value.Close();
        removeBoth();
        return R::Fail(!digest.Ok() ? "hash locked worker: " + digest.error
                                    : "locked worker does not match the signed broker payload");
    }
    // Hashing left the offset at the end; the handle is passed on positioned at the start.
    if (TStatus rewound = sys::Rewind(lock.value.Fd()); !rewound.Ok()) {
        lock.value.Close();
        removeBoth();
        return R::Fail("rewind locked worker: " + rewound.error);
    }
    TLockedWorker out;
    out.lock = std::move(lock.value);
    out.path = path;
    out.folder = folder;
    return R::Of(std::move(out));
}

// Code 2 with an error text means the broker could not run the worker. Otherwise the code is the
// child's own and the error is empty.
TWorkerRun RunWorker(sys::ISystem& system, const TEmbeddedPayload& worker,
                     const std::vector<std::string>& args, int stdoutFd, int stderrFd) {
    TWorkerRun run;
    auto locked = CreateLockedWorker(system, worker);
    if (!locked.Ok()) {
        run.exitCode = 2;
        run.error = locked.error;
        return run;
    }
    TLockedWorker& w = locked.value;
    // Runs on each return below, including the early error returns. It is declared after the
    // worker it refers to, so it is destroyed before it, and it closes the handle before deleting
    // the file.
    struct TCleanup {
        sys::ISystem& system;
        TLockedWorker& worker;
        ~TCleanup() {
            worker.lock.Close();
            system.RemoveFile(worker.path);
            system.RemoveDirectory(worker.folder);
        }
    } cleanup{system, w};

    auto windows = TrustedWindowsDirectory(system);
    if (!windows.Ok()) {
        run.exitCode = 2;
        run.error = windows.error;
        return run;
    }
    auto env = SanitizedEnvironmentWithOverrides(system, windows.value, {});
    if (!env.Ok()) {
        run.exitCode = 2;
        run.error = env.error;
        return run;
    }
    // Both writers are captured by reference in the callbacks below and must outlive the run.
    CBoundedForwardWriter out(stdoutFd, kForwardTailLimit);
    CBoundedForwardWriter err(stderrFd, kForwardTailLimit);
    sys::TProcessSpec spec;
    spec.program = w.path;
    // Linux has no share modes to keep the file unchanged: the child is started from the very
    // handle that was verified, so a swapped path cannot be what runs.
    spec.image = &w.lock;
    spec.arguments = args;
    spec.workingDirectory = JoinPath(windows.value, "System32");
    spec.environment = std::move(env.value);
    spec.hidden = true;
    spec.creationFlags = sys::kCreateNoWindow;
    spec.standardOutput = [&](const char* d, std::size_t n) { out.Write(d, n); };
    spec.standardError = [&](const char* d, std::size_t n) { err.Write(d, n); };
    auto result = system.RunProcess(spec);
    // Taken before the result is examined, so output that was already captured is returned even
    // when RunProcess reports an error.
    run.stdoutTail = out.String();
    if (!result.Ok()) {
        run.exitCode = 2;
        run.error = "start embedded worker: " + result.error;
        return run;
    }
    run.exitCode = result.value;
    return run;
}

}  // namespace np::broker
