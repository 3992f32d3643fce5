// ray-pool: the textures pool "data\ray.dat" from its recipe.
#include <cstdio>

#include "Lfdata.h"

int CmdRayPool(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lfdata ray-pool <recipe> <run folder>\n");
        return 2;
    }
    return BuildPoolFromRecipe(argv[1], argv[2], "data\\ray.dat", MakeTexture) ? 0 : 1;
}
