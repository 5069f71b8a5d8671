#pragma once
// Makes the shell's dialogs reachable as the program reaches the system's: the file-open and
// file-save dialog classes in CoCreateInstance's table, SHCreateItemFromParsingName as an entry
// of "shell32" (found by GetProcAddress, so a test can hide it), and the dialogs' window classes.
namespace host {

// Later calls do nothing.
void registerShellDialogs();

} // namespace host
