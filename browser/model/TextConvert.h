// Conversions of text values as the runtime library's atoi and atof read them, and the
// reading of a text file by lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Leading white space, an optional sign, decimal digits; 0 when there are none. Values
// beyond 32 bits are held at the nearest end of the range.
int32_t AtoI(const char* text);
// Leading white space, an optional sign, digits with an optional point and exponent;
// 0 when the text does not begin with a number. No hexadecimal, infinity or NaN forms.
double AtoF(const char* text);

// The text after the first '=' of the line, unchanged; the whole line when it has none.
// Empty is reported by returning false (the callers throw with their own context).
bool ExtractValue(const std::string& line, std::string* value);

// Reads a whole file as a text-mode file does: lines end at a line feed, and a carriage
// return just before it is dropped. On failure error holds the system's message. When
// lastEnded is given it tells whether the last line had its line feed (a file cut inside a
// line has none). A file of more than limit bytes (when limit is not 0) is not read past
// that: TooBig, and no lines.
enum class TextRead { Ok, OpenFailed, ReadFailed, TooBig };
TextRead ReadTextLines(const std::string& path, std::vector<std::string>* lines, std::string* error,
                       bool* lastEnded = nullptr, uint64_t limit = 0);

// Removes the leading space characters (code 32 only; tabs stay).
std::string StripLeadingSpaces(const std::string& line);

// A scene name is one folder name of "scn": none that would lead elsewhere ("..", a
// separator, a NUL).
bool IsPlainSceneName(const std::string& name);
