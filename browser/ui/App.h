// The application: finds the work folder, makes the main dialog and runs it; a fatal error
// from anywhere below ends the program after its box.
#pragma once
#include <memory>
#include <string>

#include "MainDlg.h"

class CApp {
public:
    // commandLine: the text after the program's name. The program ends afterwards, with 0, or
    // with 1 when it ended on an error it reported (a refused results log, say) or without
    // saving after a save of the database failed.
    int InitInstance(const std::string& commandLine);
    void ExitInstance();

    std::unique_ptr<CMainDLG> MainDlg;
    CSystemProbe* Probe = nullptr;   // tests: a scripted machine
    std::string WorkFolder;
};

// The command line as one text: the arguments joined by single blanks.
std::string CommandLineOf(int argc, char** argv);
