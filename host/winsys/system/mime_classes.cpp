/*
 * Fills the registry's classes key from the desktop's shared MIME database, so that an extension
 * leads to its type and a type to an icon. The text files of the data folders are first gathered
 * into maps where the first entry for a name wins, so the order of folders and lines decides. Then
 * the key path is opened or made below the root, and extensions without a default value get their
 * type. A type's icon is looked up once, with the first such extension.
 */
#include "host/winsys/mime_classes.h"

#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "host/kernel/file_names.h"
#include "host/shell/special_folders.h"

namespace host {

namespace {

// Only A to Z change, whatever the locale, so the bytes of UTF-8 letters stay whole.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The lines of a database file; none when it is missing or too large.
std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    std::size_t read = 0;
    while (std::getline(file, line)) {
        // The line end counts too, and passing the limit drops the lines already read, so a file
        // is taken whole or not at all.
        read += line.size() + 1;
        if (read > maxMimeFileBytes) return {};
        // Done before the empty test, so that a line of just a carriage return is dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// "weight:type:*.ext[:flags]": the extension with its dot, or empty for another pattern.
bool readGlob(const std::string& line, std::string& type, std::string& extension) {
    // For "50:image/png:*.png" first is 2 and second is 12, which gives the type image/png and the
    // extension .png; the weight is not looked at.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) return false;
    type = line.substr(first + 1, second - first - 1);
    const std::size_t end = line.find(':', second + 1);
    const std::string pattern = line.substr(second + 1, end == std::string::npos ? end : end - second - 1);
    // The wildcard search starts at 1 to pass the leading star: "*.tar.gz" is taken, "*.[ch]" and
    // "*." are not.
    if (type.empty() || pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
        pattern.find_first_of("*?[", 1) != std::string::npos)
        return false;
    extension = pattern.substr(1);
    return true;
}

std::vector<uint8_t> stringData(const std::u16string& text) {
    // Each unit goes low byte first and a zero unit ends the text: "A" becomes the bytes 41 00 00
    // 00 in hex.
    std::vector<uint8_t> data;
    for (char16_t c : text) data.insert(data.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
    data.insert(data.end(), {0, 0});
    return data;
}

void setDefault(RegistryKeyNode& key, const std::u16string& text) {
    key.setValue(u"", REG_SZ, stringData(text));
}

// Names compare without case, so names that differ only in case are one key.
RegistryKeyNode& subKey(RegistryKeyNode& parent, const std::u16string& name) {
    std::shared_ptr<RegistryKeyNode> key = parent.findSubKey(name);
    return key ? *key : *parent.addSubKey(name);
}

} // namespace

MimeClassesStore::MimeClassesStore(std::u16string keyPath, std::vector<GenericIconLocation> iconLocations)
    : keyPath_(std::move(keyPath))
    , iconLocations_(std::move(iconLocations)) {}

void MimeClassesStore::load(RegistryKeyNode& root) {
    // By extension without case: the extension as first written and its type.
    std::map<std::string, std::pair<std::string, std::string>> types;
    std::map<std::string, std::string> genericIcons;
    for (const std::string& folder : xdgDataFolders()) {
        for (const std::string& line : fileLines(folder + "/mime/globs2")) {
            std::string type, extension;
            if (readGlob(line, type, extension)) types.try_emplace(asciiLower(extension), extension, type);
        }
        for (const std::string& line : fileLines(folder + "/mime/generic-icons")) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && colon > 0 && colon + 1 < line.size())
                genericIcons.try_emplace(line.substr(0, colon), line.substr(colon + 1));
        }
    }

    RegistryKeyNode* classes = &root;
    std::u16string name;
    // Runs one step past the end so that the last name is opened too; empty names from a leading
    // or doubled backslash are skipped.
    for (std::size_t i = 0; i <= keyPath_.size(); ++i) {
        if (i < keyPath_.size() && keyPath_[i] != u'\\') {
            name += keyPath_[i];
        } else if (!name.empty()) {
            classes = &subKey(*classes, name);
            name.clear();
        }
    }
    std::set<std::string> seenTypes;
    for (const auto& [folded, entry] : types) {
        const auto& [extension, type] = entry;
        RegistryKeyNode& key = subKey(*classes, wideName(extension));
        // A default value already there is kept, and the type is not marked as seen, so a later
        // extension can still bring its icon.
        if (key.findValue(u"")) continue;
        setDefault(key, wideName(type));
        if (!seenTypes.insert(type).second) continue;
        // Without an entry of its own a type's generic icon is its media type's.
        const auto listed = genericIcons.find(type);
        // For image/png without an entry this is image-x-generic.
        const std::string icon =
            listed != genericIcons.end() ? listed->second : type.substr(0, type.find('/')) + "-x-generic";
        const std::u16string* location = nullptr;
        // The last match counts when an icon is listed twice; one without a location gives the
        // type no DefaultIcon here.
        for (const GenericIconLocation& known : iconLocations_)
            if (known.first == icon) location = &known.second;
        if (location) setDefault(subKey(subKey(*classes, wideName(type)), u"DefaultIcon"), *location);
    }
}

} // namespace host
