#pragma once
// Small PDF files written by hand for tests: each page a content stream of PDF drawing operators, the
// standard font Helvetica as /F1, pages of the given size in points. A page given as kMissingPage is
// listed in the page tree by a reference to an object the file lacks, so loading it fails.
#include <cstdio>
#include <string>
#include <vector>

namespace np_test {

inline const std::string kMissingPage = "\x01missing";

// resources: more entries of each page's resource dictionary ("/Shading << /Sh0 ... >>").
inline std::string MakePdf(const std::vector<std::string>& pages, double width = 400, double height = 500,
                           const std::string& resources = "") {
    std::vector<std::string> objects;
    const int n = int(pages.size());
    // 1 catalog, 2 pages, 3 font, then a page and its content for each page.
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < n; ++i)
        kids += (pages[i] == kMissingPage ? std::string("999") : std::to_string(4 + 2 * i)) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    char box[96];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", width, height);
    for (int i = 0; i < n; ++i) {
        if (pages[i] == kMissingPage) {
            // Nothing that looks like a page, so a repair of the file finds none either.
            objects.push_back("null");
            objects.push_back("null");
            continue;
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) +
                          " /Resources << /Font << /F1 3 0 R >> " + resources + " >> /Contents " +
                          std::to_string(5 + 2 * i) +
                          " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" + pages[i] +
                          "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace np_test
