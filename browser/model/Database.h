// The result database: the results of many machines, kept in memory as a doubly linked
// list of entries and in the file "\Data\Database.ldb" (current version "Database-File
// V1.12"; the nine versions back to V1.03 are still read and converted).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Archive.h"
#include "BenchData.h"
#include "DatabaseEntry.h"
#include "SystemAnalyse.h"

constexpr int MaxDatabaseEntries = 999;
constexpr int32_t FirstEntryID = 8000;
extern const char* const CurrentDatabaseVersion;

class CDatabase {
public:
    // The analysis is not owned; its naming rules bring stored processor names up to date.
    explicit CDatabase(CSystemAnalyse* analyse);
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // ---- file ----
    // Writes the whole file into a storing archive, or reads one from a loading archive.
    void Serialize(Archive& ar);
    void LoadVersion01xx(Archive& ar, int32_t count);
    void ConvertDatabase(CBenchData& record);
    // Reads work folder + "\Data\Database.ldb" at start; problems are reported.
    void LoadDatabase(const std::string& workFolder);
    // Writes work folder + "\Data\Database.ldb" as a new file renamed over the old one
    // (over the file a link names, keeping the link). When another program saved the file
    // since this one read it, its changes are taken in first: what it added is kept, what
    // it removed stays removed, and so do this list's own additions and removals. Saves of
    // several programs are serialised by a lock file beside the database.
    // False (reported) when it could not be written; the old file then stays as it was.
    bool SaveDatabase(const std::string& workFolder);

    // ---- entries ----
    void AddDatabaseEntry(const CBenchData& record);
    void RemDatabaseEntry(CDatabaseEntry* entry);
    int32_t RemoveDuplicates();
    int32_t FindEqualEntry(const CBenchData& record, int32_t start) const;
    bool GetEntryByID(int32_t id, CBenchData& out);
    bool GetEntryByIndex(int32_t index, CBenchData& out);
    void SetEntryByID(int32_t id, const CBenchData& record);
    CDatabaseEntry* GetEntryPtrByID(int32_t id);
    CDatabaseEntry* GetEntryPtrByIndex(int32_t index);
    // Null when no entry has the identifier; no copy is made.
    const CDatabaseEntry* FindEntry(int32_t id) const;
    // The first entry in list order; walk on with Next.
    const CDatabaseEntry* First() const { return FirstEntry; }
    bool PassesFilter(const CBenchData& record) const;
    void SetFilterSettings(const CBenchSettings& settings) { FilterSettings = settings; }
    bool IsIDUsed(int32_t id) const;
    int32_t GetFreeID() const;
    CDatabaseEntry* AppendEntry();
    void AdjustIndexEntrys();

    // Asks for a file with the open-file dialog and imports it; the number of entries
    // added, -1 when the dialog was cancelled.
    int32_t Import(bool importDuplicates);
    // Imports the file at path (a POSIX path or a system name); the number added.
    int32_t ImportFile(const std::string& path, bool importDuplicates);

    // ---- state the dialogs read ----
    int32_t GetEntryCount() const { return EntryCount; }
    bool IsModified() const { return Modified; }
    void SetModified(bool on) { Modified = on; }
    bool IsFilterOn() const { return FilterOn; }
    void SetFilterOn(bool on) { FilterOn = on; }
    const CBenchSettings& GetFilterSettings() const { return FilterSettings; }
    const std::string& GetVersion() const { return Version; }
    bool IsConverted() const { return Converted; }
    bool IsLoading() const { return Loading; }
    bool IsImporting() const { return Importing; }
    // The last load of the own file was incomplete: the next save keeps that file aside.
    bool IsLoadIncomplete() const { return KeepOldFile; }
    // The conversion report: "Changed Database format,\nconversion successful  (V1.09-->V1.12) !"
    std::string ConversionText() const;

private:
    // What the own file was when this list last read or wrote it.
    struct FileStamp {
        bool present = false;
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };
    enum class Merge { Done, Unreadable, TooMany };
    void ReadFromFile(const std::string& path, bool ownFile);
    // Reads count entries of the layout of Version and adds each; first is the number of
    // entries of the file before them. An entry that cannot be read is an ArchiveError.
    void ReadEntries(Archive& ar, int32_t count, int32_t first);
    void UnlinkAndDelete(CDatabaseEntry* entry);
    // The stamp of the file at path now (not present when it cannot be examined).
    static FileStamp StampOf(const std::string& path);
    static FileStamp StampOfStat(const struct stat& st);
    // The entries as they are now, as the base of the next merge.
    void RememberAsSaved(const std::string& path);
    // Takes in what another program changed in the file at path since RememberAsSaved.
    Merge TakeInChangesOnDisk(const std::string& path);

    std::string Version;
    bool Modified = false;
    bool Loading = false;
    bool Importing = false;
    bool Converted = false;
    bool NamesUpdated = false;
    bool Unsupported = false;   // the last file read had an unknown version
    bool KeepOldFile = false;   // the own file was not read completely
    int32_t EntryCount = 0;
    CDatabaseEntry* FirstEntry = nullptr;
    bool FilterOn = true;
    CBenchSettings FilterSettings;
    bool ImportDuplicates = false;
    int32_t ImportedCount = 0;
    CSystemAnalyse* Analyse;
    // The own file as last read or written, and a digest of each of its entries then.
    FileStamp SavedStamp;
    std::vector<uint64_t> SavedDigests;
};
