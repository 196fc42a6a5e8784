// A library that takes the name of one of the system's and is none of it: the
// test that plants it beside the program checks that the program never loads
// it for the system's.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
