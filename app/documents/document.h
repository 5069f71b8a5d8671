#pragma once
// A presentation document: a settings text with a [document] section (docs/documents.md), its
// resource container over the document's folder, its set id and its timeline. Anything else, or
// a file over 16 MiB, is not a document: opening answers null with the reason, never more.
#include "app/documents/document_timeline.h"
#include "app/documents/resource_container.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/settings/settings_tree.h"

namespace zt {

class FormWindow;

class Document : public RefCountedObject {
public:
    static Ref<Document> openByPath(const String& path);
    // error: what failed (missing, not a document, unreadable); emptied on success.
    static Ref<Document> openByName(const String& name, String& error);
    // Reads only the set id of the document at path; false when it is not a document.
    static bool readSetId(const String& path, String& setId);
    // Makes the form the target of the document's segment notification; false without a document.
    static bool attach(FormWindow* form, Document* document);

    // The document file's absolute path, with '/' separators.
    const String& path() const { return path_; }
    SettingsDocument* settings() const { return settings_.get(); }
    ResourceContainer* resources() const { return resources_.get(); }
    const String& setId() const { return setId_; }
    // Documents never extract files: what a document could place in the folder the media
    // libraries load from would be native code that runs.
    bool fileExtraction() const { return false; }
    DocumentTimeline* timeline() const { return timeline_.get(); }

protected:
    void teardown() override;

private:
    Document() = default;
    static Ref<Document> open(const String& name, String& error);

    String path_;
    Ref<SettingsDocument> settings_;
    Ref<ResourceContainer> resources_;
    String setId_;
    Ref<DocumentTimeline> timeline_;
};

// The document file a name stands for in the folder form: a name with the document extension
// whose twin with the folder extension is a folder, or a name with the folder extension, gives
// the document file inside that folder; when that file is missing, the name with the
// document-file extension. Any other name comes back unchanged.
String resolveDocumentFolder(const String& name);

} // namespace zt
