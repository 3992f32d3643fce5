// Reading the picture recipes of demo/recipes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Lfdata.h"

bool RecipeLine::Has(const char* key) const {
    for (const auto& a : args)
        if (a.first == key) return true;
    return false;
}

// The first pair with the key wins when a key is repeated. The fallback stands in only for an
// absent key: "key=" returns an empty string.
std::string RecipeLine::Text(const char* key, const char* fallback) const {
    for (const auto& a : args)
        if (a.first == key) return a.second;
    return fallback;
}

// The whole value has to parse, so "4x" gives the fallback, and so does "cells=" with nothing
// after it.
double RecipeLine::Num(const char* key, double fallback) const {
    std::string t = Text(key, "");
    if (t.empty()) return fallback;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    return end && *end == 0 ? v : fallback;
}

uint32_t RecipeLine::Colour(const char* key, uint32_t fallback) const {
    std::string t = Text(key, "");
    // Short forms are not expanded: "FFF" has three characters and gives the fallback.
    if (t.size() != 6) return fallback;
    char* end = nullptr;
    unsigned long v = std::strtoul(t.c_str(), &end, 16);
    return end && *end == 0 ? uint32_t(v) : fallback;
}

// Lines are appended to *lines, which is not cleared first.
bool ReadRecipe(const std::string& path, std::vector<RecipeLine>* lines) {
    std::ifstream f(path);
    if (!f) {
        std::fprintf(stderr, "lfdata: cannot read %s\n", path.c_str());
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(f, text)) {
        ++number;
        size_t semi = text.find(';');
        if (semi != std::string::npos) text.erase(semi);
        std::istringstream in(text);
        RecipeLine line;
        line.line = number;
        std::string w;
        while (in >> w) {
            size_t eq = w.find('=');
            // Splits at the first '=', so "a=b=c" has key "a" and value "b=c", while "=5" stays a
            // plain word.
            if (eq != std::string::npos && eq > 0) line.args.emplace_back(w.substr(0, eq), w.substr(eq + 1));
            else line.words.push_back(w);
        }
        // Blank and comment-only lines are dropped but still counted, so line.line matches the
        // file.
        if (!line.words.empty() || !line.args.empty()) lines->push_back(line);
    }
    return true;
}

bool ParseSize(const std::string& word, int* width, int* height) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    // The fourth conversion catches trailing text: "64x32" fills three fields, "64x32a" fills four
    // and is refused.
    if (std::sscanf(word.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) return false;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    *width = w;
    *height = h;
    return true;
}
