// The system's file names ("scn\demo\demo.lws", "\Data\Database.ldb") as POSIX paths.
// Backslashes become slashes, a leading one means the working folder, and every part is
// matched case-insensitively against what exists, so files written on a case-blind
// system are found. Parts that do not exist yet keep the case they were given.
#pragma once
#include <cstdio>
#include <string>

namespace host {

std::string ResolvePath(const char* systemName);
// The error a file operation gives for a name that is, or links to, something other than a
// regular file and not a folder (a pipe, a device, a socket); a folder gives EISDIR.
inline constexpr int ENOTREGULAR = 0x4E52;
// The system's text for an errno value, ENOTREGULAR included.
const char* ErrorText(int err);
// fopen through ResolvePath, for regular files only: anything else fails (errno EISDIR or
// ENOTREGULAR) without being opened for long, so a pipe never blocks and a device is
// never written or truncated.
FILE* OpenFile(const char* systemName, const char* mode);
// The same for a POSIX path taken as it is.
FILE* OpenPathFile(const std::string& posixPath, const char* mode);
// Removes a regular file; a name that is anything else stays (false, errno ENOTREGULAR
// or EISDIR). A link is removed, not what it names.
bool RemoveRegularFile(const std::string& posixPath);
bool FileExists(const char* systemName);
// Removes the regular file a system name names (at the end of its links, which stay); a
// pipe, device, socket or folder stays (false, errno ENOTREGULAR or EISDIR).
bool RemoveFile(const char* systemName);
// Creates the folders of a path that do not exist yet (not the last part).
bool MakeParentDirs(const char* systemName);
// The file a save of the POSIX path p writes: p itself, or the end of its chain of
// symbolic links (a relative link read from the folder of the link), so that a save
// replaces the linked file and keeps the link. Empty, with errno set, when the chain
// loops or cannot be read.
std::string SaveTarget(const std::string& p);
// 0 when a save may replace the save target t (or make it, when it does not exist); else the
// errno of the refusal: EISDIR or ENOTREGULAR for what is not a regular file, EACCES when
// the user may not write it. A save refused here changes nothing.
int CheckSaveTarget(const std::string& t);

// The owner, group and mode of a file, for a new one that takes the place of one removed.
struct FileOwner {
    unsigned uid = 0, gid = 0, mode = 0;
};
// The owner of the regular file at the POSIX path p (through links); false when none is there.
bool OwnerOf(const std::string& p, FileOwner* out);

// A file saved whole: written to a temporary file of its own beside the save target, which
// Commit renames over the target, so a crash or a full disk never leaves a truncated file
// and two programs saving at once never share a temporary. The temporary has no name
// until Commit where the file system allows (so a killed save leaves nothing); named ones
// ("<target>.tmp<pid>-<n>") left by processes that are gone are removed by the next save
// of the same file. A save does nothing a plain write could not: a target the user may not
// write, or one that is not a regular file, is refused and stays as it is. The new file gets
// the owner, group and mode of the one it replaces; where the system does not allow that
// owner (a file of another user), Commit writes the complete temporary over the target's
// own bytes instead, as a plain write would, so ownership stays: a crash during that copy
// can leave the target part old, part new (a full disk is found before it is touched).
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // an uncommitted file is dropped
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the save of a system name (ResolvePath, then SaveTarget). The temporary gets
    // the permissions of the file it replaces; a new file, those of like when given (the
    // owner where the system allows, else the group where it allows, and the mode).
    bool Open(const char* systemName, const FileOwner* like = nullptr);
    // The same for a POSIX path taken as it is.
    bool OpenPath(const std::string& posixPath, const FileOwner* like = nullptr);
    FILE* File() const { return file_; }
    // Flushes, syncs and closes the temporary, then renames it over the target.
    bool Commit();
    // Drops the temporary; the target stays as it was.
    void Abort();
    // errno of the first failure, 0 when none.
    int Error() const { return error_; }
    // Where the file goes (the end of a link chain).
    const std::string& Target() const { return target_; }

private:
    bool Fail(int err);
    // A named temporary beside the target; with unnamed, the one Commit links in.
    std::string NextTempName();
    FILE* file_ = nullptr;
    bool unnamed_ = false;
    bool inPlace_ = false;  // Commit copies over the target, whose owner could not be kept
    std::string target_, temp_;
    int error_ = 0;
};

// Writes a file whole through AtomicFile. False (and the old file untouched) on failure;
// error, when given, receives the errno of the failure.
bool WriteFileAtomic(const char* systemName, const void* data, size_t size, int* error = nullptr,
                     const FileOwner* like = nullptr);

}  // namespace host
