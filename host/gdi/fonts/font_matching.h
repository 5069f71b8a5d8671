#pragma once
// Which font file answers a request for a face, weight and slant: fontconfig's best match, with
// the synthetic emboldening and slant matrix its configuration asks for. Answers are cached per
// request; the configuration can be replaced (the tests' fixed fonts).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// How an outline is changed before use: emboldened, and transformed by the 2x2 matrix
// (x' = xx x + xy y, y' = yx x + yy y; identity for none).
struct Synthesis {
    bool embolden = false;
    double xx = 1, xy = 0, yx = 0, yy = 1;
    bool operator==(const Synthesis&) const = default;
    bool transforms() const { return xx != 1 || xy != 0 || yx != 0 || yy != 1; }
};

struct FontMatch {
    // Empty when the configuration has no font at all.
    std::string file;
    int32_t index = 0;
    Synthesis synthesis;
};

// face in UTF-8 (empty: the generic sans-serif family); weight as in a logical font (0: normal).
FontMatch matchFont(const std::string& face, int32_t weight, bool italic);
// For characters the requested font lacks, as font linking finds them: the font fontconfig
// prefers for the request among those that have all of the characters, else among those that
// have the first. Empty when no font has it.
FontMatch matchFontForCharacters(const std::string& face, int32_t weight, bool italic,
                                 std::span<const uint32_t> characters);

// An outline font of the configuration: its first family name (UTF-8), file and face index.
struct InstalledFont {
    std::string family;
    std::string file;
    int32_t index = 0;
};
// A family of the configuration, by the first family name of its fonts (UTF-8): whether any of
// them is an outline font, whether they are monospaced, and its outline fonts in listing order.
struct InstalledFamily {
    std::string name;
    bool outline = false;
    bool monospaced = false;
    std::vector<InstalledFont> fonts;
};
// Every family of the configuration, in the order fontconfig lists the families first; what
// EnumFontFamiliesW and the DirectWrite-like collection report.
std::vector<InstalledFamily> listFontFamilies();
// Tests: what listFontFamilies answers from now on (names fontconfig would never give, a family
// twice); nullopt goes back to the configuration's list.
void replaceFontFamilies(std::optional<std::vector<InstalledFamily>> families);

} // namespace host
