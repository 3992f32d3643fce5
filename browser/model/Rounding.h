// Small numeric and formatting helpers of the result record and the pages. The arithmetic
// runs in double; results are stored as float, as the record keeps them.
#pragma once
#include <cstdint>
#include <string>

// value × 10^decimals + 0.5, truncated toward zero, divided by 10^decimals.
float RoundFloat(double value, int decimals);
// -1 stays -1; otherwise the value rounded to a multiple of ten (1234 -> 1230, 1235 -> 1240).
int RoundToTens(int value);
// "Yes" for a non-zero flag, "No" otherwise.
std::string YesNoText(int flag);

// Truncation toward zero with a defined result: NaN gives 0, values beyond the range
// the nearest end of it.
int32_t TruncToInt(double value);
// double to float; values beyond the float range become the infinity of their sign.
float NarrowToFloat(double value);
