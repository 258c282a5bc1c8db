// Writes what a Linux desktop needs to offer the program: the desktop entry "NorvoPlanora.desktop"
// (named with the product's own name, starting the home page and opening the DWG and DXF files it is
// given), a shared-MIME-info package for the two file types and the program icon, into the folder of
// the program.
// Usage: np_desktop_entry <output folder> <icon SVG>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/ProductDef.h"
#include "platform/core/Utf8.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& s) {
    return np::Utf8FromWide(s);
}

bool Write(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: np_desktop_entry <output folder> <icon SVG>\n";
        return 64;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const CQJProductDef product;
    const std::string name = Utf8(product.GetProductName());
    const fs::path icon = folder / "NorvoPlanora.svg";
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::copy_file(argv[2], icon, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::cerr << "cannot copy the icon " << argv[2] << ": " << ec.message() << "\n";
        return 1;
    }
    // Without --WorkMode the program ends with -1 by its start-up rule: the entry names the home page's
    // work mode, and the files a person opens with it follow as arguments.
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.4\n"
                              "Name=" + name + "\n"
                              "GenericName=CAD drawing viewer\n"
                              "GenericName[zh_CN]=CAD 看图\n"
                              "Comment=View, mark up, measure and compare DWG and DXF drawings\n"
                              "Comment[zh_CN]=查看、批注、测量和对比 DWG 与 DXF 图纸\n"
                              "Exec=NorvoPlanora --WorkMode=start %F\n"
                              "Icon=" + icon.string() + "\n"
                              "Terminal=false\n"
                              "Categories=Graphics;Viewer;Engineering;\n"
                              "MimeType=image/vnd.dwg;image/vnd.dxf;\n"
                              "Keywords=CAD;DWG;DXF;drawing;\n";
    const std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"image/vnd.dwg\">\n"
                             "    <comment>DWG drawing</comment>\n"
                             "    <comment xml:lang=\"zh_CN\">DWG 图纸</comment>\n"
                             "    <magic priority=\"50\">\n"
                             "      <match type=\"string\" value=\"AC10\" offset=\"0\"/>\n"
                             "    </magic>\n"
                             "    <glob pattern=\"*.dwg\"/>\n"
                             "  </mime-type>\n"
                             "  <mime-type type=\"image/vnd.dxf\">\n"
                             "    <comment>DXF drawing</comment>\n"
                             "    <comment xml:lang=\"zh_CN\">DXF 图纸</comment>\n"
                             "    <glob pattern=\"*.dxf\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n";
    if (!Write(folder / "NorvoPlanora.desktop", entry) || !Write(folder / "NorvoPlanora-mime.xml", mime)) {
        std::cerr << "cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}
