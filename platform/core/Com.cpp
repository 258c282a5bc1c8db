/*
 * Provides in-process versions of basic COM services: apartment counting per thread, task memory
 * on the C heap, length-prefixed strings and streams over memory. A stream splits into a
 * MemoryStream, which holds the reference count and position, and a MemoryStore with the bytes,
 * which clones share. The store is either a global memory block or a private copy of the caller's
 * data. Streams leave the creating functions with one reference, which the caller gives back
 * through Release.
 */
#include "platform/core/Com.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/GlobalMemory.h"

namespace {

// How many initializations are open on this thread, and the model the first of them chose; model
// means something only while count is above 0.
struct Apartment {
    int count = 0;
    DWORD model = 0;
};
thread_local Apartment t_apartment;

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    // Only the apartment bit is kept, so other flags in coInit never cause a mode conflict.
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_apartment.count > 0) {
        if (t_apartment.model != model)
            return RPC_E_CHANGED_MODE;
        // S_FALSE is still a success and is counted, so it needs its own CoUninitialize. A call
        // refused with RPC_E_CHANGED_MODE is not counted and must not be balanced.
        ++t_apartment.count;
        return S_FALSE;
    }
    t_apartment.model = model;
    t_apartment.count = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    // Surplus calls are ignored, so the count cannot go negative. At 0 the thread may choose
    // another model.
    if (t_apartment.count > 0)
        --t_apartment.count;
}

HRESULT OleInitialize(LPVOID reserved) {
    // Shares the count with CoInitializeEx, so on a thread already initialized as multithreaded it
    // fails with RPC_E_CHANGED_MODE.
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void OleUninitialize() {
    CoUninitialize();
}

LPVOID CoTaskMemAlloc(std::size_t bytes) {
    // malloc may return null for 0 bytes, which a caller would take for lack of memory; asking for
    // 1 avoids that.
    return std::malloc(bytes ? bytes : 1);
}

LPVOID CoTaskMemRealloc(LPVOID block, std::size_t bytes) {
    // A size of 0 must not reach realloc, which may free the block then. A null block makes this a
    // plain allocation, and on failure the old block stays valid.
    return std::realloc(block, bytes ? bytes : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}

BSTR SysAllocStringLen(LPCWSTR text, UINT length) {
    // The block holds a 4-byte count, the characters and a terminating zero. For length 3 with
    // 4-byte characters that is 4 + 16 = 20 bytes, and the count stores 12.
    auto* raw =
        static_cast<std::uint8_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(wchar_t)));
    if (!raw)
        return nullptr;
    std::uint32_t bytes = static_cast<std::uint32_t>(length * sizeof(wchar_t));
    std::memcpy(raw, &bytes, sizeof(bytes));
    // The caller gets a pointer just past the count, not the start of the allocation, so only
    // SysFreeString may free it.
    auto* s = reinterpret_cast<wchar_t*>(raw + sizeof(std::uint32_t));
    // Null text asks for a zeroed string of the given length that the caller fills in.
    if (text) {
        std::memcpy(s, text, length * sizeof(wchar_t));
    } else {
        std::memset(s, 0, length * sizeof(wchar_t));
    }
    s[length] = 0;
    return s;
}

BSTR SysAllocString(LPCWSTR text) {
    if (!text)
        return nullptr;
    // The text is taken up to its first zero; strings with embedded zeros need SysAllocStringLen.
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t));
}

UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t bytes;
    // The length comes from the stored count, not from a search for the zero, so embedded zeros
    // are included: 12 bytes give 3.
    std::memcpy(&bytes, reinterpret_cast<std::uint8_t*>(text) - sizeof(std::uint32_t), sizeof(bytes));
    return bytes / sizeof(wchar_t);
}

namespace {

// The shared storage behind a memory stream and its clones.
class MemoryStore {
public:
    virtual ~MemoryStore() = default;
    virtual std::size_t Size() const = 0;
    virtual bool Resize(std::size_t size) = 0;
    virtual BYTE* Data() = 0;
};

class VectorStore : public MemoryStore {
public:
    // The bytes are copied, so the caller's buffer may go away afterwards. Null data gives an
    // empty store whatever size says.
    VectorStore(const BYTE* data, std::size_t size) : m_bytes(data, data + (data ? size : 0)) {}
    std::size_t Size() const override { return m_bytes.size(); }
    bool Resize(std::size_t size) override {
        m_bytes.resize(size);
        return true;
    }
    BYTE* Data() override { return m_bytes.data(); }

private:
    std::vector<BYTE> m_bytes;
};

class GlobalStore : public MemoryStore {
public:
    GlobalStore(HGLOBAL block, bool deleteOnRelease) : m_block(block), m_delete(deleteOnRelease) {
        // The whole block counts as content from the start, so a stream on an existing block
        // begins with that block's size.
        m_size = GlobalSize(block);
    }
    ~GlobalStore() override {
        if (m_delete)
            GlobalFree(m_block);
    }
    std::size_t Size() const override { return m_size; }
    bool Resize(std::size_t size) override {
        // Compared with the block's real size, not with m_size: shrinking only lowers m_size and
        // keeps the block, and later growth within it needs no reallocation.
        if (size > GlobalSize(m_block)) {
            HGLOBAL grown = GlobalReAlloc(m_block, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
            if (!grown)
                return false;
            // The handle may change here, so one fetched earlier through GetHGlobalFromStream can
            // be out of date after a write or SetSize. If growing fails, block and size stay as
            // they were.
            m_block = grown;
        }
        m_size = size;
        return true;
    }
    // The handle itself is used as the address of the bytes.
    BYTE* Data() override { return static_cast<BYTE*>(m_block); }
    HGLOBAL Block() const { return m_block; }

private:
    HGLOBAL m_block;
    bool m_delete;
    std::size_t m_size;
};

class MemoryStream final : public IStream {
public:
    // The count starts at 0, so whoever creates a stream must call AddRef before handing it out.
    explicit MemoryStream(std::shared_ptr<MemoryStore> store) : m_store(std::move(store)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because the members are gone after the delete.
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override {
        if (!buffer)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        std::size_t size = m_store->Size();
        // Seek may have left the position beyond the end, where the subtraction would wrap; such a
        // read gives 0 bytes. With 10 bytes, position 8 and a request for 4, it copies 2 and
        // returns S_FALSE.
        std::size_t n = m_position >= size ? 0 : std::min<std::size_t>(bytes, size - m_position);
        if (n)
            std::memcpy(buffer, m_store->Data() + m_position, n);
        m_position += n;
        if (read)
            *read = static_cast<ULONG>(n);
        // A short read is still a success, as for every stream.
        return n < bytes ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG bytes, ULONG* written) override {
        if (!buffer)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        std::size_t end = m_position + bytes;
        // Growth comes before any copying, so a failure leaves both content and position
        // unchanged.
        if (end > m_store->Size() && !m_store->Resize(end))
            return STG_E_MEDIUMFULL;
        if (bytes)
            std::memcpy(m_store->Data() + m_position, buffer, bytes);
        m_position = end;
        if (written)
            *written = bytes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        std::lock_guard<std::mutex> guard(m_lock);
        long long base;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<long long>(m_position);
                break;
            case STREAM_SEEK_END:
                base = static_cast<long long>(m_store->Size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        // With 10 bytes, a move of -4 from the end gives 6. A target past the end is accepted and
        // the store grows only when something is written there; one before the start leaves the
        // position alone.
        long long target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::size_t>(target);
        if (newPosition)
            newPosition->QuadPart = static_cast<ULONGLONG>(target);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
        std::lock_guard<std::mutex> guard(m_lock);
        // The position is not moved, even when it now lies past the end.
        return m_store->Resize(static_cast<std::size_t>(newSize.QuadPart)) ? S_OK : STG_E_MEDIUMFULL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!target)
            return STG_E_INVALIDPOINTER;
        // The bytes are taken out under the lock but written after it is released: target may be
        // this very stream, and its Write would deadlock on the non-recursive mutex.
        std::vector<BYTE> chunk;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            std::size_t size = m_store->Size();
            std::size_t n = m_position >= size ? 0 : std::min<std::size_t>(bytes.QuadPart, size - m_position);
            chunk.assign(m_store->Data() + m_position, m_store->Data() + m_position + n);
            // The source moves on by what was taken, even if target then accepts less; read and
            // written report the two amounts separately.
            m_position += n;
        }
        ULONG done = 0;
        HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
        if (read)
            read->QuadPart = chunk.size();
        if (written)
            written->QuadPart = done;
        return hr;
    }
    // Writes go straight to the store, so there is nothing to commit and Revert undoes nothing.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_store->Size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> guard(m_lock);
        // The clone works on the same bytes, so a write through either is seen by both, but from
        // here on each moves its own position.
        auto* copy = new MemoryStream(m_store);
        copy->m_position = m_position;
        copy->AddRef();
        *clone = copy;
        return S_OK;
    }

    HGLOBAL Block() const {
        // Null for a stream on a private copy, which is how GetHGlobalFromStream recognizes one
        // without a global block.
        auto* g = dynamic_cast<GlobalStore*>(m_store.get());
        return g ? g->Block() : nullptr;
    }

private:
    // Private, so a stream can end only through Release and cannot be created on the stack.
    ~MemoryStream() = default;

    std::atomic<ULONG> m_refs{0};
    std::mutex m_lock;
    std::shared_ptr<MemoryStore> m_store;
    std::size_t m_position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!block) {
        // This block belongs to the stream only when deleteOnRelease is set; otherwise the caller
        // must fetch it with GetHGlobalFromStream and free it.
        block = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!block)
            return E_OUTOFMEMORY;
    } else if (GlobalLock(block) == nullptr) {
        // The lock serves only as a test that the handle is usable and is undone at once in the
        // branch below.
        return E_INVALIDARG;
    } else {
        GlobalUnlock(block);
    }
    auto* s = new MemoryStream(std::make_shared<GlobalStore>(block, deleteOnRelease != FALSE));
    s->AddRef();
    *stream = s;
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block) {
    if (!stream || !block)
        return E_INVALIDARG;
    // Streams of other classes fail the cast and are refused. The handle handed out is not a copy:
    // with deleteOnRelease it dies together with the last stream sharing the store.
    auto* s = dynamic_cast<MemoryStream*>(stream);
    if (!s || !s->Block())
        return E_INVALIDARG;
    *block = s->Block();
    return S_OK;
}

IStream* SHCreateMemStream(const BYTE* data, UINT bytes) {
    // The store has its own copy, so the caller keeps ownership of data.
    auto* s = new MemoryStream(std::make_shared<VectorStore>(data, bytes));
    s->AddRef();
    return s;
}
