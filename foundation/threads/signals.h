#pragma once
// Signals by integer event id from an owner to the handlers connected to that id. Handlers may
// connect and disconnect (themselves or others) while a signal is delivered, emissions may nest,
// and a handler that is torn down leaves every dispatcher it was connected to. Connections are
// entries of one array per dispatcher with a free list, chained per bucket of ids and, across
// dispatchers, per handler. Main thread only.
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/ref_counted_object.h"

namespace zt {

class SignalDispatcher;
class SignalHandler;

// A place in a handler's chain of connections: an entry of one dispatcher's array.
struct ConnectionLink {
    SignalDispatcher* dispatcher = nullptr;
    int32_t index = -1;
    bool operator==(const ConnectionLink&) const = default;
};

struct SignalConnection {
    int32_t id;
    int32_t tag;
    SignalHandler* handler; // not referenced: the handler's teardown removes its connections
    int32_t bucketNext;     // for a free entry, the next free entry
    int32_t bucketPrevious;
    ConnectionLink handlerNext;
    ConnectionLink handlerPrevious;
    // Order of connecting, so that an emission can tell connections made after it began.
    uint64_t serial;
};

class SignalHandler : public RefCountedObject {
public:
    virtual void onSignal(RefCountedObject* owner, int32_t tag, void* data) = 0;
    // The first connection of the handler's chain (the newest); none when dispatcher is null.
    const ConnectionLink& firstConnection() const { return head_; }

protected:
    // Leaves every dispatcher, notifying each.
    void teardown() override;

private:
    friend class SignalDispatcher;
    ConnectionLink head_;
};

class SignalDispatcher : public RefCountedObject {
public:
    static constexpr int32_t freeId = static_cast<int32_t>(0x80000001);

    // owner is passed to every handler and must be set before emitting; controls and windows
    // use 16 buckets.
    SignalDispatcher(RefCountedObject* owner, int32_t bucketCount);
    void setOwner(RefCountedObject* owner) { owner_ = owner; }
    RefCountedObject* owner() const { return owner_; }

    void connect(int32_t id, SignalHandler* handler) { connectTagged(id, id, handler); }
    void connectMany(std::span<const int32_t> ids, SignalHandler* handler);
    void connectTagged(int32_t id, int32_t tag, SignalHandler* handler);
    // Removes the first connection of the id to the handler; true when there was one.
    bool disconnect(int32_t id, SignalHandler* handler);
    // Removes every connection of the handler to this dispatcher, notifying once.
    bool disconnectHandler(SignalHandler* handler);
    // Calls every handler connected to the id, newest first; true when there was one. Handlers
    // connected meanwhile are left for the next emission.
    bool emit(int32_t id, void* data);
    // Positions the one-entry cache on the first connection of the id; true when there is one.
    bool findFirst(int32_t id);

    const std::vector<SignalConnection>& connections() const { return connections_; }

protected:
    void teardown() override;
    // After a connection is added and after a notifying removal.
    virtual void changed() {}

private:
    friend class SignalHandler;

    int32_t allocEntry();
    void linkEntry(SignalConnection& entry, int32_t index, int32_t id, SignalHandler* handler);
    void unlinkEntry(int32_t index, bool notify);
    int32_t nextMatching(int32_t start, int32_t id, bool skipStart) const;
    int32_t& bucketHead(int32_t id) { return bucketHeads_[static_cast<uint32_t>(id) % bucketHeads_.size()]; }
    bool inside(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(connections_.size()); }
    static SignalConnection& entryAt(const ConnectionLink& link) { return link.dispatcher->connections_[link.index]; }

    RefCountedObject* owner_;
    std::vector<SignalConnection> connections_;
    int32_t freeHead_ = -1;
    // 1 + the index of each bucket's first entry, 0 for an empty bucket.
    std::vector<int32_t> bucketHeads_;
    // 1 + the index of the entry the current emission visits next, 0 for none.
    int32_t emissionCursor_ = 0;
    int32_t cacheId_ = 0;
    // 1 + the index of the cache id's first connection, 0 when invalid.
    int32_t cacheFirst_ = 0;
    uint64_t nextSerial_ = 0;
};

// The object behind a handler reference.
inline RefCountedObject* signalHandlerObject(SignalHandler* handler) {
    return handler;
}

} // namespace zt
