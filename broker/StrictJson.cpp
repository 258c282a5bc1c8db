#include "broker/StrictJson.h"

#include <charconv>

#include "platform/core/Utf8.h"

namespace np::broker {

namespace {

constexpr int kMaxDepth = 64;

std::string At(const std::string& what, std::size_t pos) {
    return what + " at offset " + std::to_string(pos);
}

std::string Unexpected(const std::string& text, std::size_t pos, const char* context) {
    if (pos >= text.size()) {
        return "unexpected end of JSON input";
    }
    std::string c(1, text[pos]);
    return At("invalid character '" + c + "' " + context, pos);
}

bool Hex4(const std::string& text, std::size_t pos, std::uint32_t& out) {
    if (pos + 4 > text.size()) {
        return false;
    }
    out = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[pos + i];
        out <<= 4;
        if (c >= '0' && c <= '9') {
            out |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            out |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            out |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
    }
    return true;
}

std::string ParseString(const std::string& text, std::size_t& pos, std::string& out) {
    ++pos;  // opening quote
    out.clear();
    while (true) {
        if (pos >= text.size()) {
            return "unexpected end of JSON input";
        }
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            ++pos;
            return {};
        }
        if (c < 0x20) {
            return At("invalid control character in string literal", pos);
        }
        if (c != '\\') {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        ++pos;
        if (pos >= text.size()) {
            return "unexpected end of JSON input";
        }
        char e = text[pos++];
        switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!Hex4(text, pos, cp)) {
                    return At("invalid \\u escape in string literal", pos);
                }
                pos += 4;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t lo = 0;
                    if (pos + 6 <= text.size() && text[pos] == '\\' && text[pos + 1] == 'u' &&
                        Hex4(text, pos + 2, lo) && lo >= 0xDC00 && lo < 0xE000) {
                        pos += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                np::AppendUtf8(out, static_cast<char32_t>(cp));
                break;
            }
            default:
                return At("invalid escape character in string literal", pos - 1);
        }
    }
}

std::string ParseNumber(const std::string& text, std::size_t& pos, std::string& out) {
    std::size_t start = pos;
    if (text[pos] == '-') {
        ++pos;
    }
    auto digit = [&](std::size_t p) { return p < text.size() && text[p] >= '0' && text[p] <= '9'; };
    if (!digit(pos)) {
        return Unexpected(text, pos, "in numeric literal");
    }
    if (text[pos] == '0') {
        ++pos;
    } else {
        while (digit(pos)) {
            ++pos;
        }
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!digit(pos)) {
            return Unexpected(text, pos, "after decimal point in numeric literal");
        }
        while (digit(pos)) {
            ++pos;
        }
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        if (!digit(pos)) {
            return Unexpected(text, pos, "in exponent of numeric literal");
        }
        while (digit(pos)) {
            ++pos;
        }
    }
    out = text.substr(start, pos - start);
    return {};
}

std::string ParseAt(const std::string& text, std::size_t& pos, TJsonValue& out, int depth) {
    if (depth > kMaxDepth) {
        return At("exceeded max depth", pos);
    }
    SkipJsonSpace(text, pos);
    if (pos >= text.size()) {
        return "unexpected end of JSON input";
    }
    char c = text[pos];
    out = TJsonValue{};
    if (c == '{') {
        out.type = TJsonValue::EType::Object;
        ++pos;
        SkipJsonSpace(text, pos);
        if (pos < text.size() && text[pos] == '}') {
            ++pos;
            return {};
        }
        while (true) {
            SkipJsonSpace(text, pos);
            if (pos >= text.size() || text[pos] != '"') {
                return Unexpected(text, pos, "looking for beginning of object key string");
            }
            std::string key;
            if (std::string err = ParseString(text, pos, key); !err.empty()) {
                return err;
            }
            SkipJsonSpace(text, pos);
            if (pos >= text.size() || text[pos] != ':') {
                return Unexpected(text, pos, "after object key");
            }
            ++pos;
            TJsonValue member;
            if (std::string err = ParseAt(text, pos, member, depth + 1); !err.empty()) {
                return err;
            }
            out.members.push_back(TJsonMember{std::move(key), std::move(member)});
            SkipJsonSpace(text, pos);
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '}') {
                ++pos;
                return {};
            }
            return Unexpected(text, pos, "after object key:value pair");
        }
    }
    if (c == '[') {
        out.type = TJsonValue::EType::Array;
        ++pos;
        SkipJsonSpace(text, pos);
        if (pos < text.size() && text[pos] == ']') {
            ++pos;
            return {};
        }
        while (true) {
            TJsonValue item;
            if (std::string err = ParseAt(text, pos, item, depth + 1); !err.empty()) {
                return err;
            }
            out.items.push_back(std::move(item));
            SkipJsonSpace(text, pos);
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == ']') {
                ++pos;
                return {};
            }
            return Unexpected(text, pos, "after array element");
        }
    }
    if (c == '"') {
        out.type = TJsonValue::EType::String;
        return ParseString(text, pos, out.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        out.type = TJsonValue::EType::Number;
        return ParseNumber(text, pos, out.text);
    }
    for (const auto& [word, type, value] : {std::tuple{"true", TJsonValue::EType::Bool, true},
                                            std::tuple{"false", TJsonValue::EType::Bool, false},
                                            std::tuple{"null", TJsonValue::EType::Null, false}}) {
        std::string w = word;
        if (text.compare(pos, w.size(), w) == 0) {
            out.type = type;
            out.boolean = value;
            pos += w.size();
            return {};
        }
    }
    return Unexpected(text, pos, "looking for beginning of value");
}

}  // namespace

void SkipJsonSpace(const std::string& text, std::size_t& pos) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
        ++pos;
    }
}

std::string ParseJsonValue(const std::string& text, std::size_t& pos, TJsonValue& out) {
    return ParseAt(text, pos, out, 0);
}

bool JsonWholeNumber(const TJsonValue& v, std::int64_t& out) {
    if (v.type != TJsonValue::EType::Number) {
        return false;
    }
    const char* b = v.text.data();
    const char* e = b + v.text.size();
    auto [ptr, ec] = std::from_chars(b, e, out, 10);
    return ec == std::errc() && ptr == e;
}

}  // namespace np::broker
