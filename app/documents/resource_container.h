#pragma once
// The named files of a document. Names are relative to the document's folder, with '/' or '\'
// as separators, and never reach outside it: absolute names, drive and share forms, ".." steps
// and NUL characters are refused, and files open beneath the folder, so that no symbolic link
// leads out of it (FileStream::openBeneath). A name that is missing exactly is matched component
// by component ignoring case, as documents written on Windows name files in any case. Refusals
// and matches are logged; a refused name behaves as a missing one.
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/file_stream.h"

namespace zt {

enum class ResourceNameCheck { accepted, empty, absolute, driveOrShare, parentStep, nulCharacter };

// Checks a name and gives its relative form with '/' separators, without "." or empty steps.
ResourceNameCheck checkResourceName(const String& name, String& relative);

class ResourceContainer : public RefCountedObject {
public:
    // folder: the document's folder, absolute.
    explicit ResourceContainer(String folder)
        : folder_(std::move(folder)) {}
    const String& folder() const { return folder_; }

    // The resource's content, or null when it is missing or refused.
    Ref<Stream> open(const String& name);
    bool exists(const String& name);
    // The resource's absolute path as found; empty when it is missing or refused.
    String resolve(const String& name);

private:
    // The open file and its relative name as found, or null.
    Ref<FileStream> openFound(const String& name, String& found);
    // The relative name whose every component matches one of the folder ignoring case (an
    // exact match first); empty when a component has none.
    String matchIgnoringCase(const String& relative);

    String folder_;
};

} // namespace zt
