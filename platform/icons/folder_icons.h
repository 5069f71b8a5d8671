#pragma once
// Folders with icons of their own, as folders copied from Windows carry them: a folder marked
// read-only or system that holds the folder settings file names its icon (a location, a file
// and an index, or a class whose default icon it takes) and its display name ("@module,-id":
// that string of the module, read as data).
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/settings/settings_tree.h"

namespace zt {

// The folder's settings when it is customised; null otherwise.
Ref<SettingsDocument> customFolderSettings(const String& folder);
// The icon the settings name; empty when they name none.
String folderSettingsIcon(const SettingsDocument& settings);
// The display name the settings give; empty when they give none or it cannot be read.
String folderSettingsDisplayName(const SettingsDocument& settings);

// A drive root: its drive's icon; a customised folder: its icon, else the default folder's;
// any other folder: the default folder's.
String shellFolderIconLocation(const String& folder);
// The icon and the display name (empty when there is none): true for a drive root with a known
// icon and for a customised folder with an icon of its own.
bool shellFolderIconAndName(const String& folder, String& location, String& displayName);

} // namespace zt
