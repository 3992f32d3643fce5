/*
 * Rounds and narrows numbers with range checks ahead of the casts, because C++ leaves a cast of an
 * out-of-range double to int undefined.
 */
#include "Rounding.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "StringTable.h"

int32_t TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

float NarrowToFloat(double value) {
    // Beyond the largest float by half a step or more, the nearest-rounding result is infinity.
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    if (value > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::max();
    if (value < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::max();
    return float(value);
}

float RoundFloat(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // 1.25 with one decimal becomes 12.5, then 13, then 1.3. The scaled value passes through
    // int32_t, so with two decimals results stop near 21474836.47.
    return NarrowToFloat(double(TruncToInt(value * scale + 0.5)) / scale);
}

int RoundToTens(int value) {
    // Without this test -1 would be lost: -0.1 + 0.5 truncates to 0, giving 0.
    if (value == -1) return -1;
    return TruncToInt(double(RoundFloat(double(value) / 10.0, 0)) * 10.0);
}

std::string YesNoText(int flag) { return GetString(flag != 0 ? IDS_YES : IDS_NO); }
