// The switches of the headless backend that the host's common part consults as well: the
// stepping clock, the fixed system time, the fault injection and the hold of the periodic
// callbacks (the environment's names are in headless.h).
#pragma once
#include <cstdint>
#include <string>

#include "../hostfwd.h"

namespace host::headless {

void SetClockStep(int64_t ticksPerRead);   // 0: the real clock
bool ClockStep(int64_t* step);
int64_t SteppedCounter();
void AdvanceClock(int64_t ticks);
void SetFixedSystemTime(const SystemTime* st);   // null: the real time
bool FixedSystemTime(SystemTime* st);

// LUMENFALL_FAIL (or SetFailures) names the services that fail, comma-separated; each such
// service asks FailNow before it does its work.
void SetFailures(const std::string& commaList);
bool FailNow(const char* service);

// While held, the periodic callbacks (StartPeriodicCallback) keep running but call nothing:
// a program that waits for them must not wait forever.
void HoldPeriodicCallbacks(bool hold);
bool PeriodicCallbacksHeld();

}  // namespace host::headless
