/*
 * Keeps a registry in memory as one tree of named nodes per predefined root, loaded from that
 * root's store on first use and saved through it after each change. Calls turn a key into a Target
 * with resolve, check the rights involved, walk the path below it and then read or change the
 * node. Opened keys live in a handle table that shares ownership of the nodes, so a deleted key
 * stays in memory while a handle holds it, but is marked and refused. One non-recursive mutex
 * guards all of this, and the stores run while it is held.
 */
#include "host/winsys/registry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "host/kernel/code_pages.h"

namespace host {

namespace {

constexpr HKEY predefinedRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                                    HKEY_CURRENT_CONFIG};
// Doubles as the not-found result of rootIndex, so it is no valid index into Registry::roots.
constexpr std::size_t rootCount = std::size(predefinedRoots);
constexpr HKEY firstKeyHandle = 0x1000;
constexpr HKEY keyHandleStep = 4;
// Asking for any of these rights makes the request fail on a root whose store is read-only.
constexpr REGSAM writeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// The default stores: HKEY_CURRENT_USER keeps its keys in memory, the other roots are empty.
class DefaultStore : public RegistryStore {
public:
    explicit DefaultStore(bool writable)
        : writable_(writable) {}
    bool writable() const override { return writable_; }
    void load(RegistryKeyNode&) override {}
    void save(const RegistryKeyNode&) override {}

private:
    bool writable_;
};

std::unique_ptr<RegistryStore> defaultStore(HKEY root) {
    return std::make_unique<DefaultStore>(root == HKEY_CURRENT_USER);
}

struct Root {
    std::unique_ptr<RegistryStore> store;
    // Null until the root is first used.
    std::shared_ptr<RegistryKeyNode> keys;
};

struct OpenKey {
    // Index into Registry::roots, needed to find the store that saves changes made through this
    // handle.
    std::size_t root;
    // Shared with the tree, so the node outlives its removal and its deleted mark can still be
    // read.
    std::shared_ptr<RegistryKeyNode> node;
    REGSAM access;
};

struct Registry {
    std::mutex lock;
    Root roots[rootCount];
    std::map<HKEY, OpenKey> handles;
    // Handles are never reused, so a closed one stays invalid.
    HKEY nextHandle = firstKeyHandle;
    // Null until setRegistryKeyWriter sets one; while it is null, saveKey answers
    // ERROR_NOT_SUPPORTED.
    RegistryKeyWriter writer = nullptr;

    Registry() {
        for (std::size_t i = 0; i < rootCount; ++i) roots[i].store = defaultStore(predefinedRoots[i]);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

std::u16string upper(const std::u16string& text) {
    std::u16string out = text;
    CharUpperBuffW(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

bool sameName(const std::u16string& a, const std::u16string& b) {
    // The cheap length test comes first; it rejects no match, because CharUpperBuffW converts in
    // place and keeps the length.
    return a.size() == b.size() && upper(a) == upper(b);
}

std::u16string textOf(const char16_t* text) {
    return text ? text : u"";
}

void markDeleted(RegistryKeyNode& node) {
    // Handles into a tree that is being replaced keep their nodes alive, so the mark must reach
    // every node for resolve to refuse them all.
    node.deleted = true;
    for (const auto& sub : node.subKeys) markDeleted(*sub);
}

// The node that holds child, searched from node down; null when it is not there.
RegistryKeyNode* parentOf(RegistryKeyNode& node, const RegistryKeyNode* child) {
    for (const auto& sub : node.subKeys) {
        if (sub.get() == child) return &node;
        if (RegistryKeyNode* found = parentOf(*sub, child)) return found;
    }
    return nullptr;
}

// Copies the whole branch without sharing nodes, so the copy can be read after the lock is
// released. The deleted mark is not carried over.
std::shared_ptr<RegistryKeyNode> copyOf(const RegistryKeyNode& node) {
    auto copy = std::make_shared<RegistryKeyNode>();
    copy->name = node.name;
    copy->values = node.values;
    for (const auto& sub : node.subKeys) copy->subKeys.push_back(copyOf(*sub));
    return copy;
}

std::vector<std::u16string> splitKeyPath(const char16_t* path) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (const char16_t* c = path; c && *c; ++c) {
        if (*c != u'\\') {
            name += *c;
        } else if (!name.empty()) {
            names.push_back(std::move(name));
            name.clear();
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

std::size_t rootIndex(HKEY key) {
    return static_cast<std::size_t>(std::find(std::begin(predefinedRoots), std::end(predefinedRoots), key) -
                                    std::begin(predefinedRoots));
}

// A predefined root or an open handle, with the root it belongs to and its access.
struct Target {
    std::size_t root = rootCount;
    std::shared_ptr<RegistryKeyNode> node;
    REGSAM access = 0;
};

// Runs under the registry's lock.
LSTATUS resolve(Registry& r, HKEY key, Target& target) {
    const std::size_t index = rootIndex(key);
    if (index < rootCount) {
        Root& root = r.roots[index];
        if (!root.keys) {
            root.keys = std::make_shared<RegistryKeyNode>();
            // Runs under the lock, as save does, so a store must not call back into the registry
            // functions from either: the mutex is not recursive.
            root.store->load(*root.keys);
        }
        target = {index, root.keys, root.store->writable() ? KEY_ALL_ACCESS : KEY_READ};
        return ERROR_SUCCESS;
    }
    const auto found = r.handles.find(key);
    if (found == r.handles.end()) return ERROR_INVALID_HANDLE;
    // The handle stays in the table until RegCloseKey, which does not go through resolve and so
    // still works on a deleted key.
    if (found->second.node->deleted) return ERROR_KEY_DELETED;
    target = {found->second.root, found->second.node, found->second.access};
    return ERROR_SUCCESS;
}

bool writable(Registry& r, const Target& target) {
    return r.roots[target.root].store->writable();
}

void saveRoot(Registry& r, const Target& target) {
    // The keys cannot be null here: resolve either filled them or found a live node, and
    // setRegistryStore marks the nodes deleted whenever it drops a tree.
    Root& root = r.roots[target.root];
    root.store->save(*root.keys);
}

// The rights a request grants: generic rights mapped to key rights, the maximum that the root
// allows for MAXIMUM_ALLOWED, and the view flags dropped. Zero when the root refuses them.
REGSAM grantedAccess(bool rootWritable, REGSAM desired) {
    const REGSAM maximum = rootWritable ? KEY_ALL_ACCESS : KEY_READ;
    // The generic and view bits are taken off so that the stored access can be tested against
    // plain key rights: GENERIC_READ alone ends up as KEY_READ.
    REGSAM access = desired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                                GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & (GENERIC_READ | GENERIC_EXECUTE)) access |= KEY_READ;
    if (desired & GENERIC_WRITE) access |= KEY_WRITE;
    if (desired & GENERIC_ALL) access |= KEY_ALL_ACCESS;
    if (desired & MAXIMUM_ALLOWED) access |= maximum;
    // A read-only root refuses the whole request instead of trimming it: GENERIC_WRITE maps to
    // KEY_WRITE, which holds KEY_SET_VALUE, so the answer is 0. MAXIMUM_ALLOWED gives KEY_READ
    // there and passes.
    if (!rootWritable && (access & writeRights)) return 0;
    return access;
}

LSTATUS openHandle(Registry& r, const Target& target, std::shared_ptr<RegistryKeyNode> node, REGSAM desired,
                   HKEY* result) {
    const REGSAM access = grantedAccess(writable(r, target), desired);
    // Asking for no rights is allowed and gives a handle with none; a non-empty request that ends
    // up with zero is refused, even one holding only view flags.
    if (desired != 0 && access == 0) return ERROR_ACCESS_DENIED;
    const HKEY handle = r.nextHandle;
    r.nextHandle += keyHandleStep;
    r.handles[handle] = {target.root, std::move(node), access};
    *result = handle;
    return ERROR_SUCCESS;
}

// The length comes in counting the terminator and goes out without it: App needs at least 4 and
// gives back 3. With a null buffer or too little room nothing is copied, but the length still
// reports the name's size.
LSTATUS copyName(const std::u16string& name, char16_t* buffer, uint32_t* length) {
    const auto needed = static_cast<uint32_t>(name.size());
    if (!buffer || *length < needed + 1) {
        *length = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[needed] = 0;
    *length = needed;
    return ERROR_SUCCESS;
}

LSTATUS saveKey(HKEY key, const char16_t* file, uint32_t flags) {
    if (!file || !*file) return ERROR_INVALID_PARAMETER;
    if (flags != REG_STANDARD_FORMAT && flags != REG_LATEST_FORMAT && flags != REG_NO_COMPRESSION)
        return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::shared_ptr<RegistryKeyNode> snapshot;
    RegistryKeyWriter writer;
    {
        // The lock covers only the lookup and the copy, so later changes to the key do not reach
        // the snapshot being written.
        std::lock_guard guard(r.lock);
        Target target;
        if (const LSTATUS status = resolve(r, key, target)) return status;
        writer = r.writer;
        if (!writer) return ERROR_NOT_SUPPORTED;
        snapshot = copyOf(*target.node);
    }
    if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) return ERROR_ALREADY_EXISTS;
    // Written outside the lock: the writer goes to the file system and may take its time.
    return static_cast<LSTATUS>(writer(*snapshot, file));
}

} // namespace

std::shared_ptr<RegistryKeyNode> RegistryKeyNode::findSubKey(const std::u16string& keyName) const {
    for (const auto& sub : subKeys)
        if (sameName(sub->name, keyName)) return sub;
    return nullptr;
}

// Inserts before the first key whose uppercased name is greater, which sets the order
// RegEnumKeyExW reports: beta goes between Alpha and Gamma. It does not look for an equal name, so
// callers must try findSubKey first.
std::shared_ptr<RegistryKeyNode> RegistryKeyNode::addSubKey(const std::u16string& keyName) {
    const std::u16string key = upper(keyName);
    const auto at =
        std::find_if(subKeys.begin(), subKeys.end(), [&](const auto& sub) { return upper(sub->name) > key; });
    auto node = std::make_shared<RegistryKeyNode>();
    node->name = keyName;
    subKeys.insert(at, node);
    return node;
}

// The result points into values, so it holds only until the values change; RegQueryValueExW uses
// it under the lock.
const RegistryValue* RegistryKeyNode::findValue(const std::u16string& valueName) const {
    for (const RegistryValue& value : values)
        if (sameName(value.name, valueName)) return &value;
    return nullptr;
}

void RegistryKeyNode::setValue(const std::u16string& valueName, uint32_t type, std::vector<uint8_t> data) {
    for (RegistryValue& value : values) {
        if (sameName(value.name, valueName)) {
            // Replacing in place keeps the value's position, and with it the index RegEnumValueW
            // uses.
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    values.push_back({valueName, type, std::move(data)});
}

bool RegistryKeyNode::removeValue(const std::u16string& valueName) {
    return std::erase_if(values, [&](const RegistryValue& value) { return sameName(value.name, valueName); }) != 0;
}

// Drops the loaded tree without saving it; the new store is loaded at the next use of the root. A
// null store brings back the default one, and a key that is no predefined root is ignored.
void setRegistryStore(HKEY root, std::unique_ptr<RegistryStore> store) {
    const std::size_t index = rootIndex(root);
    if (index == rootCount) return;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Root& slot = r.roots[index];
    if (slot.keys) markDeleted(*slot.keys);
    slot.keys.reset();
    slot.store = store ? std::move(store) : defaultStore(root);
}

void setRegistryKeyWriter(RegistryKeyWriter writer) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.writer = writer;
}

LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, uint32_t, REGSAM desired, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    std::shared_ptr<RegistryKeyNode> node = target.node;
    for (const std::u16string& name : splitKeyPath(subKey)) {
        node = node->findSubKey(name);
        if (!node) return ERROR_FILE_NOT_FOUND;
    }
    return openHandle(r, target, std::move(node), desired, result);
}

LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, uint32_t, char16_t*, uint32_t, REGSAM desired,
                        const SECURITY_ATTRIBUTES*, HKEY* result, uint32_t* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    const std::vector<std::u16string> names = splitKeyPath(subKey);
    // Names and rights are checked before anything is added, so a refused call leaves no
    // half-built path behind.
    for (const std::u16string& name : names)
        if (name.size() > registryNameLimit) return ERROR_INVALID_PARAMETER;
    if (desired != 0 && grantedAccess(writable(r, target), desired) == 0) return ERROR_ACCESS_DENIED;
    std::shared_ptr<RegistryKeyNode> node = target.node;
    bool created = false;
    for (const std::u16string& name : names) {
        std::shared_ptr<RegistryKeyNode> next = node->findSubKey(name);
        if (!next) {
            next = node->addSubKey(name);
            // One new key anywhere on the path is enough to save the root and report
            // REG_CREATED_NEW_KEY.
            created = true;
        }
        node = std::move(next);
    }
    if (created) saveRoot(r, target);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return openHandle(r, target, std::move(node), desired, result);
}

LSTATUS RegCloseKey(HKEY key) {
    // Predefined roots have no entry in the table; closing one succeeds and changes nothing.
    if (rootIndex(key) < rootCount) return ERROR_SUCCESS;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    const std::vector<std::u16string> names = splitKeyPath(subKey);
    // Deleting a named subkey depends on the root being writable, not on the handle's rights; an
    // empty path deletes the key itself and needs DELETE on the handle.
    if (!writable(r, target) || (names.empty() && !(target.access & DELETE))) return ERROR_ACCESS_DENIED;
    std::shared_ptr<RegistryKeyNode> victim = target.node;
    for (const std::u16string& name : names) {
        victim = victim->findSubKey(name);
        if (!victim) return ERROR_FILE_NOT_FOUND;
    }
    RegistryKeyNode* parent = parentOf(*r.roots[target.root].keys, victim.get());
    // Neither a root nor a key that still holds keys can go.
    if (!parent || !victim->subKeys.empty()) return ERROR_ACCESS_DENIED;
    // Other handles may still hold this node; the mark makes resolve answer ERROR_KEY_DELETED for
    // them.
    victim->deleted = true;
    std::erase(parent->subKeys, victim);
    saveRoot(r, target);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, const char16_t* valueName) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!target.node->removeValue(textOf(valueName))) return ERROR_FILE_NOT_FOUND;
    saveRoot(r, target);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const char16_t* valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* size) {
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const RegistryValue* value = target.node->findValue(textOf(valueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    if (!size) return ERROR_SUCCESS;
    const auto needed = static_cast<uint32_t>(value->data.size());
    const bool fits = *size >= needed;
    if (data && fits) std::copy(value->data.begin(), value->data.end(), data);
    *size = needed;
    // Null data makes this a size query that succeeds: a 12-byte value sets the size to 12. With a
    // 4-byte buffer the size becomes 12 too, but nothing is copied and the result is
    // ERROR_MORE_DATA.
    return data && !fits ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, const char16_t* valueName, uint32_t, uint32_t type, const uint8_t* data,
                       uint32_t size) {
    const std::u16string name = textOf(valueName);
    if ((!data && size != 0) || name.size() > registryNameLimit) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    target.node->setValue(name, type, std::vector<uint8_t>(data, data + size));
    saveRoot(r, target);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameLength, uint32_t* reserved,
                      uint32_t* type, uint8_t* data, uint32_t* dataSize) {
    if (!nameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (index >= target.node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue& value = target.node->values[index];
    if (type) *type = value.type;
    const auto needed = static_cast<uint32_t>(value.data.size());
    const bool dataFits = !data || *dataSize >= needed;
    LSTATUS status = ERROR_MORE_DATA;
    // The name is copied only when the data fits, and the data only when the name did, so a call
    // that runs out of room fills neither buffer but still reports the sizes.
    if (dataFits) {
        status = copyName(value.name, name, nameLength);
    } else {
        *nameLength = static_cast<uint32_t>(value.name.size());
    }
    if (status == ERROR_SUCCESS && data) std::copy(value.data.begin(), value.data.end(), data);
    if (dataSize) *dataSize = needed;
    return status;
}

LSTATUS RegEnumKeyExW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameLength, uint32_t* reserved,
                      char16_t* keyClass, uint32_t* classLength, FILETIME* lastWriteTime) {
    if (!nameLength || reserved) return ERROR_INVALID_PARAMETER;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Target target;
    if (const LSTATUS status = resolve(r, key, target)) return status;
    if (!(target.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (index >= target.node->subKeys.size()) return ERROR_NO_MORE_ITEMS;
    const LSTATUS status = copyName(target.node->subKeys[index]->name, name, nameLength);
    // Nodes carry no class or write time here, so these outputs get an empty string and zeros. The
    // terminator is written only if classLength says there is room for it.
    if (keyClass && classLength && *classLength > 0) *keyClass = 0;
    if (classLength) *classLength = 0;
    if (lastWriteTime) *lastWriteTime = {};
    return status;
}

LSTATUS RegSaveKeyW(HKEY key, const char16_t* file, const SECURITY_ATTRIBUTES*) {
    return saveKey(key, file, REG_STANDARD_FORMAT);
}

LSTATUS RegSaveKeyExW(HKEY key, const char16_t* file, const SECURITY_ATTRIBUTES*, uint32_t flags) {
    return saveKey(key, file, flags);
}

} // namespace host
