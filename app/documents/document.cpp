/*
 * Opens presentation documents: a name becomes an absolute path, the file is checked and parsed
 * into settings, and the document's resources and timeline are built from the path and those
 * settings. Loading passes a series of checks, and the first that fails leaves its reason in the
 * error text and gives null. Reading just the set id takes the same loading path without building
 * a document. Resolving a document folder to the file inside it is a separate function that opens
 * nothing.
 */
#include "app/documents/document.h"

#include <algorithm>

#include "app/app_texts.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/settings/settings_text.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/utf16.h"

namespace zt {

namespace {

// The path with '/' separators, made absolute against the current folder.
String absoluteDocumentPath(const String& name) {
    String path = name;
    std::replace(path.begin(), path.end(), u'\\', pathSeparator);
    // Only a leading separator counts as absolute, and backslashes have been turned by then, so
    // \shows\a.zpres is taken as /shows/a.zpres.
    if (path.empty() || path[0] != pathSeparator) path = joinPath(currentDirectory(false), path);
    return path;
}

bool isHighSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether bytes can be a settings text: no NUL anywhere, and a UTF-16 text (by its mark) whole:
// an even count of bytes and every surrogate paired.
bool isText(const Bytes& bytes) {
    const bool utf16 = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    // Without the FF FE mark the bytes count as single-byte units, where one zero byte is enough
    // to refuse the file.
    if (!utf16) return std::find(bytes.begin(), bytes.end(), 0) == bytes.end();
    if (bytes.size() % 2 != 0) return false;
    // Set while a high surrogate waits for its low half. D83D DE00 passes: the first unit sets it,
    // the second clears it. D83D 0041 fails at the second unit, and a text ending in D83D fails
    // after the loop.
    bool pending = false;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        // The low byte comes first, as the mark announced. The even size checked above keeps i + 1
        // inside the bytes.
        const uint16_t unit = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0 || (isLowSurrogate(unit) && !pending)) return false;
        if (pending && !isLowSurrogate(unit)) return false;
        pending = isHighSurrogate(unit);
    }
    return !pending;
}

// The settings of the document at path (absolute), or null with the reason in error.
Ref<SettingsDocument> loadDocumentSettings(const String& path, String& error) {
    error.clear();
    // Checked before the file test so that a folder is reported as not being a document rather
    // than as missing.
    if (directoryExists(path)) {
        error = appTexts::documentNotADocument;
        return nullptr;
    }
    if (!fileExists(path)) {
        error = appTexts::documentMissing;
        return nullptr;
    }
    Ref<FileStream> file = openFileForReading(path);
    if (!file) {
        error = appTexts::documentUnreadable;
        return nullptr;
    }
    Bytes bytes;
    try {
        const int64_t size = file->size();
        // Refused before any memory is reserved; the limit of 16,777,216 bytes also keeps the
        // later casts to 32 bits exact.
        if (size > appTexts::largestDocument) {
            error = appTexts::documentNotADocument;
            return nullptr;
        }
        bytes.resize(static_cast<std::size_t>(size));
        const int32_t count = static_cast<int32_t>(size);
        // A short read counts as unreadable, so a partly filled buffer is never parsed. An empty
        // file skips the read.
        if (count > 0 && file->read(bytes.data(), count - 1, 0, count) != count) error = appTexts::documentUnreadable;
    } catch (const Exception&) {
        error = appTexts::documentUnreadable;
    }
    if (!error.empty()) return nullptr;
    file.reset();
    if (!isText(bytes)) {
        error = appTexts::documentNotADocument;
        return nullptr;
    }
    Ref<MemoryStream> memory = MemoryStream::create();
    if (!bytes.empty()) memory->write(bytes.data(), static_cast<int32_t>(bytes.size()) - 1, 0, int32_t(bytes.size()));
    memory->seek(0);
    Utf8Text text;
    if (!readSettingsText(memory.get(), false, text)) {
        error = appTexts::documentUnreadable;
        return nullptr;
    }
    Ref<SettingsDocument> settings = Ref<SettingsDocument>::adopt(newSettingsDocument());
    SettingsLineReader reader(text);
    settings->parse(reader, settings.get());
    // Parsing alone does not make a document: the settings must contain the document section.
    if (!findSection(settings.get(), appTexts::documentSection)) {
        error = appTexts::documentNotADocument;
        return nullptr;
    }
    return settings;
}

} // namespace

Ref<Document> Document::open(const String& name, String& error) {
    const String path = absoluteDocumentPath(name);
    Ref<SettingsDocument> settings = loadDocumentSettings(path, error);
    if (!settings) return nullptr;
    Ref<Document> document = Ref<Document>::adopt(new Document);
    document->path_ = path;
    document->setId_ = readSetting(settings.get(), appTexts::documentSection, appTexts::setKey, String());
    document->resources_ = makeRef<ResourceContainer>(extractFilePath(path, false));
    document->timeline_ = makeRef<DocumentTimeline>(settings.get());
    // Moved last, because the set id and the timeline above are still read from the local
    // reference.
    document->settings_ = std::move(settings);
    return document;
}

// For callers that need no reason: a failure shows only as null.
Ref<Document> Document::openByPath(const String& path) {
    String error;
    return open(path, error);
}

Ref<Document> Document::openByName(const String& name, String& error) {
    return open(name, error);
}

bool Document::readSetId(const String& path, String& setId) {
    setId.clear();
    String error;
    Ref<SettingsDocument> settings = loadDocumentSettings(absoluteDocumentPath(path), error);
    if (!settings) return false;
    setId = readSetting(settings.get(), appTexts::documentSection, appTexts::setKey, String());
    // True means the document loaded; the id is still empty when the document has no such key.
    return true;
}

bool Document::attach(FormWindow* form, Document* document) {
    if (!document) return false;
    // Connects the timeline's notifications to the form. False is returned only when there is no
    // document.
    document->timeline_->setNotificationTarget(form);
    return true;
}

void Document::teardown() {
    // The timeline was built from the settings, so it is released before them.
    timeline_.reset();
    resources_.reset();
    settings_.reset();
    RefCountedObject::teardown();
}

// For show.zpres with a folder show.zpresd beside it, the result is
// show.zpresd/content/show/document.zpres if that file exists. The name comes back unchanged when
// it has another extension or that folder is absent.
String resolveDocumentFolder(const String& name) {
    const String extension = extractFileExt(name);
    String folder;
    if (sameTextIgnoringCase(extension, appTexts::documentExtension)) {
        folder = changeFileExt(name, appTexts::documentFolderExtension);
        if (!directoryExists(folder)) return name;
    } else if (extension == appTexts::documentFolderExtension) {
        folder = name;
    } else {
        return name;
    }
    const String file = joinPath(
        joinPath(joinPath(folder, appTexts::documentFolderInnerNames[0]), appTexts::documentFolderInnerNames[1]),
        appTexts::documentFileName);
    // When the inner file is absent, show.zpresd falls back to show.zpres, which is not checked
    // here; opening it reports whether it exists.
    return fileExists(file) ? file : changeFileExt(name, appTexts::documentFileExtension);
}

} // namespace zt
