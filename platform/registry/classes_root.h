#pragma once
// The classes root and the machine's classes (HKEY_LOCAL_MACHINE\Software\Classes) as the
// shared MIME database shows them, with the shipped icons as the default icons of types whose
// generic icon the program has one for.
namespace zt {

void startClassesRootModule();
void stopClassesRootModule();

} // namespace zt
