#include "paths.h"

#include <dirent.h>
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

FILE* OpenFile(const char* name, const char* mode) {
    std::string p = ResolvePath(name);
    return std::fopen(p.c_str(), mode);
}

bool FileExists(const char* name) { return Exists(ResolvePath(name)); }

bool RemoveFile(const char* name) { return unlink(ResolvePath(name).c_str()) == 0; }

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

bool AtomicFile::Open(const char* name) { return OpenPath(ResolvePath(name)); }

bool AtomicFile::OpenPath(const std::string& path) {
    Abort();
    error_ = 0;
    target_ = SaveTarget(path);
    if (target_.empty()) {
        target_ = path;
        return Fail(errno);
    }
    // A name no other program uses: the process id and a count, taken only when no file
    // has it (O_EXCL), so a temporary left by a crash is never written into.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp_ = target_ + ".tmp" + std::to_string(long(getpid())) + "-" + std::to_string(++counter);
        fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int err = errno;
        temp_.clear();
        return Fail(err);
    }
    struct stat st{};
    if (stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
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
    if (std::fclose(f) != 0) return Fail(errno);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    return true;
}

void AtomicFile::Abort() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomic(const char* name, const void* data, size_t size, int* error) {
    AtomicFile out;
    bool ok = out.Open(name);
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
