/*
 * Collects an ICC profile that may be split over several APP2 segments. The scan walks from marker
 * to marker, using each segment's length to jump to the next, and hands matching pieces to
 * ProfilePieces, which puts them in order by number. It ends as soon as the set is complete;
 * leaving the loop in another way means a piece is missing, and the result is empty. Unreadable or
 * unexpected data is logged with its position and ends the scan.
 */
#include "imaging/jpeg/jpeg_profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/logging/logging.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

constexpr uint8_t markerSoi = 0xD8;
constexpr uint8_t markerSos = 0xDA;
constexpr uint8_t markerApp2 = 0xE2;
// Identifier, sequence number and count.
constexpr int32_t iccHeaderSize = 14;

void logAt(const char* text, int64_t position) {
    const std::string line = text + std::to_string(position);
    logText(String(line.begin(), line.end()));
}

// Restart markers, SOI and EOI (0xD0 to 0xD9) stand alone. Reading a length after one of them
// would swallow the next marker.
bool hasLength(uint8_t marker) {
    return (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF) ||
           (marker >= 0xDA && marker <= 0xDD) || marker == 0xFE;
}

// The pieces of a profile by their 1-based sequence numbers; the first piece fixes the count.
class ProfilePieces {
public:
    // Pieces may come in any order: 2 of 2 followed by 1 of 2 still joins as 1, 2. A repeated
    // number keeps the first piece, and a differing count is ignored.
    void add(uint8_t sequence, uint8_t count, Bytes piece) {
        if (pieces_.empty()) {
            pieces_.resize(count);
            present_.resize(count);
        }
        // The range tests come before the lookup and keep its index valid. A first piece with
        // count 0 is refused here and leaves the table empty, so the next piece sets the count
        // anew.
        if (count != pieces_.size() || sequence < 1 || sequence > count || present_[sequence - 1]) return;
        pieces_[sequence - 1] = std::move(piece);
        present_[sequence - 1] = true;
        ++found_;
    }
    bool complete() const { return !pieces_.empty() && found_ == pieces_.size(); }
    Bytes joined() const {
        Bytes profile;
        if (!complete()) return profile;
        for (const Bytes& piece : pieces_) profile.insert(profile.end(), piece.begin(), piece.end());
        return profile;
    }

private:
    std::vector<Bytes> pieces_;
    // A piece may be empty, so presence is kept apart.
    std::vector<bool> present_;
    std::size_t found_ = 0;
};

// Reads the marker byte after an 0xFF, skipping fill bytes; false at the end of the data.
bool readMarker(Stream& stream, uint8_t& marker) {
    const int64_t at = stream.position();
    uint8_t byte = 0;
    if (stream.readFully(&byte, 1) != 1) {
        logAt(jpegTexts::unreadableByte, at);
        return false;
    }
    if (byte != 0xFF) {
        logAt(jpegTexts::markerExpected, at);
        return false;
    }
    // For the bytes FF FF E2 the second FF is logged as fill and the marker is E2.
    for (;;) {
        const int64_t markerAt = stream.position();
        if (stream.readFully(&byte, 1) != 1) {
            logAt(jpegTexts::unreadableByte, markerAt);
            return false;
        }
        if (byte != 0xFF) break;
        logAt(jpegTexts::fillByte, markerAt);
    }
    marker = byte;
    return true;
}

} // namespace

Bytes extractJpegIccProfile(Stream& stream) {
    const int64_t start = stream.position();
    if (stream.size() - start > jpegTexts::maxProfileScanSize) return {};
    stream.seek(start);
    ProfilePieces pieces;
    uint8_t marker = 0;
    if (!readMarker(stream, marker) || marker != markerSoi) return {};
    while (readMarker(stream, marker)) {
        // Compressed picture data follows SOS, so no more segments can be walked by length. A zero
        // after 0xFF is no marker at all.
        if (marker == markerSos || marker == 0) break;
        if (!hasLength(marker)) continue;
        uint8_t lengthBytes[2];
        const int64_t lengthAt = stream.position();
        if (stream.readFully(lengthBytes, 2) != 2) {
            logAt(jpegTexts::unreadableByte, lengthAt);
            break;
        }
        // The big-endian length counts its own two bytes: 00 10 is 16 and leaves a payload of 14,
        // an ICC header with an empty piece. Lengths 0 and 1 give a negative payload, which is
        // raised to 0 for the jump.
        const int32_t payload = (lengthBytes[0] << 8 | lengthBytes[1]) - 2;
        const int64_t next = stream.position() + std::max(payload, 0);
        uint8_t header[iccHeaderSize];
        // Too short for the ICC header, or another kind of APP2: not a piece of the profile.
        if (marker == markerApp2 && payload >= iccHeaderSize &&
            stream.readFully(header, iccHeaderSize) == iccHeaderSize &&
            std::memcmp(header, jpegTexts::iccIdentifier, sizeof jpegTexts::iccIdentifier) == 0) {
            const int64_t pieceAt = stream.position();
            Bytes piece(static_cast<std::size_t>(payload - iccHeaderSize));
            const int32_t pieceSize = static_cast<int32_t>(piece.size());
            if (stream.readFully(piece.data(), pieceSize) != pieceSize) {
                logAt(jpegTexts::unreadableByte, pieceAt);
                break;
            }
            pieces.add(header[12], header[13], std::move(piece));
            if (pieces.complete()) break;
        }
        // An absolute jump, so it does not matter how much of the header was read above.
        stream.seek(next);
    }
    return pieces.joined();
}

} // namespace zt
