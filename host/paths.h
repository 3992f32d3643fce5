// The system's file names ("scn\demo\demo.lws", "\Data\Database.ldb") as POSIX paths.
// Backslashes become slashes, a leading one means the working folder, and every part is
// matched case-insensitively against what exists, so files written on a case-blind
// system are found. Parts that do not exist yet keep the case they were given.
#pragma once
#include <cstdio>
#include <string>

namespace host {

std::string ResolvePath(const char* systemName);
// fopen through ResolvePath.
FILE* OpenFile(const char* systemName, const char* mode);
bool FileExists(const char* systemName);
bool RemoveFile(const char* systemName);
// Creates the folders of a path that do not exist yet (not the last part).
bool MakeParentDirs(const char* systemName);
// Writes a file whole: to a temporary name beside it, then renamed over it, so a
// crash never leaves a truncated file. False (and the old file untouched) on failure.
bool WriteFileAtomic(const char* systemName, const void* data, size_t size);

}  // namespace host
