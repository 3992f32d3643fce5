#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "App.h"
#include "ImGuiView.h"
#include "host/host.h"
#include "host/sdl/ui/ui_window.h"
#include "model/StringTable.h"

namespace {

std::vector<int> Commands(const char* text) {
    std::vector<int> out;
    std::string s = text;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos) end = s.size();
        const int id = std::atoi(s.substr(start, end - start).c_str());
        if (id > 0) out.push_back(id);
        start = end + 1;
    }
    return out;
}

int Run(int argc, char** argv) {
    const std::string title = host::ui::Cp1252ToUtf8(GetString(IDS_APP_VERSION_TITLE));
    if (host::Kind() == host::BackendKind::Sdl && view::Start(title.c_str(), 1000, 722)) {
        view::InstallRunners();
    } else {
        // No display: the same drawing in memory, boxes answered as scripted, and the
        // buttons pressed that LUMENFALL_BROWSER_COMMANDS names (add the run, then save).
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!view::Start(title.c_str(), 1000, 722))
            std::fprintf(stderr, "Tallyscope: no picture of the dialog can be drawn here\n");
        const char* shot = std::getenv("LUMENFALL_BROWSER_PICTURE");
        const char* cmds = std::getenv("LUMENFALL_BROWSER_COMMANDS");
        view::InstallHeadlessRunner(shot && *shot ? shot : "Tallyscope.png", Commands(cmds ? cmds : "1048,1"));
    }
    CApp app;
    const int rc = app.InitInstance(CommandLineOf(argc, argv));
    app.ExitInstance();
    view::Stop();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (!host::Init()) return 1;
    // The last resort: running out of memory where nothing else caught it ends the program
    // with a box, not with the runtime's abort.
    int rc = 1;
    try {
        rc = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        const std::string text = std::string(GetString(IDS_ERROR_MEMORY)) + " Tallyscope !";
        host::MessageBox(0, text.c_str(), GetString(IDS_APP_TITLE), host::MB_OK | host::MB_ICONHAND);
    }
    host::Quit();
    return rc;
}
