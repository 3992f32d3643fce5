/*
 * Turns text into numbers, values and lines with fixed rules of its own. The number readers accept
 * a leading number and ignore what follows it, while the file reader loads the bytes whole, up to
 * a limit, and then cuts them into lines.
 */
#include "TextConvert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/paths.h"

namespace {

// A fixed set, independent of the locale and fit for negative char values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t AtoI(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t v = 0;
    while (IsDigit(*p)) {
        // Past 2^32 further digits are consumed but no longer added, so v cannot overflow:
        // "99999999999" stops at 9999999999 and is then held at 2147483647.
        if (v <= int64_t(1) << 32) v = v * 10 + (*p - '0');
        ++p;
    }
    // The sign comes before the clamping, so that -2147483648 can be reached.
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

double AtoF(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    // Take only the decimal form, then let the library round it correctly.
    std::string number;
    if (*p == '+' || *p == '-') number += *p++;
    size_t digits = 0;
    while (IsDigit(*p)) { number += *p++; ++digits; }
    if (*p == '.') {
        number += *p++;
        while (IsDigit(*p)) { number += *p++; ++digits; }
    }
    // A lone sign or point is not a number.
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        std::string exponent = "e";
        if (*q == '+' || *q == '-') exponent += *q++;
        // The exponent counts only with a digit in it: "2e+x" is read as 2.
        if (IsDigit(*q)) {
            while (IsDigit(*q)) exponent += *q++;
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

bool ExtractValue(const std::string& line, std::string* value) {
    size_t eq = line.find('=');
    *value = eq == std::string::npos ? line : line.substr(eq + 1);
    return !value->empty();
}

// lines and error must point to real objects; lastEnded may be null. TooBig leaves error unset.
TextRead ReadTextLines(const std::string& path, std::vector<std::string>* lines, std::string* error,
                       bool* lastEnded, uint64_t limit) {
    lines->clear();
    if (lastEnded) *lastEnded = true;
    // Binary mode keeps carriage returns, which are removed by hand below.
    FILE* f = host::OpenFile(path.c_str(), "rb");
    if (!f) {
        *error = host::ErrorText(errno);
        return TextRead::OpenFailed;
    }
    std::string text;
    char buffer[65536];
    size_t n;
    // One byte past the limit tells a file that is too big without reading the rest.
    const uint64_t most = limit ? limit + 1 : UINT64_MAX;
    while (text.size() < most &&
           (n = std::fread(buffer, 1, size_t(std::min<uint64_t>(sizeof buffer, most - text.size())), f)) > 0)
        text.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    // Saved at once, because fclose may change errno.
    int readErrno = errno;
    std::fclose(f);
    if (failed) {
        *error = host::ErrorText(readErrno);
        return TextRead::ReadFailed;
    }
    if (text.size() > limit && limit) return TextRead::TooBig;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        // The return goes only in front of a line feed: "a\r\nb\r" gives "a" and "b\r".
        if (end < text.size() && stop > start && text[stop - 1] == '\r') --stop;
        lines->push_back(text.substr(start, stop - start));
        // A line feed at the very end adds no empty line after it.
        start = end + 1;
    }
    if (lastEnded) *lastEnded = text.empty() || text.back() == '\n';
    return TextRead::Ok;
}

std::string StripLeadingSpaces(const std::string& line) {
    size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

bool IsPlainSceneName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators are refused on every platform.
    return name.find_first_of("\\/") == std::string::npos && name.find('\0') == std::string::npos;
}
