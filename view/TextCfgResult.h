// What the text dialogs hand back to a text tool through the view: the text and how it looks. The
// single-line fields and the multi-line ones share one record; each tool reads its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"

struct TQZTextColorRun {
    int start = 0;  // index into the text, line breaks counted
    OdCmColor color;
};

struct TQZTextCfgResult {
    std::wstring fontName;
    int bold = 0;
    int italic = 0;
    OdCmColor color{OdCmEntityColor::kByLayer};
    int autoHeight = 0;
    double height = 100.0;
    // Single-line texts: numbering of successive texts.
    int addOrder = 0;
    int startOrder = 1;
    int orderPosition = 1;  // 1 number before the text, 0 after it
    std::wstring text;
    // Multi-line texts.
    int alignment = 0;  // 0 left, 1 centre, 2 right
    double lineSpacing = 1.0;
    double widthFactor = 1.0;
    std::vector<std::shared_ptr<TQZTextColorRun>> colorRuns;
    // An existing text's edit form: its characters and their colours are as the form read them. The
    // form shows only part of a text's formatting (no heights, fonts of parts, stacks' layout), so the
    // text is then kept as it stands rather than rebuilt from what the form shows.
    bool contentsAsRead = false;
};
