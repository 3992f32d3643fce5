#include "App.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "model/Error.h"
#include "model/StringTable.h"

int CApp::InitInstance(const std::string& commandLine) {
    char cwd[4096] = {};
    WorkFolder = getcwd(cwd, sizeof cwd) ? cwd : ".";
    try {
        try {
            MainDlg = std::make_unique<CMainDLG>(nullptr, WorkFolder, Probe);
        } catch (const std::bad_alloc&) {
            throw CError(0, "CApp::InitInstance");
        }
        MainDlg->SetOpt1(commandLine == "-opt1");
        const int r = MainDlg->DoModal();
        if (r == -1 || r == 3) throw CError(1, "CApp::InitInstance #02");
        // Ended with the changes unsaved after a save that failed (no user to mend it, or
        // the user left without saving): scripts are not to take that for success.
        if (MainDlg->SaveFailed) {
            std::fprintf(stderr, "Tallyscope: ended without saving the database after a save failed\n");
            return 1;
        }
    } catch (const CError& e) {
        e.Report();
        return 1;
    } catch (const std::bad_alloc& e) {
        const std::string what = e.what();
        CError(0, what.empty() ? std::string(GetString(IDS_NO_DESCRIPTION)) : what.substr(0, 256)).Report();
        return 1;
    } catch (const std::exception& e) {
        // Whatever else goes wrong reaches the user as the internal error it is.
        CError(1, std::string(e.what()).substr(0, 256)).Report();
        return 1;
    }
    return 0;
}

void CApp::ExitInstance() { MainDlg.reset(); }

std::string CommandLineOf(int argc, char** argv) {
    std::string s;
    for (int i = 1; i < argc; ++i) s += (i > 1 ? " " : "") + std::string(argv[i]);
    return s;
}
