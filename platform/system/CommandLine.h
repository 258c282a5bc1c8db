// Windows command-line quoting: the text that the system's command-line splitter turns back
// into the same argument list, and that splitter itself (used where we stand in for the shell).
#pragma once

#include <string>
#include <vector>

namespace np::sys {

// Quotes one argument: empty becomes "", an argument without space, tab, quote or backslash is
// left alone, one with a space or tab is enclosed in quotes; inner quotes get a backslash and a
// run of backslashes before a quote (or before the closing quote) is doubled.
std::string QuoteWindowsArgument(const std::string& arg);

// Quotes every argument and joins them with single spaces.
std::string JoinWindowsArguments(const std::vector<std::string>& args);

// Splits a parameter text the way the system's splitter does (no program name in front).
std::vector<std::string> SplitWindowsArguments(const std::string& text);

}  // namespace np::sys
