// The windowless thumbnail worker: "--WorkMode=start --Project=ThumImg --Data=<drawing> --img=<png>
// --width=W --height=H [--rsn=<block>]" renders one drawing to a PNG file and reports success as 0 in
// the 8-byte named result block the thumbnail manager created.
#pragma once

#include <cstdint>
#include <string>

#include "app/ProjectCmdLine.h"

// The name prefix of the manager's result blocks ("<prefix>_<GUID>").
inline constexpr wchar_t kThumbResultBlockPrefix[] = L"qz_thum_image_mge_sb";

// The thumbnail worker as a program of its own, beside the viewer's executable.
inline constexpr wchar_t kThumbWorkerExeName[] = L"NorvoPlanora-thumb";

// Registers the "ThumImg" work mode with the start-up; called once by the program's entry.
void RegisterThumImgProject();

// The whole run of the work mode for a command line; the exit code is always 0.
int RunThumImgProject(const std::wstring& cmdLine);

// The render task for a parsed command line: checks the arguments (a regular drawing file of at most
// 1 GiB, a picture path that is new or an ordinary file other than the drawing, 5..16384 per side and
// at most 2^27 pixels), opens the result block and renders. Every refusal or failure prints one line
// on stderr.
void RunThumImgTask(const TProjectCmdLine& cmdLine);

// Reads the drawing, renders it at width x height into a temporary file beside the output and renames
// it over the output; sets *result to 0 on success and leaves it (and the output) unchanged otherwise.
void MakeThumnailImage(const std::wstring& drawing, const std::wstring& output, int width, int height,
                       volatile std::int64_t* result);
