/*
 * Replaces registryKeyFactory for as long as a RecordingRegistry lives. The factory takes no
 * argument, so the keys it makes find their registry through a static pointer, and only one
 * registry can be active at a time. Tests fill the table with set, the code under test opens and
 * queries keys, and opened and forget read and empty the record. One lock guards both the table
 * and the record.
 */
#pragma once
// A registry for the icon tests: registryKeyFactory makes keys that answer from a table of key
// paths and default values, and record every key they open (root and path), from any thread.
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/core/types.h"
#include "foundation/text/utf16.h"
#include "platform/registry/registry_key.h"

namespace zt::test {

// Keeps the path in the spelling that was asked for, so a comparison notices letter case although
// the lookup does not.
struct OpenedKey {
    host::HKEY root;
    String path;
    bool operator==(const OpenedKey&) const = default;
};

class RecordingRegistry {
public:
    RecordingRegistry() {
        // Set before the factory is swapped, so that no key can be made without a registry to ask.
        // The destructor goes the other way round.
        instance() = this;
        saved_ = std::exchange(registryKeyFactory, makeKey);
    }
    ~RecordingRegistry() {
        registryKeyFactory = saved_;
        instance() = nullptr;
    }
    // A copy's destructor would put the factory back and clear the pointer while the original is
    // still in use.
    RecordingRegistry(const RecordingRegistry&) = delete;
    RecordingRegistry& operator=(const RecordingRegistry&) = delete;

    // A key that exists, with its default value (none when empty).
    void set(host::HKEY root, const String& path, const String& value) {
        std::lock_guard guard(lock_);
        keys_[{root, lowerCase(path)}] = value;
    }
    std::vector<OpenedKey> opened() {
        std::lock_guard guard(lock_);
        return opened_;
    }
    void forget() {
        std::lock_guard guard(lock_);
        opened_.clear();
    }

private:
    class Key : public RegistryKey {
    public:
        bool openKey(Handle parent, const String& subKey, uint32_t, Handle& result) override {
            RecordingRegistry& r = *instance();
            std::lock_guard guard(r.lock_);
            // Recorded before the lookup, so that a key that does not exist counts as asked too.
            r.opened_.push_back({parent, subKey});
            const auto found = r.keys_.find({parent, lowerCase(subKey)});
            if (found == r.keys_.end()) return false;
            values_.push_back(found->second);
            // The handle is the position in values_ plus one: the first key opened gets 1, and 0
            // stays free for no key.
            result = values_.size();
            return true;
        }
        // Values stay until the Key is destroyed, since removing one would shift the handles after
        // it.
        void closeKey(Handle) override {}
        bool queryValue(Handle key, const String& name, uint32_t* type, uint8_t* data, uint32_t& size) override {
            // Only the default value, whose name is empty, can be read. An empty text means that
            // the key exists but has no such value.
            if (!name.empty() || key == 0 || key > values_.size() || values_[key - 1].empty()) return false;
            const String& value = values_[key - 1];
            // Counted in bytes with the closing zero: textfile has 8 units, so (8 + 1) * 2 = 18.
            const auto bytes = static_cast<uint32_t>((value.size() + 1) * 2);
            if (type) *type = host::REG_SZ;
            // Without a buffer only the type and size are reported, so a caller can ask for the
            // size first. A buffer that is too small fails and leaves size as it was.
            if (data) {
                if (size < bytes) return false;
                // Zeroes the closing unit as well, which the copy below does not reach.
                std::fill_n(data, bytes, 0);
                std::copy_n(reinterpret_cast<const uint8_t*>(value.data()), value.size() * 2, data);
            }
            size = bytes;
            return true;
        }

    private:
        std::vector<String> values_;
    };

    static RecordingRegistry*& instance() {
        static RecordingRegistry* current = nullptr;
        return current;
    }
    // Nothing here deletes the key, so it belongs to whoever called the factory.
    static RegistryKey* makeKey() { return new Key; }

    std::mutex lock_;
    std::map<std::pair<host::HKEY, String>, String> keys_;
    std::vector<OpenedKey> opened_;
    RegistryKeyFactory saved_ = nullptr;
};

} // namespace zt::test
