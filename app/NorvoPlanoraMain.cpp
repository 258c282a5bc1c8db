// Entry point of NorvoPlanora: the work mode comes from the command line.
#include "app/Startup.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOWNORMAL);
}
