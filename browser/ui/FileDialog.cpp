/*
 * Lets the user pick a file, through a dialog drawn by the program when g_inWindow is set and
 * through the host's file dialog otherwise. In the drawn dialog Browse reads a folder into Entries
 * and fills the list in the same order, so a row number is also an index into Entries. A row that
 * takes the focus reaches OnItemChanged, which opens a folder or fills in the name edit; OnOK then
 * turns the edit's text into the path that AskOpenFileName hands back.
 */
#include "FileDialog.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/host.h"
#include "host/sdl/ui/ui_window.h"

namespace {

bool g_inWindow = false;

// stat follows links, so a link to a folder counts as a folder; a path that cannot be read counts
// as none.
bool IsFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "*.ext": the name ends in ".ext" (any case); "*": everything.
bool Matches(const std::string& name, const std::string& pattern) {
    if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
    if (pattern[0] != '*') return strcasecmp(name.c_str(), pattern.c_str()) == 0;
    const std::string tail = pattern.substr(1);
    // The length test keeps the pointer inside the name. "*.ldb" leaves the tail ".ldb", so
    // "A.LDB" is compared from offset 1 and matches.
    return name.size() >= tail.size() && strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0;
}

// A name that starts with "/" replaces the folder, so a full path can be typed into the edit. The
// root is a case of its own to avoid "//name".
std::string Join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/home/a" gives "/home"; "/home" has its slash at 0 and gives "/".
std::string ParentFolder(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

}  // namespace

void SetFileDialogInWindow(bool on) { g_inWindow = on; }

CFileDialog::CFileDialog(CDialog* parent, const std::string& title, const std::string& folder,
                         const std::string& pattern)
    : CDialog(IDD_OPENFILE, parent), Folder(folder), Pattern(pattern) {
    Title = title;
    Width = 480;
    Height = 330;
    AddControl(IDC_FILE_FOLDER, CtlKind::Static, CRect(10, 8, 470, 26));
    CControl& list = AddControl(IDC_FILE_LIST, CtlKind::List, CRect(10, 30, 470, 256));
    list.list = &List;
    AddControl(-1, CtlKind::Static, CRect(10, 266, 90, 286), "File name:");
    AddControl(IDC_FILE_NAME, CtlKind::Edit, CRect(90, 262, 470, 286));
    AddControl(1, CtlKind::Button, CRect(266, 296, 362, 320), "Open");
    AddControl(2, CtlKind::Button, CRect(374, 296, 470, 320), "Cancel");
    List.ExtendedStyle = CListCtrl::LVS_EX_FULLROWSELECT;
    List.InsertColumn(0, "Name", LVCFMT_LEFT, 452);
    List.OnItemChangedHandler = [this](const NMLISTVIEW& nm) { OnItemChanged(nm); };
}

bool CFileDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    Chosen.clear();
    Browse(Folder);
    SetFocus(IDC_FILE_NAME);
    return true;
}

void CFileDialog::Browse(const std::string& folder) {
    // A trailing slash is dropped except on the root; with it, ParentFolder("/tmp/") would give
    // "/tmp" again and ".." would lead nowhere.
    Folder = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    Entries.clear();
    if (Folder != "/") Entries.push_back({"..", true});
    std::vector<Entry> found;
    if (DIR* d = opendir(Folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const bool dir = IsFolder(Join(Folder, name));
            if (dir || Matches(name, Pattern)) found.push_back({name, dir});
        }
        closedir(d);
    }
    // Folders come first, then names in byte order, so capitals sort before small letters.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name < b.name;
    });
    Entries.insert(Entries.end(), found.begin(), found.end());
    List.DeleteAllItems();
    for (size_t i = 0; i < Entries.size(); ++i) {
        const std::string shown = host::ui::Utf8ToCp1252(Entries[i].name) + (Entries[i].folder ? "/" : "");
        List.InsertItem(int(i), shown, -1);
    }
    SetDlgItemText(IDC_FILE_FOLDER, host::ui::Utf8ToCp1252(Folder));
    SetDlgItemText(IDC_FILE_NAME, "");
    InvalidateAll();
}

void CFileDialog::OnItemChanged(const NMLISTVIEW& nm) {
    // Reacts just to the change that gives a row the focus, not to the one that takes it away.
    if (!(nm.uNewState & LVIS_FOCUSED) || (nm.uOldState & LVIS_FOCUSED)) return;
    if (nm.iItem < 0 || nm.iItem >= int(Entries.size())) return;
    // A copy, because Browse clears Entries while the name is still needed.
    const Entry e = Entries[size_t(nm.iItem)];
    if (e.folder) Browse(e.name == ".." ? ParentFolder(Folder) : Join(Folder, e.name));
    else SetDlgItemText(IDC_FILE_NAME, host::ui::Utf8ToCp1252(e.name));
}

void CFileDialog::OnOK() {
    const std::string typed = host::ui::Cp1252ToUtf8(GetDlgItemText(IDC_FILE_NAME));
    if (typed.empty()) return;
    const std::string path = Join(Folder, typed);
    // A folder typed by hand is opened and the dialog stays up.
    if (IsFolder(path)) {
        Browse(path);
        return;
    }
    Chosen = path;
    EndDialog(IDOK_);
}

bool AskOpenFileName(CDialog* parent, const std::string& title, const std::string& pattern, std::string* path) {
    if (!g_inWindow) {
        char buf[4096] = {};
        // The filter is a label and a pattern, each ended by a nul; c_str() adds the last nul that
        // closes the list.
        std::string filter = "Database (" + pattern + ")";
        filter += '\0';
        filter += pattern;
        filter += '\0';
        if (!host::OpenFileDialog(0, title.c_str(), filter.c_str(), buf, sizeof buf)) return false;
        *path = buf;
        return true;
    }
    char cwd[4096] = {};
    CFileDialog dlg(parent, title, getcwd(cwd, sizeof cwd) ? cwd : "/", pattern);
    if (dlg.DoModal() != IDOK_) return false;
    *path = dlg.GetPathName();
    return true;
}
