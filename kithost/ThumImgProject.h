// The windowless thumbnail worker: "--WorkMode=start --Project=ThumImg --Data=<drawing> --img=<png>
// --width=W --height=H [--rsn=<block>]" renders one drawing to a PNG file and reports success as 0 in
// the 8-byte named result block the thumbnail manager created.
#pragma once

#include <cstdint>
#include <string>

#include "app/ProjectCmdLine.h"

// The name prefix of the manager's result blocks ("<prefix>_<GUID>").
inline constexpr wchar_t kThumbResultBlockPrefix[] = L"qz_thum_image_mge_sb";

// Registers the "ThumImg" work mode with the start-up; called once by the program's entry.
void RegisterThumImgProject();

// The whole run of the work mode for a command line; the exit code is always 0.
int RunThumImgProject(const std::wstring& cmdLine);

// The render task for a parsed command line: checks the arguments, deletes an old output, opens the
// result block and renders.
void RunThumImgTask(const TProjectCmdLine& cmdLine);

// Reads the drawing, renders it at width x height and saves the PNG; sets *result to 0 on success and
// leaves it unchanged otherwise.
void MakeThumnailImage(const std::wstring& drawing, const std::wstring& output, int width, int height,
                       volatile std::int64_t* result);
