// Reading the engine's text formats (scene, motion blocks, text meshes): one line at a
// time, numbers at fixed columns or separated by blanks, keywords compared over their
// own length. No grammar: what a block holds is known from its position.
#pragma once
#include <cstdio>

struct SceneLine {
    static constexpr int kMax = 512;   // longer lines keep their first 511 characters
    FILE* file = nullptr;
    char buf[kMax] = {};
    int len = 0;
    bool eof = false;                  // the last read found no more bytes
    bool truncated = false;            // some line was longer than the buffer
    int number = 0;                    // lines read so far: the current line's number

    // Reads the next line into buf: up to and without its line feed, and without a
    // carriage return right before it. At the end of the file buf is empty and the
    // result false.
    bool Next();
    void Skip(int n) {
        for (int i = 0; i < n; ++i) Next();
    }
    char At(int col) const { return col >= 0 && col < len ? buf[col] : '\0'; }
};

// Keyword at the start of the line, compared over its own length without regard to case.
bool LineStarts(const char* line, const char* key);
// The same, letter by letter in the case given.
bool LineStartsExactly(const char* line, const char* key);
// Keyword at a column of the line, case-insensitive or exact.
bool TextAt(const SceneLine& ln, int col, const char* key, bool exact);

// A number at col: optional '-', digits, optional '.' and fraction digits. col is left
// after the number; no number gives 0.
double ParseNumber(const char* s, int& col);
double NumberAt(const SceneLine& ln, int col);
// The number that starts at the first digit of the line (a minus before it is not seen).
double FirstNumber(const char* s);
// Up to n numbers separated by runs of blanks, leading blanks skipped; returns how many
// the line held (the rest of out is set to 0).
int LineNumbers(const char* s, double* out, int n);
