/*
 * Defines the shared library object pointers, each null until something assigns it.
 */
#include "platform/LibObjects.h"

NormalWin* LibNormalWin = nullptr;
MemoryManager* LibMemory = nullptr;
MouseKeyboard* LibInput = nullptr;
FileSelect* LibFileSelect = nullptr;
ErrorBase* LibErrorBase = nullptr;
SoundSystem* LibSound = nullptr;
