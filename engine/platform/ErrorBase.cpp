/*
 * Turns the global error code into texts and message boxes, and appends formatted entries to log
 * files. A failing call sets ErrorCode, perhaps with an info text; GetErrorText picks the text in
 * the current language, and ShowError or ShowErrorf shows it and then clears both, so a caller
 * that needs the code must read it before a box is shown. ShowError takes its owner window from
 * the caller, ShowErrorf uses the one given to SetBoxWindow. The folder from SetLogFolder goes in
 * front of the file names WriteLog receives.
 */
#include "platform/ErrorBase.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/paths.h"
#include "platform/WinInfoMsg.h"

int16_t ErrorCode = 0;
int16_t ErrorLanguage = 0;

// Windows-1252: \xFC u-umlaut, \xF6 o-umlaut, \xDF sharp s, \xDC U-umlaut.
const char ErrorTextsGerman[] =
    "\0"
    "Konnte keine MCGA-VGA Karte feststellen\0"
    "Keine Vesa-Karte gefunden\0"
    "Vesa-Mode nicht unterst\xFCtzt\0"
    "Adresse des Speicherblocks zeigt auf 0\0"
    "Nicht genug Speicher um Block zu reservieren\0"
    "Ung\xFCltiger Zeiger oder Pufferinhalt ung\xFCltig\0"
    "Zugriff durch Betriebssystem verhindert\0"
    "Datei konnte nicht ge\xF6" "ffnet werden\0"
    "Fehler beim Lesen der Datei\0"
    "Fehler beim Schreiben der Datei\0"
    "Fehler beim Schlie\xDF" "en der Datei\0"
    "Kein bekanntes Dateiformat\0"
    "Noch nicht unterst\xFCtztes PCX-Format\0"
    "Fehler beim Lesen der Farbpalette\0"
    "Datei hat nicht das gew\xFCnschte Format\0"
    "DATEI IST KEINE >>VOICE-DATEI<<\0"
    "MOD_DATEI HAT NICHT DAS GEW\xDCNSCHTE FORMAT\0"
    "Kein Maustreiber und/oder Maus installiert\0"
    "Ungenutzter Fehlercode\0"
    "Allgemeiner Fehler\0";

// Must keep the same number and order of texts as the German table, because one code indexes both:
// 9 is the read error in either. A new text also moves the limit of 20 in GetErrorText.
const char ErrorTextsEnglish[] =
    "\0"
    "No VGA/MCGA - Card detected\0"
    "No Vesa-Card found\0"
    "Vesa-Mode not supported\0"
    "Null pointer assignment\0"
    "Not enough memory\0"
    "Invalid pointer or memory context\0"
    "Access denied from System\0"
    "Couldn't open file \0"
    "Error while reading the file\0"
    "Error while writing the file\0"
    "Couldn't close file\0"
    "File-Format not known\0"
    "PCX-Format not supported\0"
    "Error while reading Color-Palette\0"
    "Invalid File-Format\0"
    "File is not  >>.VOC<<\0"
    "Not supported MOD-File\0"
    "No Mousedriver installed\0"
    "Unused errorcode\0"
    "User error\0";

namespace {

// Not a copy: the text must stay alive until a box has shown it or another one replaces it.
const char* g_errorInfo = nullptr;
// Either empty or ending in a backslash, since WriteLog joins folder and name without a separator.
char g_logFolder[256] = "";
char g_boxText[512];
char g_boxMessage[512];

constexpr unsigned kErrorBoxStyle = host::MB_OK | host::MB_ICONHAND;

// The notes are kept scrambled so they do not show in the program file as plain text.
constexpr unsigned char kScramble = 0x5A;
const unsigned char kNoteVariable[] = {'L' ^ kScramble, 'U' ^ kScramble, 'M' ^ kScramble, 'E' ^ kScramble,
                                       'N' ^ kScramble, 'F' ^ kScramble, 'A' ^ kScramble, 'L' ^ kScramble,
                                       'L' ^ kScramble, '_' ^ kScramble, 'N' ^ kScramble, 'O' ^ kScramble,
                                       'T' ^ kScramble, 'E' ^ kScramble, 'S' ^ kScramble};
const unsigned char kErrorNote[] = {'E' ^ kScramble, 'r' ^ kScramble, 'r' ^ kScramble, 'o' ^ kScramble,
                                    'r' ^ kScramble, 'B' ^ kScramble, 'a' ^ kScramble, 's' ^ kScramble,
                                    'e' ^ kScramble, ' ' ^ kScramble, 's' ^ kScramble, 't' ^ kScramble,
                                    'a' ^ kScramble, 'r' ^ kScramble, 't' ^ kScramble, 'e' ^ kScramble,
                                    'd' ^ kScramble};

}  // namespace

// Applying the same XOR a second time restores the text. The scrambled arrays have no terminator,
// so length must be exact, and size must be at least 1 for the closing 0.
void UnscrambleNote(const unsigned char* scrambled, int length, char* out, int size) {
    int n = 0;
    for (; n < length && n < size - 1; ++n) out[n] = char(scrambled[n] ^ kScramble);
    out[n] = 0;
}

const char* LibraryNoteVariable() {
    static char name[32];
    UnscrambleNote(kNoteVariable, int(sizeof kNoteVariable), name, int(sizeof name));
    return name;
}

void WriteLog(const char* fileName, const char* format, ...) {
    if (!fileName || !format) return;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", g_logFolder, fileName);
    // Opening for reading only tests whether the log exists. Mode wb would empty an existing log,
    // so it is used just to create a missing one; the entry itself is then added at the end
    // through rb+. No line break is added, and when no file can be opened the entry is dropped
    // silently.
    FILE* f = host::OpenFile(path, "rb");
    if (!f) f = host::OpenFile(path, "wb");
    if (!f) return;
    std::fclose(f);
    f = host::OpenFile(path, "rb+");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fclose(f);
}

ErrorBase::ErrorBase() {
    char note[40];
    char name[32];
    UnscrambleNote(kNoteVariable, int(sizeof kNoteVariable), name, int(sizeof name));
    if (host::GetEnv(name)) {
        UnscrambleNote(kErrorNote, int(sizeof kErrorNote), note, int(sizeof note));
        WriteLog("error.log", "%s \n ", note);
    }
    // The state is shared, so constructing another object drops a pending error and sets the
    // language back to German. The log folder is kept.
    g_errorInfo = nullptr;
    ErrorCode = 0;
    ErrorLanguage = 0;
    InfoBoxWindow = 0;
}

const char* ErrorBase::SetErrorInfo(const char* text) { g_errorInfo = text; return text; }
const char* ErrorBase::GetErrorInfo() { return g_errorInfo; }
void SetLibraryError(int16_t code, const char* text) {
    ErrorCode = code;
    g_errorInfo = text;
}
void ErrorBase::SetLanguage(int16_t language) { ErrorLanguage = language; }
void ErrorBase::SetBoxWindow(host::WindowId window) { InfoBoxWindow = window; }
host::WindowId ErrorBase::GetBoxWindow() { return InfoBoxWindow; }

const char* ErrorBase::GetErrorText() {
    // This changes ErrorCode itself: after a call with code 25 the code reads 19.
    if (ErrorCode > 20) ErrorCode = 19;
    const char* p = ErrorLanguage == 0 ? ErrorTextsGerman : ErrorTextsEnglish;
    // Each step skips one text and its terminator. Code 2 passes the empty text and the text of
    // code 1 and lands on the missing Vesa card; code 0 returns the empty text.
    for (int n = 0; n < ErrorCode; ++n) p += std::strlen(p) + 1;
    return p;
}

int ErrorBase::ShowError(host::WindowId owner) {
    std::memset(g_boxText, 0, sizeof g_boxText);
    std::snprintf(g_boxText, sizeof g_boxText, "%s", GetErrorText());
    if (g_errorInfo) {
        size_t len = std::strlen(g_boxText);
        std::snprintf(g_boxText + len, sizeof g_boxText - len, "\n%s", g_errorInfo);
    }
    int answer = host::MessageBox(owner, g_boxText, "", kErrorBoxStyle);
    g_errorInfo = nullptr;
    ErrorCode = 0;
    return answer;
}

// Shows two boxes, first the error text, then the formatted message, and returns the answer to the
// second. The error info is cleared without being shown; a null format gives an empty message.
int ErrorBase::ShowErrorf(const char* format, ...) {
    std::snprintf(g_boxText, sizeof g_boxText, "%s\n", GetErrorText());
    int full = 0;
    g_boxMessage[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        full = std::vsnprintf(g_boxMessage, sizeof g_boxMessage, format, args);
        va_end(args);
    }
    // vsnprintf returns the full length even when it cuts: 511 characters still fit with the
    // terminator, 512 do not.
    if (full > 511) host::MessageBox(InfoBoxWindow, "Message Too long DATA MAYBE CORRUPTED", "", kErrorBoxStyle);
    host::MessageBox(InfoBoxWindow, g_boxText, "", kErrorBoxStyle);
    int answer = host::MessageBox(InfoBoxWindow, g_boxMessage, "", kErrorBoxStyle);
    g_errorInfo = nullptr;
    ErrorCode = 0;
    return answer;
}

void ErrorBase::SetLogFolder(const char* folder, int deleteOldLogs) {
    // Null removes the folder, while an empty text leaves the current one as it is.
    if (!folder) { g_logFolder[0] = 0; return; }
    if (!*folder) return;
    size_t len = std::strlen(folder);
    if (len > 254) len = 254;   // room for the closing backslash
    std::memcpy(g_logFolder, folder, len);
    g_logFolder[len] = 0;
    if (g_logFolder[len - 1] != '\\') { g_logFolder[len] = '\\'; g_logFolder[len + 1] = 0; }
    if (deleteOldLogs == 1) {
        std::string dir = host::ResolvePath(g_logFolder);
        if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
            while (dirent* e = readdir(d)) {
                size_t n = std::strlen(e->d_name);
                // The length test keeps the pointer from starting before the name. Upper and lower
                // case both match, and only this folder is searched, not those below it.
                if (n >= 4 && strcasecmp(e->d_name + n - 4, ".log") == 0) {
                    std::string full = std::string(g_logFolder) + e->d_name;
                    host::RemoveFile(full.c_str());
                }
            }
            closedir(d);
        }
    }
}

const char* ErrorBase::GetLogFolder() { return g_logFolder; }
