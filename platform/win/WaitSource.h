// Event sources of other libraries that a thread's message wait serves beside its own queue (a
// toolkit's main loop inside an engine module): while the thread waits for messages it also waits on
// their descriptors, and it runs what they have due, so their callbacks arrive on that thread, in
// modal loops too.
#pragma once

namespace np::win {

struct TWaitFd {
    int fd;
    short events;   // poll events
    short revents;  // filled after the wait
};

class IWaitSource {
public:
    // Fills up to room descriptors and the longest wait in ms (-1: no limit); returns how many it filled.
    virtual int Prepare(TWaitFd* fds, int room, int* timeoutMs) = 0;
    // Called once after every Prepare, with the descriptors' results.
    virtual void Dispatch(TWaitFd* fds, int count) = 0;

protected:
    ~IWaitSource() = default;
};

// Sources served by the calling thread's message waits.
void AddWaitSource(IWaitSource* source);
void RemoveWaitSource(IWaitSource* source);

}  // namespace np::win
