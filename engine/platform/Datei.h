// The library's file layer: thin wrappers over the standard streams that count the
// streams they opened, retry a failed read-open below a search path, and can trace
// opens and closes to "datei.log". Names are the system's "dir\file" names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/ErrorBase.h"

using DateiRetryHook = int (*)(const char* name, const char* mode);

class Datei : public ErrorBase {
public:
    Datei();
    ~Datei();

    FILE* Open(const char* name, const char* mode);
    int Close(FILE* f);
    size_t Read(void* buffer, size_t size, size_t count, FILE* f);
    size_t Write(const void* data, size_t size, size_t count, FILE* f);
    int Seek(FILE* f, long offset, int origin);
    long Tell(FILE* f);
    int GetChar(FILE* f);
    void PutChar(int c, FILE* f);

    int32_t GetOpenCount();
    void SetSearchPath(const char* path);
    const char* GetSearchPath();
    void MakeSearchName(char* out, const char* name);
    int NormaliseName(char* name);
    int Identify(const char* header);
    void Convert565To555(uint16_t* pixels, uint32_t byteCount);

    void SetConvert15(int flag);
    int GetConvert15();
    void SetLogMode(int flag);
    void SetMessageMode(int flag);
    int GetMessageMode();
    void SetRetryHook(DateiRetryHook hook);
};
