/*
 * Builds the filter list for the file dialog and runs the dialog for opening or saving. The list
 * is one global buffer shared by all objects: SelectFilterGroup fills it from the table of file
 * types, SetFilters from the caller's texts, and both clear it first, so the last of these calls
 * decides what the next dialog offers, whichever object runs it. The chosen path is kept in the
 * object.
 */
#include "platform/FileSelect.h"

#include <cstdio>
#include <cstring>

#include "platform/FileTypeTable.h"

char FileFilterList[kFilterListSize];

namespace {

const unsigned char kNote[] = {'D' ^ 0x5A, 'a' ^ 0x5A, 't' ^ 0x5A, 'e' ^ 0x5A, 'i' ^ 0x5A, 'a' ^ 0x5A,
                               'u' ^ 0x5A, 's' ^ 0x5A, 'w' ^ 0x5A, 'a' ^ 0x5A, 'h' ^ 0x5A, 'l' ^ 0x5A};

// Appends one description and pattern at *used when both and the closing empty text still
// fit the list.
bool AppendPair(const char* description, size_t descriptionLength, const char* pattern, size_t patternLength,
                size_t* used) {
    // Both texts count with their terminators: "Text" and "*.txt" need 5 + 6 = 11 bytes, and a
    // twelfth must be free for the empty text that closes the list.
    size_t need = descriptionLength + 1 + patternLength + 1;
    if (*used + need + 1 > sizeof FileFilterList) return false;
    char* p = FileFilterList + *used;
    std::memcpy(p, description, descriptionLength);
    p[descriptionLength] = 0;
    std::memcpy(p + descriptionLength + 1, pattern, patternLength);
    p[descriptionLength + 1 + patternLength] = 0;
    *used += need;
    FileFilterList[*used] = 0;
    return true;
}

void ClearFilterList() { std::memset(FileFilterList, 0, sizeof FileFilterList); }

}  // namespace

FileSelect::FileSelect(MemoryManager* memory) : memory_(memory) {
    if (host::GetEnv(LibraryNoteVariable())) {
        char note[16];
        UnscrambleNote(kNote, int(sizeof kNote), note, int(sizeof note));
        std::printf("%s\nLumenfall library\n", note);
    }
    path_[0] = 0;
    std::snprintf(nameMask_, sizeof nameMask_, "*.*");
    openFlags_ = kFileSelectOpenFlags;
    saveFlags_ = kFileSelectSaveFlags;
}

FileSelect::~FileSelect() {}

void FileSelect::SelectFilterGroup(int group) {
    ClearFilterList();
    if (group < 0 || group >= kFilterGroupCount) return;
    size_t used = 0;
    // An unknown group has already returned with an empty list. The lengths are bounded by the
    // record's fields, so a text may fill its field without a terminator.
    for (const uint16_t* code = FileTypeGroups[group]; *code != kFilterGroupEnd; ++code) {
        const FileTypeRecord& kind = FileTypeTable[*code];
        AppendPair(kind.description, strnlen(kind.description, sizeof kind.description), kind.pattern,
                   strnlen(kind.pattern, sizeof kind.pattern), &used);
    }
}

// Both arguments are runs of count NUL-terminated texts, walked in step. The result is the number
// of pairs stored: if the fourth of 5 does not fit, the first three stay in the list and 3 is
// returned with code 5.
int FileSelect::SetFilters(const char* descriptions, const char* patterns, int count) {
    ClearFilterList();
    if (count < 0) {
        ErrorCode = 20;
        return 0;
    }
    if (count > 0 && (!descriptions || !patterns)) {
        ErrorCode = 4;
        return 0;
    }
    size_t used = 0;
    const char* d = descriptions;
    const char* p = patterns;
    for (int i = 0; i < count; ++i) {
        // No text longer than the list itself is looked at beyond its end.
        size_t dl = strnlen(d, sizeof FileFilterList), pl = strnlen(p, sizeof FileFilterList);
        if (!AppendPair(d, dl, p, pl, &used)) {
            ErrorCode = 5;
            return i;
        }
        d += dl + 1;
        p += pl + 1;
    }
    return count;
}

// Returns null when nothing was chosen. Otherwise the pointer leads into this object and holds
// until its next dialog, which empties the path first.
const char* FileSelect::Run(host::WindowId owner, bool save) {
    path_[0] = 0;
    host::FileDialogDesc desc;
    desc.save = save;
    desc.title = nullptr;
    desc.filter = FileFilterList;
    desc.flags = save ? saveFlags_ : openFlags_;
    bool chosen = host::FileDialog(owner, desc, path_, sizeof path_);
    std::snprintf(nameMask_, sizeof nameMask_, "*.*");
    if (!chosen) {
        path_[0] = 0;
        return nullptr;
    }
    return path_;
}

const char* FileSelect::OpenDialog(host::WindowId owner) { return Run(owner, false); }
const char* FileSelect::SaveDialog(host::WindowId owner) { return Run(owner, true); }

void FileSelect::SetNameMask(const char* text) {
    if (!text) text = "";
    std::snprintf(nameMask_, sizeof nameMask_, "%.49s", text);
}
void FileSelect::SetOpenFlags(uint32_t flags) { openFlags_ = flags; }
void FileSelect::SetSaveFlags(uint32_t flags) { saveFlags_ = flags; }
