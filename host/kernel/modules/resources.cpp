/*
 * Finds a resource by scanning the table from embeddedResources in order and hands back a pointer
 * to its row. LoadResource and SizeofResource read the data pointer and the size out of that row,
 * and LockResource returns the data pointer unchanged.
 */
#include "host/kernel/resources.h"

#include "host/kernel/errors.h"

namespace host {

// Programs that embed nothing link this empty table; the registry zt_embed generates for a
// program takes its place.
__attribute__((weak)) const EmbeddedResource* embeddedResources(std::size_t& count) {
    count = 0;
    return nullptr;
}

namespace {

char16_t asciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool sameName(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b)
        if (asciiUpper(*a) != asciiUpper(*b)) return false;
    // At least one text is at its zero here, so a name that is a mere prefix of the other compares
    // unequal.
    return *a == *b;
}

bool typeMatches(const EmbeddedResource& r, const char16_t* type) {
    // MAKEINTRESOURCEW(10) arrives as the pointer value 10 and must equal typeId. The nonzero test
    // keeps a null type from matching the rows typed by text, whose typeId is 0.
    if (IS_INTRESOURCE(type)) return r.typeId != 0 && r.typeId == reinterpret_cast<uintptr_t>(type);
    return r.typeName && sameName(r.typeName, type);
}

} // namespace

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type) {
    if (!module && !IS_INTRESOURCE(name)) {
        std::size_t count = 0;
        const EmbeddedResource* table = embeddedResources(count);
        for (std::size_t i = 0; i < count; ++i)
            if (sameName(table[i].name, name) && typeMatches(table[i], type)) return &table[i];
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource ? resource->data : nullptr;
}

uint32_t SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<uint32_t>(*resource->size) : 0;
}

const void* LockResource(HGLOBAL data) {
    return data;
}

} // namespace host
