#include "kit/io/dxf/DxfSummary.h"

#include <string_view>
#include <unordered_map>

namespace dxf {

namespace {

bool IsSubEntity(std::string_view type) {
    return type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
}

// The value of `code` that follows the subclass marker `subclass`, or empty.
std::string_view TextAfterMarker(const TDxfRecord& r, std::string_view subclass, int code) {
    bool inside = false;
    for (const auto& g : r.groups) {
        if (g.code == 100) {
            inside = g.text == subclass;
        } else if (inside && g.code == code && g.IsText()) {
            return g.text;
        }
    }
    return {};
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

std::string DxfBlockName(std::string_view name) {
    std::string upper = Upper(name);
    if (upper == "$MODEL_SPACE") {
        return "*Model_Space";
    }
    if (upper == "$PAPER_SPACE") {
        return "*Paper_Space";
    }
    return std::string(name);
}

TDxfSummary DxfSummarize(const CDxfDocument& doc) {
    TDxfSummary summary;

    // Block records by handle and their layouts, from the tables and the LAYOUT objects.
    std::unordered_map<std::string, std::string> blockNameByHandle;  // BLOCK_RECORD handle -> name
    if (const TDxfSection* tables = doc.FindSection("TABLES")) {
        for (const auto& r : tables->records) {
            if (r.type == "LAYER") {
                summary.layers.insert(std::string(r.Text(2)));
            } else if (r.type == "LTYPE") {
                summary.linetypes.insert(std::string(r.Text(2)));
            } else if (r.type == "STYLE") {
                summary.styles.insert(std::string(r.Text(2)));
            } else if (r.type == "BLOCK_RECORD") {
                blockNameByHandle[std::string(r.Text(5))] = DxfBlockName(r.Text(2));
            }
        }
    }
    std::unordered_map<std::string, std::string> layoutByBlock;  // upper-case block name -> layout name
    if (const TDxfSection* objects = doc.FindSection("OBJECTS")) {
        for (const auto& r : objects->records) {
            if (r.type != "LAYOUT") {
                continue;
            }
            std::string_view block = TextAfterMarker(r, "AcDbLayout", 330);
            auto it = blockNameByHandle.find(std::string(block));
            if (it != blockNameByHandle.end()) {
                layoutByBlock[Upper(it->second)] = std::string(TextAfterMarker(r, "AcDbLayout", 1));
            }
        }
    }
    if (layoutByBlock.empty()) {
        // R12 and minimal files: one model space and one paper space.
        layoutByBlock["*MODEL_SPACE"] = "Model";
        layoutByBlock["*PAPER_SPACE"] = "Layout1";
    }
    for (const auto& [block, layout] : layoutByBlock) {
        summary.layouts[layout];
    }
    auto count = [&](std::string_view blockName, std::string_view type) {
        auto it = layoutByBlock.find(Upper(blockName));
        if (it != layoutByBlock.end()) {
            ++summary.layouts[it->second][std::string(type)];
        }
    };

    if (const TDxfSection* blocks = doc.FindSection("BLOCKS")) {
        std::string current;
        for (const auto& r : blocks->records) {
            if (r.type == "BLOCK") {
                current = DxfBlockName(r.Text(2));
                summary.blocks.insert(current);
            } else if (r.type == "ENDBLK") {
                current.clear();
            } else if (!r.headless) {
                ++summary.entities;
                if (!IsSubEntity(r.type) && !current.empty()) {
                    count(current, r.type);
                }
            }
        }
    }
    if (const TDxfSection* entities = doc.FindSection("ENTITIES")) {
        for (const auto& r : entities->records) {
            if (r.headless) {
                continue;
            }
            ++summary.entities;
            if (IsSubEntity(r.type)) {
                continue;
            }
            // The entities section holds model space and the active paper space, told apart by the flag.
            count(r.Integer(67) == 1 ? "*Paper_Space" : "*Model_Space", r.type);
        }
    }
    return summary;
}

}  // namespace dxf
