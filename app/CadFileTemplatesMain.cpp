// Build step: writes the empty record databases that a first start copies into the data folder.
#include <cstdio>
#include <string>

#include "app/CadFileMge.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s cfrmodel.db t3rmodel.db\n", argv[0]);
        return 2;
    }
    std::remove(argv[1]);
    std::remove(argv[2]);
    return CCadFileMge::CreateTables(argv[1], false) && CCadFileMge::CreateTables(argv[2], true) ? 0 : 1;
}
