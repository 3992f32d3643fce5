// gfx-pool: the effect pictures pool "data\gfx.dat" from its recipe.
#include <cstdio>

#include "Lfdata.h"

int CmdGfxPool(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lfdata gfx-pool <recipe> <run folder>\n");
        return 2;
    }
    return BuildPoolFromRecipe(argv[1], argv[2], "data\\gfx.dat", MakeEffectPicture) ? 0 : 1;
}
