/*
 * Keeps a whole file tree in one sorted map from absolute path to node, with open files and
 * running searches in two more maps keyed by handle number. Paths are brought into one normal form
 * before they are looked up, so different spellings reach the same node. A node and the handles
 * opened on it share the same bytes, so a write through one handle shows in the others and in
 * content(). A refused call returns false, -1 or an invalid value and leaves the reason in the
 * last error.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "foundation/files/paths.h"
#include "host/kernel/errors.h"

namespace zt::test {

namespace {

// Returns false so that a refusal fits in one return statement; methods with another failure value
// call it first and then return their own.
bool fail(uint32_t error) {
    host::SetLastError(error);
    return false;
}

} // namespace

// The system is only pointed to, so it must outlive the installation. Nested installations have to
// end in reverse order, or an outdated pointer is put back.
MemoryFileSystem::Installation::Installation(MemoryFileSystem& system)
    : previous_(fileSystemClass) {
    fileSystemClass = &system;
}

MemoryFileSystem::Installation::~Installation() {
    fileSystemClass = previous_;
}

MemoryFileSystem::MemoryFileSystem() {
    // Without this node createFolder and openFile would find no parent for a path such as "/a".
    nodes_[u"/"].folder = true;
}

// Splits the path into steps and joins the kept ones again. With "/x" as current folder,
// "a//./b/../c" becomes "/x/a//./b/../c", keeps x, a and c, and gives "/x/a/c". An empty path
// gives the current folder.
String MemoryFileSystem::normal(const String& path) const {
    String text = path.empty() || !isPathSeparator(path[0]) ? current_ + u"/" + path : path;
    std::vector<String> parts;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = i;
        while (end < text.size() && !isPathSeparator(text[end])) ++end;
        const String part = text.substr(i, end - i);
        if (part == u"..") {
            // At the root there is nothing to drop, so a surplus ".." is ignored.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    String out;
    for (const String& part : parts) out += u"/" + part;
    return out.empty() ? u"/" : out;
}

// Expects the normal form, which has at least one separator. "/a/b" is cut at 2 and gives "/a";
// "/a" and "/" are both cut at 0 and give "/".
String MemoryFileSystem::parentOf(const String& path) {
    const std::size_t cut = path.rfind(u'/');
    return cut == 0 ? u"/" : path.substr(0, cut);
}

bool MemoryFileSystem::failing(Operation operation) {
    const auto found = failures_.find(operation);
    if (found == failures_.end()) return false;
    host::SetLastError(found->second);
    return true;
}

// The pointer stays valid while other paths come and go, since map nodes do not move, but not
// after this path is erased.
MemoryFileSystem::Node* MemoryFileSystem::node(const String& path) {
    const auto found = nodes_.find(normal(path));
    return found == nodes_.end() ? nullptr : &found->second;
}

MemoryFileSystem::Handle* MemoryFileSystem::handle(FileHandle file) {
    const auto found = handles_.find(file);
    if (found == handles_.end()) {
        host::SetLastError(host::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// Sums over the nodes, so bytes that only the handles of a deleted file still hold are not
// counted. Folders have no data.
int64_t MemoryFileSystem::storedBytes() const {
    int64_t total = 0;
    for (const auto& [path, n] : nodes_)
        if (n.data) total += static_cast<int64_t>(n.data->size());
    return total;
}

void MemoryFileSystem::addFolder(const String& path) {
    // Climbs towards the root until it meets an existing path: with "/a" present, "/a/b/c" adds
    // "/a/b/c" and then "/a/b".
    for (String folder = normal(path); !nodes_.count(folder); folder = parentOf(folder)) nodes_[folder].folder = true;
}

void MemoryFileSystem::addFile(const String& path, const Bytes& content, uint32_t attributes) {
    const String name = normal(path);
    addFolder(parentOf(name));
    // The node gets new bytes instead of having the old ones overwritten, so handles already open
    // keep the former content.
    nodes_[name] = Node{false, attributes, std::make_shared<Bytes>(content)};
}

std::optional<Bytes> MemoryFileSystem::content(const String& path) const {
    const auto found = nodes_.find(normal(path));
    if (found == nodes_.end() || found->second.folder) return std::nullopt;
    return *found->second.data;
}

bool MemoryFileSystem::exists(const String& path) const {
    return nodes_.count(normal(path)) != 0;
}

void MemoryFileSystem::injectFailure(Operation operation, uint32_t error) {
    failures_[operation] = error;
}

String MemoryFileSystem::moduleFileName(host::HMODULE module) {
    if (module) return {};
    return executable_;
}

bool MemoryFileSystem::setCurrentDirectory(const String& path) {
    const Node* n = node(path);
    if (!n || !n->folder) return fail(host::ERROR_PATH_NOT_FOUND);
    current_ = normal(path);
    return true;
}

FileHandle MemoryFileSystem::findFirst(const String& pattern, FindData& data) {
    std::size_t cut = pattern.size();
    while (cut > 0 && !isPathSeparator(pattern[cut - 1])) --cut;
    const String folder = normal(pattern.substr(0, cut));
    const String wildcard = pattern.substr(cut);
    const Node* parent = node(folder);
    if (!parent || !parent->folder) {
        fail(host::ERROR_PATH_NOT_FOUND);
        return host::INVALID_HANDLE_VALUE;
    }
    Search search;
    const auto add = [&](const String& name, const Node& n) {
        if (!host::matchesWildcard(name, wildcard)) return;
        search.entries.emplace_back();
        host::fillFindData(search.entries.back(), name, n.folder ? host::FILE_ATTRIBUTE_DIRECTORY : n.attributes,
                           n.data ? n.data->size() : 0, 0);
    };
    add(u".", *parent);
    add(u"..", *parent);
    // Only direct children count: for "/a/" that takes "/a/b" but not "/a/b/c", which has a
    // separator after the prefix. The root already ends in one and must not get a second.
    const String prefix = folder == u"/" ? folder : folder + u"/";
    for (const auto& [path, n] : nodes_)
        if (path.size() > prefix.size() && path.starts_with(prefix) && path.find(u'/', prefix.size()) == String::npos)
            add(path.substr(prefix.size()), n);
    if (search.entries.empty()) {
        fail(host::ERROR_FILE_NOT_FOUND);
        return host::INVALID_HANDLE_VALUE;
    }
    data = search.entries[0];
    // The first entry goes out with this call, so findNext continues at 1. The entries are a
    // snapshot; later changes to the tree do not reach a running search.
    search.next = 1;
    // Searches and files draw numbers from one counter but live in separate maps, so closeHandle
    // refuses a search handle as invalid.
    const FileHandle id = nextHandle_++;
    searches_[id] = std::move(search);
    return id;
}

bool MemoryFileSystem::findNext(FileHandle search, FindData& data) {
    const auto found = searches_.find(search);
    if (found == searches_.end()) return fail(host::ERROR_INVALID_HANDLE);
    Search& s = found->second;
    if (s.next >= s.entries.size()) return fail(host::ERROR_NO_MORE_FILES);
    data = s.entries[s.next++];
    return true;
}

bool MemoryFileSystem::findClose(FileHandle search) {
    return searches_.erase(search) == 1 || fail(host::ERROR_INVALID_HANDLE);
}

uint32_t MemoryFileSystem::attributes(const String& path) {
    const Node* n = node(path);
    if (!n) {
        fail(host::ERROR_FILE_NOT_FOUND);
        return host::INVALID_FILE_ATTRIBUTES;
    }
    return n->folder ? host::FILE_ATTRIBUTE_DIRECTORY | (n->attributes & host::FILE_ATTRIBUTE_READONLY) : n->attributes;
}

bool MemoryFileSystem::setAttributes(const String& path, uint32_t attributes) {
    Node* n = node(path);
    if (!n) return fail(host::ERROR_FILE_NOT_FOUND);
    // Whether a node is a folder is held in its own flag, so the directory bit is dropped here and
    // attributes() adds it back. If no bit remains, the value becomes FILE_ATTRIBUTE_NORMAL.
    n->attributes = attributes & ~host::FILE_ATTRIBUTE_DIRECTORY;
    if (n->attributes == 0) n->attributes = host::FILE_ATTRIBUTE_NORMAL;
    return true;
}

bool MemoryFileSystem::createFolder(const String& path, host::SECURITY_ATTRIBUTES*) {
    if (failing(Operation::createFolder)) return false;
    const String name = normal(path);
    if (nodes_.count(name)) return fail(host::ERROR_ALREADY_EXISTS);
    const Node* parent = node(parentOf(name));
    if (!parent || !parent->folder) return fail(host::ERROR_PATH_NOT_FOUND);
    nodes_[name].folder = true;
    return true;
}

bool MemoryFileSystem::removeFolder(const String& path) {
    if (failing(Operation::removeFolder)) return false;
    const String name = normal(path);
    const auto found = nodes_.find(name);
    if (found == nodes_.end()) return fail(host::ERROR_FILE_NOT_FOUND);
    if (!found->second.folder || name == u"/") return fail(host::ERROR_DIRECTORY);
    if (found->second.attributes & host::FILE_ATTRIBUTE_READONLY) return fail(host::ERROR_ACCESS_DENIED);
    const auto after = std::next(found);
    if (after != nodes_.end() && after->first.starts_with(name + u"/")) return fail(host::ERROR_DIR_NOT_EMPTY);
    nodes_.erase(found);
    return true;
}

FileHandle MemoryFileSystem::openFile(const String& name, uint32_t access, uint32_t share, host::SECURITY_ATTRIBUTES*,
                                      uint32_t creation, uint32_t, FileHandle) {
    const auto refuse = [](uint32_t error) {
        host::SetLastError(error);
        return host::INVALID_HANDLE_VALUE;
    };
    if (failing(Operation::open)) return host::INVALID_HANDLE_VALUE;
    const String path = normal(name);
    Node* n = node(path);
    if (n && n->folder) return refuse(host::ERROR_ACCESS_DENIED);
    if (!n && creation == host::OPEN_EXISTING) return refuse(host::ERROR_FILE_NOT_FOUND);
    if (n && (access & host::GENERIC_WRITE) && (n->attributes & host::FILE_ATTRIBUTE_READONLY))
        return refuse(host::ERROR_ACCESS_DENIED);
    // Compares the request with every handle open on this path. It comes before creating or
    // emptying the file, so a refused open changes nothing.
    for (const auto& [id, h] : handles_)
        if (h.path == path && host::shareConflict(h.access, h.share, access, share))
            return refuse(host::ERROR_SHARING_VIOLATION);
    if (!n) {
        const Node* parent = node(parentOf(path));
        if (!parent || !parent->folder) return refuse(host::ERROR_PATH_NOT_FOUND);
        n = &(nodes_[path] = Node{false, host::FILE_ATTRIBUTE_NORMAL, std::make_shared<Bytes>()});
    } else if (creation == host::CREATE_ALWAYS) {
        // Empties the shared bytes in place, so handles already open on the file see it shrink
        // too. Its attributes stay.
        n->data->clear();
    }
    const FileHandle id = nextHandle_++;
    handles_[id] = Handle{path, n->data, 0, access, share};
    host::SetLastError(host::ERROR_SUCCESS);
    return id;
}

FileHandle MemoryFileSystem::openFileBeneath(const String& folder, const String& name, uint32_t access,
                                             uint32_t share) {
    if (name.empty()) {
        host::SetLastError(host::ERROR_PATH_NOT_FOUND);
        return host::INVALID_HANDLE_VALUE;
    }
    // Refuses a leading separator and any step that is exactly "..", even where the path would
    // stay inside, as in "a/../b". A name like "a..b" passes, because whole steps are compared.
    bool climbs = isPathSeparator(name[0]);
    for (std::size_t i = 0; i <= name.size() && !climbs;) {
        std::size_t end = i;
        while (end < name.size() && !isPathSeparator(name[end])) ++end;
        climbs = name.compare(i, end - i, u"..") == 0;
        i = end + 1;
    }
    if (climbs) {
        host::SetLastError(host::ERROR_INVALID_NAME);
        return host::INVALID_HANDLE_VALUE;
    }
    return openFile(folder + u"/" + name, access, share, nullptr, host::OPEN_EXISTING, 0, 0);
}

int64_t MemoryFileSystem::fileSize(FileHandle file) {
    const Handle* h = handle(file);
    // The handle is checked before the injected failure, so an unknown handle reports
    // ERROR_INVALID_HANDLE even while a failure is set. The other handle operations keep this
    // order.
    if (!h || failing(Operation::size)) return -1;
    return static_cast<int64_t>(h->data->size());
}

bool MemoryFileSystem::closeHandle(FileHandle file) {
    // After an injected failure the handle stays open and still counts in openHandleCount().
    if (!handle(file) || failing(Operation::close)) return false;
    handles_.erase(file);
    return true;
}

bool MemoryFileSystem::deleteFile(const String& path) {
    if (failing(Operation::deleteFile)) return false;
    const String name = normal(path);
    const auto found = nodes_.find(name);
    if (found == nodes_.end()) return fail(host::ERROR_FILE_NOT_FOUND);
    if (found->second.folder || (found->second.attributes & host::FILE_ATTRIBUTE_READONLY))
        return fail(host::ERROR_ACCESS_DENIED);
    // One handle opened without FILE_SHARE_DELETE blocks the deletion. Otherwise the path vanishes
    // at once, while open handles keep the bytes alive and can go on using them.
    for (const auto& [id, h] : handles_)
        if (h.path == name && !(h.share & host::FILE_SHARE_DELETE)) return fail(host::ERROR_SHARING_VIOLATION);
    nodes_.erase(found);
    return true;
}

int64_t MemoryFileSystem::seek(FileHandle file, int64_t distance, uint32_t origin) {
    Handle* h = handle(file);
    if (!h || failing(Operation::seek)) return -1;
    const int64_t base = origin == host::FILE_BEGIN     ? 0
                         : origin == host::FILE_CURRENT ? h->position
                                                        : static_cast<int64_t>(h->data->size());
    // An origin beyond FILE_END took the size as its base above and is turned away here. A
    // position past the end is allowed; one before the start is not, and the old position then
    // stays.
    if (origin > host::FILE_END || base + distance < 0) {
        fail(host::ERROR_INVALID_PARAMETER);
        return -1;
    }
    h->position = base + distance;
    return h->position;
}

bool MemoryFileSystem::setEndOfFile(FileHandle file) {
    Handle* h = handle(file);
    if (!h || failing(Operation::setEnd)) return false;
    if (!(h->access & host::GENERIC_WRITE)) return fail(host::ERROR_ACCESS_DENIED);
    // Only growth is held against the capacity, so a file can be cut shorter even on a full disk.
    const int64_t growth = h->position - static_cast<int64_t>(h->data->size());
    if (capacity_ && growth > 0 && storedBytes() + growth > *capacity_) return fail(host::ERROR_DISK_FULL);
    h->data->resize(static_cast<std::size_t>(h->position));
    return true;
}

bool MemoryFileSystem::read(FileHandle file, void* buffer, uint32_t count, uint32_t& countRead) {
    countRead = 0;
    Handle* h = handle(file);
    if (!h || failing(Operation::read)) return false;
    if (!(h->access & host::GENERIC_READ)) return fail(host::ERROR_ACCESS_DENIED);
    const auto size = static_cast<int64_t>(h->data->size());
    // Past the end this is 0, and the read succeeds with no bytes. With size 10 and position 7, a
    // request for 8 gets 3.
    const int64_t available = std::max<int64_t>(0, size - h->position);
    countRead = static_cast<uint32_t>(std::min<int64_t>(count, available));
    if (countRead > 0) std::memcpy(buffer, h->data->data() + h->position, countRead);
    h->position += countRead;
    return true;
}

bool MemoryFileSystem::write(FileHandle file, const void* buffer, uint32_t count, uint32_t& countWritten) {
    countWritten = 0;
    Handle* h = handle(file);
    if (!h || failing(Operation::write)) return false;
    if (!(h->access & host::GENERIC_WRITE)) return fail(host::ERROR_ACCESS_DENIED);
    uint32_t taking = shortWrite_ ? std::min(count, *shortWrite_) : count;
    const auto size = static_cast<int64_t>(h->data->size());
    // Overwriting existing bytes costs no space; only the part past the current end counts,
    // including a gap left by seeking beyond it.
    const int64_t growth = std::max<int64_t>(size, h->position + taking) - size;
    const bool full = capacity_ && storedBytes() + growth > *capacity_;
    if (full) {
        // The file may reach its size plus the free space. With capacity 10, a single file of 8
        // bytes and 5 to write at position 8, the end allowed is 10: 2 bytes are written and the
        // call fails with ERROR_DISK_FULL. If the position lies past that end, nothing is written.
        const int64_t allowedEnd = size + std::max<int64_t>(0, *capacity_ - storedBytes());
        taking = static_cast<uint32_t>(std::clamp<int64_t>(allowedEnd - h->position, 0, taking));
    }
    if (taking > 0) {
        if (h->position + taking > size) h->data->resize(static_cast<std::size_t>(h->position + taking));
        std::memcpy(h->data->data() + h->position, buffer, taking);
    }
    h->position += taking;
    countWritten = taking;
    return !full || fail(host::ERROR_DISK_FULL);
}

bool MemoryFileSystem::copyFile(const String& source, const String& destination, bool failIfExists) {
    const Node* from = node(source);
    if (!from || from->folder) return fail(host::ERROR_FILE_NOT_FOUND);
    const String to = normal(destination);
    const Node* existing = node(to);
    if (existing && (failIfExists || existing->folder)) return fail(host::ERROR_FILE_EXISTS);
    const Node* parent = node(parentOf(to));
    if (!parent || !parent->folder) return fail(host::ERROR_PATH_NOT_FOUND);
    // Copies the bytes themselves, so later writes to one file do not show in the other.
    nodes_[to] = Node{false, from->attributes, std::make_shared<Bytes>(*from->data)};
    return true;
}

bool MemoryFileSystem::replaceFile(const String& replaced, const String& replacement) {
    const String from = normal(replacement);
    const String to = normal(replaced);
    const auto source = nodes_.find(from);
    if (source == nodes_.end() || source->second.folder) return fail(host::ERROR_FILE_NOT_FOUND);
    const Node* existing = node(to);
    if (existing && (existing->folder || (existing->attributes & host::FILE_ATTRIBUTE_READONLY)))
        return fail(host::ERROR_ACCESS_DENIED);
    // Taken before the erase, which destroys the source node; this also keeps the file when both
    // paths are the same. An existing target passes on its attributes, while the content comes
    // from the replacement.
    Node moved = source->second;
    if (existing) moved.attributes = existing->attributes;
    nodes_.erase(source);
    nodes_[to] = std::move(moved);
    return true;
}

} // namespace zt::test
