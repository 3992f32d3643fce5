#include "paths.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace host {
namespace {

bool IsDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals part regardless of case; part itself when none.
std::string MatchPart(const std::string& dir, const std::string& part) {
    std::string full = (dir == "/" ? "" : dir) + "/" + part;
    if (part == "." || part == ".." || Exists(full)) return part;
    DIR* d = opendir(dir.c_str());
    if (!d) return part;
    std::string found = part;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, part.c_str()) == 0) { found = e->d_name; break; }
    }
    closedir(d);
    return found;
}

}  // namespace

std::string ResolvePath(const char* name) {
    if (!name) return std::string();
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    bool absolute = false;
    // "\Data\x" names a folder below the working folder, not the file system's root,
    // unless that root path really exists (a POSIX path given as it is).
    if (!s.empty() && s[0] == '/') {
        size_t next = s.find('/', 1);
        std::string first = s.substr(0, next);
        if (next != std::string::npos && IsDir(first) && first != "/") absolute = true;
        if (!absolute) s.erase(0, s.find_first_not_of('/'));
    }
    std::vector<std::string> parts;
    size_t pos = absolute ? 1 : 0;
    while (pos <= s.size()) {
        size_t next = s.find('/', pos);
        if (next == std::string::npos) next = s.size();
        if (next > pos) parts.push_back(s.substr(pos, next - pos));
        pos = next + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        std::string dir = out.empty() ? (absolute ? "/" : ".") : out;
        std::string m = MatchPart(dir, part);
        out = out.empty() ? (absolute ? "/" + m : m) : out + "/" + m;
    }
    return out.empty() ? std::string(".") : out;
}

const char* ErrorText(int err) {
    if (err == ENOTREGULAR) return "Not a regular file";
    return std::strerror(err);
}

namespace {

// EISDIR or ENOTREGULAR for a mode that is not a regular file's, 0 for a regular file.
int KindError(mode_t mode) {
    if (S_ISREG(mode)) return 0;
    return S_ISDIR(mode) ? EISDIR : ENOTREGULAR;
}

}  // namespace

FILE* OpenPathFile(const std::string& p, const char* mode) {
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w' || mode[0] == 'a') flags |= O_CREAT;
    if (mode[0] == 'a') flags |= O_APPEND;
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    // A device or pipe is refused without being opened (opening some devices does
    // something); what changes between this look and the open is caught after it.
    struct stat st{};
    if (stat(p.c_str(), &st) == 0 && KindError(st.st_mode)) {
        errno = KindError(st.st_mode);
        return nullptr;
    }
    // Not blocking on a pipe, not taking a terminal, and not truncating before the kind of
    // file is known.
    const int fd = open(p.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A pipe with no reader or a socket fails to open at all: told as what it is.
        const int err = errno;
        errno = stat(p.c_str(), &st) == 0 && KindError(st.st_mode) ? KindError(st.st_mode) : err;
        return nullptr;
    }
    int err = fstat(fd, &st) != 0 ? errno : KindError(st.st_mode);
    if (!err && mode[0] == 'w' && ftruncate(fd, 0) != 0) err = errno;
    if (!err) {
        const int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
    }
    FILE* f = err ? nullptr : fdopen(fd, mode);
    if (!f) {
        if (!err) err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

FILE* OpenFile(const char* name, const char* mode) { return OpenPathFile(ResolvePath(name), mode); }

bool RemoveRegularFile(const std::string& p) {
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) {
        if (const int err = KindError(st.st_mode)) {
            errno = err;
            return false;
        }
    }
    return unlink(p.c_str()) == 0;
}

bool FileExists(const char* name) { return Exists(ResolvePath(name)); }

bool RemoveFile(const char* name) {
    // Through the links to the file they name, as a write of the name goes: a link stays,
    // so does a pipe, device or folder at its end.
    const std::string target = SaveTarget(ResolvePath(name));
    return !target.empty() && RemoveRegularFile(target);
}

bool MakeParentDirs(const char* name) {
    std::string p = ResolvePath(name);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string dir = p.substr(0, slash);
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string sub = dir.substr(0, i);
            if (!IsDir(sub) && mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

std::string SaveTarget(const std::string& p) {
    std::string cur = p;
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            const ssize_t n = readlink(cur.c_str(), buf.data(), buf.size());
            if (n < 0) return std::string();
            if (size_t(n) < buf.size()) {
                buf.resize(size_t(n));
                break;
            }
            buf.resize(buf.size() * 2);  // the link grew since lstat
        }
        std::string link(buf.begin(), buf.end());
        if (link.empty()) {
            errno = ENOENT;
            return std::string();
        }
        if (link[0] != '/') {
            const size_t slash = cur.rfind('/');
            if (slash != std::string::npos) link = cur.substr(0, slash + 1) + link;
        }
        cur = link;
    }
    errno = ELOOP;
    return std::string();
}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Fail(int err) {
    if (!error_) error_ = err ? err : EIO;
    Abort();
    return false;
}

bool AtomicFile::Open(const char* name, const FileOwner* like) { return OpenPath(ResolvePath(name), like); }

bool OwnerOf(const std::string& p, FileOwner* out) {
    struct stat st{};
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *out = FileOwner{unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode & 07777)};
    return true;
}

namespace {

std::string FolderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

// Removes the temporaries of saves of target by processes that no longer run: named
// "<target>.tmp<pid>-<n>", with no process pid. A live process's temporary stays.
void RemoveStaleTemporaries(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string dir = FolderOf(target);
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const long self = long(getpid());
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (std::strncmp(n, prefix.c_str(), prefix.size()) != 0) continue;
        const char* q = n + prefix.size();
        long pid = 0;
        const char* digits = q;
        while (*q >= '0' && *q <= '9' && pid < 100000000) pid = pid * 10 + (*q++ - '0');
        if (q == digits || *q != '-' || pid <= 0 || pid == self) continue;
        const char* count = ++q;
        while (*q >= '0' && *q <= '9') ++q;
        if (q == count || *q) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string full = (dir == "/" ? "" : dir) + "/" + n;
        struct stat st{};
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(full.c_str());
    }
    closedir(d);
}

// Writes the whole of the complete, synced file from over target's own bytes, then cuts
// target to its length: the owner, group, mode and links of target stay. Room for the new
// length is taken first, so a full disk fails before target changes. errno of a failure,
// ENOENT when target is gone (nothing written).
int CopyInPlace(int from, const std::string& target) {
    struct stat src{};
    if (fstat(from, &src) != 0) return errno;
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st{};
    int err = fstat(fd, &st) != 0 ? errno : KindError(st.st_mode);
    if (!err && src.st_size > st.st_size &&
        fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, src.st_size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        err = errno;
    std::vector<char> buf(size_t(1) << 16);
    for (off_t at = 0; !err && at < src.st_size;) {
        const ssize_t n = pread(from, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t done = 0; !err && done < n;) {
            const ssize_t w = pwrite(fd, buf.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) err = w < 0 ? errno : EIO;
            else done += w;
        }
        at += n;
    }
    if (!err && ftruncate(fd, src.st_size) != 0) err = errno;
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    return err;
}

}  // namespace

int CheckSaveTarget(const std::string& t) {
    // Only what a plain write of the target could do: the file must be a regular one the
    // user may write (root may, as with a plain write); a new file needs only the folder.
    struct stat st{};
    if (stat(t.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (const int err = KindError(st.st_mode)) return err;
    return faccessat(AT_FDCWD, t.c_str(), W_OK, AT_EACCESS) != 0 ? errno : 0;
}

std::string AtomicFile::NextTempName() {
    // A name no other program uses: the process id and a count.
    static std::atomic<unsigned> counter{0};
    return target_ + ".tmp" + std::to_string(long(getpid())) + "-" + std::to_string(++counter);
}

bool AtomicFile::OpenPath(const std::string& path, const FileOwner* like) {
    Abort();
    error_ = 0;
    target_ = SaveTarget(path);
    if (target_.empty()) {
        target_ = path;
        return Fail(errno);
    }
    if (const int err = CheckSaveTarget(target_)) return Fail(err);
    struct stat st{};
    const bool exists = stat(target_.c_str(), &st) == 0;
    RemoveStaleTemporaries(target_);
    int fd = -1;
#ifdef O_TMPFILE
    // Only where Commit can give it a name: through /proc when the process may not link a
    // descriptor directly.
    if (access("/proc/self/fd", X_OK) == 0)
        fd = open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    unnamed_ = fd >= 0;
#endif
    // Named ones are taken only when no file has the name (O_EXCL), so a temporary left by
    // a crash is never written into. Readable too: a save in place copies from it.
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp_ = NextTempName();
        fd = open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        return Fail(err);
    }
    if (exists) {
        // The new file keeps the owner and group of the one it replaces. Where the system
        // does not let this user give them (another user's file), the file is written in
        // place at Commit instead, as a plain write would, so the owner stays.
        struct stat mine{};
        if (fstat(fd, &mine) != 0 || ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) &&
                                      fchown(fd, st.st_uid, st.st_gid) != 0))
            inPlace_ = true;
        // After fchown, which may clear the set-id bits.
        fchmod(fd, st.st_mode & 07777);
    } else if (like) {
        // A file made anew in the place of one removed: its owner if the system allows, else
        // at least its group, so that the group that could write the old one can write it.
        if (fchown(fd, uid_t(like->uid), gid_t(like->gid)) != 0) (void)fchown(fd, uid_t(-1), gid_t(like->gid));
        fchmod(fd, mode_t(like->mode));
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int err = errno;
        close(fd);
        return Fail(err);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (!file_) return Fail(error_ ? error_ : EBADF);
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) return Fail(errno);
    if (fsync(fileno(file_)) != 0) return Fail(errno);
    FILE* f = file_;
    file_ = nullptr;
    if (inPlace_) {
        const int err = CopyInPlace(fileno(f), target_);
        // A target gone since Open (moved aside by the caller) is made anew below.
        if (err != ENOENT) {
            std::fclose(f);
            unnamed_ = false;
            if (!temp_.empty()) unlink(temp_.c_str());
            temp_.clear();
            return err ? Fail(err) : true;
        }
    }
    if (unnamed_) {
        // The unnamed file gets a name beside the target only now, an instant before the
        // rename; written through its descriptor, which stays open until it has one.
        const std::string proc = "/proc/self/fd/" + std::to_string(fileno(f));
        for (int tries = 0; tries < 100; ++tries) {
            temp_ = NextTempName();
            if (linkat(fileno(f), "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH) == 0 ||
                (errno != EEXIST &&
                 linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0))
                break;
            const int err = errno;
            temp_.clear();
            if (err != EEXIST) {
                std::fclose(f);
                return Fail(err);
            }
        }
        if (temp_.empty()) {
            std::fclose(f);
            return Fail(EEXIST);
        }
    }
    if (std::fclose(f) != 0) return Fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    return true;
}

void AtomicFile::Abort() {
    if (file_) {
        std::fclose(file_);  // an unnamed temporary goes with its descriptor
        file_ = nullptr;
    }
    unnamed_ = false;
    inPlace_ = false;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomic(const char* name, const void* data, size_t size, int* error, const FileOwner* like) {
    AtomicFile out;
    bool ok = out.Open(name, like);
    int err = out.Error();
    if (ok && size != 0) {
        errno = 0;
        if (std::fwrite(data, 1, size, out.File()) != size) {
            err = errno ? errno : EIO;
            ok = false;
        }
    }
    if (ok && !out.Commit()) {
        err = out.Error();
        ok = false;
    }
    if (!ok) out.Abort();
    if (error) *error = ok ? 0 : err;
    return ok;
}

}  // namespace host
