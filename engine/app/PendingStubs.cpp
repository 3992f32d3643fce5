#include "app/PendingStubs.h"

void EditorKeys(int, int, int*, int*) {}
void EditorOverlay(int) {}
