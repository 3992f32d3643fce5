// menu-pool: the menu pictures pool "data\menu.dat" from its recipe.
#include <cstdio>

#include "Lfdata.h"

int CmdMenuPool(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lfdata menu-pool <recipe> <run folder>\n");
        return 2;
    }
    return BuildPoolFromRecipe(argv[1], argv[2], "data\\menu.dat", MakeEffectPicture) ? 0 : 1;
}
