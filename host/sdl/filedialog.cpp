/*
 * Turns a file dialog request into a run of zenity and its answer into a Windows-1252 path.
 * RunZenityDialog finds the program on the PATH, has ZenityArgs build the command line, starts it
 * with its standard output on a pipe and blocks until it ends. Only after exit status 0 does
 * ZenityAnswer convert the first line that was read. Nothing is kept between calls.
 */
#include "filedialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../backend.h"

extern char** environ;

namespace host::sdl {
namespace {

std::string Utf8(const char* cp1252) {
    if (!cp1252) return {};
    // A Windows-1252 character needs at most three bytes in UTF-8 (the euro sign does), plus one
    // for the terminator; the resize then cuts to the length returned.
    std::string out(std::strlen(cp1252) * 3 + 1, '\0');
    out.resize(Cp1252ToUtf8(cp1252, out.data(), out.size()));
    return out;
}

// "*.TFF" -> "*.[tT][fF][fF]": GTK matches patterns with case.
std::string AnyCase(const std::string& pattern) {
    // As a GTK pattern "*.*" would demand a dot, hiding names without an extension.
    if (pattern == "*.*") return "*";
    std::string out;
    for (char c : pattern) {
        // Only ASCII letters get both cases; the bytes of longer UTF-8 characters pass through
        // unchanged.
        char lo = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        char up = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        if (lo != up) out += std::string("[") + lo + up + "]";
        else out += c;
    }
    return out;
}

std::string FindZenity() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" is tried as /bin and then, with start equal
    // to the size, as the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/zenity";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

std::vector<std::string> ZenityArgs(const FileDialogDesc& desc) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--modal"};
    if (desc.save) {
        args.push_back("--save");
        if (desc.flags & OFN_OVERWRITEPROMPT) args.push_back("--confirm-overwrite");
    }
    if (desc.title && *desc.title) args.push_back("--title=" + Utf8(desc.title));
    if (!desc.filter) return args;
    // The filter is a run of zero-terminated pairs, description then pattern, closed by an empty
    // string.
    for (const char* p = desc.filter; *p;) {
        const char* pattern = p + std::strlen(p) + 1;
        if (!*pattern) break;   // a description without its pattern ends the list
        std::string name = Utf8(p);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // zenity splits the name from its patterns at '|', so the name may not contain one.
        for (char& c : name) if (c == '|') c = '/';
        // Windows separates the patterns of one filter by ';', zenity by blanks.
        std::string patterns, one;
        // The terminator is handled like ';' so that the last pattern is added too: "*.lws; *.lwo"
        // becomes "*.[lL][wW][sS] *.[lL][wW][oO]".
        for (const char* q = pattern;; ++q) {
            if (*q == ';' || *q == 0) {
                size_t b = one.find_first_not_of(' '), e = one.find_last_not_of(' ');
                // Blanks around a pattern are trimmed, and a piece of nothing but blanks adds no
                // pattern.
                if (b != std::string::npos) patterns += (patterns.empty() ? "" : " ") + AnyCase(Utf8(one.substr(b, e - b + 1).c_str()));
                one.clear();
                if (*q == 0) break;
            } else {
                one += *q;
            }
        }
        args.push_back("--file-filter=" + name + " | " + patterns);
        p = pattern + std::strlen(pattern) + 1;
    }
    return args;
}

bool ZenityAnswer(const std::string& utf8, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = 0;
    std::string line = utf8.substr(0, utf8.find('\n'));
    if (line.empty()) return false;
    size_t n = 0;
    // Every refusal empties out again, so no half-converted path is left behind.
    auto fail = [out] { out[0] = 0; return false; };
    for (size_t i = 0; i < line.size();) {
        unsigned char c = uint8_t(line[i]);
        uint32_t cp;
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte gives 0 and fails.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > line.size()) return fail();
        cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; k < len; ++k) {
            unsigned char d = uint8_t(line[i + size_t(k)]);
            if ((d >> 6) != 2) return fail();
            // Each further byte adds six bits: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
            cp = cp << 6 | (d & 0x3Fu);
        }
        i += size_t(len);
        int code = CodePointToCp1252(cp);
        // One byte stays reserved for the terminator, so an outSize of 4 takes three characters; a
        // longer path fails rather than being cut.
        if (code <= 0 || n + 1 >= outSize) return fail();
        out[n++] = char(code);
    }
    out[n] = 0;
    return true;
}

bool RunZenityDialog(const FileDialogDesc& desc, char* out, size_t outSize) {
    std::string zenity = FindZenity();
    if (zenity.empty()) {
        std::fprintf(stderr, "[file dialog] zenity is not installed, so no file dialog can be shown "
                             "(scripts/install-deps installs it); the dialog is cancelled\n");
        return false;
    }
    std::vector<std::string> args = ZenityArgs(desc);
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output has to be duplicated from the pipe before the pipe's own
    // descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, zenity.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns its error number, so the message uses rc and not errno.
    if (rc != 0) {
        ::close(fds[0]);
        std::fprintf(stderr, "[file dialog] zenity could not be started: %s\n", std::strerror(rc));
        return false;
    }
    std::string answer;
    char buf[512];
    // The read ends only when no write end is open, which is why the parent closed its own copy
    // first.
    for (;;) {
        ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got > 0) answer.append(buf, size_t(got));
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
    ::close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit; a signal only restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // zenity ends with 0 for a chosen file, 1 for Cancel or a closed dialog.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (!ZenityAnswer(answer, out, outSize)) {
        std::fprintf(stderr, "[file dialog] the chosen name cannot be used here\n");
        return false;
    }
    return true;
}

}  // namespace host::sdl
