// Entry point of NorvoPlanora: the work mode comes from the command line.
#include "app/Startup.h"
#include "kithost/ThumImgProject.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
    RegisterThumImgProject();
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOWNORMAL);
}
