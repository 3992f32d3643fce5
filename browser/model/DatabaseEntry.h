// One entry of the result database: a result record with its identifier and list position,
// linked to its neighbours. The database owns every entry.
#pragma once
#include <cstdint>

#include "BenchData.h"

class CDatabaseEntry : public CBenchData {
public:
    CDatabaseEntry() = default;
    CDatabaseEntry(const CDatabaseEntry&) = delete;
    CDatabaseEntry& operator=(const CDatabaseEntry&) = delete;

    // The record alone.
    const CBenchData& Record() const { return *this; }

    int32_t ID = 0;       // unique, 8000 or more once added
    int32_t Index = 0;    // list position, consecutive from 0
    bool IsNew = false;   // added since the program started
    CDatabaseEntry* Next = nullptr;
    CDatabaseEntry* Prev = nullptr;
};
