/*
 * Builds the constant table of file kinds and the lists of kinds that one file dialog offers
 * together. Kind lays out each row at compile time, so the table needs no startup code before it
 * can be read. A group holds row numbers of the table, and the group array points to those lists,
 * so a reader goes from group number to list to row and stops at kFilterGroupEnd.
 */
#include "platform/FileTypeTable.h"

namespace {

// Lays a description and a pattern out as the fixed record: the description padded with
// blanks to 26 characters, everything after the texts zero.
constexpr FileTypeRecord Kind(const char* description, const char* pattern) {
    FileTypeRecord r{};
    int n = 0;
    // At most 26 characters are copied, which leaves the 27th byte zero as the terminator; longer
    // text is cut.
    for (; description[n] && n < 26; ++n) r.description[n] = description[n];
    for (; n < 26; ++n) r.description[n] = ' ';
    // Stopping at five characters keeps the sixth byte zero: "*.PCX" fills the field, "*.*" leaves
    // three zeros.
    for (int i = 0; pattern[i] && i < 5; ++i) r.pattern[i] = pattern[i];
    return r;
}

constexpr uint16_t kPictures[] = {0, 1, 5, 9, 21, 24, kFilterGroupEnd};
constexpr uint16_t kAnimations[] = {2, 17, 25, 24, kFilterGroupEnd};
constexpr uint16_t kSounds[] = {4, 8, 27, 24, kFilterGroupEnd};
constexpr uint16_t kMusic[] = {6, 7, 24, kFilterGroupEnd};
constexpr uint16_t kFonts[] = {3, 24, kFilterGroupEnd};
constexpr uint16_t kAdventure[] = {10, 12, 13, 14, 15, 19, 18, 20, 28, 29, 24, kFilterGroupEnd};
constexpr uint16_t kSaa[] = {16, 24, kFilterGroupEnd};
constexpr uint16_t kTexts[] = {11, 26, 24, kFilterGroupEnd};
constexpr uint16_t kPools[] = {21, 22, 23, 24, kFilterGroupEnd};
constexpr uint16_t kProjects[] = {29, kFilterGroupEnd};
constexpr uint16_t kAllFiles[] = {30, kFilterGroupEnd};
constexpr uint16_t kGraphicsPools[] = {21, kFilterGroupEnd};
constexpr uint16_t kMixedPools[] = {24, kFilterGroupEnd};

}  // namespace

// A row's position is its file-type code, so a row inserted in the middle would shift the later
// codes and break the group lists.
const FileTypeRecord FileTypeTable[kFileTypeCount] = {
    Kind("ZSOFT Paintbrush Version 5", "*.PCX"),
    Kind("Corvid Image File", "*.TBF"),
    Kind("Corvid Animation", "*.TAF"),
    Kind("Corvid Font File", "*.TFF"),
    Kind("Creative Voice File", "*.VOC"),
    Kind("Corvid TPF File", "*.TPF"),
    Kind("Corvid Music File", "*.TMF"),
    Kind("AMIGA Pro Tracker Modul", "*.MOD"),
    Kind("Raw Sound File", "*.RAW"),
    Kind("Deluxe Paint LBM File", "*.LBM"),
    Kind("Quest Raum Detail Info", "*.RDI"),
    Kind("Text File", "*.TXT"),
    Kind("Quest Inventar Info Block", "*.IIB"),
    Kind("Quest Static   Info Block", "*.SIB"),
    Kind("Quest Exit     Info Block", "*.EIB"),
    Kind("Quest Advent. Text System", "*.ATS"),
    Kind("Corvid SAA File", "*.SAA"),
    Kind("Autodesk Animator FLC File", "*.FLC"),
    Kind("Quest Advent. Auto Dialog", "*.AAD"),
    Kind("Quest Advent. Dialog Syst.", "*.ADS"),
    Kind("Quest Advent. ADH File", "*.ADH"),
    Kind("Corvid GPX Pool", "*.TGP"),
    Kind("Corvid VOC Pool", "*.TVP"),
    Kind("Corvid TMF Pool", "*.TTP"),
    Kind("Corvid ALL Pool", "*.TAP"),
    Kind("Corvid Custom Flc", "*.CFO"),
    Kind("Corvid Text Format", "*.TCF"),
    Kind("Microsoft Wave File", "*.WAV"),
    Kind("Quest Ground Edit File", "*.GED"),
    Kind("Misc Project File", "*.PRJ"),
    Kind("All Files", "*.*"),
};

// The position is the group number: group 3 is kMusic, which leads to rows 6, 7 and 24.
const uint16_t* const FileTypeGroups[kFilterGroupCount] = {
    kPictures, kAnimations, kSounds, kMusic, kFonts, kAdventure, kSaa,
    kTexts, kPools, kProjects, kAllFiles, kGraphicsPools, kMixedPools,
};
