// Standalone driver of the picture decoders' fuzz target for builds without libFuzzer:
//   kit_gi_fuzz_replay --make-seeds <out folder> <drawings...>   the graphics, modeler data and OLE
//                                                                 data the drawings carry
//   kit_gi_fuzz_replay --seconds <n> <seed files...>             own mutation loop for n seconds
//   kit_gi_fuzz_replay <files...>                                 replays files (crash reproduction)
// Run it from the sanitizer build to catch memory errors and undefined behaviour.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiAcisWireframe.h"
#include "kit/gi/fuzz/GiFuzzTarget.h"
#include "kit/io/KitStartup.h"

namespace {

std::vector<std::uint8_t> load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void save(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The stream is made of 32-bit words (sizes, types, counts, halves of doubles): most edits hit one word.
std::vector<std::uint8_t> mutate(const std::vector<std::uint8_t>& seed, std::mt19937_64& rng) {
    std::vector<std::uint8_t> data = seed;
    static const std::uint32_t kWords[] = {0, 1, 4, 8, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7FF00000};
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits && data.size() >= 4; ++e) {
        const std::size_t word = (rng() % (data.size() / 4)) * 4;
        switch (rng() % 4) {
            case 0:
                data.resize(std::size_t(rng() % data.size()));
                break;
            case 1:
                data[word + rng() % 4] ^= std::uint8_t(1u << (rng() % 8));
                break;
            case 2: {
                const std::uint32_t v = kWords[rng() % std::size(kWords)];
                for (int b = 0; b < 4; ++b)
                    data[word + std::size_t(b)] = std::uint8_t(v >> (8 * b));
                break;
            }
            default: {
                // A command moved elsewhere: a run of words copied over another place.
                const std::size_t from = (rng() % (data.size() / 4)) * 4;
                const std::size_t n = std::min(data.size() - std::max(from, word), std::size_t(4 + rng() % 64));
                std::copy(data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(from + n),
                          data.begin() + std::ptrdiff_t(word));
                break;
            }
        }
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--make-seeds") {
        odKitInitialize();
        std::filesystem::path dir = args[1];
        std::filesystem::create_directories(dir);
        int n = 0, written = 0;
        for (std::size_t i = 2; i < args.size(); ++i) {
            // A drawing the strict read refuses (or throws on) is seeded from what its recovery holds.
            OdDbDatabasePtr db = odDbCreateDatabase(false);
            OdResult read = eNotADrawingFile;
            try {
                read = db->readFile(OdString::fromUtf8(args[i]));
            } catch (...) {
                read = eNotADrawingFile;
            }
            if (read != eOk) {
                db = odDbCreateDatabase(false);
                OdDbAuditInfo audit;
                if (odDbRecoverDrawingFile(db.get(), OdString::fromUtf8(args[i]), &audit) != eOk)
                    continue;
            }
            OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
            if (!ms)
                continue;
            // Each seed starts with the byte that picks its decoder. A seed already in the folder (of
            // an earlier call over other drawings) is kept: the names go on past it.
            auto seed = [&](GiFuzzDecoder decoder, const std::uint8_t* bytes, std::size_t size) {
                std::vector<std::uint8_t> out(size + 1, std::uint8_t(decoder));
                if (size > 0)
                    std::memcpy(out.data() + 1, bytes, size);
                std::error_code error;
                while (std::filesystem::exists(dir / ("seed" + std::to_string(n)), error))
                    ++n;
                save(dir / ("seed" + std::to_string(n++)), out);
                ++written;
            };
            try {
                for (const auto& id : ms->entityIds()) {
                    OdDbObjectPtr obj = id.openObject();
                    if (OdDbOle2Frame* ole = OdDbOle2Frame::cast(obj.get()).get())
                        seed(kGiFuzzOleData, ole->data().data(), ole->data().size());
                    const OdDbProxyData* kept = obj ? odDbKeptDataOf(obj.get()) : nullptr;
                    if (!kept)
                        continue;
                    const OdBinaryData g = odDbEntityGraphics(*kept);
                    if (!g.empty())
                        seed(kGiFuzzProxyGraphics, g.data(), g.size());
                    OdResBufPtr groups = odDbKeptDxfGroups(obj.get(), *kept);
                    const std::string sat = odDbSatTextOfGroups(groups.get());
                    if (!sat.empty())
                        seed(kGiFuzzSatText, reinterpret_cast<const std::uint8_t*>(sat.data()), sat.size());
                    if (!kept->dwgData.empty() && OdDbEntity::cast(obj.get()))
                        seed(kGiFuzzSatDwg, kept->dwgData.data(), kept->dwgData.size());
                    if (!kept->modelerData.empty())
                        seed(kGiFuzzSab, kept->modelerData.data(), kept->modelerData.size());
                }
            } catch (const std::exception&) {
                // A drawing whose objects will not open (the kit's errors too) gives the seeds it gave
                // so far.
            }
        }
        std::printf("%d seeds written to %s\n", written, dir.c_str());
        return written > 0 ? 0 : 1;
    }
    if (args.size() >= 2 && args[0] == "--seconds") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::stol(args[1]));
        std::vector<std::vector<std::uint8_t>> seeds;
        for (std::size_t i = 2; i < args.size(); ++i)
            seeds.push_back(load(args[i]));
        if (seeds.empty())
            return 2;
        std::mt19937_64 rng(12345);
        long iterations = 0, drawn = 0;
        while (std::chrono::steady_clock::now() < until) {
            std::vector<std::uint8_t> input = mutate(seeds[std::size_t(iterations) % seeds.size()], rng);
            drawn += giFuzzOneInput(input.data(), input.size()) == 0;
            ++iterations;
        }
        std::printf("%ld iterations, %ld inputs taken whole\n", iterations, drawn);
        return 0;
    }
    for (const auto& a : args) {
        std::vector<std::uint8_t> data = load(a);
        giFuzzOneInput(data.data(), data.size());
    }
    return 0;
}
