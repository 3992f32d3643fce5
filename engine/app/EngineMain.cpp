// The engine program: it takes no command line; everything comes from "config.cfg".
#include "app/WinMain.h"

int main() { return WinMain(nullptr, nullptr, "", 1); }
