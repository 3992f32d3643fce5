// An information of the browser: thrown by value, caught by the operation doing the work,
// shown, and the work goes on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CInfo {
public:
    CInfo(int kind, std::string detail) : Kind(kind), Context(std::move(detail)) {}

    // The box text: heading, then " " + detail + " !" (or only " !" for "DUMMY").
    std::string Text() const;
    // Shows the text with the information icon.
    void Report() const;

    int Kind;             // 0 read, 1 write, 2 database, 3 system analysis
    std::string Context;  // a path or a message
};

// Reads the text file's lines (as ReadTextLines does); a file that cannot be opened or read
// is shown as an information of kind 0 (the path, or the system's message) and gives false.
// A file of more than limit bytes (not 0) is refused unread: more than it can hold.
bool ReadTextLinesOrReport(const std::string& path, std::vector<std::string>* lines, bool* lastEnded = nullptr,
                           uint64_t limit = 0);
