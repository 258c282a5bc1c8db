// The thumbnail worker on its own: the one work mode that draws a drawing into a PNG file for the
// thumbnail manager, linked with what that needs and nothing of the windows, the online services or
// the viewer, so that a worker per thumbnail starts in a few milliseconds.
#include "app/Startup.h"
#include "kithost/ThumImgProject.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
    RegisterThumImgProject();
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_HIDE);
}
