#include "kit/gi/GiHatchPatterns.h"

#include <cmath>
#include <cwctype>

namespace {

// One line family as the pattern files write it: angle in degrees, origin, offset, dashes (inches).
struct Family {
    double angle, x, y, dx, dy;
    std::vector<double> dashes;
};

struct Pattern {
    const wchar_t* name;
    std::vector<Family> families;
};

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> table = {
        {L"ANSI31", {{45, 0, 0, 0, .125, {}}}},
        {L"ANSI32", {{45, 0, 0, 0, .375, {}}, {45, .176776695, 0, 0, .375, {}}}},
        {L"ANSI33", {{45, 0, 0, 0, .25, {}}, {45, .176776695, 0, 0, .25, {.125, -.0625}}}},
        {L"ANSI37", {{45, 0, 0, 0, .125, {}}, {135, 0, 0, 0, .125, {}}}},
        {L"LINE", {{0, 0, 0, 0, .125, {}}}},
        {L"NET", {{0, 0, 0, 0, .125, {}}, {90, 0, 0, 0, .125, {}}}},
        {L"DOTS", {{0, 0, 0, .03125, .0625, {0, -.0625}}}},
        {L"SQUARE", {{0, 0, 0, 0, .125, {.125, -.125}}, {90, 0, 0, 0, .125, {.125, -.125}}}},
        {L"BRICK", {{0, 0, 0, 0, .25, {}}, {90, 0, 0, 0, .5, {.25, -.25}}, {90, .25, 0, 0, .5, {-.25, .25}}}},
        {L"ANGLE", {{0, 0, 0, 0, .275, {.2, -.075}}, {90, 0, 0, 0, .275, {.2, -.075}}}},
        {L"CROSS", {{0, 0, 0, .25, .25, {.125, -.375}}, {90, .0625, -.0625, .25, .25, {.125, -.375}}}},
    };
    return table;
}

}  // namespace

bool odGiStandardHatchPattern(const std::wstring& name, bool metric, double angle, double scale,
                              std::vector<OdDbHatch::PatternLine>& lines) {
    std::wstring upper = name;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    // The metric file has the same patterns in millimetres.
    double unit = (metric ? 25.4 : 1.0) * (scale > 0 ? scale : 1.0);
    for (const Pattern& p : patterns()) {
        if (upper != p.name)
            continue;
        lines.clear();
        double ca = std::cos(angle), sa = std::sin(angle);
        for (const Family& f : p.families) {
            OdDbHatch::PatternLine line;
            double a = f.angle * 3.14159265358979323846 / 180;
            line.angle = a + angle;
            line.base = OdGePoint2d((f.x * ca - f.y * sa) * unit, (f.x * sa + f.y * ca) * unit);
            // The offset is given in the family's own direction; turn it by the line angle.
            double ox = f.dx * std::cos(a) - f.dy * std::sin(a), oy = f.dx * std::sin(a) + f.dy * std::cos(a);
            line.offset = OdGeVector2d((ox * ca - oy * sa) * unit, (ox * sa + oy * ca) * unit);
            for (double d : f.dashes)
                line.dashes.push_back(d * unit);
            lines.push_back(std::move(line));
        }
        return true;
    }
    return false;
}
