#include "platform/core/StringFormat.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/core/CodePage.h"

namespace {

// Argument size named by the prefix. A single l means Long32 because long has 32 bits on Windows,
// so 64-bit values need ll, I64, j, z, t or I.
enum class Size { Default, Char, Short, Long32, Long64, SizeT, IntMax, Wide, Narrow };

// Converts pieces of text to the output character type, so that Format itself needs no separate
// wide and narrow versions.
template <typename CharT>
struct Traits;

template <>
struct Traits<wchar_t> {
    static constexpr bool kWide = true;
    // Widens byte by byte, which is right only for ASCII such as the number text from snprintf;
    // caller text goes through FromNarrow.
    static std::wstring FromAscii(const char* s, std::size_t n) { return std::wstring(s, s + n); }
    static std::wstring FromNarrow(const char* s, std::size_t n) {
        return np::WideFromAnsi(std::string_view(s, n));
    }
    static std::wstring FromWide(const wchar_t* s, std::size_t n) { return std::wstring(s, n); }
};

template <>
struct Traits<char> {
    static constexpr bool kWide = false;
    static std::string FromAscii(const char* s, std::size_t n) { return std::string(s, n); }
    static std::string FromNarrow(const char* s, std::size_t n) { return std::string(s, n); }
    // The result can differ in length from n, so widths are applied after this conversion.
    static std::string FromWide(const wchar_t* s, std::size_t n) {
        return np::AnsiFromWide(std::wstring_view(s, n));
    }
};

// va_list cannot be passed by reference portably, so the walker works on a pointer to a copy.
struct ArgList {
    std::va_list ap;
};

// Walks the format once, appending literal text and one converted argument per spec. Arguments
// carry no type information, so each branch must take exactly the type its spec names; one wrong
// va_arg puts every later argument out of step.
template <typename CharT>
std::basic_string<CharT> Format(const CharT* format, std::va_list args) {
    using Str = std::basic_string<CharT>;
    using T = Traits<CharT>;
    Str out;
    if (!format)
        return out;
    ArgList list;
    // Working on a copy leaves the caller's list where it was. The null check comes before it, so
    // every path that makes the copy also reaches va_end.
    va_copy(list.ap, args);
    const CharT* p = format;
    while (*p) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        const CharT* specStart = p++;
        // Matches only a percent sign directly after the first; with flags or a width in between,
        // it reaches the default case and is printed as written.
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        std::string flags;
        // Zeros are taken as flags here, so the width digits that follow never start with one:
        // "%-08d" gives flags "-0" and width 8.
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            flags.push_back(static_cast<char>(*p++));
        // -1 stands for "not given", here and for precision, since 0 is a legal value of both.
        int width = -1;
        if (*p == '*') {
            width = va_arg(list.ap, int);
            // A negative width argument means left alignment: -6 for "%*d" acts like "%-6d".
            if (width < 0) {
                flags.push_back('-');
                width = -width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9')
                width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A dot without digits means precision 0, so "%.s" prints an empty string. A negative
            // argument for ".*" fails the later >= 0 tests and so counts as no precision.
            precision = 0;
            if (*p == '*') {
                precision = va_arg(list.ap, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    precision = precision * 10 + (*p++ - '0');
            }
        }
        Size size = Size::Default;
        bool longDouble = false;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            size = Size::Long64;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            size = Size::Long32;
            p += 3;
        } else if (p[0] == 'I') {
            size = Size::SizeT;
            ++p;
        } else if (p[0] == 'h' && p[1] == 'h') {
            size = Size::Char;
            p += 2;
        } else if (p[0] == 'h') {
            size = Size::Short;
            ++p;
        } else if (p[0] == 'l' && p[1] == 'l') {
            size = Size::Long64;
            p += 2;
        } else if (p[0] == 'l') {
            size = Size::Long32;
            ++p;
        } else if (p[0] == 'w') {
            size = Size::Wide;
            ++p;
        } else if (p[0] == 'z' || p[0] == 't') {
            size = Size::SizeT;
            ++p;
        } else if (p[0] == 'j') {
            size = Size::IntMax;
            ++p;
        } else if (p[0] == 'L') {
            longDouble = true;
            ++p;
        }
        CharT conv = *p;
        if (!conv) {
            // A lone trailing spec is printed as written.
            out.append(specStart, p);
            break;
        }
        ++p;
        bool leftAlign = flags.find('-') != std::string::npos;
        // Pads converted text with spaces to the width, counted in output characters, and never
        // cuts a longer body. Numbers don't come through here, because snprintf applies their
        // width itself.
        auto pad = [&](Str body) {
            if (width > 0 && body.size() < static_cast<std::size_t>(width)) {
                Str fill(static_cast<std::size_t>(width) - body.size(), ' ');
                body = leftAlign ? body + fill : fill + body;
            }
            out += body;
        };
        // Rebuilds a narrow spec with a standard length prefix: "%08I64x" becomes "%08llx", and
        // 255 prints as 000000ff. The type of value must match lengthMod, as snprintf reads it by
        // that prefix.
        auto printNumber = [&](const std::string& lengthMod, char c, auto value) {
            std::string spec = "%" + flags;
            if (width >= 0)
                spec += std::to_string(width);
            if (precision >= 0)
                spec += "." + std::to_string(precision);
            spec += lengthMod;
            spec.push_back(c);
            char buf[512];
            int n = std::snprintf(buf, sizeof(buf), spec.c_str(), value);
            if (n < 0)
                return;
            // A return value of n needs n + 1 bytes with the terminator, so n equal to the buffer
            // size is already too long and is formatted again into a string of the right size.
            if (static_cast<std::size_t>(n) < sizeof(buf)) {
                out += T::FromAscii(buf, static_cast<std::size_t>(n));
            } else {
                std::string big(static_cast<std::size_t>(n) + 1, '\0');
                std::snprintf(big.data(), big.size(), spec.c_str(), value);
                out += T::FromAscii(big.data(), static_cast<std::size_t>(n));
            }
        };
        switch (conv) {
            case 'd':
            case 'i':
                switch (size) {
                    case Size::Long64:
                        printNumber("ll", 'd', va_arg(list.ap, long long));
                        break;
                    case Size::SizeT:
                        printNumber("z", 'd', va_arg(list.ap, std::ptrdiff_t));
                        break;
                    case Size::IntMax:
                        printNumber("j", 'd', va_arg(list.ap, std::intmax_t));
                        break;
                    case Size::Short:
                        // Variadic calls promote short and char to int, so an int is taken and the
                        // h or hh prefix makes snprintf narrow it again.
                        printNumber("h", 'd', va_arg(list.ap, int));
                        break;
                    case Size::Char:
                        printNumber("hh", 'd', va_arg(list.ap, int));
                        break;
                    // Plain, l and I32 specs meet here and take a 32-bit int, so "%ld" does not
                    // read a 64-bit long.
                    default:
                        printNumber("", 'd', va_arg(list.ap, int));
                        break;
                }
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                char c = static_cast<char>(conv);
                switch (size) {
                    case Size::Long64:
                        printNumber("ll", c, va_arg(list.ap, unsigned long long));
                        break;
                    case Size::SizeT:
                        printNumber("z", c, va_arg(list.ap, std::size_t));
                        break;
                    case Size::IntMax:
                        printNumber("j", c, va_arg(list.ap, std::uintmax_t));
                        break;
                    case Size::Short:
                        printNumber("h", c, va_arg(list.ap, unsigned int));
                        break;
                    case Size::Char:
                        printNumber("hh", c, va_arg(list.ap, unsigned int));
                        break;
                    default:
                        printNumber("", c, va_arg(list.ap, unsigned int));
                        break;
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                (void)longDouble;  // Windows long double is double; callers pass double either way.
                printNumber("", static_cast<char>(conv), va_arg(list.ap, double));
                break;
            case 'p': {
                void* ptr = va_arg(list.ap, void*);
                char buf[32];
                // Pointers print as 16 upper-case hex digits without 0x, so 0x1234 gives
                // 0000000000001234. Of the flags, only '-' has an effect.
                int n = std::snprintf(buf, sizeof(buf), "%016llX",
                                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ptr)));
                pad(T::FromAscii(buf, static_cast<std::size_t>(n)));
                break;
            }
            case 'c':
            case 'C': {
                // Lower-case c takes a character of the format's own width and upper-case C the
                // other one; l or w forces wide, h forces narrow. The same rule serves strings
                // below.
                bool wideArg = T::kWide ? (conv == 'c' && size != Size::Short) || size == Size::Long32 ||
                                              size == Size::Wide
                                        : conv == 'C' || size == Size::Long32 || size == Size::Wide;
                // Matters for narrow formats, where C alone would have chosen wide; h overrides
                // that.
                if (conv == 'C' && size == Size::Short)
                    wideArg = false;
                int v = va_arg(list.ap, int);
                if (wideArg) {
                    wchar_t w = static_cast<wchar_t>(v);
                    pad(T::FromWide(&w, 1));
                } else {
                    char ch = static_cast<char>(v);
                    pad(T::FromNarrow(&ch, 1));
                }
                break;
            }
            case 's':
            case 'S': {
                // In a wide format, %s and %ls take wchar_t text, %S and %hs char text; in a
                // narrow one, %s and %hs take char text, %S and %ls wchar_t text.
                bool wideArg = T::kWide ? (conv == 's' && size != Size::Short) || size == Size::Long32 ||
                                              size == Size::Wide
                                        : conv == 'S' || size == Size::Long32 || size == Size::Wide;
                if (conv == 'S' && size == Size::Short)
                    wideArg = false;
                Str body;
                if (wideArg) {
                    const wchar_t* s = va_arg(list.ap, const wchar_t*);
                    // A null string prints as "(null)", and precision still applies: "%.3s" gives
                    // "(nu".
                    if (!s)
                        s = L"(null)";
                    std::size_t n = std::wcslen(s);
                    // Precision counts characters of the source, before conversion and padding:
                    // "%-6.3s" with "planner" gives "pla" and three spaces.
                    if (precision >= 0 && static_cast<std::size_t>(precision) < n)
                        n = static_cast<std::size_t>(precision);
                    body = T::FromWide(s, n);
                } else {
                    const char* s = va_arg(list.ap, const char*);
                    if (!s)
                        s = "(null)";
                    std::size_t n = std::strlen(s);
                    if (precision >= 0 && static_cast<std::size_t>(precision) < n)
                        n = static_cast<std::size_t>(precision);
                    body = T::FromNarrow(s, n);
                }
                pad(body);
                break;
            }
            // Takes the pointer so that later arguments stay in step, but stores nothing through
            // it.
            case 'n':
                (void)va_arg(list.ap, void*);
                break;
            default:
                // Unknown conversion: print it as written, consume nothing.
                out.append(specStart, p);
                break;
        }
    }
    va_end(list.ap);
    return out;
}

// Returns the length without the terminator, or -1 on failure. Text that does not fit is not
// truncated, the buffer is emptied instead: with count 4, "abc" returns 3, while "abcd" leaves ""
// and returns -1.
template <typename CharT>
int FormatBounded(CharT* buffer, std::size_t count, const CharT* format, std::va_list args) {
    if (!buffer || count == 0)
        return -1;
    if (!format) {
        buffer[0] = 0;
        return -1;
    }
    // The text is complete before the buffer is touched, so an argument may point into that same
    // buffer.
    auto text = Format(format, args);
    if (text.size() >= count) {
        buffer[0] = 0;
        return -1;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<int>(text.size());
}

}  // namespace

namespace np {

// A null format gives an empty string, here and in the narrow form.
std::wstring FormatWideV(const wchar_t* format, std::va_list args) {
    return Format<wchar_t>(format, args);
}

std::string FormatNarrowV(const char* format, std::va_list args) {
    return Format<char>(format, args);
}

std::wstring FormatWide(const wchar_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::wstring s = FormatWideV(format, args);
    va_end(args);
    return s;
}

std::string FormatNarrow(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string s = FormatNarrowV(format, args);
    va_end(args);
    return s;
}

}  // namespace np

// The count is in wchar_t units, not bytes, and includes room for the terminator.
int vswprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args) {
    return FormatBounded(buffer, count, format, args);
}

int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, count, format, args);
    va_end(args);
    return n;
}

int vsprintf_s(char* buffer, std::size_t count, const char* format, std::va_list args) {
    return FormatBounded(buffer, count, format, args);
}

int sprintf_s(char* buffer, std::size_t count, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, count, format, args);
    va_end(args);
    return n;
}
