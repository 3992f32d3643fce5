#include <cstdio>
#include <cstring>
#include <new>

#include "Launcher.h"
#include "host/host.h"

int main() {
    if (!host::Init()) {
        std::fprintf(stderr, "Lumenfall: no window could be opened\n");
        return 1;
    }
    // Without a display and without a script nothing could ever press a button.
    const char* choice = host::GetEnv("LUMENFALL_HOST");
    if (host::Kind() == host::BackendKind::Headless && !(choice && std::strcmp(choice, "headless") == 0)) {
        std::fprintf(stderr, "Lumenfall: no display to show the starter window on\n");
        host::Quit();
        return 1;
    }
    // The last resort: running out of memory ends the starter with a box, not the runtime's abort.
    int rc = 1;
    try {
        rc = LauncherWinMain();
    } catch (const std::bad_alloc&) {
        host::MessageBox(0, "Not enough memory to go on: the starter ends.", "ERROR", host::MB_OK | host::MB_ICONHAND);
    }
    host::Quit();
    return rc;
}
