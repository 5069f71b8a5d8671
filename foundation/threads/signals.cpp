/*
 * Delivers signals by id to connected handlers, and lets handlers connect, disconnect or emit
 * again while a delivery runs. Each connection is a slot in one array, linked into two chains: the
 * bucket of its id, and its handler's list, which may cross several dispatchers. linkEntry and
 * unlinkEntry keep both chains, the lookup cache and the emission cursor in step. Bucket heads,
 * cache and cursor hold index + 1 with 0 for nothing, while links inside a bucket are plain
 * indexes ending in -1.
 */
#include "foundation/threads/signals.h"

#include "foundation/core/assert.h"

namespace zt {

namespace {

constexpr int32_t none = -1;

} // namespace

// At least one bucket is made, so that an id has a bucket to fall into even for a count of 0 or
// less.
SignalDispatcher::SignalDispatcher(RefCountedObject* owner, int32_t bucketCount)
    : owner_(owner)
    , bucketHeads_(static_cast<std::size_t>(bucketCount > 0 ? bucketCount : 1), 0) {}

void SignalDispatcher::connectMany(std::span<const int32_t> ids, SignalHandler* handler) {
    for (int32_t id : ids) connectTagged(id, id, handler);
}

void SignalDispatcher::connectTagged(int32_t id, int32_t tag, SignalHandler* handler) {
    ZT_ASSERT(handler, "connecting a null signal handler");
    const int32_t index = allocEntry();
    // This reference is taken after allocEntry, whose resize can move the array.
    SignalConnection& entry = connections_[index];
    linkEntry(entry, index, id, handler);
    entry.tag = tag;
    changed();
}

int32_t SignalDispatcher::allocEntry() {
    if (inside(freeHead_)) {
        const int32_t index = freeHead_;
        freeHead_ = connections_[index].bucketNext;
        return index;
    }
    // Growth happens when the free list has run out. With 4 slots used it grows to 8, returns slot
    // 4 and chains 5 to 7; the last link, 8, lies past the end and so ends the list.
    const auto old = static_cast<int32_t>(connections_.size());
    const int32_t grown = old == 0 ? 4 : old * 2;
    connections_.resize(static_cast<std::size_t>(grown));
    for (int32_t i = old; i < grown; ++i)
        connections_[i] = SignalConnection{freeId, 0, nullptr, i + 1, none, {}, {}, 0};
    freeHead_ = old + 1;
    return old;
}

void SignalDispatcher::linkEntry(SignalConnection& entry, int32_t index, int32_t id, SignalHandler* handler) {
    // The new entry goes in front of its bucket, so a cached first match for this id would no
    // longer be the first.
    if (id == cacheId_) cacheFirst_ = 0;
    entry.id = id;
    entry.handler = handler;
    entry.serial = nextSerial_++;
    int32_t& head = bucketHead(id);
    entry.bucketNext = head - 1;
    entry.bucketPrevious = none;
    if (head > 0) connections_[head - 1].bucketPrevious = index;
    head = index + 1;

    // The handler's list also grows at the front; its old first entry may live in another
    // dispatcher, hence the link of dispatcher and index.
    const ConnectionLink self{this, index};
    entry.handlerPrevious = {};
    entry.handlerNext = handler->head_;
    if (handler->head_.dispatcher) entryAt(handler->head_).handlerPrevious = self;
    handler->head_ = self;
}

void SignalDispatcher::unlinkEntry(int32_t index, bool notify) {
    SignalConnection& entry = connections_[index];
    if (index + 1 == cacheFirst_) cacheFirst_ = 0;
    // The cursor must move on before the slot is cleared, since the search follows the link of the
    // entry being removed.
    if (index + 1 == emissionCursor_) emissionCursor_ = 1 + nextMatching(index, entry.id, true);

    int32_t& head = bucketHead(entry.id);
    if (entry.bucketPrevious == none) {
        ZT_ASSERT(head == index + 1, "signal bucket chain is inconsistent");
        head = entry.bucketNext + 1;
    } else {
        connections_[entry.bucketPrevious].bucketNext = entry.bucketNext;
    }
    if (entry.bucketNext != none) connections_[entry.bucketNext].bucketPrevious = entry.bucketPrevious;

    SignalHandler* handler = entry.handler;
    if (entry.handlerPrevious.dispatcher) {
        entryAt(entry.handlerPrevious).handlerNext = entry.handlerNext;
    } else {
        ZT_ASSERT(handler->head_.dispatcher == this, "signal handler chain names another dispatcher");
        ZT_ASSERT(handler->head_.index == index, "signal handler chain names another entry");
        handler->head_ = entry.handlerNext;
    }
    if (entry.handlerNext.dispatcher) entryAt(entry.handlerNext).handlerPrevious = entry.handlerPrevious;

    // Clearing the slot also puts it on the free list, where bucketNext serves as the link to the
    // next free slot.
    entry = SignalConnection{freeId, 0, nullptr, freeHead_, none, {}, {}, 0};
    freeHead_ = index;
    if (notify) changed();
}

// Different ids can share a bucket, so the walk compares each id. With skipStart it begins after
// start, which finds the next match rather than the same one.
int32_t SignalDispatcher::nextMatching(int32_t start, int32_t id, bool skipStart) const {
    if (!inside(start)) return none;
    int32_t i = skipStart ? connections_[start].bucketNext : start;
    while (inside(i)) {
        if (connections_[i].id == id) return i;
        i = connections_[i].bucketNext;
    }
    return none;
}

bool SignalDispatcher::findFirst(int32_t id) {
    // Only a found entry is served from the cache; an id without connections is searched again
    // each time.
    if (id == cacheId_ && cacheFirst_ >= 1 && cacheFirst_ <= static_cast<int32_t>(connections_.size())) return true;
    cacheId_ = id;
    cacheFirst_ = 1 + nextMatching(bucketHead(id) - 1, id, false);
    return cacheFirst_ != 0;
}

// Removes one connection per call, the newest one for this pair, so a handler connected twice to
// an id needs two calls.
bool SignalDispatcher::disconnect(int32_t id, SignalHandler* handler) {
    for (int32_t i = nextMatching(bucketHead(id) - 1, id, false); i != none; i = nextMatching(i, id, true)) {
        if (connections_[i].handler == handler) {
            unlinkEntry(i, true);
            return true;
        }
    }
    return false;
}

bool SignalDispatcher::disconnectHandler(SignalHandler* handler) {
    bool removed = false;
    ConnectionLink link = handler->head_;
    while (link.dispatcher) {
        // The next link is read first because unlinkEntry wipes the entry. Connections to other
        // dispatchers are passed over.
        const ConnectionLink next = entryAt(link).handlerNext;
        if (link.dispatcher == this) {
            unlinkEntry(link.index, false);
            removed = true;
        }
        link = next;
    }
    if (removed) changed();
    return removed;
}

bool SignalDispatcher::emit(int32_t id, void* data) {
    ZT_ASSERT(owner_, "signal emitted without an owner");
    if (!findFirst(id)) return false;
    const auto n = static_cast<int32_t>(connections_.size());
    // Connections made from here on belong to later emissions.
    const uint64_t serialLimit = nextSerial_;
    // The outer emission's place, for a nested one to give back.
    const int32_t outerCursor = emissionCursor_;
    // Index alone can't identify the outer entry, as a freed slot may be reused; id and serial
    // together tell whether it is still the same connection.
    const bool outerValid = outerCursor >= 1 && outerCursor <= n;
    const int32_t outerId = outerValid ? connections_[outerCursor - 1].id : freeId;
    const uint64_t outerSerial = outerValid ? connections_[outerCursor - 1].serial : 0;
    const bool referenced = referenceCount() > 0;
    // The extra reference keeps the dispatcher alive if a handler drops the others. It is given
    // back as the last step of finish, after the members have been used.
    if (referenced) addRef();

    const auto finish = [&] {
        const bool same = outerValid && outerCursor <= static_cast<int32_t>(connections_.size()) &&
                          connections_[outerCursor - 1].id == outerId &&
                          connections_[outerCursor - 1].serial == outerSerial;
        emissionCursor_ = same ? outerCursor : 0;
        if (referenced) free();
    };
    try {
        int32_t current = cacheFirst_ - 1;
        while (current >= 0 && current < n) {
            // The next entry is chosen before the call, so a handler may disconnect itself. If A
            // then B connect to one id in slots 0 and 1, B runs first with the cursor at 1; should
            // B disconnect A, unlinkEntry sets the cursor to 0 and the loop ends. The entry
            // reference is not used after the call, which may move the array.
            emissionCursor_ = 1 + nextMatching(current, id, true);
            const SignalConnection& entry = connections_[current];
            if (entry.id == id && entry.serial < serialLimit) entry.handler->onSignal(owner_, entry.tag, data);
            current = emissionCursor_ - 1;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return true;
}

// Unlinking every entry also takes it out of its handler's list, so no handler keeps a link to
// this dispatcher. Each unlink advances the head until the bucket is empty.
void SignalDispatcher::teardown() {
    for (int32_t& head : bucketHeads_)
        while (head > 0) unlinkEntry(head - 1, false);
    RefCountedObject::teardown();
}

// Connections hold plain handler pointers, so they are all removed here, in whichever dispatcher
// they lie; each unlink moves head_ to the next one.
void SignalHandler::teardown() {
    while (head_.dispatcher) head_.dispatcher->unlinkEntry(head_.index, true);
    RefCountedObject::teardown();
}

} // namespace zt
