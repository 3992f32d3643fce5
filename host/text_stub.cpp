// Placeholder until the TrueType text lands: no faces, nothing drawn.
#include "host.h"

namespace host {
int CreateFont(const char*, int, int, bool) { return 0; }
void DeleteFont(int) {}
void DrawText(int, uint32_t*, int, int, int, int, int, uint32_t, const char*) {}
void MeasureText(int, const char*, int* w, int* h) { *w = 0; *h = 0; }
}  // namespace host
