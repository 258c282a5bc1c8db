/*
 * Turns an argument list into one command-line text and such a text back into a list. Joining
 * passes each argument through the quoting function, and splitting undoes the same backslash and
 * quote rules, so a joined list comes back unchanged. The functions share no state; a change to
 * the rules on one side needs the matching change on the other.
 */
#include "platform/system/CommandLine.h"

namespace np::sys {

std::string QuoteWindowsArgument(const std::string& arg) {
    if (arg.empty()) {
        return "\"\"";
    }
    bool needsWork = false;
    bool hasSpace = false;
    for (char c : arg) {
        if (c == ' ' || c == '\t') {
            hasSpace = true;
            needsWork = true;
        } else if (c == '"' || c == '\\') {
            needsWork = true;
        }
    }
    if (!needsWork) {
        return arg;
    }
    std::string out;
    if (hasSpace) {
        out.push_back('"');
    }
    // Length of the backslash run just copied. Before a quote the run is written once more, so
    // a\"b becomes a\\\"b.
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            out.push_back(c);
            continue;
        }
        if (c == '"') {
            // The backslashes before a quote are doubled, then the quote itself is escaped.
            out.append(slashes, '\\');
            out.append("\\\"");
        } else {
            out.push_back(c);
        }
        slashes = 0;
    }
    if (hasSpace) {
        out.append(slashes, '\\');
        out.push_back('"');
    }
    return out;
}

std::string JoinWindowsArguments(const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            out.push_back(' ');
        }
        out += QuoteWindowsArgument(args[i]);
    }
    return out;
}

std::vector<std::string> SplitWindowsArguments(const std::string& text) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::string arg;
        bool inQuotes = false;
        while (i < n) {
            char c = text[i];
            if (!inQuotes && (c == ' ' || c == '\t')) {
                break;
            }
            if (c == '\\') {
                size_t run = 0;
                while (i < n && text[i] == '\\') {
                    ++run;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote. After an
                // even run the quote is not consumed, so the next pass treats it as a delimiter.
                if (i < n && text[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (inQuotes && i + 1 < n && text[i + 1] == '"') {
                    // Two quotes inside a quoted part stand for one literal quote.
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        // Pushed even when empty, so "" yields an empty argument; an unclosed quote runs to the
        // end of the text.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace np::sys
