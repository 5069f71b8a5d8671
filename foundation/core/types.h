#pragma once
// The value types every module shares.
#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// Text inside the program: UTF-16 units. Positions in the text functions are 1-based.
using String = std::u16string;
using Char = char16_t;
// 8-bit text in the system code page or UTF-8, depending on the function.
using AnsiString = std::string;
using Bytes = std::vector<uint8_t>;

} // namespace zt
