// text/uri-list, the form file managers and other X programs give file lists in (drag and drop, the
// clipboard): "file://" URIs, one a line. Only files of this machine become paths; other schemes and
// other hosts are left out, and nothing in a list is ever run or fetched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace np::win {

// The local paths of a list, in the program's wide form. hostName: this machine's name, which a file
// URI may carry besides "localhost" or nothing.
std::vector<std::wstring> LocalPathsFromUriList(std::string_view list, std::string_view hostName);

// A list of file URIs for paths in the program's form (CRLF after each line).
std::string UriListFromPaths(const std::vector<std::wstring>& paths);

}  // namespace np::win
