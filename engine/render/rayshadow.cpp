#include "render/rayshadow.h"

uint8_t ObjSeeThroughShadow[MaxObjects];
