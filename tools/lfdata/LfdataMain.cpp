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
    {"launcher-images", CmdLauncherImages, "launcher-images <run folder>   IMAGES\\BACK.BMP, B1.BMP, B2.BMP"},
    {"launcher-wave", CmdLauncherWave, "launcher-wave <run folder>     WAVES\\MAIN.WAV"},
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
