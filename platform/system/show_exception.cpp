/*
 * Rethrows the captured exception to recover its type, prints its message or a fixed text, and
 * returns normally to the caller.
 */
#include "platform/system/show_exception.h"

#include <cstdio>

namespace zt {

void showException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zoetrope: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zoetrope: unknown exception\n");
    }
}

} // namespace zt
