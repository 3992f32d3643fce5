#include "paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteFileAtomic(const char* name, const void* data, size_t size) {
    std::string p = ResolvePath(name);
    std::string tmp = p + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), p.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace host
