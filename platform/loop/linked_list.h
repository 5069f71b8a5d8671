#pragma once
// Intrusive singly linked lists whose link is the element's `next` field, newest first; shared
// by every such list of the platform layer.
#include "foundation/core/assert.h"

namespace zt {

template <typename T> void linkedListPush(T* object, T*& head) {
    ZT_ASSERT(object != nullptr, "null object pushed on a linked list");
    object->next = head;
    head = object;
}

// Unlinks the object and clears its link; false when it is not in the list.
template <typename T> bool linkedListRemove(T* object, T*& head) {
    for (T** link = &head; *link; link = &(*link)->next)
        if (*link == object) {
            *link = object->next;
            object->next = nullptr;
            return true;
        }
    return false;
}

} // namespace zt
