// A second running instance for the record-store tests:
//   np_cad_file_fixture <db folder> <mutex name> <share name> <command> [path]
// Commands: "add" a recent drawing, "favour" a favourite, "list" the recent drawings (one line each:
// collected flag, tab, path), "hold" the store's mutex until standard input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/CadFileMge.h"
#include "app/StringHelpers.h"
#include "platform/core/KernelObjects.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        return 2;
    }
    const std::string command = argv[4];
    const std::wstring path = argc > 5 ? Utf8ToWide(argv[5]) : std::wstring();
    if (command == "hold") {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, Utf8ToWide(argv[2]).c_str());
        WaitForSingleObject(mutex, INFINITE);
        std::cout << "held" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        ReleaseMutex(mutex);
        return 0;
    }
    TCadFileMgeSetup setup;
    setup.dbFolder = Utf8ToWide(argv[1]);
    setup.mutexName = Utf8ToWide(argv[2]);
    setup.shareName = Utf8ToWide(argv[3]);
    CCadFileMge store(setup);
    if (command == "add") {
        store.AddBrowseRecord(path);
    } else if (command == "favour") {
        store.AddCollectionRecord(path);
    } else if (command == "list") {
        TCadFileInfos records;
        store.GetBrowseRecords(records);
        for (const auto& record : records) {
            std::cout << record->GetCollected() << '\t' << record->GetPathUtf8(false) << '\n';
        }
    } else {
        return 2;
    }
    std::cout << "done" << std::endl;
    return 0;
}
