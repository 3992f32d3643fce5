// The open and save file dialogs of the library, with filters taken from the groups of
// the file-type table or given by the caller.
#pragma once
#include <cstdint>

#include "platform/ErrorBase.h"

class MemoryManager;

constexpr int kFilterListSize = 5000;
constexpr int kFileSelectPathSize = 255;
constexpr int kNameMaskSize = 50;
constexpr uint32_t kFileSelectOpenFlags = host::OFN_LONGNAMES | host::OFN_FILEMUSTEXIST | host::OFN_PATHMUSTEXIST;
constexpr uint32_t kFileSelectSaveFlags = host::OFN_LONGNAMES | host::OFN_OVERWRITEPROMPT;

// Pairs of NUL-terminated texts, description then pattern, ended by an empty text: the
// form the dialogs take. Shared by every FileSelect.
extern char FileFilterList[kFilterListSize];

class FileSelect : public ErrorBase {
public:
    explicit FileSelect(MemoryManager* memory);
    ~FileSelect();

    // Group 0 to 12 of FileTypeGroups; any other leaves the list empty.
    void SelectFilterGroup(int group);
    // count descriptions and as many patterns, each run of NUL-terminated texts. Takes the
    // pairs that fit the list whole. ErrorCode 20 for a count below 0, 4 for missing texts,
    // 5 when a pair does not fit. Returns the pairs taken.
    int SetFilters(const char* descriptions, const char* patterns, int count);
    // The chosen path, or null when the dialog was cancelled (the path is then empty).
    const char* OpenDialog(host::WindowId owner);
    const char* SaveDialog(host::WindowId owner);
    void SetNameMask(const char* text);
    void SetOpenFlags(uint32_t flags);
    void SetSaveFlags(uint32_t flags);

    const char* GetPath() const { return path_; }
    const char* GetNameMask() const { return nameMask_; }
    uint32_t GetOpenFlags() const { return openFlags_; }
    uint32_t GetSaveFlags() const { return saveFlags_; }

private:
    const char* Run(host::WindowId owner, bool save);

    MemoryManager* memory_;   // kept, not used
    char path_[kFileSelectPathSize];
    char nameMask_[kNameMaskSize];
    uint32_t openFlags_;
    uint32_t saveFlags_;
};
