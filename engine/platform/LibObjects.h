// The engine's library objects: created by the entry in a fixed order and destroyed in
// reverse; null outside a run of the program (tests create the ones they need).
#pragma once

#include "platform/MemoryManager.h"
#include "platform/MouseKeyboard.h"
#include "platform/NormalWin.h"

class FileSelect;
class SoundSystem;

extern NormalWin* LibNormalWin;
extern MemoryManager* LibMemory;
extern MouseKeyboard* LibInput;
extern FileSelect* LibFileSelect;
extern ErrorBase* LibErrorBase;
extern SoundSystem* LibSound;
