#include "render/rayrender.h"


