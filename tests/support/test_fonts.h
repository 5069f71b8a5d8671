#pragma once
// The fonts text tests measure and draw: the tiny fonts of tests/fixtures/fonts, DejaVu Sans and
// Droid Sans Fallback, through the fixed configuration beside them (written into the build tree
// with its cache there).
namespace zt::test {

// Selects the test fonts for every font made afterwards; a failure to read the configuration
// ends the test program.
void useTestFonts();

// The test fonts' faces.
constexpr const char16_t* boxFace = u"Zt Box";
constexpr const char16_t* monoFace = u"Zt Mono";
constexpr const char16_t* sansFace = u"DejaVu Sans";
constexpr const char16_t* fallbackFace = u"Droid Sans Fallback";

} // namespace zt::test
