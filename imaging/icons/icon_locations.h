#pragma once
// Icon locations turned into icon files: a path, and after its last comma either a minus sign
// and the name of an icon group (",-3": the group with id 3; ",-" the first group) or the
// ordinal of a group in resource order (",2": the third; a suffix that is no number, or a
// negative one, the first). A path without a comma is an icon or cursor file when its extension
// says so, else an executable or library whose default group is meant. Icon groups are rebuilt
// into icon files through the PE reader, never by loading the file as code.
//
// The system icon library is kept open for the whole run, shared by every thread under one
// lock: the user's copy when there is one, else the primary library, else the fallback, whose
// group numbers are then translated from the primary's.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "imaging/icons/icon_file.h"
#include "imaging/icons/pe_resources.h"

namespace zt {

// The path before the last comma and the icon after it; without a comma the whole text is the
// path and the answer false.
bool splitIconLocation(const String& location, String& path, String& icon);
// The location of the icon group with that id in the file ("path,-id").
String iconGroupLocation(const String& path, int32_t id);

// Null when the file cannot be opened or holds no such icon; the icon file carries the location
// as its name.
Ref<IconFile> resolveIconLocation(const String& location);
// The location's icon file, its entry that best fits the size (IconFile::bestEntry).
Ref<ImageHandle> loadIconAtSize(const String& location, int32_t width, int32_t height, bool stepDown);
// ".ico" and ".cur", without case.
bool isIconFileExtension(const String& extension);
// The primary library's icon numbers as the fallback library numbers them.
int32_t fallbackIconIndex(int32_t n);

// The icon group named name (byName), or else the ordinal-th one in resource order; null when
// there is none.
PeResourceEntry* findIconGroup(const PeResourceReader* reader, bool byName, const String& name, int32_t ordinal);

// The three library paths, macros unexpanded.
struct IconLibraryPaths {
    String primary;
    String alternative;
    String fallback;
};
// The shipped paths unless they were replaced.
IconLibraryPaths iconLibraryPaths();
// Replaces the paths (tests point them at libraries of their own) and closes the library, so
// that the next use opens what the new paths name.
void setIconLibraryPaths(const IconLibraryPaths& paths);

// Start creates the library's lock; stop closes the library and forgets its paths.
void startIconLocationModule();
void stopIconLocationModule();

} // namespace zt
