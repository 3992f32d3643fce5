/*
 * Opens, counts, traces and closes standard streams, finds files below a search path, and copies,
 * backs up and asks for files by name. Open passes each stream it gets through Counted, which
 * enters it in g_open; Close takes it out again, and the destructor closes what remains. Settings,
 * counter and list lie at file scope, so all Datei objects share them, and constructing or
 * destroying one resets settings for the others. CopyFile reads its source through Open and so
 * follows the search path and the retry hook too; Backup only builds a name and hands over to
 * CopyFile.
 */
#include "platform/Datei.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/paths.h"
#include "platform/FileTypeTable.h"
#include "platform/WinInfoMsg.h"

namespace {

// Empty, or a path that ends in a backslash, so a name can be appended directly. At most 255
// characters plus the terminator.
char g_searchPath[256] = "";
int32_t g_openCount = 0;
int g_log = 0;
int g_messages = 1;
// Kept here for callers to ask for; Open and Read do not look at it.
int g_convert15 = 0;
DateiRetryHook g_hook = nullptr;
// Streams opened here and not yet closed, so the destructor can close what is left.
std::vector<FILE*> g_open;

const char* kLog = "datei.log";

// The name the last question was answered with; readers take it as it is.
char g_asked[261] = "";

const unsigned char kNote[] = {'D' ^ 0x5A, 'a' ^ 0x5A, 't' ^ 0x5A, 'e' ^ 0x5A, 'i' ^ 0x5A, ' ' ^ 0x5A,
                               'b' ^ 0x5A, 'e' ^ 0x5A, 'r' ^ 0x5A, 'e' ^ 0x5A, 'i' ^ 0x5A, 't' ^ 0x5A};

// Decides whether Open may use the search path. Only these two modes qualify, in either case of
// letters; a file opened for writing or appending is never looked for there.
bool ReadMode(const char* mode) { return strcasecmp(mode, "rb") == 0 || strcasecmp(mode, "rb+") == 0; }

// Enters a stream in both the counter and the list. Both have to change together here and in
// Close, since the destructor warns by the counter but closes by the list.
FILE* Counted(FILE* f) {
    if (g_log) WriteLog(kLog, "OK  (%p) \n ", static_cast<void*>(f));
    ++g_openCount;
    g_open.push_back(f);
    return f;
}

}  // namespace

Datei::Datei() {
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[32];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    g_convert15 = 0;
    g_openCount = 0;
    host::RemoveFile("datei.log");
    g_searchPath[0] = 0;
    g_log = 0;
    host::RemoveFile("DATEI.LOG");
    g_messages = 1;
    g_hook = nullptr;
}

// The streams are closed with fclose and not with Close, because Close erases from g_open and
// would invalidate the loop running over it. The warning comes first, while the count still
// stands.
Datei::~Datei() {
    g_log = 0;
    if (g_openCount != 0 && g_messages) WinInfoMsg("There are still %lu files open! They will be closed.", (unsigned long)g_openCount);
    for (FILE* f : g_open) std::fclose(f);
    g_open.clear();
    g_openCount = 0;
    g_searchPath[0] = 0;
    g_messages = 1;
    g_hook = nullptr;
}

FILE* Datei::Open(const char* name, const char* mode) {
    if (!name || !mode) { ErrorCode = 8; return nullptr; }
    // Each round tries the name as given, then below the search path, then asks the hook. A
    // nonzero answer from the hook starts a whole new round, so a hook that never returns 0 keeps
    // the loop going as long as the file is missing.
    for (;;) {
        if (g_log) WriteLog(kLog, "Attempt to open file %s ..... ", name);
        if (FILE* f = host::OpenFile(name, mode)) return Counted(f);
        if (ReadMode(mode) && g_searchPath[0]) {
            const char* rest = name;
            while (*rest == ' ' || *rest == '\\') ++rest;
            // Search path and name may have 255 characters together. A longer pair is only
            // reported; the round then ends as a failed open and the hook is still asked.
            if (std::strlen(g_searchPath) + std::strlen(rest) > 255) {
                if (g_messages) WinInfoMsg("SearchPath+FileName exceeds MAXPATH!");
            } else {
                char full[512];
                std::snprintf(full, sizeof full, "%s%s", g_searchPath, rest);
                if (FILE* f = host::OpenFile(full, mode)) return Counted(f);
            }
        }
        if (g_log) WriteLog(kLog, "ERROR \n ");
        if (!g_hook || g_hook(name, mode) == 0) break;
    }
    ErrorCode = 8;
    return nullptr;
}

int Datei::Close(FILE* f) {
    if (!f) return 0;
    if (g_log) WriteLog(kLog, "Close File (%p) \n ", static_cast<void*>(f));
    for (size_t i = 0; i < g_open.size(); ++i)
        if (g_open[i] == f) { g_open.erase(g_open.begin() + long(i)); break; }
    std::fclose(f);
    --g_openCount;
    return 0;
}

size_t Datei::Read(void* buffer, size_t size, size_t count, FILE* f) {
    // A null stream or buffer counts as nothing transferred and leaves ErrorCode alone. The result
    // is in items of size bytes, as with fread.
    return f && buffer ? std::fread(buffer, size, count, f) : 0;
}
size_t Datei::Write(const void* data, size_t size, size_t count, FILE* f) {
    return f && data ? std::fwrite(data, size, count, f) : 0;
}
int Datei::Seek(FILE* f, long offset, int origin) { return f ? std::fseek(f, offset, origin) : -1; }
long Datei::Tell(FILE* f) { return f ? std::ftell(f) : 0; }
int Datei::GetChar(FILE* f) { return f ? std::fgetc(f) : EOF; }
void Datei::PutChar(int c, FILE* f) { if (f) std::fputc(c, f); }

int32_t Datei::GetOpenCount() { return g_openCount; }

void Datei::SetSearchPath(const char* path) {
    if (!path) { g_searchPath[0] = 0; return; }
    // The whole text must fit with its closing backslash, line end or not.
    size_t len = std::strlen(path);
    // Counts the backslash that may have to be added: 254 characters without one just fit, 255 fit
    // only when the last is a backslash. A path that is too long clears the old one as well.
    if (len + (len > 0 && path[len - 1] == '\\' ? 0 : 1) > 255) {
        if (g_messages) WinInfoMsg("SearchPath exceeds maximum PATH-LEN!");
        g_searchPath[0] = 0;
        return;
    }
    for (size_t i = 0; i < len; ++i)
        if (path[i] == '\r' || path[i] == '\n') { len = i; break; }
    bool slash = len > 0 && path[len - 1] == '\\';
    std::memset(g_searchPath, 0, sizeof g_searchPath);
    std::memcpy(g_searchPath, path, len);
    if (!slash) g_searchPath[len] = '\\';
}

const char* Datei::GetSearchPath() { return g_searchPath; }

// Leaves out untouched when an argument is null or the joined name would pass 255 characters, so
// the caller should preset it. out needs room for 256 bytes.
void Datei::MakeSearchName(char* out, const char* name) {
    if (!out || !name) return;
    while (*name == ' ' || *name == '\\') ++name;
    if (std::strlen(g_searchPath) + std::strlen(name) > 255) return;
    size_t a = std::strlen(g_searchPath), b = std::strlen(name);
    std::memcpy(out, g_searchPath, a);
    std::memcpy(out + a, name, b + 1);
}

// Turns slashes into backslashes up to the first dot and returns that dot's index, or the length
// when there is none: "a/b.tbf" becomes "a\b.tbf" and gives 3.
int Datei::NormaliseName(char* name) {
    int i = 0;
    for (; name[i] && name[i] != '.'; ++i)
        if (name[i] == '/') name[i] = '\\';
    return i;
}

// Compares three letters without regard to case. The results are the FILETYPE codes of the header,
// -1 for anything else.
int Datei::Identify(const char* header) {
    static const struct { const char* magic; int kind; } kinds[] = {{"TBF", 1}, {"TPF", 5}, {"TAF", 2}, {"TFF", 3}};
    for (const auto& k : kinds)
        if (strncasecmp(header, k.magic, 3) == 0) return k.kind;
    return -1;
}

void Datei::Convert565To555(uint16_t* pixels, uint32_t byteCount) {
    for (uint32_t i = 0; i < byteCount / 2; ++i) {
        uint16_t v = pixels[i];
        if (v == 0) continue;
        // Red and green move down one bit, which drops the lowest green bit, and blue stays:
        // 0xFFFF becomes 0x7FFF. A pixel of 0x0020 would turn into 0, so it becomes 1; that way
        // only pixels that were 0 before are 0 afterwards.
        uint16_t c = uint16_t(((v & 0xFFC0) >> 1) | (v & 0x001F));
        pixels[i] = c ? c : 1;
    }
}

void Datei::SetConvert15(int flag) { g_convert15 = flag; }
int Datei::GetConvert15() { return g_convert15; }
void Datei::SetLogMode(int flag) { g_log = flag; }
void Datei::SetMessageMode(int flag) { g_messages = flag; }
int Datei::GetMessageMode() { return g_messages; }
void Datei::SetRetryHook(DateiRetryHook hook) { g_hook = hook; }

// ---- copies, backups and asking for a name ----------------------------------------------------

int Datei::CopyFile(const char* target, const char* source) {
    if (!target || !source || !*target) { ErrorCode = 4; return 0; }
    FILE* in = Open(source, "rb");
    if (!in) { ErrorCode = 8; return 0; }
    // Written to a fresh file beside the target (beside the file a link names) and renamed
    // over it: the target never holds half a copy, and no file of the user's is taken for
    // the temporary one.
    host::AtomicFile out;
    if (!out.Open(target)) {
        Close(in);
        ErrorCode = 8;
        return 0;
    }
    // The copy keeps the source's permissions.
    struct stat st {};
    if (fstat(fileno(in), &st) == 0) fchmod(fileno(out.File()), st.st_mode & 07777);
    int err = 0;
    uint8_t block[16384];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, in);
        if (n && std::fwrite(block, 1, n, out.File()) != n) { err = 10; break; }
        // A short block means the end or an error, and ferror tells which. A source of exactly
        // 16384 bytes takes a second round that reads 0 bytes.
        if (n < sizeof block) {
            if (std::ferror(in)) err = 9;
            break;
        }
    }
    Close(in);
    if (!err && !out.Commit()) err = 10;
    if (err) {
        out.Abort();
        ErrorCode = int16_t(err);
        return 0;
    }
    return 1;
}

int Datei::Backup(const char* name) {
    if (!name) { ErrorCode = 4; return 0; }
    std::string backup(name);
    const size_t part = backup.find_last_of("\\/");
    // The search starts behind the last separator, so a dot in a directory name is not taken for
    // the extension. It is the first dot of the last part that counts.
    const size_t dot = backup.find('.', part == std::string::npos ? 0 : part + 1);
    if (dot == std::string::npos) return 0;
    const std::string ext = backup.substr(dot + 1);
    backup.erase(dot + 1);
    backup += ext.size() >= 2 ? ext.substr(0, 2) : ext;
    backup += '@';
    // The old backup goes only when the new one is whole (CopyFile renames over it).
    return CopyFile(backup.c_str(), name);
}

int Datei::AskFileName(char* out, int maxLength, const char* ext) {
    if (!out || maxLength < 1) return 0;
    out[0] = 0;
    std::fputs("Dateiname: ", stdout);
    std::fflush(stdout);
    // The kind of the reader's default extension first, then every file.
    char filter[96] = {};
    size_t used = 0;
    auto add = [&](const char* text) {
        size_t n = std::strlen(text);
        // Filter texts follow one another, each with its own terminator, and one more zero ends
        // the list. The 2 keeps room for both; a text that does not fit is left out.
        if (used + n + 2 > sizeof filter) return;
        std::memcpy(filter + used, text, n);
        used += n + 1;
    };
    for (const FileTypeRecord& k : FileTypeTable)
        if (ext && *ext && strcasecmp(k.pattern + 2, ext) == 0) {
            add(k.description);
            add(k.pattern);
            break;
        }
    add(FileTypeTable[kFileTypeCount - 1].description);
    add(FileTypeTable[kFileTypeCount - 1].pattern);
    host::FileDialogDesc desc;
    desc.title = "Dateiname";
    desc.filter = filter;
    desc.flags = host::OFN_LONGNAMES | host::OFN_FILEMUSTEXIST | host::OFN_PATHMUSTEXIST;
    const bool chosen = host::FileDialog(InfoBoxWindow, desc, out, size_t(maxLength) + 1);
    std::printf("%s\n", chosen ? out : "");
    std::fflush(stdout);
    if (!chosen) {
        out[0] = 0;
        return 0;
    }
    return int(std::strlen(out));
}

const char* Datei::AskIfEmpty(const char* name, const char* ext) {
    if (name && *name) return name;
    return AskFileName(g_asked, int(sizeof g_asked) - 1, ext) ? g_asked : nullptr;
}

const char* Datei::ReaderName(const char* name, const char* ext) {
    if (!name || !*name) return AskIfEmpty(name, ext);
    // Compares addresses, not text: a loader passes on the pointer it got from AskIfEmpty, and the
    // chosen name must not get another extension. The buffer is shared, so the next question
    // overwrites the name.
    if (name == g_asked) return name;
    return BuildName(name, ext);
}
