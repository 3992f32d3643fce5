// A fatal error of the browser: thrown by value, caught only around the program's start,
// reported, and then the program ends.
#pragma once
#include <string>

class CError {
public:
    CError(int kind, std::string context) : Kind(kind), Context(std::move(context)) {}

    // The box text: heading, then " " + context + " !" (or only " !" for "DUMMY").
    std::string Text() const;
    // Shows the text with the stop icon.
    void Report() const;

    int Kind;             // 0 out of memory, 1 internal error
    std::string Context;  // where it failed: "Class::Method #01"
};
