#include "kit/db/ResBuf.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define NP_RESBUF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NP_RESBUF_ASAN 1
#endif
#endif
#ifdef NP_RESBUF_ASAN
#include <sanitizer/asan_interface.h>
#endif

ODRX_CONS_DEFINE_MEMBERS(OdResBuf, OdRxObject)

namespace {

// Items live in blocks aligned to their size, so an item's block is found from its address. A block
// belongs to one thread while that thread carves items from it, one after the other; freed items are
// not reused, the block is freed as a whole when its last item goes. Items of one drawing are made
// together and freed together, so blocks do not linger half empty.
constexpr std::size_t kBlockBytes = 32 * 1024;
constexpr std::size_t kSlotBytes = (sizeof(OdResBuf) + 15) & ~std::size_t(15);

struct TBlock {
    // Items not freed yet, plus kCarving while a thread still carves from the block: whoever brings
    // it to zero frees the block.
    std::atomic<std::size_t> live;
};

constexpr std::size_t kFirstSlot = (sizeof(TBlock) + 15) & ~std::size_t(15);
constexpr std::size_t kSlots = (kBlockBytes - kFirstSlot) / kSlotBytes;
constexpr std::size_t kCarving = std::size_t(1) << 40;
static_assert(kSlots > 64 && kSlots < kCarving);
static_assert(alignof(OdResBuf) <= 16);

void freeBlock(TBlock* block) {
#ifdef NP_RESBUF_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, kBlockBytes);
#endif
    block->~TBlock();
    std::free(block);
}

TBlock* newBlock() {
    void* mem = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!mem)
        throw std::bad_alloc();
    auto* block = new (mem) TBlock{kCarving};
#ifdef NP_RESBUF_ASAN
    // Slots not handed out yet, and those freed, stay unreadable.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(mem) + kFirstSlot, kBlockBytes - kFirstSlot);
#endif
    return block;
}

// The block this thread carves from. Plain data, so that reaching it costs no check of a thread-local
// object's construction; the thread's cleanup below gives the block up when the thread ends.
struct TCarver {
    TBlock* block;
    std::size_t used;
    bool cleanupSet;
};
thread_local TCarver t_carver{nullptr, 0, false};

void giveUp(TCarver& carver) {
    if (!carver.block)
        return;
    // Leaves the items handed out to keep the block alive; frees it now when they all are gone.
    std::size_t share = kCarving - carver.used;
    if (carver.block->live.fetch_sub(share, std::memory_order_acq_rel) == share)
        freeBlock(carver.block);
    carver.block = nullptr;
    carver.used = 0;
}

struct TCarverCleanup {
    TCarverCleanup() = default;
    TCarverCleanup(const TCarverCleanup&) = delete;
    TCarverCleanup& operator=(const TCarverCleanup&) = delete;
    ~TCarverCleanup() { giveUp(t_carver); }
};

}  // namespace

void* OdResBuf::operator new(std::size_t size) {
    static_assert(sizeof(OdResBuf) <= kSlotBytes);
    if (size != sizeof(OdResBuf))
        return ::operator new(size);
    TCarver& carver = t_carver;
    if (!carver.block || carver.used == kSlots) {
        if (!carver.cleanupSet) {
            thread_local TCarverCleanup cleanup;
            carver.cleanupSet = true;
        }
        giveUp(carver);
        carver.block = newBlock();
    }
    char* slot = reinterpret_cast<char*>(carver.block) + kFirstSlot + carver.used++ * kSlotBytes;
#ifdef NP_RESBUF_ASAN
    ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(OdResBuf));
#endif
    return slot;
}

void OdResBuf::operator delete(void* p, std::size_t size) {
    if (!p)
        return;
    if (size != sizeof(OdResBuf)) {
        ::operator delete(p);  // unsized: clang offers the sized form only with -fsized-deallocation
        return;
    }
#ifdef NP_RESBUF_ASAN
    ASAN_POISON_MEMORY_REGION(p, sizeof(OdResBuf));
#endif
    auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBlockBytes - 1));
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(block);
}

void OdResBuf::copyFrom(const OdRxObject* source) {
    auto* rb = dynamic_cast<const OdResBuf*>(source);
    if (!rb)
        throw OdError_NotThatKindOfClass();
    m_restype = rb->m_restype;
    m_value = rb->m_value;
}

OdResBuf::~OdResBuf() {
    // Freed item by item: letting each item free the next would nest one call per item of the chain,
    // and a long chain (a proxy's kept groups, a large XRecord) would run out of stack.
    OdResBufPtr next = std::move(m_next);
    while (next && next->numRefs() == 1) {
        OdResBufPtr after = std::move(next->m_next);
        next = std::move(after);
    }
}

OdResBufPtr OdResBuf::newRb(int restype) {
    OdResBufPtr rb = createObject();
    rb->m_restype = restype;
    return rb;
}

const OdString& OdResBuf::getString() const {
    if (auto* s = std::get_if<OdString>(&m_value))
        return *s;
    static const OdString kEmpty;
    return kEmpty;
}

std::int64_t OdResBuf::getInt64() const {
    if (auto* i = std::get_if<std::int64_t>(&m_value))
        return *i;
    if (auto* d = std::get_if<double>(&m_value))
        return std::int64_t(*d);
    return 0;
}

double OdResBuf::getDouble() const {
    if (auto* d = std::get_if<double>(&m_value))
        return *d;
    if (auto* i = std::get_if<std::int64_t>(&m_value))
        return double(*i);
    return 0.0;
}

OdGePoint3d OdResBuf::getPoint3d() const {
    if (auto* p = std::get_if<OdGePoint3d>(&m_value))
        return *p;
    return OdGePoint3d();
}

OdDbHandle OdResBuf::getHandle() const {
    if (auto* h = std::get_if<OdDbHandle>(&m_value))
        return *h;
    if (auto* id = std::get_if<OdDbObjectId>(&m_value))
        return id->getHandle();
    if (auto* s = std::get_if<OdString>(&m_value))
        return OdDbHandle(*s);
    return OdDbHandle();
}

OdDbObjectId OdResBuf::getObjectId() const {
    if (auto* id = std::get_if<OdDbObjectId>(&m_value))
        return *id;
    return OdDbObjectId();
}

const OdBinaryData& OdResBuf::getBinaryChunk() const {
    if (auto* b = std::get_if<OdBinaryData>(&m_value))
        return *b;
    static const OdBinaryData kEmpty;
    return kEmpty;
}

OdResBufPtr OdResBuf::last() const {
    const OdResBuf* rb = this;
    while (rb->m_next)
        rb = rb->m_next.get();
    return OdResBufPtr(const_cast<OdResBuf*>(rb));
}

OdResBufPtr OdResBuf::setNext(OdResBuf* rb) {
    m_next = rb;
    return m_next;
}

OdResBufPtr OdResBuf::insert(OdResBuf* rb) {
    if (!rb)
        return OdResBufPtr(this);
    OdResBufPtr tail = rb->last();
    tail->m_next = m_next;
    m_next = rb;
    return tail;
}

OdResBuf* odResBufLink(OdResBuf* tail, OdResBufPtr&& item) {
    tail->m_next = std::move(item);
    return tail->m_next.get();
}

void odResBufAppend(OdResBufPtr& head, OdResBuf* item) {
    // Both ends are held, so the remembered head cannot be freed and its address reused by another
    // chain while it is remembered.
    thread_local OdResBufPtr s_head;
    thread_local OdResBufPtr s_tail;
    // The new end is the last item of what is appended (a run of items read together, or one).
    OdResBuf* end = item;
    while (end && end->m_next)
        end = end->m_next.get();
    if (!head) {
        head = item;
        s_head = head;
        s_tail = end;
        return;
    }
    // Plain pointers where the chain holds the items: appending is done for every group a kept
    // object reads, and each counted copy costs two atomic operations.
    OdResBuf* tail =
        (s_head.get() == head.get() && s_tail && !s_tail->m_next) ? s_tail.get() : head->last().get();
    tail->m_next = item;
    if (s_head.get() != head.get())
        s_head = head;
    s_tail = end;
}

namespace OdDxfCode {

namespace {

constexpr Type classify(int c) {
    if (c < 0)
        return Unknown;
    if (c == 0 || c == 2)
        return Name;
    if (c == 8)
        return LayerName;
    if (c == 5 || c == 105)
        return Handle;
    if (c <= 9)
        return String;
    if (c < 40)
        return Point;
    if (c >= 50 && c <= 58)
        return Angle;
    if (c < 60)
        return Double;
    if (c < 80)
        return Integer16;
    if (c < 90)
        return Unknown;
    if (c < 100)
        return Integer32;
    if (c == 100 || c == 101 || c == 102)
        return String;
    if (c >= 110 && c <= 139)
        return Double;  // 110-112 UCS origin and axes are point x items
    if (c >= 140 && c < 150)
        return Double;
    if (c >= 160 && c < 170)
        return Integer64;
    if (c >= 170 && c < 180)
        return Integer16;
    if (c >= 210 && c < 240)
        return Point;
    if (c >= 270 && c < 290)
        return Integer16;
    if (c >= 290 && c < 300)
        return Bool;
    if (c >= 300 && c < 310)
        return String;
    if (c >= 310 && c < 320)
        return BinaryChunk;
    if (c >= 320 && c < 330)
        return Handle;
    if (c >= 330 && c < 340)
        return SoftPointerId;
    if (c >= 340 && c < 350)
        return HardPointerId;
    if (c >= 350 && c < 360)
        return SoftOwnershipId;
    if (c >= 360 && c < 370)
        return HardOwnershipId;
    if (c >= 370 && c < 390)
        return Integer16;
    if (c >= 390 && c < 400)
        return HardPointerId;
    if (c >= 400 && c < 410)
        return Integer16;
    if (c >= 410 && c < 420)
        return String;
    if (c >= 420 && c < 430)
        return Integer32;
    if (c >= 430 && c < 440)
        return String;
    if (c >= 440 && c < 450)
        return Integer32;
    if (c >= 450 && c < 460)
        return Integer32;
    if (c >= 460 && c < 470)
        return Double;
    if (c >= 470 && c < 480)
        return String;
    if (c >= 480 && c < 482)
        return HardPointerId;
    if (c == 999)
        return String;
    if (c >= 1000 && c <= 1009) {
        if (c == 1004)
            return BinaryChunk;
        if (c == 1005)
            return Handle;
        return String;
    }
    if (c >= 1010 && c < 1060)
        return c < 1040 ? Point : Double;
    if (c >= 1060 && c < 1071)
        return Integer16;
    if (c == 1071)
        return Integer32;
    return Unknown;
}

// Every group an object reads asks for its kind: the codes a file can hold are answered from a table
// made from classify when the program is built.
constexpr int kTabledCodes = 1072;
constexpr auto kTypes = [] {
    std::array<std::uint8_t, kTabledCodes> types{};
    for (int c = 0; c < kTabledCodes; ++c)
        types[std::size_t(c)] = std::uint8_t(classify(c));
    return types;
}();

}  // namespace

Type _getType(int c) {
    if (c >= 0 && c < kTabledCodes)
        return Type(kTypes[std::size_t(c)]);
    return classify(c);
}

}  // namespace OdDxfCode

unsigned odResBufChainLength(const OdResBuf* rb) {
    unsigned n = 0;
    for (; rb; rb = rb->next().get())
        ++n;
    return n;
}

OdResBufPtr odResBufCopyChain(const OdResBuf* rb) {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    for (; rb; rb = rb->next().get()) {
        OdResBufPtr copy = OdResBuf::newRb(rb->restype());
        copy->copyFrom(rb);
        if (tail)
            tail = odResBufLink(tail, std::move(copy));
        else
            tail = (head = std::move(copy)).get();
    }
    return head;
}

bool odResBufChainsEqual(const OdResBuf* a, const OdResBuf* b) {
    for (; a && b; a = a->next().get(), b = b->next().get()) {
        if (!(*a == *b))
            return false;
    }
    return !a && !b;
}
