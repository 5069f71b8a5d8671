/* An external decoder library for the tests, built as a shared library of its own: it decodes
 * "ZTPC" files (the four letters, the channel count in 16 bits, the rate in 32 bits, then 16-bit
 * PCM) through the stream hook table the player hands it, as a real decoder library would. Built
 * with ZT_TEST_DECODER_WITHOUT_SEEK it lacks its seek entry. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

struct Hooks {
    int64_t (*read)(void* stream, void* buffer, uint32_t count);
    int64_t (*tell)(void* stream);
    int64_t (*seek)(void* stream, int32_t offset, int32_t origin);
    int64_t (*size)(void* stream);
    int64_t (*read64)(void* stream, void* buffer, int64_t count);
    int64_t (*tell64)(void* stream);
    int64_t (*seek64)(void* stream, int64_t offset, int32_t origin);
    int64_t (*size64)(void* stream);
};

#pragma pack(push, 1)
struct WaveFormat {
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint32_t bytesPerSec;
    uint16_t blockAlign;
    uint16_t bits;
    uint16_t extraSize;
};
#pragma pack(pop)

typedef void (*WriteCallback)(void* output, const void* samples, uint32_t count);

enum { headerBytes = 10, decodeBytes = 1000 };

struct Decoder {
    void* stream;
    const struct Hooks* hooks;
    void* output;
    WriteCallback write;
    uint32_t frameBytes;
    uint32_t rate;
    int64_t frames;
};

/* The 32-bit half of the table. */
static int readHeader(void* stream, const struct Hooks* hooks, uint32_t* channels, uint32_t* rate) {
    uint8_t h[headerBytes];
    if (hooks->seek(stream, 0, 0) != 0 || hooks->read(stream, h, headerBytes) != headerBytes) return 0;
    if (memcmp(h, "ZTPC", 4) != 0) return 0;
    *channels = (uint32_t)(h[4] | h[5] << 8);
    *rate = (uint32_t)h[6] | (uint32_t)h[7] << 8 | (uint32_t)h[8] << 16 | (uint32_t)h[9] << 24;
    return (*channels == 1 || *channels == 2) && *rate > 0 && hooks->size(stream) >= headerBytes;
}

uint8_t zt_decoder_probe(void* stream, const struct Hooks* hooks, uint32_t* durationMs, uint32_t* dataOffset,
                         struct WaveFormat* format) {
    uint32_t channels = 0;
    uint32_t rate = 0;
    if (!readHeader(stream, hooks, &channels, &rate)) return 0;
    const int64_t frames = (hooks->size(stream) - headerBytes) / (channels * 2);
    *durationMs = (uint32_t)(frames * 1000 / rate);
    *dataOffset = headerBytes;
    format->tag = 1;
    format->channels = (uint16_t)channels;
    format->rate = rate;
    format->blockAlign = (uint16_t)(channels * 2);
    format->bytesPerSec = rate * channels * 2;
    format->bits = 16;
    format->extraSize = 0;
    return 1;
}

void* zt_decoder_open(void* stream, const struct Hooks* hooks, uint32_t flags, void* output, WriteCallback write) {
    uint32_t channels = 0;
    uint32_t rate = 0;
    if (flags != 0 || !readHeader(stream, hooks, &channels, &rate)) return NULL;
    struct Decoder* d = calloc(1, sizeof *d);
    if (!d) return NULL;
    d->stream = stream;
    d->hooks = hooks;
    d->output = output;
    d->write = write;
    d->frameBytes = channels * 2;
    d->rate = rate;
    d->frames = (hooks->size64(stream) - headerBytes) / d->frameBytes;
    return d;
}

void zt_decoder_close(void* decoder) {
    free(decoder);
}

/* The 64-bit half of the table; what one call reads goes out in two writes. */
void zt_decoder_decode(void* decoder) {
    struct Decoder* d = decoder;
    uint8_t buffer[decodeBytes];
    const int64_t got = d->hooks->read64(d->stream, buffer, decodeBytes);
    if (got <= 0) return;
    const uint32_t first = (uint32_t)got / 2;
    d->write(d->output, buffer, first);
    d->write(d->output, buffer + first, (uint32_t)got - first);
}

#ifndef ZT_TEST_DECODER_WITHOUT_SEEK
/* To the frame of the time, not past the last one; the time of that frame goes back. */
void zt_decoder_seek(void* decoder, uint32_t* ms) {
    struct Decoder* d = decoder;
    int64_t frame = (int64_t)*ms * d->rate / 1000;
    if (frame > d->frames) frame = d->frames;
    d->hooks->seek64(d->stream, headerBytes + frame * d->frameBytes, 0);
    *ms = (uint32_t)(frame * 1000 / d->rate);
}
#endif

/* The optional entry, which the player looks up for its type-5 library and never calls. */
void zt_decoder_info(void) {}
