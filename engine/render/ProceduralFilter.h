// Integer filters over one procedural volume (32 x 32 x 32 16-bit cells, neighbours
// wrapping modulo 32).
#pragma once
#include <cstdint>

void ProcClear(uint16_t* v);
// v * v / 16, a result above 16384 becomes 16383.
void ProcSquare(uint16_t* v);
// 4 v, a result above 16384 becomes 16383.
void ProcTimesFour(uint16_t* v);
// A blur that carries material upwards (to higher rows), in place from the top row down.
void ProcRiseBlur(uint16_t* v, int threshold);
void ProcRiseBlurRows(uint16_t* v, int threshold, int fromRow, int toRow);
