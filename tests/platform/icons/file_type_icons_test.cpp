/*
 * Checks how a file extension becomes an icon location: the extension's key names a class, the
 * DefaultIcon key of that class holds the location, and the result is normalised and cached. A
 * recording registry replaces the real one, so the tests can check the keys that were asked as
 * well as the answer. Emptying its record between two lookups shows what the second one needed.
 * The cache outlives a test, so the fixture clears it around each one.
 */
#include "platform/icons/file_type_icons.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/text/numbers.h"
#include "platform/icons/icon_location_cache.h"
#include "platform/icons/shell_icon_service.h"
#include "tests/platform/icons/recording_registry.h"

namespace zt {
namespace {

using host::HKEY_CLASSES_ROOT;
using host::HKEY_LOCAL_MACHINE;
using test::OpenedKey;

class FileTypeIcons : public ::testing::Test {
protected:
    // Cleared on both sides: an older entry would answer without the registry, and an entry left
    // behind would carry an invented location into later tests.
    void SetUp() override { clearIconLocationCache(); }
    void TearDown() override { clearIconLocationCache(); }

    test::RecordingRegistry registry_;
};

TEST_F(FileTypeIcons, TheExtensionsClassNamesTheDefaultIconKey) {
    registry_.set(HKEY_CLASSES_ROOT, u".txt", u"textfile");
    registry_.set(HKEY_CLASSES_ROOT, u"textfile\\DefaultIcon", u"/icons/text.dll,-16");
    EXPECT_EQ(fileTypeIconLocation(u".txt"), u"/icons/text.dll,-16");
    EXPECT_EQ(registry_.opened(),
              (std::vector<OpenedKey>{{HKEY_CLASSES_ROOT, u".txt"}, {HKEY_CLASSES_ROOT, u"textfile\\DefaultIcon"}}));
}

TEST_F(FileTypeIcons, WithoutATypeNameTheExtensionItselfIsTheClass) {
    registry_.set(HKEY_CLASSES_ROOT, u".abc", u"");
    registry_.set(HKEY_CLASSES_ROOT, u".abc\\DefaultIcon", u"/icons/abc.ico");
    // With an empty second argument the keys are opened directly below the root. The empty default
    // value of .abc makes the extension serve as its own class name.
    EXPECT_EQ(readTypeIconLocation(HKEY_CLASSES_ROOT, u"", u".abc"), u"/icons/abc.ico");
    EXPECT_EQ(registry_.opened(),
              (std::vector<OpenedKey>{{HKEY_CLASSES_ROOT, u".abc"}, {HKEY_CLASSES_ROOT, u".abc\\DefaultIcon"}}));
    // A missing extension key asks nothing more.
    registry_.forget();
    EXPECT_EQ(readTypeIconLocation(HKEY_CLASSES_ROOT, u"", u".none"), u"");
    EXPECT_EQ(registry_.opened().size(), 1u);
}

TEST_F(FileTypeIcons, TheMachinesClassesAnswerWhenTheClassesRootDoesNot) {
    registry_.set(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.dat", u"datfile");
    registry_.set(HKEY_LOCAL_MACHINE, u"Software\\Classes\\datfile\\DefaultIcon", u"/x/dat.dll,2");
    EXPECT_EQ(fileTypeIconLocation(u".dat"), u"/x/dat.dll,2");
    const std::vector<OpenedKey> opened = registry_.opened();
    // One failed open ends the search in the classes root. The other two are the extension and its
    // class below the machine's Software\Classes.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], (OpenedKey{HKEY_CLASSES_ROOT, u".dat"}));
    EXPECT_EQ(opened[1], (OpenedKey{HKEY_LOCAL_MACHINE, u"Software\\Classes\\.dat"}));
}

TEST_F(FileTypeIcons, FoundLocationsAreMadeWhole) {
    // Each case has its own extension, so that no answer comes from the cache. In .q5 the comma
    // inside the quotes belongs to the name: the path is a,b.dll and the index is 1.
    const struct {
        const char16_t* extension;
        const char16_t* value;
        const char16_t* location;
    } cases[] = {
        // A quoted bare name loses its quotes, is put in the system folder and keeps its index.
        {u".q1", u"\"imageres.dll\",-72", u"%WINDIR%/imageres.dll,-72"},
        {u".q2", u"\"C:\\Program Files\\a.exe\",0", u"C:\\Program Files\\a.exe,0"},
        // Either separator makes it a path.
        {u".q3", u"/opt/app/icons.dll,3", u"/opt/app/icons.dll,3"},
        {u".q4", u"bare.ico", u"%WINDIR%/bare.ico"},
        {u".q5", u"\"a,b.dll\",1", u"%WINDIR%/a,b.dll,1"},
        // One character is given as it is.
        {u".q6", u"x", u"x"},
    };
    for (const auto& c : cases) {
        registry_.set(HKEY_CLASSES_ROOT, c.extension, u"");
        registry_.set(HKEY_CLASSES_ROOT, String(c.extension) + u"\\DefaultIcon", c.value);
        EXPECT_EQ(fileTypeIconLocation(c.extension), c.location) << &c - cases;
    }
    // The exception for one character is not made here: a lone quote has no partner to lose and
    // gets the folder in front. A pair of quotes leaves an empty name, so only the folder remains.
    EXPECT_EQ(normaliseIconLocation(u"\""), u"%WINDIR%/\"");
    EXPECT_EQ(normaliseIconLocation(u"\"\""), u"%WINDIR%/");
}

TEST_F(FileTypeIcons, ACacheHitAsksTheRegistryNothing) {
    registry_.set(HKEY_CLASSES_ROOT, u".png", u"image/png");
    registry_.set(HKEY_CLASSES_ROOT, u"image/png\\DefaultIcon", u"/i/lib.dll,-17");
    EXPECT_EQ(fileTypeIconLocation(u".png"), u"/i/lib.dll,-17");
    registry_.forget();
    // The cache ignores letter case, so .PNG finds the entry made for .png and adds none of its
    // own.
    EXPECT_EQ(fileTypeIconLocation(u".PNG"), u"/i/lib.dll,-17");
    EXPECT_EQ(fileTypeIconLocation(u".png"), u"/i/lib.dll,-17");
    EXPECT_TRUE(registry_.opened().empty());
    EXPECT_EQ(iconLocationCacheCount(), 1);
}

TEST_F(FileTypeIcons, ShortAndEmptyAnswersAreNotKept) {
    registry_.set(HKEY_CLASSES_ROOT, u".one", u"");
    registry_.set(HKEY_CLASSES_ROOT, u".one\\DefaultIcon", u"1");
    // An answer of one character is returned but not stored, just like the empty one below.
    EXPECT_EQ(fileTypeIconLocation(u".one"), u"1");
    EXPECT_EQ(fileTypeIconLocation(u".unknown"), u"");
    EXPECT_EQ(iconLocationCacheCount(), 0);
    registry_.forget();
    EXPECT_EQ(fileTypeIconLocation(u".unknown"), u"");
    // The second lookup of .unknown opens keys again, so a class registered later would be found.
    EXPECT_FALSE(registry_.opened().empty());
}

TEST_F(FileTypeIcons, ExecutablesHaveTheApplicationsIconWithoutTheRegistry) {
    // Answered before both the registry and the cache, in any letter case, so nothing is stored
    // either.
    EXPECT_EQ(fileTypeIconLocation(u".EXE"), fixedIconLocation(FixedIcon::application));
    EXPECT_TRUE(registry_.opened().empty());
    EXPECT_EQ(iconLocationCacheCount(), 0);
}

TEST_F(FileTypeIcons, TwoThreadsMayBothInsertTheSameExtension) {
    registry_.set(HKEY_CLASSES_ROOT, u".mp3", u"audio/mpeg");
    registry_.set(HKEY_CLASSES_ROOT, u"audio/mpeg\\DefaultIcon", u"/i/lib.dll,-18");
    String first, second;
    // The registry was filled before the threads start and locks its own table. The two results
    // are read only after both joins.
    std::thread a([&] { first = fileTypeIconLocation(u".mp3"); });
    std::thread b([&] { second = fileTypeIconLocation(u".Mp3"); });
    a.join();
    b.join();
    EXPECT_EQ(first, u"/i/lib.dll,-18");
    EXPECT_EQ(second, u"/i/lib.dll,-18");
    const int32_t count = iconLocationCacheCount();
    // Both threads may miss before either inserts, which leaves two entries for one extension.
    // That does no harm, since both hold the same location.
    EXPECT_TRUE(count == 1 || count == 2) << count;
    registry_.forget();
    EXPECT_EQ(fileTypeIconLocation(u".mp3"), u"/i/lib.dll,-18");
    EXPECT_TRUE(registry_.opened().empty());
}

TEST(IconLocationCache, EntriesChainInTheirBucketsAndTheNewestIsFound) {
    clearIconLocationCache();
    for (int32_t i = 0; i < 200; ++i) iconLocationCacheInsert(u".e" + intToStr(i), u"v" + intToStr(i));
    EXPECT_EQ(iconLocationCacheCount(), 200);
    // Looks up 0, 37, 74, 111, 148 and 185, in upper case although they were inserted in lower
    // case.
    for (int32_t i = 0; i < 200; i += 37) EXPECT_EQ(iconLocationCacheFind(u".E" + intToStr(i)), u"v" + intToStr(i));
    iconLocationCacheInsert(u".e5", u"newer");
    EXPECT_EQ(iconLocationCacheFind(u".e5"), u"newer");
    EXPECT_EQ(iconLocationCacheFind(u".missing"), std::nullopt);
    // An empty extension is a plain miss.
    EXPECT_EQ(iconLocationCacheFind({}), std::nullopt);
    clearIconLocationCache();
    // Clearing drops the older .e5 as well as the newer one that hid it.
    EXPECT_EQ(iconLocationCacheFind(u".e5"), std::nullopt);
}

} // namespace
} // namespace zt
