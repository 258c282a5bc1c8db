/*
 * Exercises the COM runtime calls, the in-memory stream, the reference-counting pointer, BSTR
 * strings and movable global memory blocks. The stream test runs as one long sequence, so the
 * position and contents left by one call are the starting point of the next. Reference counts are
 * checked through the values that AddRef and Release return, and the global memory test relies on
 * the last error to tell a finished unlock from a failed one.
 */
#include "platform/core/Com.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/GlobalMemory.h"
#include "platform/core/WinError.h"

namespace {

TEST(Com, InitialisationCountsPerThreadAndChecksTheModel) {
    // The initialisation count belongs to a thread, so a fresh thread starts at zero whatever the
    // test runner's own thread has done.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // The refused call does not add to the count. Two successes stand at this point, so two
        // CoUninitialize calls bring it to zero, and only then can the other model be chosen.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(Com, MemoryStreamReadsWritesSeeksAndGrowsItsBlock) {
    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    CComPtr<IStream> stream;
    stream.Attach(raw);
    ULONG n = 0;
    ASSERT_EQ(stream->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    LARGE_INTEGER move{};
    move.QuadPart = 6;
    ULARGE_INTEGER pos{};
    ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    char buf[16] = {};
    EXPECT_EQ(stream->Read(buf, 16, &n), S_FALSE);  // short read at the end
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    // The short read left the position at 11, so moving by -20 would land at -9, before the start
    // of the stream.
    move.QuadPart = -20;
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    // The block may be larger than the data written to it, hence at least 11 here. The exact
    // length comes from Stat below.
    EXPECT_GE(GlobalSize(block), 11u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "hello world", 11), 0);
    GlobalUnlock(block);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 11u);
    // A clone shares the bytes but keeps its own position.
    CComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    move.QuadPart = 0;
    clone->Seek(move, STREAM_SEEK_SET, nullptr);
    char five[6] = {};
    clone->Read(five, 5, nullptr);
    EXPECT_STREQ(five, "hello");
    void* other = nullptr;
    EXPECT_EQ(stream->QueryInterface(IID_ISequentialStream, &other), S_OK);
    static_cast<IStream*>(other)->Release();
    EXPECT_EQ(stream->QueryInterface(GUID_NULL, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(Com, ComPtrBalancesReferences) {
    IStream* s = SHCreateMemStream(reinterpret_cast<const BYTE*>("ab"), 2);
    ASSERT_NE(s, nullptr);
    {
        CComPtr<IStream> a(s);
        CComPtr<IStream> b = a;
        // The move hands b's reference to c without counting: the total is 3 before and after, and
        // b is left empty.
        CComPtr<IStream> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(s->AddRef(), 4u);  // the creator's, a's, c's and this one
        s->Release();
    }
    // Leaving the scope dropped the references of a and c, so the creator's is the last one and
    // its release returns zero.
    EXPECT_EQ(s->Release(), 0u);
}

TEST(Com, BstrKeepsLengthAndEmbeddedZeros) {
    // The explicit length of 3 carries the zero in the middle into the string. The terminator at
    // index 3 is added on top and is not part of the length.
    BSTR s = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], L'b');
    EXPECT_EQ(s[3], L'\0');
    SysFreeString(s);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(GlobalMemory, LocksCountAndStrayHandlesFail) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 8u);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(p[7], 0);
    EXPECT_NE(GlobalLock(h), nullptr);
    // Two locks are held. The first unlock returns TRUE because one remains; the second returns
    // FALSE with NO_ERROR, which means fully unlocked and not a failure.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(GlobalFree(h), nullptr);
    int notABlock = 0;
    EXPECT_EQ(GlobalLock(&notABlock), nullptr);
    // GlobalFree returns null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(&notABlock), &notABlock);
}

}  // namespace
