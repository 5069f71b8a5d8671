#pragma once
// Shows an exception that the message loop caught before it goes on: its message on standard
// error.
#include <exception>

namespace zt {

void showException(std::exception_ptr error);

} // namespace zt
