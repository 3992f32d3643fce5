#include "platform/RuntimeRand.h"

uint32_t RuntimeRandState = 1;

int RuntimeRand() {
    RuntimeRandState = RuntimeRandState * 214013u + 2531011u;
    return int((RuntimeRandState >> 16) & 0x7FFF);
}

void RuntimeSrand(uint32_t seed) { RuntimeRandState = seed; }
