// A fatal error of the browser: thrown by value, caught only around the program's start,
// reported, and then the program ends.
#pragma once
#include <string>

class CError {
public:
    CError(int kind, std::string context, std::string reason = std::string())
        : Kind(kind), Context(std::move(context)), Reason(std::move(reason)) {}

    // The box text: heading, then " " + context + " !" (or only " !" for "DUMMY"); a reason,
    // when there is one, follows on its own line.
    std::string Text() const;
    // Shows the text with the stop icon.
    void Report() const;

    int Kind;             // 0 out of memory, 1 internal error
    std::string Context;  // where it failed: "Class::Method #01"
    std::string Reason;   // what is wrong, in words for the user; may be empty
};
