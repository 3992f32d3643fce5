#include "Database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "AppBox.h"
#include "Error.h"
#include "Info.h"
#include "StringTable.h"
#include "host/paths.h"

const char* const CurrentDatabaseVersion = "Database-File V1.12";

namespace {

constexpr int kCurrentMinor = 12;

// The minor number of an accepted version text (3 to 12), 0 for any other text.
int VersionMinor(const std::string& v) {
    static const char* const kVersions[] = {
        "Database-File V1.03", "Database-File V1.04", "Database-File V1.05", "Database-File V1.06",
        "Database-File V1.07", "Database-File V1.08", "Database-File V1.09", "Database-File V1.10",
        "Database-File V1.11", "Database-File V1.12",
    };
    for (int i = 0; i < 10; ++i)
        if (v == kVersions[i]) return i + 3;
    return 0;
}

int32_t FlagOf(int32_t v) { return v == 1 ? 1 : 0; }

std::string Detail(const std::string& message) {
    return message.empty() ? std::string(GetString(IDS_NO_DESCRIPTION)) : message.substr(0, 256);
}

// A file and what went wrong with it: "path (reason)".
std::string Named(const std::string& path, const std::string& reason) { return path + " (" + Detail(reason) + ")"; }

bool PathExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// Where a file that could not be read is kept before a save replaces it.
std::string FreeBackupName(const std::string& path) {
    for (int i = 1; i < 1000; ++i) {
        std::string name = path + (i == 1 ? std::string(".bak") : ".bak" + std::to_string(i));
        if (!PathExists(name)) return name;
    }
    return std::string();
}

void WriteRecord(Archive& ar, const CBenchData& r) {
    for (float CBenchData::* f : ScalarFields) ar.WriteFloat(r.*f);
    ar.WriteInt32(r.FramesRendered);
    ar.WriteInt32(r.Score);
    for (int c = 0; c < SubStageColumns; ++c)
        for (int row = 0; row < MainStageCount; ++row) ar.WriteFloat(r.SubStageTimes[row][c]);
    const CBenchSettings& s = r.Settings;
    for (int32_t v : {s.AntiAlias, s.Screen_Bitdepth, s.DepthOfField, s.Reflections, s.Shadows, s.VolumeLights,
                      s.Screen_X_Size, s.Screen_Y_Size})
        ar.WriteInt32(v);
    ar.WriteInt32(s.Radiosity);
    ar.WriteString(s.ActSceneName);
    const CSystemData& y = r.System;
    for (int32_t v : {y.Has3DNow, y.Has3DNowExt, y.BrandIndex, y.CPUMHz, y.Family, y.Reserved5, y.MaxExtLeaf,
                      y.MaxStdLeaf})
        ar.WriteInt32(v);
    for (const CCacheInfo* c : {&y.L1DataCache, &y.L1CodeCache, &y.L2Cache}) {
        ar.WriteInt32(c->Associativity);
        ar.WriteInt32(c->LineSize);
        ar.WriteInt32(c->SizeKB);
        ar.WriteInt32(c->UopCache);
    }
    for (int32_t v : {y.MemoryMB, y.HasMMX, y.HasMMXExt, y.Model, y.OSBuild, y.OSMajor, y.OSMinor, y.HasSSE2,
                      y.HasSSE, y.Stepping, y.HasTSC, y.CPUType})
        ar.WriteInt32(v);
    ar.WriteString(y.CPUName);
    ar.WriteString(y.OSName);
    ar.WriteString(y.Vendor);
    ar.WriteString(r.Comment);
    ar.WriteString(r.Date);
    const int n = r.FramesRendered < 0 ? 0 : r.FramesRendered > MaxTimelineFrames ? MaxTimelineFrames
                                                                                   : r.FramesRendered;
    ar.WriteFloats(r.Timeline, size_t(n));
}

// A digest of an entry as the file stores it, so that the same entry read by two programs
// is known as the same.
uint64_t Digest(const CBenchData& r) {
    Archive ar;
    WriteRecord(ar, r);
    const std::vector<uint8_t>& bytes = ar.Bytes();
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= uint64_t(bytes.size()) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// An exclusive lock of the lock file beside the database, held while a save reads the file
// again and replaces it, so that the saves of two programs follow one another.
class SaveLock {
public:
    // Through the host's open, so a pipe or device of the lock's name is refused, not
    // waited on or written.
    explicit SaveLock(const std::string& path) {
        file_ = host::OpenPathFile(path, "ab");
        // One the user may not write still locks; a folder the user may not write is told
        // by the first failure, not by the missing lock of the second try.
        if (!file_) {
            error_ = errno;
            if (error_ == EISDIR || error_ == host::ENOTREGULAR) return;
            file_ = host::OpenPathFile(path, "rb");
            if (!file_) return;
            error_ = 0;
        }
        while (flock(fileno(file_), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            std::fclose(file_);
            file_ = nullptr;
            return;
        }
    }
    ~SaveLock() {
        if (file_) std::fclose(file_);  // closing releases the lock
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool Held() const { return file_ != nullptr; }
    // errno of the failure to take it.
    int Error() const { return error_; }

private:
    FILE* file_ = nullptr;
    int error_ = 0;
};

}  // namespace

CDatabase::CDatabase(CSystemAnalyse* analyse) : Analyse(analyse) {}

CDatabase::~CDatabase() {
    CDatabaseEntry* e = FirstEntry;
    while (e) {
        CDatabaseEntry* next = e->Next;
        delete e;
        e = next;
    }
}

// ---- file ------------------------------------------------------------------------------

void CDatabase::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(CurrentDatabaseVersion);
        ar.WriteInt32(EntryCount);
        int32_t written = 0;
        for (const CDatabaseEntry* e = FirstEntry; e && written < EntryCount; e = e->Next, ++written)
            WriteRecord(ar, *e);
        if (written != EntryCount) throw CError(1, "CDatabase::Serialize");
        return;
    }
    Version = ar.ReadString();
    const int32_t count = ar.ReadInt32();
    Converted = false;
    Unsupported = false;
    if (VersionMinor(Version) == 0) {
        Unsupported = true;
        CInfo(2, GetString(IDS_UNSUPPORTED_VERSION)).Report();
        return;
    }
    // A count below the entries the file holds (a negative one among them) is damage like a
    // file that ends early: every entry that reads whole is taken, and the file is kept.
    LoadVersion01xx(ar, count < 0 ? 0 : count);
    if (ar.Remaining() == 0) return;
    const int32_t counted = count < 0 ? 0 : count;
    int32_t more = 0;
    std::string rest;
    try {
        while (ar.Remaining() > 0) {
            ReadEntries(ar, 1, counted + more);
            ++more;
        }
    } catch (const ArchiveError& e) {
        if (e.FileAccess) throw;
        rest = std::string(", then: ") + e.what();
    }
    throw ArchiveError("its count of entries is " + std::to_string(count) + ", but it holds more: " +
                       std::to_string(more) + (more == 1 ? " more entry was read" : " more entries were read") +
                       rest);
}

void CDatabase::LoadVersion01xx(Archive& ar, int32_t count) {
    if (VersionMinor(Version) == 0) return;
    if (VersionMinor(Version) < kCurrentMinor) Converted = true;  // also for a file without entries
    ReadEntries(ar, count, 0);
}

void CDatabase::ReadEntries(Archive& ar, int32_t count, int32_t first) {
    const int v = VersionMinor(Version);
    if (v == 0) return;
    CBenchData r;
    for (int32_t n = 0; n < count; ++n) {
        r.Reset();
        for (float CBenchData::* f : ScalarFields) r.*f = ar.ReadFloat();
        r.FramesRendered = ar.ReadInt32();
        r.Score = ar.ReadInt32();
        if (v >= 12)
            for (int c = 0; c < SubStageColumns; ++c)
                for (int row = 0; row < MainStageCount; ++row) r.SubStageTimes[row][c] = ar.ReadFloat();
        CBenchSettings& s = r.Settings;
        for (int32_t* p : {&s.AntiAlias, &s.Screen_Bitdepth, &s.DepthOfField, &s.Reflections, &s.Shadows,
                           &s.VolumeLights, &s.Screen_X_Size, &s.Screen_Y_Size})
            *p = ar.ReadInt32();
        if (v >= 10) {
            s.Radiosity = ar.ReadInt32();
            s.ActSceneName = ar.ReadString();
        }
        for (int32_t* p : {&s.AntiAlias, &s.DepthOfField, &s.Reflections, &s.Shadows, &s.VolumeLights, &s.Radiosity})
            *p = FlagOf(*p);
        CSystemData& y = r.System;
        y.Has3DNow = ar.ReadInt32();
        if (v >= 9) y.Has3DNowExt = ar.ReadInt32();
        for (int32_t* p : {&y.BrandIndex, &y.CPUMHz, &y.Family, &y.Reserved5, &y.MaxExtLeaf, &y.MaxStdLeaf})
            *p = ar.ReadInt32();
        for (CCacheInfo* c : {&y.L1DataCache, &y.L1CodeCache, &y.L2Cache}) {
            c->Associativity = ar.ReadInt32();
            c->LineSize = ar.ReadInt32();
            c->SizeKB = ar.ReadInt32();
            if (v >= 7) c->UopCache = ar.ReadInt32();
        }
        for (int32_t* p : {&y.MemoryMB, &y.HasMMX, &y.HasMMXExt, &y.Model, &y.OSBuild, &y.OSMajor, &y.OSMinor,
                           &y.HasSSE2, &y.HasSSE, &y.Stepping, &y.HasTSC, &y.CPUType})
            *p = ar.ReadInt32();
        y.CPUName = ar.ReadString();
        y.OSName = ar.ReadString();
        y.Vendor = ar.ReadString();
        for (int32_t* p : {&y.Has3DNow, &y.Has3DNowExt, &y.HasMMX, &y.HasMMXExt, &y.HasSSE, &y.HasSSE2})
            *p = FlagOf(*p);
        r.Comment = ar.ReadString();
        r.Date = ar.ReadString();
        if (v <= 5) ar.ReadString();
        // A negative count of frames is as impossible as one above the timeline. Where the
        // entry's timeline ends is then unknown: the entries before it are what can be read.
        const std::string entry = "entry " + std::to_string(first + n + 1);
        if (r.FramesRendered > MaxTimelineFrames || r.FramesRendered < 0)
            throw ArchiveError(entry + " has FramesRendered=" + std::to_string(r.FramesRendered) + ", at most " +
                               std::to_string(MaxTimelineFrames) + " can be");
        ar.ReadFloats(r.Timeline, size_t(r.FramesRendered));
        try {
            ConvertDatabase(r);
        } catch (const CError& e) {
            if (e.Context != "CDatabase::ConvertDatabase #01") throw;
            throw ArchiveError(entry + " has a frame time of 0 and cannot be converted");
        }
        CSystemData named = r.System;
        bool ruled = false;
        if (y.Vendor == "GenuineIntel") ruled = CSystemAnalyse::NameIntelCPU(named);
        else if (y.Vendor == "AuthenticAMD") ruled = CSystemAnalyse::NameAMDCPU(named);
        if (ruled && named.CPUName != y.CPUName) {
            y.CPUName = named.CPUName;
            NamesUpdated = true;
        }
        AddDatabaseEntry(r);
    }
}

void CDatabase::ConvertDatabase(CBenchData& r) {
    const int v = VersionMinor(Version);
    if (v == 0 || v >= kCurrentMinor) return;
    if (v <= 6) {
        r.System.L1DataCache.UopCache = 0;
        r.System.L1CodeCache.UopCache = 0;
        r.System.L2Cache.UopCache = 0;
    }
    if (v <= 8) r.System.Has3DNowExt = 0;
    if (v <= 9) {
        r.Settings.Radiosity = 0;
        r.Settings.ActSceneName = GetString(IDS_NA);
    }
    if (v <= 10 && !r.CalcFPS()) throw CError(1, "CDatabase::ConvertDatabase #01");
    for (auto& row : r.SubStageTimes)
        for (float& cell : row) cell = 0.0f;
    Converted = true;
}

std::string CDatabase::ConversionText() const {
    const std::string old = Version.size() > 14 ? Version.substr(14) : Version;
    return std::string(GetString(IDS_CONVERSION_DONE)) + "  (" + old + "-->" +
           std::string(CurrentDatabaseVersion).substr(14) + ") !";
}

void CDatabase::ReadFromFile(const std::string& path, bool ownFile) {
    if (ownFile) SavedStamp = FileStamp{};
    FILE* f = host::OpenFile(path.c_str(), "rb");
    if (!f) {
        // A file that is there but cannot be opened must not be replaced by the next save.
        const int err = errno;
        if (ownFile && PathExists(path)) KeepOldFile = true;
        // A missing file is said by its name; any other failure with the system's reason.
        if (err == ENOENT) throw CInfo(0, path);
        throw CInfo(0, Named(path, host::ErrorText(err)));
    }
    struct stat st{};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        std::fclose(f);
        if (ownFile) KeepOldFile = true;
        throw CInfo(0, Named(path, host::ErrorText(err)));
    }
    // The file as it is read, not as a stat after it shows it: a save that finds another
    // file there knows that another program wrote it.
    if (ownFile) SavedStamp = StampOfStat(st);
    Archive ar(f, uint64_t(st.st_size));
    try {
        Serialize(ar);
    } catch (const ArchiveError& e) {
        std::fclose(f);
        if (ownFile) KeepOldFile = true;
        // A failed read is told by the system's message; a file that ends early or is
        // malformed by its path and what is wrong with it.
        if (e.FileAccess) throw CInfo(0, Named(path, e.SystemMessage));
        throw CInfo(0, path + " (" + e.what() + ")");
    } catch (const std::bad_alloc&) {
        // More entries than the memory holds: said with the file's name; the file stays.
        std::fclose(f);
        if (ownFile) KeepOldFile = true;
        throw CError(0, path);
    } catch (CError& e) {
        // Whatever else ends the program while the file is read names the file.
        std::fclose(f);
        if (ownFile) KeepOldFile = true;
        e.Reason += std::string(e.Reason.empty() ? "" : "\n") + "The database " + path + " was being read.";
        throw;
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    if (ownFile && Unsupported) KeepOldFile = true;
}

void CDatabase::LoadDatabase(const std::string& workFolder) {
    const std::string name = workFolder + "\\Data\\Database.ldb";
    const std::string path = host::ResolvePath(name.c_str());
    Loading = true;
    KeepOldFile = false;
    NamesUpdated = false;
    SavedDigests.clear();
    try {
        ReadFromFile(path, true);
        for (const CDatabaseEntry* e = FirstEntry; e; e = e->Next) SavedDigests.push_back(Digest(*e));
        Loading = false;
        // Rewrite a converted or renamed database at once, but never one that was not
        // read completely: the save would drop what could not be read.
        if (!KeepOldFile && Converted && EntryCount != 0 && SaveDatabase(workFolder))
            AppMessageBox(ConversionText(), host::MB_OK | host::MB_ICONASTERISK);
        if (!KeepOldFile && NamesUpdated && EntryCount != 0 && SaveDatabase(workFolder))
            AppMessageBox(GetString(IDS_UPDATE_DONE), host::MB_OK | host::MB_ICONASTERISK);
    } catch (const CInfo& info) {
        // Entries read before the damage: the save keeps the file aside and merges nothing.
        if (SavedDigests.empty())
            for (const CDatabaseEntry* e = FirstEntry; e; e = e->Next) SavedDigests.push_back(Digest(*e));
        info.Report();
    } catch (...) {
        Loading = false;
        throw;
    }
    Loading = false;
}

CDatabase::FileStamp CDatabase::StampOfStat(const struct stat& st) {
    FileStamp s;
    s.present = true;
    s.dev = uint64_t(st.st_dev);
    s.ino = uint64_t(st.st_ino);
    s.size = uint64_t(st.st_size);
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

CDatabase::FileStamp CDatabase::StampOf(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return FileStamp{};
    return StampOfStat(st);
}

void CDatabase::RememberAsSaved(const std::string& path) {
    SavedStamp = StampOf(path);
    SavedDigests.clear();
    for (const CDatabaseEntry* e = FirstEntry; e; e = e->Next) SavedDigests.push_back(Digest(*e));
}

CDatabase::Merge CDatabase::TakeInChangesOnDisk(const std::string& path) {
    // A file that is gone holds nothing to take in: the save makes it anew.
    if (!PathExists(path)) return Merge::Done;
    const FileStamp stamp = StampOf(path);
    CDatabase disk(Analyse);
    disk.Loading = true;
    try {
        disk.ReadFromFile(path, true);
    } catch (const CInfo& info) {
        info.Report();
        return Merge::Unreadable;
    } catch (const CError&) {
        CInfo(0, path + " (damaged entry)").Report();
        return Merge::Unreadable;
    }
    if (disk.KeepOldFile) return Merge::Unreadable;

    // Three lists: the file as this list last knew it (base), the file now (theirs), this
    // list (ours), each counted by digest, so that equal entries count as often as they
    // occur. Additions on either side are kept, both (two runs that happen to be equal
    // are two results). A removal on either side stays made; the same removal made on
    // both sides (both removed the duplicates) is made once.
    std::unordered_map<uint64_t, int> base, theirs, ourCount;
    for (uint64_t d : SavedDigests) ++base[d];
    std::vector<std::pair<const CDatabaseEntry*, uint64_t>> onDisk;
    for (const CDatabaseEntry* e = disk.FirstEntry; e; e = e->Next) {
        onDisk.emplace_back(e, Digest(*e));
        ++theirs[onDisk.back().second];
    }
    std::vector<CDatabaseEntry*> ours;
    std::vector<uint64_t> ourDigests;
    for (CDatabaseEntry* e = FirstEntry; e; e = e->Next) {
        ours.push_back(e);
        ourDigests.push_back(Digest(*e));
        ++ourCount[ourDigests.back()];
    }
    auto countOf = [](const std::unordered_map<uint64_t, int>& m, uint64_t d) {
        const auto i = m.find(d);
        return i == m.end() ? 0 : i->second;
    };
    // How many of each this list must lose (above 0) or gain (below 0).
    std::unordered_map<uint64_t, int> surplus;
    auto settle = [&](uint64_t d) {
        if (surplus.count(d)) return;
        const int b = countOf(base, d), o = countOf(ourCount, d) - b, t = countOf(theirs, d) - b;
        const int result = b + std::max(o, 0) + std::max(t, 0) + std::min(std::min(o, 0), std::min(t, 0));
        surplus[d] = countOf(ourCount, d) - result;
    };
    for (const auto& [d, n] : base) settle(d);
    for (const auto& [d, n] : theirs) settle(d);
    for (const auto& [d, n] : ourCount) settle(d);
    // What goes: entries that came from the file before ones added here, the last first.
    std::vector<bool> drop(ours.size(), false);
    size_t dropped = 0;
    for (bool takeNew : {false, true})
        for (size_t i = ours.size(); i-- > 0;) {
            int& left = surplus[ourDigests[i]];
            if (drop[i] || ours[i]->IsNew != takeNew || left <= 0) continue;
            --left;
            drop[i] = true;
            ++dropped;
        }
    // What comes: the other program's entries, in its order.
    std::vector<const CDatabaseEntry*> add;
    for (const auto& [e, d] : onDisk) {
        int& left = surplus[d];
        if (left >= 0) continue;
        ++left;
        add.push_back(e);
    }
    if (int64_t(EntryCount) - int64_t(dropped) + int64_t(add.size()) > MaxDatabaseEntries) return Merge::TooMany;
    for (size_t i = 0; i < ours.size(); ++i)
        if (drop[i]) UnlinkAndDelete(ours[i]);
    AdjustIndexEntrys();
    for (const CDatabaseEntry* from : add) {
        CDatabaseEntry* e = AppendEntry();
        AdjustIndexEntrys();
        static_cast<CBenchData&>(*e) = from->Record();
        e->ID = GetFreeID();
    }
    // The file as read is what this list now holds of it: a save that fails after this and
    // is made again takes in only what changed on disk since, not these entries a second time.
    SavedStamp = stamp;
    SavedDigests.clear();
    for (const auto& [e, d] : onDisk) SavedDigests.push_back(d);
    return Merge::Done;
}

bool CDatabase::SaveDatabase(const std::string& workFolder) {
    const std::string name = workFolder + "\\Data\\Database.ldb";
    const std::string path = host::ResolvePath(name.c_str());
    // A link stays a link: the file it names is replaced, and the lock and the temporary
    // are beside that file, where every program saving it looks for them.
    bool ok = host::MakeParentDirs(path.c_str());
    std::string target = ok ? host::SaveTarget(path) : std::string();
    ok = !target.empty();
    // A database that is not a regular file, or that the user may not write, is refused
    // before anything is made beside it (the lock) or moved aside.
    if (ok) {
        if (const int err = host::CheckSaveTarget(target)) {
            CInfo(1, Named(path, host::ErrorText(err))).Report();
            return false;
        }
    }
    std::unique_ptr<SaveLock> lock;
    if (ok) {
        lock = std::make_unique<SaveLock>(target + ".lock");
        ok = lock->Held();
        // A folder the user may not write is said as the database's; a lock name that is
        // no file, by its own name.
        if (!ok) {
            const int err = lock->Error() ? lock->Error() : EIO;
            const bool lockName = err == EISDIR || err == host::ENOTREGULAR;
            CInfo(1, Named(lockName ? target + ".lock" : path, host::ErrorText(err))).Report();
            return false;
        }
    }
    // Another program saved since this list was read or written: take in its changes
    // rather than overwrite them. A file that cannot be read is kept aside as after an
    // incomplete load.
    if (ok && !KeepOldFile && !(StampOf(target) == SavedStamp)) {
        switch (TakeInChangesOnDisk(target)) {
            case Merge::Done: break;
            case Merge::Unreadable: KeepOldFile = true; break;
            case Merge::TooMany:
                CInfo(1, path + " (with the entries another program saved meanwhile the database would hold more than " +
                             std::to_string(MaxDatabaseEntries) + ")")
                    .Report();
                return false;
        }
    }
    // A new file beside the old one, renamed over it once it is complete on disk.
    host::AtomicFile out;
    ok = ok && out.OpenPath(target);
    // A failure once the file is open is told with the system's message.
    const bool opened = ok;
    std::string failure;
    if (ok) {
        try {
            Archive ar(out.File());
            Serialize(ar);
            ar.Flush();
        } catch (const ArchiveError& e) {
            ok = false;
            failure = e.SystemMessage;
        } catch (...) {
            out.Abort();
            throw;
        }
    }
    // After an incomplete load the old file holds entries the list lacks: keep it aside.
    std::string kept;
    if (ok && KeepOldFile && PathExists(target)) {
        kept = FreeBackupName(target);
        if (kept.empty() || std::rename(target.c_str(), kept.c_str()) != 0) {
            if (!kept.empty()) failure = ArchiveError::SystemText(errno);
            kept.clear();
            ok = false;
        }
    }
    if (ok && !out.Commit()) {
        failure = ArchiveError::SystemText(out.Error());
        ok = false;
        if (!kept.empty()) std::rename(kept.c_str(), target.c_str());
        kept.clear();
    }
    if (!ok) {
        out.Abort();
        // The file and the system's reason; a lock that could not be taken by the name alone.
        if (!opened && out.Error()) failure = ArchiveError::SystemText(out.Error());
        CInfo(1, opened || out.Error() ? Named(path, failure) : path).Report();
        return false;
    }
    if (!kept.empty()) CInfo(2, "the file that could not be read is kept as " + kept).Report();
    KeepOldFile = false;  // what is on disk now is this list
    Modified = false;
    RememberAsSaved(target);
    return true;
}

// ---- entries ---------------------------------------------------------------------------

void CDatabase::AddDatabaseEntry(const CBenchData& record) {
    if (EntryCount >= MaxDatabaseEntries) {
        CInfo(2, GetString(IDS_MAX_ENTRIES)).Report();
        if (Loading) KeepOldFile = true;  // the file holds more than the list can take
        return;
    }
    if (Importing) {
        if (!ImportDuplicates && FindEqualEntry(record, 0) != -1) return;
        ++ImportedCount;
    }
    CDatabaseEntry* e = AppendEntry();
    AdjustIndexEntrys();
    if (!Loading) {
        e->IsNew = true;
        Modified = true;
    }
    static_cast<CBenchData&>(*e) = record;
    e->ID = GetFreeID();
}

void CDatabase::UnlinkAndDelete(CDatabaseEntry* e) {
    if (e->Prev) e->Prev->Next = e->Next;
    else FirstEntry = e->Next;
    if (e->Next) e->Next->Prev = e->Prev;
    delete e;
    --EntryCount;
}

void CDatabase::RemDatabaseEntry(CDatabaseEntry* entry) {
    if (!entry) throw CError(1, "CDatabase::RemDatabaseEntry");
    UnlinkAndDelete(entry);
    AdjustIndexEntrys();
    Modified = true;
}

int32_t CDatabase::RemoveDuplicates() {
    // Keeps the first of every group of equal entries, as repeated scans from the start
    // would, in one pass; fingerprints spare reading whole records that cannot be equal.
    std::vector<CDatabaseEntry*> entries;
    std::vector<uint64_t> prints;
    int32_t k = 0;
    for (CDatabaseEntry* e = FirstEntry; e && k < EntryCount; e = e->Next, ++k) {
        entries.push_back(e);
        prints.push_back(e->Fingerprint());
    }
    std::vector<bool> gone(entries.size(), false);
    int32_t removed = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (gone[i]) continue;
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (!gone[j] && prints[j] == prints[i] && entries[j]->Record() == entries[i]->Record()) {
                gone[j] = true;
                ++removed;
            }
        }
    }
    for (size_t j = 0; j < entries.size(); ++j)
        if (gone[j]) UnlinkAndDelete(entries[j]);
    if (removed) {
        AdjustIndexEntrys();
        Modified = true;
    }
    return removed;
}

int32_t CDatabase::FindEqualEntry(const CBenchData& record, int32_t start) const {
    if (start >= EntryCount) return -1;
    int32_t i = 0;
    for (const CDatabaseEntry* e = FirstEntry; e && i < EntryCount; e = e->Next, ++i)
        if (i >= start && e->Record() == record) return i;
    return -1;
}

bool CDatabase::GetEntryByID(int32_t id, CBenchData& out) {
    out = GetEntryPtrByID(id)->Record();
    return PassesFilter(out);
}

bool CDatabase::GetEntryByIndex(int32_t index, CBenchData& out) {
    out = GetEntryPtrByIndex(index)->Record();
    return PassesFilter(out);
}

void CDatabase::SetEntryByID(int32_t id, const CBenchData& record) {
    static_cast<CBenchData&>(*GetEntryPtrByID(id)) = record;
}

CDatabaseEntry* CDatabase::GetEntryPtrByID(int32_t id) {
    CDatabaseEntry* e = FirstEntry;
    for (int32_t i = 0; i < EntryCount; ++i, e = e->Next) {
        if (!e) throw CError(1, "CDatabase::GetEntryPtrByID #01");
        if (e->ID == id) return e;
    }
    throw CError(1, "CDatabase::GetEntryPtrByID #02");
}

CDatabaseEntry* CDatabase::GetEntryPtrByIndex(int32_t index) {
    CDatabaseEntry* e = FirstEntry;
    for (int32_t i = 0; i < EntryCount; ++i, e = e->Next) {
        if (!e) throw CError(1, "CDatabase::GetEntryPtrByIndex #01");
        if (e->Index == index) return e;
    }
    throw CError(1, "CDatabase::GetEntryPtrByIndex #02");
}

const CDatabaseEntry* CDatabase::FindEntry(int32_t id) const {
    int32_t i = 0;
    for (const CDatabaseEntry* e = FirstEntry; e && i < EntryCount; e = e->Next, ++i)
        if (e->ID == id) return e;
    return nullptr;
}

bool CDatabase::PassesFilter(const CBenchData& record) const {
    return !FilterOn || record.Settings == FilterSettings;
}

bool CDatabase::IsIDUsed(int32_t id) const { return FindEntry(id) != nullptr; }

int32_t CDatabase::GetFreeID() const {
    // With n entries one of 8000 ... 8000 + n is free; mark the used ones in one walk.
    std::vector<bool> used(size_t(EntryCount) + 1, false);
    int32_t i = 0;
    for (const CDatabaseEntry* e = FirstEntry; e && i < EntryCount; e = e->Next, ++i) {
        const int64_t slot = int64_t(e->ID) - FirstEntryID;
        if (slot >= 0 && slot <= EntryCount) used[size_t(slot)] = true;
    }
    for (size_t k = 0; k < used.size(); ++k)
        if (!used[k]) return FirstEntryID + int32_t(k);
    return FirstEntryID + EntryCount + 1;  // not reached: n entries fill at most n slots
}

CDatabaseEntry* CDatabase::AppendEntry() {
    if (EntryCount == 0 && FirstEntry) throw CError(1, "CDatabase::AppendEntry #01");
    CDatabaseEntry* last = EntryCount > 0 ? GetEntryPtrByIndex(EntryCount - 1) : nullptr;
    if (last && last->Next) throw CError(1, "CDatabase::AppendEntry #02");
    CDatabaseEntry* e = nullptr;
    try {
        e = new CDatabaseEntry;
    } catch (const std::bad_alloc&) {
        throw CError(0, "CDatabase::AppendEntry");
    }
    e->Prev = last;
    if (last) last->Next = e;
    else FirstEntry = e;
    ++EntryCount;
    return e;
}

void CDatabase::AdjustIndexEntrys() {
    CDatabaseEntry* e = FirstEntry;
    for (int32_t i = 0; i < EntryCount; ++i, e = e->Next) {
        if (!e) throw CError(1, "CDatabase::AdjustIndexEntrys");
        e->Index = i;
    }
}

int32_t CDatabase::ImportFile(const std::string& path, bool importDuplicates) {
    Importing = true;
    ImportedCount = 0;
    ImportDuplicates = importDuplicates;
    const std::string resolved = host::ResolvePath(path.c_str());
    try {
        ReadFromFile(resolved, false);
    } catch (const CInfo& info) {
        info.Report();
    } catch (...) {
        Importing = false;
        throw;
    }
    if (Converted && ImportedCount != 0) AppMessageBox(ConversionText(), host::MB_OK | host::MB_ICONASTERISK);
    Importing = false;
    return ImportedCount;
}

int32_t CDatabase::Import(bool importDuplicates) {
    char path[4096] = {};
    static const char kFilter[] = "Database Dateien (*.ldb)\0*.ldb\0";
    if (!host::OpenFileDialog(AppBoxOwner, "", kFilter, path, sizeof path)) {
        ImportedCount = -1;
        return -1;
    }
    return ImportFile(path, importDuplicates);
}
