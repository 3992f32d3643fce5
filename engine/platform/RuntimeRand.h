// The runtime's random generator that the engine's generators and effects draw from:
// one engine-wide 15-bit linear congruential generator, seeded with 1 at program start.
#pragma once
#include <cstdint>

extern uint32_t RuntimeRandState;
// The next value, 0 to 32767.
int RuntimeRand();
void RuntimeSrand(uint32_t seed);
