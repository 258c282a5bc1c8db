/*
 * Checks that a curve built through a spline's fit points matches the curve a drawing program
 * stored with them. The reader turns the drawing's line pairs into records of fit points, control
 * points, knots and end tangents. The test builds one curve from the fit side of a record and one
 * from its control side, then compares them strictly or loosely, depending on the stored fit
 * tolerance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/ge/GeNurbCurve3d.h"
#include "kit/ge/tests/GeTestUtil.h"

namespace {

// The parts of a SPLINE entity of an ASCII drawing file this test needs.
struct FileSpline {
    std::vector<double> knots;
    OdGePoint3dArray controlPoints;
    OdGePoint3dArray fitPoints;
    OdGeVector3d startTangent;
    OdGeVector3d endTangent;
    bool hasStart = false;
    bool hasEnd = false;
    double fitTolerance = 0.0;
};

// Reads the SPLINE entities from group-code/value line pairs.
std::vector<FileSpline> readSplines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<FileSpline> splines;
    std::string codeLine;
    std::string value;
    // Points into the vector, whose growth can move its elements, so it is taken afresh after each
    // emplace_back. Null means the pairs belong to no spline and are passed over.
    FileSpline* current = nullptr;
    // The '\r' has to go too: with CRLF line ends the value would be "SPLINE\r" and fail the
    // comparison below.
    const auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) {
            s.pop_back();
        }
        size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b);
    };
    // Lines are consumed in twos, so one missing line would swap codes and values from there on.
    // std::stoi throws on a code that is not a number.
    while (std::getline(in, codeLine) && std::getline(in, value)) {
        const int code = std::stoi(trim(codeLine));
        value = trim(value);
        if (code == 0) {
            current = nullptr;
            if (value == "SPLINE") {
                splines.emplace_back();
                current = &splines.back();
            }
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        const double v = std::strtod(value.c_str(), nullptr);
        switch (code) {
            case 40:
                current->knots.push_back(v);
                break;
            // The x code opens a new point and the y and z codes fill in the last one, so x has to
            // come first.
            case 10:
                current->controlPoints.emplace_back(v, 0, 0);
                break;
            case 20:
                current->controlPoints.back().y = v;
                break;
            case 30:
                current->controlPoints.back().z = v;
                break;
            case 11:
                current->fitPoints.emplace_back(v, 0, 0);
                break;
            case 21:
                current->fitPoints.back().y = v;
                break;
            case 31:
                current->fitPoints.back().z = v;
                break;
            case 12:
                current->startTangent.x = v;
                current->hasStart = true;
                break;
            case 22:
                current->startTangent.y = v;
                break;
            case 32:
                current->startTangent.z = v;
                break;
            case 13:
                current->endTangent.x = v;
                current->hasEnd = true;
                break;
            case 23:
                current->endTangent.y = v;
                break;
            case 33:
                current->endTangent.z = v;
                break;
            case 44:
                current->fitTolerance = v;
                break;
            default:
                break;
        }
    }
    return splines;
}

// The drawing program stored both the fit points and the control points it computed from them: our
// interpolation must give the same curve.
TEST(GeNurbCurve3d, FitSplinesMatchTheDrawingProgram) {
    const std::filesystem::path path =
        std::filesystem::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dxf";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "shared drawings not found at " << path;
    }
    const std::vector<FileSpline> splines = readSplines(path);
    int checked = 0;
    for (const FileSpline& s : splines) {
        // A cubic has 3 + 1 = 4 more knots than control points: 5 control points go with 9 knots.
        // Other counts are passed over because the degree is fixed at 3 below.
        if (s.fitPoints.size() < 2 || s.controlPoints.size() + 4 != s.knots.size()) {
            continue;
        }
        ++checked;
        const OdGeNurbCurve3d mine(s.fitPoints, s.startTangent, s.endTangent, s.hasStart, s.hasEnd);
        const OdGeNurbCurve3d theirs(3, OdGeKnotVector(s.knots), s.controlPoints);
        ASSERT_TRUE(theirs.isValid());
        if (s.fitTolerance <= 1e-9) {
            // Exact interpolation: the very same knots and control points.
            ASSERT_EQ(mine.numKnots(), theirs.numKnots());
            for (int i = 0; i < mine.numKnots(); ++i) {
                // The allowance scales with the last knot: at 200 it is 2e-7.
                EXPECT_NEAR(mine.knotAt(i), theirs.knotAt(i), 1e-9 * theirs.knotAt(theirs.numKnots() - 1));
            }
            ASSERT_EQ(mine.numControlPoints(), theirs.numControlPoints());
            for (int i = 0; i < mine.numControlPoints(); ++i) {
                EXPECT_TRUE(nearPoint(mine.controlPointAt(i), theirs.controlPointAt(i), 1e-8));
            }
        } else {
            // The program only approximated the points (within its fit tolerance): the curves stay close.
            for (const OdGePoint3d& p : s.fitPoints) {
                EXPECT_LE(theirs.distanceTo(p), s.fitTolerance);
                // Ours has to pass through the fit points even where the stored curve may miss
                // them by the tolerance.
                EXPECT_LT(mine.distanceTo(p), 1e-9);
            }
            OdGePoint3dArray samples;
            mine.getSamplePoints(200, samples);
            for (const OdGePoint3d& p : samples) {
                EXPECT_LE(theirs.distanceTo(p), 2.0 * s.fitTolerance);
            }
        }
    }
    // Fails a run in which the filter above dropped nearly everything, which would otherwise pass
    // without comparing much.
    EXPECT_GE(checked, 2);
}

}  // namespace
