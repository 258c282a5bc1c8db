#pragma once
// What a DXF document holds, by layout and table: entity counts per layout and type, and the names of
// the layers, linetypes, text styles and blocks. Used to check a read against other readers and to
// report throughput.

#include <map>
#include <set>
#include <string>

#include "kit/io/dxf/DxfDocument.h"

namespace dxf {

struct TDxfSummary {
    // layout name ("Model", then the paper layouts by name) -> entity type -> count. Sub-entities
    // (VERTEX, ATTRIB, SEQEND) count with their owner, not on their own.
    std::map<std::string, std::map<std::string, int>> layouts;
    std::set<std::string> layers;
    std::set<std::string> linetypes;
    std::set<std::string> styles;
    std::set<std::string> blocks;
    int entities = 0;  // every entity record of the file, blocks included
};

// R12 files name the layout blocks $MODEL_SPACE and $PAPER_SPACE (in any case); later versions
// *Model_Space and *Paper_Space. Every other name stays as it is.
std::string DxfBlockName(std::string_view name);

TDxfSummary DxfSummarize(const CDxfDocument& doc);

}  // namespace dxf
