// The file kinds the library knows, indexed by its file-type code (the code the pool and
// chunk headers carry), and the groups of kinds that one file dialog offers together.
#pragma once
#include <cstdint>

struct FileTypeRecord {
    char description[27];   // blank-padded to 26 characters, NUL-terminated
    char pattern[6];        // "*.PCX", NUL-padded
    uint8_t zero;
};
static_assert(sizeof(FileTypeRecord) == 34, "a file-type record is 34 bytes");

constexpr int kFileTypeCount = 31;
constexpr int kFilterGroupCount = 13;
constexpr uint16_t kFilterGroupEnd = 0xFFFF;

extern const FileTypeRecord FileTypeTable[kFileTypeCount];
// Each group a list of file-type codes ended by kFilterGroupEnd.
extern const uint16_t* const FileTypeGroups[kFilterGroupCount];
