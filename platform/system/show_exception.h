#pragma once
// Shows an exception that the message loop caught before it goes on. A stand-in for the
// foundation's exception display, which has not come yet: it writes the message to stderr.
#include <exception>

namespace zt {

void showException(std::exception_ptr error);

} // namespace zt
