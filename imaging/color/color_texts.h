#pragma once
// The fixed texts and values of colour management, in one place.

namespace zt::colorTexts {

// Text found within the first 512 bytes of a profile of the working space (it is the
// description of the common sRGB profiles and of our own).
inline constexpr const char* defaultProfileMarker = "sRGB IEC61966-2.1";
inline constexpr int markerSearchBytes = 512;

// Names of the built-in profiles, and the names a command line selects them by.
inline constexpr const char16_t* profileNames[4] = {u"sRGB", u"Default", u"P3 D65", u"Rec. 2020"};
inline constexpr const char16_t* profileOptionNames[4] = {u"srgb", u"default", u"p3", u"rec2020"};

// Complete chromatic adaptation.
inline constexpr double adaptationState = 1.0;

} // namespace zt::colorTexts
