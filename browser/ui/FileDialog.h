// The open-file dialog: a folder's subfolders and the files that match a pattern, a file
// name edit, OK and Cancel. Clicking a folder opens it; clicking a file takes its name.
// File names stay as the system gives them; the dialog shows them in Windows-1252.
#pragma once
#include <string>
#include <vector>

#include "Dialog.h"
#include "ListCtrl.h"

enum : int { IDD_OPENFILE = 1536, IDC_FILE_NAME = 1152, IDC_FILE_LIST = 1120, IDC_FILE_FOLDER = 1088 };

class CFileDialog : public CDialog {
public:
    // pattern: "*.ldb" style, matched without regard to case.
    CFileDialog(CDialog* parent, const std::string& title, const std::string& folder, const std::string& pattern);
    bool OnInitDialog() override;
    void OnOK() override;

    // The file chosen (a POSIX path), after OK.
    const std::string& GetPathName() const { return Chosen; }
    // Opens a folder: lists it and shows its path.
    void Browse(const std::string& folder);

    struct Entry {
        std::string name;   // as the system gives it
        bool folder;
    };
    std::vector<Entry> Entries;
    std::string Folder;
    std::string Pattern;
    CListCtrl List;

private:
    void OnItemChanged(const NMLISTVIEW& nm);
    std::string Chosen;
};

// Asks for a file to open; false when cancelled. The dialog above in a window, or, when no
// window runs the dialogs, the host's file dialog.
bool AskOpenFileName(CDialog* parent, const std::string& title, const std::string& pattern, std::string* path);
// Whether dialogs are shown in a window (set by the window's runner).
void SetFileDialogInWindow(bool on);
