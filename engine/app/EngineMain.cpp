// The engine program: it takes no command line; everything comes from "config.cfg".
#include <new>

#include "app/WinMain.h"
#include "host/host.h"

int main() {
    // The last resort: a load that ran out of memory where nothing else caught it ends the
    // program with a box, not with the runtime's abort.
    try {
        return WinMain(nullptr, nullptr, "", 1);
    } catch (const std::bad_alloc&) {
        host::MessageBox(0, "Not enough memory to go on: the engine ends.", "ERROR", host::MB_OK | host::MB_ICONHAND);
        host::Quit();
        return 1;
    }
}
