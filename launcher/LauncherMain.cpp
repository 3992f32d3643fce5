#include <cstdio>
#include <cstring>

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
    int rc = LauncherWinMain();
    host::Quit();
    return rc;
}
