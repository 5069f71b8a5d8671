#pragma once
// The classes root answered from the shared MIME database of the XDG data folders (the globs2
// and generic-icons files that update-mime-database writes into each folder's mime/): ".png" is
// a key whose default value is its MIME type, and "<type>\DefaultIcon" a key whose default value
// is the icon location the program gives the type's generic icon (none when it gives none). A
// folder earlier in xdgDataFolders wins, and within a folder the heavier glob. Only patterns of
// a star, a dot and a plain extension count. Read-only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/winsys/registry.h"

namespace host {

// A generic icon's name ("image-x-generic") and the DefaultIcon value given for it.
using GenericIconLocation = std::pair<std::string, std::u16string>;

class MimeClassesStore : public RegistryStore {
public:
    // keyPath: where the classes lie below the root ('\' between names): empty for
    // HKEY_CLASSES_ROOT, "Software\Classes" for HKEY_LOCAL_MACHINE.
    MimeClassesStore(std::u16string keyPath, std::vector<GenericIconLocation> iconLocations);
    bool writable() const override { return false; }
    void load(RegistryKeyNode& root) override;
    void save(const RegistryKeyNode&) override {}

private:
    std::u16string keyPath_;
    std::vector<GenericIconLocation> iconLocations_;
};

// The database files are a few hundred kilobytes; larger ones are not read.
constexpr std::size_t maxMimeFileBytes = 4u << 20;

} // namespace host
