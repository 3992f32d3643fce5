/*
 * Runs one subcommand per call: the first argument is compared with the names in a table, and the
 * matching entry's function takes over, its result becoming the exit status. The function sees the
 * arguments shifted by one, so "lfdata font a b" reaches it with argc 3. A missing or unknown name
 * falls through to the usage list, printed from the same table, and status 2.
 */
#include <cstdio>
#include <cstring>

#include "Lfdata.h"

namespace {
struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* usage;
};
const Command Commands[] = {
    {"launcher-images", CmdLauncherImages,
     "launcher-images <run folder> <engine> <demo folder>   IMAGES\\BACK.BMP (with a frame the engine renders), B1.BMP, B2.BMP"},
    {"launcher-wave", CmdLauncherWave, "launcher-wave <run folder>     WAVES\\MAIN.WAV"},
    {"ray-pool", CmdRayPool, "ray-pool <recipe> <run folder>   data\\ray.dat (textures)"},
    {"gfx-pool", CmdGfxPool, "gfx-pool <recipe> <run folder>   data\\gfx.dat (effect pictures)"},
    {"menu-pool", CmdMenuPool, "menu-pool <recipe> <run folder>  data\\menu.dat (menu pictures)"},
    {"font", CmdEngineFont, "font <glyph art> <run folder>    data\\chars.tff"},
    {"pool-dump", CmdPoolDump, "pool-dump <pool file> [<entry> <bmp>]  lists the entries of a pool, or saves one"},
};
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2)
        for (const Command& c : Commands)
            if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: lfdata <command> ...\n");
    for (const Command& c : Commands) std::fprintf(stderr, "  lfdata %s\n", c.usage);
    return 2;
}
