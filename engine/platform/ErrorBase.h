// Root of the platform library: the library-wide error state, the error boxes, the
// module logs. The state is global; the objects carry none of it.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "host/host.h"

// 0 = no error, 1 to 20 = the codes of ErrorTexts. Set by failing library calls; read
// and cleared by the engine.
extern int16_t ErrorCode;
// 0 = German texts (the default), anything else English.
extern int16_t ErrorLanguage;

// Both tables: runs of NUL-terminated Windows-1252 texts, the text of code n after n
// terminators.
extern const char ErrorTextsGerman[];
extern const char ErrorTextsEnglish[];

// Appends one formatted entry to a log file (below the log folder when one is set):
// open, append, close, so a log survives a crash up to its last entry.
void WriteLog(const char* fileName, const char* format, ...) __attribute__((format(printf, 2, 3)));

class ErrorBase {
public:
    ErrorBase();
    ~ErrorBase() {}

    const char* SetErrorInfo(const char* text);
    const char* GetErrorInfo();
    void SetLanguage(int16_t language);
    void SetBoxWindow(host::WindowId window);
    host::WindowId GetBoxWindow();
    const char* GetErrorText();
    int ShowError(host::WindowId owner);
    int ShowErrorf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetLogFolder(const char* folder, int deleteOldLogs);
    const char* GetLogFolder();
};

// Sets the error code and the error info (kept as a pointer, as SetErrorInfo does) for the
// library parts that have no error base of their own.
void SetLibraryError(int16_t code, const char* text);

// Name of the environment variable that makes the constructors leave their notes.
const char* LibraryNoteVariable();
// Unscrambles a library note into out (at most size bytes, terminated).
void UnscrambleNote(const unsigned char* scrambled, int length, char* out, int size);
