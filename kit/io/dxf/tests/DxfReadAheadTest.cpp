// Records read into objects on the worker threads must give exactly the drawing an in-order read
// gives: the same objects, handles, owners and references, so the same file written back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>
#include <iterator>
#include <set>
#include <string>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLine.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFlatDocument.h"
#include "kit/io/dxf/DxfWorkers.h"
#include "kit/io/dxf/tests/DxfTestFiles.h"

namespace dxf {
namespace {

class DxfReadAhead : public ::testing::Test {
protected:
    static void SetUpTestSuite() { odDbInitializeClasses(); }

    // The drawing read from `data` the given way, written back as 2018 ASCII DXF.
    static std::string ReadAndWrite(std::string_view data, EDxfReadThreads threads, TDxfReadStats* stats) {
        OdDbDatabasePtr db = odDbCreateDatabase(false);
        std::string message;
        EXPECT_EQ(DxfReadDatabase(db.get(), data, message, threads, stats), eOk) << message;
        std::string out;
        EXPECT_EQ(DxfWriteDatabase(db.get(), OdDb::vAC32, false, out, message), eOk) << message;
        return out;
    }

    static bool HasWorkers() { return CDxfWorkers::Instance().Width() > 1; }
};

std::string Load(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t ThreadsOfThisProcess() {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) {
        ++count;
    }
    return count;
}

// The kept threads cost a small load more than it gains (each one starts and takes its own memory
// pool): a process that reads only small drawings, as a thumbnail worker does, never starts them.
TEST_F(DxfReadAhead, SmallFilesStartNoThreads) {
    OdDbDatabasePtr source = odDbCreateDatabase(true);
    std::string data, message;
    ASSERT_EQ(DxfWriteDatabase(source.get(), OdDb::vAC32, false, data, message), eOk) << message;
    const std::size_t before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0u);
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    ASSERT_EQ(DxfReadDatabase(db.get(), data, message, EDxfReadThreads::kAuto, nullptr), eOk) << message;
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

// Between the steps of a load, and once it is done, the kept threads wait for work without taking the
// processor: a viewer that loaded one large drawing must not keep cores busy, nor slow the loads of
// other programs on the machine.
TEST_F(DxfReadAhead, IdleWorkersTakeNoProcessorTime) {
    if (!HasWorkers()) {
        GTEST_SKIP() << "one core: no kept threads";
    }
    auto& workers = CDxfWorkers::Instance();
    std::atomic<std::size_t> ran{0};
    std::clock_t idle = 0;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::function<void()>> jobs(workers.Width() * 2, [&] { ++ran; });
        workers.RunAll(jobs);
        const std::clock_t before = std::clock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        idle += std::clock() - before;
    }
    EXPECT_EQ(ran.load(), workers.Width() * 2 * kRounds);
    // Threads that looked for work for a millisecond after each job would take several milliseconds of
    // processor time a round; sleeping ones take next to none.
    const double idleMs = 1000.0 * static_cast<double>(idle) / CLOCKS_PER_SEC;
    EXPECT_LT(idleMs, 20.0) << "processor time while idle over " << kRounds << " rounds";
}

// Threads woken ahead of work look for it only for a short while: when the work never comes (the
// records turned out too few to share), they go back to sleep instead of spinning on.
TEST_F(DxfReadAhead, ThreadsWokenAheadSleepAgainWhenNoWorkComes) {
    if (!HasWorkers()) {
        GTEST_SKIP() << "one core: no kept threads";
    }
    auto& workers = CDxfWorkers::Instance();
    std::vector<std::function<void()>> warm(workers.Width(), [] {});
    workers.RunAll(warm);  // the threads exist
    workers.WakeAhead();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the wake-ahead is over
    const std::clock_t before = std::clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double busyMs = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    // Threads still looking would take some 100 ms of processor time each.
    EXPECT_LT(busyMs, 20.0);
}

// Jobs offered while threads are woken ahead, or right after they went back to sleep, all run once:
// none is lost between a thread that stops looking and one that sleeps.
TEST_F(DxfReadAhead, JobsAfterAWakeAheadAllRunOnce) {
    auto& workers = CDxfWorkers::Instance();
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::atomic<int>> runs(workers.Width() * 3);
        std::vector<std::function<void()>> jobs;
        for (auto& r : runs) {
            jobs.push_back([&r] { ++r; });
        }
        workers.WakeAhead();
        if (round % 3 == 1) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else if (round % 3 == 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(1100));  // just past the wake-ahead
        }
        workers.RunAll(jobs);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "job " << i << " of round " << round;
        }
    }
}

TEST_F(DxfReadAhead, RealFilesGiveTheSameDrawingAsAnInOrderRead) {
    auto files = test::RealDxfFiles();
    NP_REQUIRE_DXF_FILES(files);
    for (const auto& path : files) {
        std::string data = Load(path);
        std::string inOrder = ReadAndWrite(data, EDxfReadThreads::kInOrder, nullptr);
        // Twice: a fault between threads need not show on every run.
        for (int run = 0; run < 2; ++run) {
            TDxfReadStats stats;
            std::string sideBySide = ReadAndWrite(data, EDxfReadThreads::kSideBySide, &stats);
            EXPECT_TRUE(sideBySide == inOrder) << path.filename() << " differs (run " << run << ")";
            if (HasWorkers() && data.size() > 200000) {
                EXPECT_GT(stats.readAhead, 0u) << path.filename();
            }
        }
        // Left to itself, the read goes side by side only where the file is large enough to gain.
        TDxfReadStats autoStats;
        EXPECT_TRUE(ReadAndWrite(data, EDxfReadThreads::kAuto, &autoStats) == inOrder) << path.filename();
        CDxfFlatDocument flat;
        TDxfError error;
        ASSERT_TRUE(flat.Read(data, error)) << error.message;
        if (flat.GroupCount() < kDxfMinGroupsSideBySide) {
            EXPECT_EQ(autoStats.readAhead, 0u) << path.filename();
        } else if (HasWorkers()) {
            EXPECT_GT(autoStats.readAhead, 0u) << path.filename();
        }
    }
}

// Duplicate handles, layers the file does not define, extended data of an application it does not
// register, owners named before they come and types the kit does not model, among enough records for
// the read to go side by side.
TEST_F(DxfReadAhead, AwkwardRecordsGiveTheSameDrawingAsAnInOrderRead) {
    std::string data = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 1200; ++i) {
        const int handle = 0x100 + (i % 10 == 9 ? i - 5 : i);  // every tenth repeats an earlier handle
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", handle);
        const char* layer = i % 7 == 0 ? "NotInTheFile" : "0";
        if (i % 50 == 0) {
            data += std::string("0\nNP_WIDGET\n5\n") + hex + "\n330\n1F\n100\nAcDbEntity\n8\n" + layer +
                    "\n100\nNpWidget\n90\n" + std::to_string(i) + "\n1\nwidget text\n340\nFFF0\n";
        } else {
            data += std::string("0\nLINE\n5\n") + hex + "\n100\nAcDbEntity\n8\n" + layer +
                    "\n100\nAcDbLine\n10\n" + std::to_string(i) + "\n20\n0.5\n30\n0\n11\n" +
                    std::to_string(i + 1) + "\n21\n-2.25\n31\n0\n";
        }
        if (i % 13 == 0) {
            data += "1001\nNP_UNREGISTERED\n1000\nnote\n1070\n7\n";
        }
    }
    data += "0\nENDSEC\n0\nEOF\n";

    std::string inOrder = ReadAndWrite(data, EDxfReadThreads::kInOrder, nullptr);
    TDxfReadStats stats;
    std::string sideBySide = ReadAndWrite(data, EDxfReadThreads::kSideBySide, &stats);
    EXPECT_TRUE(sideBySide == inOrder);
    if (HasWorkers()) {
        EXPECT_GT(stats.readAhead, 1000u);
    }

    // The later of two records with one handle takes a new one, above every handle of the file.
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    std::string message;
    ASSERT_EQ(DxfReadDatabase(db.get(), data, message), eOk) << message;
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    ASSERT_TRUE(ms);
    std::set<std::uint64_t> handles;
    std::size_t lines = 0;
    std::size_t renumbered = 0;
    for (const auto& id : ms->entityIds()) {
        EXPECT_TRUE(handles.insert(id.getHandle().value()).second) << id.getHandle().value();
        renumbered += id.getHandle().value() >= 0x100 + 1200 ? 1 : 0;
        lines += OdDbLine::cast(id.openObject()).isNull() ? 0 : 1;
    }
    EXPECT_EQ(handles.size(), 1200u);
    EXPECT_EQ(lines, 1200u - 24u);
    EXPECT_EQ(renumbered, 120u);
}

// Entities the threads add to the database themselves: lines of model and paper space among 2-D
// polylines whose vertices join them and types the kit does not model, under rising and under falling
// handles. The drawing must be the in-order read's, each space listing its entities in file order.
// Vertices and attributes the threads add to the entity before them: default widths of the polyline
// for vertices that name none, their own where they do, attributes of inserts, and the sub-entities of
// an entity whose handle a block's entity took already (it then takes a new one in order, and they
// follow it there) give the drawing an in-order read gives.
TEST_F(DxfReadAhead, SubEntitiesAddedOnTheThreadsGiveTheDrawingOfAnInOrderRead) {
    std::string data = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n20\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
                       "0\nLINE\n5\n3000\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
                       "0\nENDBLK\n5\n21\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    int handle = 0x100;
    auto next = [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", handle++);
        return std::string(hex);
    };
    for (int i = 0; i < 400; ++i) {
        const std::string x = std::to_string(i);
        // A polyline, an insert and a line take the handles of the block's entities.
        const std::string own = i == 9 ? std::string("3000") : i == 10 ? std::string("20") : i == 11 ? std::string("21") : next();
        if (i % 3 == 0) {
            data += "0\nPOLYLINE\n5\n" + own + "\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n";
            if (i % 2 == 0) {
                data += "40\n0.5\n41\n0.25\n";
            } else if (i % 5 == 0) {
                data += "41\n-0.0\n";
            }
            for (int v = 0; v < 6; ++v) {
                data += "0\nVERTEX\n5\n" + next() + "\n8\n0\n10\n" + std::to_string(v) + "\n20\n" + x + "\n30\n0\n";
                if (v % 3 == 1) {
                    data += "40\n2\n";
                } else if (v % 3 == 2) {
                    data += "41\n3\n";
                }
            }
            data += "0\nSEQEND\n5\n" + next() + "\n8\n0\n";
        } else if (i % 3 == 1) {
            data += "0\nINSERT\n5\n" + own + "\n8\n0\n66\n1\n2\nB\n10\n" + x + "\n20\n0\n30\n0\n";
            for (int a = 0; a < 2; ++a) {
                data += "0\nATTRIB\n5\n" + next() + "\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n40\n1\n1\nvalue " +
                        std::to_string(a) + "\n2\nTAG" + std::to_string(a) + "\n70\n0\n";
            }
            data += "0\nSEQEND\n5\n" + next() + "\n8\n0\n";
        } else {
            data += "0\nLINE\n5\n" + own + "\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x + "\n21\n4\n31\n0\n";
        }
    }
    data += "0\nENDSEC\n0\nEOF\n";

    const std::string inOrder = ReadAndWrite(data, EDxfReadThreads::kInOrder, nullptr);
    TDxfReadStats stats;
    EXPECT_TRUE(ReadAndWrite(data, EDxfReadThreads::kSideBySide, &stats) == inOrder);
    if (HasWorkers()) {
        EXPECT_GT(stats.addedAhead, 1000u);  // most vertices and attributes among them
    }
}

// Entities of blocks added on the threads go to the block they stand in, with the vertices of their
// polylines; an entity naming the handle of the BLOCK record before it leaves the handle to that
// record, which an in-order read adds first.
TEST_F(DxfReadAhead, EntitiesOfBlocksAddedOnTheThreadsGiveTheDrawingOfAnInOrderRead) {
    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "a line names its BLOCK record's handle" : "handles of their own");
        std::string data = "0\nSECTION\n2\nBLOCKS\n";
        int handle = 0x100;
        auto next = [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", handle++);
            return std::string(hex);
        };
        for (int b = 0; b < 12; ++b) {
            const std::string name = "B" + std::to_string(b);
            // The first line of the fifth block names the handle of its BLOCK record.
            const std::string beginHandle = next();
            data += "0\nBLOCK\n5\n" + beginHandle + "\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
            for (int i = 0; i < 40; ++i) {
                const std::string x = std::to_string(i);
                const std::string own = collide && b == 4 && i == 0 ? beginHandle : next();
                if (i % 8 == 3) {
                    data += "0\nPOLYLINE\n5\n" + own + "\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n40\n0.5\n";
                    for (int v = 0; v < 4; ++v) {
                        data += "0\nVERTEX\n5\n" + next() + "\n8\n0\n10\n" + std::to_string(v) + "\n20\n" + x +
                                "\n30\n0\n";
                    }
                    data += "0\nSEQEND\n5\n" + next() + "\n8\n0\n";
                } else {
                    data += "0\nLINE\n5\n" + own + "\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x +
                            "\n21\n4\n31\n0\n";
                }
            }
            data += "0\nENDBLK\n5\n" + next() + "\n8\n0\n";
        }
        data += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n5\n" + next() +
                "\n8\n0\n2\nB3\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";

        const std::string inOrder = ReadAndWrite(data, EDxfReadThreads::kInOrder, nullptr);
        TDxfReadStats stats;
        EXPECT_TRUE(ReadAndWrite(data, EDxfReadThreads::kSideBySide, &stats) == inOrder);
        if (HasWorkers() && !collide) {
            EXPECT_GT(stats.addedAhead, 300u);
        }
    }
}

TEST_F(DxfReadAhead, EntitiesAddedOnTheThreadsGiveTheDrawingOfAnInOrderRead) {
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising handles" : "falling handles");
        std::string data = "0\nSECTION\n2\nENTITIES\n";
        int handle = rising ? 0x100 : 0x4000;
        auto next = [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", rising ? handle++ : handle--);
            return std::string(hex);
        };
        for (int i = 0; i < 1500; ++i) {
            const std::string x = std::to_string(i);
            if (i % 20 == 0) {
                const std::string polyline = next();
                data += "0\nPOLYLINE\n5\n" + polyline +
                        "\n100\nAcDbEntity\n8\n0\n100\nAcDb2dPolyline\n66\n1\n10\n0\n20\n0\n30\n0\n";
                for (int v = 0; v < 3; ++v) {
                    data += "0\nVERTEX\n5\n" + next() + "\n330\n" + polyline +
                            "\n100\nAcDbEntity\n8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n10\n" +
                            std::to_string(v) + "\n20\n" + x + "\n30\n0\n";
                }
                data += "0\nSEQEND\n5\n" + next() + "\n100\nAcDbEntity\n8\n0\n";
            } else if (i % 50 == 1) {
                data += "0\nNP_WIDGET\n5\n" + next() + "\n100\nAcDbEntity\n8\n0\n100\nNpWidget\n90\n" + x + "\n";
            } else {
                data += "0\nLINE\n5\n" + next() + "\n100\nAcDbEntity\n" + (i % 5 == 2 ? "67\n1\n" : "") +
                        "8\n0\n100\nAcDbLine\n10\n" + x + "\n20\n0.5\n30\n0\n11\n" + x + "\n21\n4\n31\n0\n";
            }
        }
        data += "0\nENDSEC\n0\nEOF\n";

        const std::string inOrder = ReadAndWrite(data, EDxfReadThreads::kInOrder, nullptr);
        TDxfReadStats stats;
        EXPECT_TRUE(ReadAndWrite(data, EDxfReadThreads::kSideBySide, &stats) == inOrder);
        if (HasWorkers()) {
            EXPECT_GT(stats.addedAhead, 1000u);
        }
    }
}

}  // namespace
}  // namespace dxf
