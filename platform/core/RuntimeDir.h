// The per-user runtime folder shared by the program's processes of one user session: named
// kernel objects live in its "objects" folder, and the window layer keeps its sockets there.
// NP_RUNTIME_DIR overrides it (tests point it at a temporary folder); otherwise it is
// $XDG_RUNTIME_DIR/NorvoPlanora; without XDG_RUNTIME_DIR, /run/user/<uid>/NorvoPlanora when the
// user's session folder exists, else /tmp/NorvoPlanora-<uid>.
#pragma once

#include <string>

namespace np {

// Created with mode 0700 on first use; read from the environment on every call so that a test
// can switch folders. Empty when the folder cannot be created, is a link, or belongs to another
// user; a folder of ours that others could enter is closed to them first.
std::string RuntimeDirectory();
// A sub-folder of the runtime folder, created on the way.
std::string RuntimeSubdirectory(const char* name);
// Creates a folder and its missing parents with the given mode; true when it exists afterwards.
bool MakeDirectories(const std::string& path, unsigned mode);

}  // namespace np
