/*
 * Checks how external decoder libraries are loaded, kept in numbered slots and asked to identify a
 * stream. Each test registers fake libraries with the fixture's loader and installs that loader
 * through a LoaderScope, so loads and frees are recorded instead of reaching the system. A library
 * looks up its entries on construction and is freed on destruction, or when its slot is emptied.
 * The scope must exist before the first load and outlive the libraries, since its end empties the
 * slots and puts the previous loader back.
 */
#include "media/audio/decoders/decoder_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/audio/decoders/decoder_factory.h"
#include "media/audio/format/audio_format_probe.h"
#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/audio/decoders/fake_decoder_library.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

using Names = std::vector<std::u16string>;

class DecoderLibraries : public ::testing::Test {
protected:
    host::FakeLibraryLoader loader;
};

TEST_F(DecoderLibraries, OnlyAFullPathIsLoaded) {
    loader.addLibrary(u"libfake.so", fakeDecoderEntries());
    LoaderScope scope(&loader);
    // The file name is registered with the loader, so a refusal here comes from the path check and
    // not from a library that cannot be found.
    for (const char16_t* name : {u"libfake.so", u"sub/libfake.so", u"", u"..\\libfake.so"}) {
        DecoderLibrary library(name);
        EXPECT_FALSE(library.usable());
    }
    // No search path was ever asked.
    EXPECT_TRUE(loader.loadRequests().empty());
    EXPECT_TRUE(isFullLibraryPath(u"/opt/decoders/libfake.so"));
    EXPECT_TRUE(isFullLibraryPath(u"\\opt\\libfake.so"));
    DecoderLibrary library(u"/opt/decoders/libfake.so");
    EXPECT_TRUE(library.usable());
    // The fake has all six entries, but the optional one is not looked up until resolveOptional is
    // called.
    EXPECT_FALSE(library.hasOptionalEntry());
    EXPECT_EQ(loader.loadRequests(), Names{u"/opt/decoders/libfake.so"});
}

TEST_F(DecoderLibraries, ALibraryMissingAnEntryIsFreedAtOnce) {
    for (const char* missing :
         {"zt_decoder_probe", "zt_decoder_open", "zt_decoder_close", "zt_decoder_decode", "zt_decoder_seek"})
        loader.addLibrary(std::u16string(u"lib") + std::u16string(missing, missing + std::strlen(missing)) + u".so",
                          fakeDecoderEntries({missing}));
    loader.addLibrary(u"libwithout_info.so", fakeDecoderEntries({"zt_decoder_info"}));
    LoaderScope scope(&loader);
    for (const char16_t* name :
         {u"/x/libzt_decoder_probe.so", u"/x/libzt_decoder_open.so", u"/x/libzt_decoder_close.so",
          u"/x/libzt_decoder_decode.so", u"/x/libzt_decoder_seek.so"}) {
        DecoderLibrary library(name);
        EXPECT_FALSE(library.usable());
        AudioFormatInfo info{};
        // fakeProbe would accept even a null stream, so false shows that the call is not passed on
        // when another required entry is missing.
        EXPECT_FALSE(library.probe(nullptr, info));
    }
    // Read after the five destructors ran, so the count would also show a library freed twice.
    EXPECT_EQ(loader.releases().size(), 5u);
    // The sixth entry is not required.
    {
        DecoderLibrary library(u"/x/libwithout_info.so");
        EXPECT_TRUE(library.usable());
        library.resolveOptional();
        EXPECT_FALSE(library.hasOptionalEntry());
    }
    EXPECT_EQ(loader.releases().back(), u"libwithout_info.so");
    // A library that does not load is not freed.
    DecoderLibrary missing(u"/x/libnone.so");
    EXPECT_FALSE(missing.usable());
    EXPECT_EQ(loader.releases().size(), 6u);
}

TEST_F(DecoderLibraries, TheSlotsOfTypesFiveAndSix) {
    loader.addLibrary(u"libsix.so", fakeDecoderEntries());
    loader.addLibrary(u"libother.so", fakeDecoderEntries());
    loader.addLibrary(u"libbroken.so", fakeDecoderEntries({"zt_decoder_seek"}));
    loader.addLibrary(u"libfive.so", fakeDecoderEntries());
    // A prerequisite has only to load, so it gets no entry lookup. libopus.so.0 is left out at
    // first to make the first type-5 load fail.
    loader.addLibrary(u"libogg.so.0", nullptr);
    LoaderScope scope(&loader);

    EXPECT_FALSE(loadDecoderLibrary6(u"/d/libbroken.so"));
    EXPECT_EQ(decoderLibrary(6), nullptr);
    ASSERT_TRUE(loadDecoderLibrary6(u"/d/libsix.so"));
    DecoderLibrary* six = decoderLibrary(6);
    ASSERT_NE(six, nullptr);
    // A filled slot keeps its library.
    EXPECT_TRUE(loadDecoderLibrary6(u"/d/libother.so"));
    EXPECT_EQ(decoderLibrary(6), six);
    // Filling slot 6 does not resolve the optional entry; filling slot 5 does, as checked below.
    EXPECT_FALSE(six->hasOptionalEntry());

    // Type 5 needs its two prerequisites beside it: without the second, nothing more is loaded.
    const std::size_t before = loader.loadRequests().size();
    // The prerequisites are sought in the directory of the library asked for, here /e/, and libogg
    // is tried before libopus.
    EXPECT_FALSE(loadDecoderLibrary5(u"/e/libfive.so"));
    EXPECT_EQ(decoderLibrary(5), nullptr);
    EXPECT_EQ(Names(loader.loadRequests().begin() + static_cast<std::ptrdiff_t>(before), loader.loadRequests().end()),
              (Names{u"/e/libogg.so.0", u"/e/libopus.so.0"}));
    loader.addLibrary(u"libopus.so.0", nullptr);
    const std::size_t releases = loader.releases().size();
    ASSERT_TRUE(loadDecoderLibrary5(u"/e/libfive.so"));
    // Each prerequisite is freed as soon as it loaded.
    EXPECT_EQ(Names(loader.releases().begin() + static_cast<std::ptrdiff_t>(releases), loader.releases().end()),
              (Names{u"libogg.so.0", u"libopus.so.0"}));
    ASSERT_NE(decoderLibrary(5), nullptr);
    EXPECT_TRUE(decoderLibrary(5)->hasOptionalEntry());
    // A bare name is refused even while slot 5 is filled, whereas a full path given for the filled
    // slot 6 was answered with true.
    EXPECT_FALSE(loadDecoderLibrary5(u"libfive.so"));

    unloadDecoderLibrary6();
    EXPECT_EQ(decoderLibrary(6), nullptr);
    EXPECT_EQ(loader.releases().back(), u"libsix.so");
    unloadDecoderLibrary5();
    EXPECT_EQ(decoderLibrary(5), nullptr);
    EXPECT_ASSERTION(decoderLibrary(4), "slot");
    EXPECT_ASSERTION(decoderLibrary(9), "slot");
}

TEST_F(DecoderLibraries, TheFallbackProbeAsksTheLibraryOfTheExtension) {
    loader.addLibrary(u"libseven.so", fakeDecoderEntries());
    LoaderScope scope(&loader);
    EXPECT_EQ(fallbackProbeHook, probeByExtension);
    setDecoderLibrary(7, std::make_unique<DecoderLibrary>(u"/d/libseven.so"));
    // Both slots hold the same fake, so the type code reported must come from the slot and not
    // from the library.
    setDecoderLibrary(8, std::make_unique<DecoderLibrary>(u"/d/libseven.so"));
    Ref<MemoryStream> stream = streamOf(Bytes(64, 1));
    AudioFormatInfo info{};
    for (const char16_t* extension : {u".ogg", u".OGA", u".Ogg?version=2"}) {
        // Dirtied on each round, or the check for a cleared record would pass on a field that was
        // zero anyway.
        info.extension[0] = 0x55;
        ASSERT_TRUE(probeAudioFormat(stream.get(), extension, info));
        EXPECT_EQ(info.typeCode, audioTypeLibrary7);
        EXPECT_EQ(info.durationMs, 1234u);
        EXPECT_EQ(info.dataOffset, 7u);
        EXPECT_TRUE(sameWaveFormat(info.waveFormat, fakeDecoder.format));
        // The rest of the record is cleared.
        EXPECT_EQ(info.extension[0], 0);
        // The library is given the program's stream and its hook table.
        EXPECT_EQ(fakeDecoder.stream, stream.get());
        EXPECT_EQ(fakeDecoder.hooks, &audioStreamHooks);
    }
    ASSERT_TRUE(probeByExtension(stream.get(), u".wv", info));
    EXPECT_EQ(info.typeCode, audioTypeLibrary8);
    // No library in slot 6, none for the extension: FFmpeg alone is asked, and finds no sound.
    const int probes = fakeDecoder.probes;
    // Slots 7 and 8 are filled but serve other extensions; the unchanged probe count shows that
    // neither was tried.
    EXPECT_FALSE(probeByExtension(stream.get(), u".flac", info));
    EXPECT_FALSE(probeByExtension(stream.get(), u".mp4", info));
    EXPECT_EQ(fakeDecoder.probes, probes);
    // A library that declines, or reports a format the player cannot play, does not take it.
    fakeDecoder.takes = false;
    EXPECT_FALSE(probeByExtension(stream.get(), u".ogg", info));
    fakeDecoder.takes = true;
    // The fake still answers yes, so the zero channel count alone causes the refusal. The 1234 ms
    // it reported must not remain in the record.
    fakeDecoder.format.channels = 0;
    EXPECT_FALSE(probeByExtension(stream.get(), u".ogg", info));
    EXPECT_EQ(info.durationMs, 0u);
}

} // namespace
} // namespace zt::test
