/*
 * Reads a text file line by line and picks keywords and numbers out of the lines. SceneLine::Next
 * fills the buffer, and TextAt and NumberAt then look at a fixed column of it, checking the column
 * against the line length first. All number reading ends in ParseNumber, which yields 0 for text
 * that is no number instead of failing.
 */
#include "scene/SceneText.h"

#include <cctype>
#include <cstring>

bool SceneLine::Next() {
    len = 0;
    buf[0] = 0;
    if (!file) {
        eof = true;
        return false;
    }
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        // One place is kept for the closing zero. The rest of an overlong line is read and
        // dropped, so the next call starts on a fresh line.
        if (len < kMax - 1) buf[len++] = (char)c;
        else truncated = true;
    }
    if (len > 0 && buf[len - 1] == '\r') --len;
    buf[len] = 0;
    // An empty line still counts, since its newline was read. A last line without a newline is
    // returned normally, and eof is set by the call after it.
    if (!any) eof = true;
    else ++number;
    return any;
}

bool LineStarts(const char* line, const char* key) {
    for (; *key; ++key, ++line) {
        if (!*line) return false;
        if (std::tolower((unsigned char)*line) != std::tolower((unsigned char)*key)) return false;
    }
    return true;
}

bool LineStartsExactly(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

bool TextAt(const SceneLine& ln, int col, const char* key, bool exact) {
    if (col < 0 || col > ln.len) return false;
    return exact ? LineStartsExactly(ln.buf + col, key) : LineStarts(ln.buf + col, key);
}

// Reads an optional minus, digits and a fraction, and moves col past them: "-12.5" gives -12.5 and
// advances col by 5. Blanks, a plus sign and exponents are not accepted.
double ParseNumber(const char* s, int& col) {
    int i = col;
    bool neg = false;
    if (s[i] == '-') neg = true, ++i;
    double v = 0.0;
    bool digits = false;
    while (s[i] >= '0' && s[i] <= '9') v = v * 10.0 + (s[i++] - '0'), digits = true;
    if (s[i] == '.') {
        int j = i + 1;
        double scale = 0.1;
        bool frac = false;
        while (s[j] >= '0' && s[j] <= '9') v += (s[j++] - '0') * scale, scale *= 0.1, frac = true;
        if (frac || digits) i = j;
        digits = digits || frac;
    }
    // col stays where it was, even after a lone minus or point.
    if (!digits) return 0.0;
    col = i;
    return neg ? -v : v;
}

double NumberAt(const SceneLine& ln, int col) {
    if (col < 0 || col >= ln.len) return 0.0;
    return ParseNumber(ln.buf, col);
}

// Starts at the first digit, so a sign in front is skipped: "a-3" gives 3.
double FirstNumber(const char* s) {
    int i = 0;
    while (s[i] && !(s[i] >= '0' && s[i] <= '9')) ++i;
    if (!s[i]) return 0.0;
    return ParseNumber(s, i);
}

// A word that is no number still fills a slot with 0: "1 x 2.5e3" gives 1, 0 and 2.5 and returns
// 3.
int LineNumbers(const char* s, double* out, int n) {
    int col = 0, count = 0;
    for (int k = 0; k < n; ++k) out[k] = 0.0;
    for (int k = 0; k < n; ++k) {
        while (s[col] == ' ' || s[col] == '\t') ++col;
        if (!s[col]) break;
        out[k] = ParseNumber(s, col);
        ++count;
        // What follows a number up to the next blank (an exponent, a stray letter) is not read.
        while (s[col] && s[col] != ' ' && s[col] != '\t') ++col;
    }
    return count;
}
