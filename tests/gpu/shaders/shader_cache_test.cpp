// The shader cache in a scratch working folder: which code loadShaderCode answers, when it calls
// the compile hook, what it writes beside the source and what the module's end saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/core/ref.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/text/utf16.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_shader.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/shaders/shader_cache.h"
#include "host/kernel/file_system.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// What the compile hook saw and answers: the source with a prefix, or the error marker for a
// source that starts with "bad".
struct HookRecord {
    int calls = 0;
    Bytes lastSource;
};
HookRecord hookRecord;

bool recordingHook(Bytes& code, const Bytes& source, bool vertex, int32_t) {
    ++hookRecord.calls;
    hookRecord.lastSource = source;
    const std::string text(source.begin(), source.end());
    const std::string answer = text.starts_with("bad") ? std::string(shaderErrorMarker) + "line 1" : "compiled:" + text;
    code.assign(answer.begin(), answer.end());
    return !vertex;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class ShaderCache : public ::testing::Test {
protected:
    void SetUp() override {
        saved = currentDirectory();
        ASSERT_TRUE(host::SetCurrentDirectoryW(utf8ToUtf16(folder.path()).c_str()));
        std::filesystem::create_directory(folder.file("shaders"));
        hookRecord = {};
        shaderCompileHook = recordingHook;
    }
    void TearDown() override {
        saveShaderCache();
        shaderCompileHook = nullptr;
        host::SetCurrentDirectoryW(saved.c_str());
    }
    static String currentDirectory() {
        char16_t buffer[4096];
        const auto length = host::GetCurrentDirectoryW(4096, buffer);
        return String(buffer, length);
    }
    void writeSource(const std::string& name, const std::string& text) {
        std::ofstream(folder.file("shaders/" + name + ".glsl"), std::ios::binary) << text;
    }
    std::string fileText(const std::string& path) {
        std::ifstream in(folder.file(path), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool exists(const std::string& path) { return std::filesystem::exists(folder.file(path)); }

    test::TempFolder folder;
    String saved;
    const Bytes builtIn = bytesOf("built in");
};

TEST_F(ShaderCache, WithoutAHookTheBuiltInCodeIsUsedWhateverFilesExist) {
    shaderCompileHook = nullptr;
    writeSource("blur_mix", "override");
    EXPECT_EQ(loadShaderCode(builtIn, u"blur_mix"), builtIn);
    EXPECT_FALSE(exists("shaders/blur_mix.compiled"));
    saveShaderCache();
    EXPECT_FALSE(exists("shaders/shader-cache.txt"));
}

TEST_F(ShaderCache, WithAHookButNoSourceTheBuiltInCodeIsUsed) {
    EXPECT_EQ(loadShaderCode(builtIn, u"blur_mix"), builtIn);
    EXPECT_EQ(hookRecord.calls, 0);
}

TEST_F(ShaderCache, AChangedSourceIsCompiledAndItsOutputWritten) {
    writeSource("copy", "first");
    EXPECT_EQ(loadShaderCode(builtIn, u"copy"), bytesOf("compiled:first"));
    EXPECT_EQ(hookRecord.calls, 1);
    EXPECT_EQ(hookRecord.lastSource, bytesOf("first"));
    EXPECT_EQ(fileText("shaders/copy.compiled"), "compiled:first");
    // The stamp is compared with the document read at the first override: within one run a
    // source is compiled every time it is asked for.
    writeSource("copy", "second, longer");
    EXPECT_EQ(loadShaderCode(builtIn, u"copy"), bytesOf("compiled:second, longer"));
    // The output is cut to the new code's length.
    writeSource("copy", "3");
    EXPECT_EQ(loadShaderCode(builtIn, u"copy"), bytesOf("compiled:3"));
    EXPECT_EQ(fileText("shaders/copy.compiled"), "compiled:3");
}

TEST_F(ShaderCache, AnUnchangedStampGivesTheBuiltInCodeWithoutCallingTheHook) {
    writeSource("copy", "source");
    loadShaderCode(builtIn, u"copy");
    saveShaderCache();
    ASSERT_TRUE(exists("shaders/shader-cache.txt"));
    hookRecord = {};
    EXPECT_EQ(loadShaderCode(builtIn, u"copy"), builtIn);
    EXPECT_EQ(hookRecord.calls, 0);
    // Another size is another stamp.
    writeSource("copy", "source, changed");
    EXPECT_EQ(loadShaderCode(builtIn, u"copy"), bytesOf("compiled:source, changed"));
    EXPECT_EQ(hookRecord.calls, 1);
}

TEST_F(ShaderCache, AnErrorMarkerGivesTheBuiltInCodeAndKeepsTheStamp) {
    writeSource("cross_fade", "bad code");
    EXPECT_EQ(loadShaderCode(builtIn, u"cross_fade"), builtIn);
    EXPECT_EQ(hookRecord.calls, 1);
    EXPECT_FALSE(exists("shaders/cross_fade.compiled"));
    saveShaderCache();
    // The next run takes the built-in code for that source until it changes.
    hookRecord = {};
    EXPECT_EQ(loadShaderCode(builtIn, u"cross_fade"), builtIn);
    EXPECT_EQ(hookRecord.calls, 0);
}

TEST_F(ShaderCache, TheStampIsTheSizeAndTheLastWriteTime) {
    writeSource("copy", "12345");
    loadShaderCode(builtIn, u"copy");
    saveShaderCache();
    const Ref<SettingsDocument> document = Ref<SettingsDocument>::adopt(newSettingsDocument());
    ASSERT_TRUE(document->loadFromFile(shaderCacheFile));
    const String stamp = readSetting(document.get(), shaderCacheSection, u"copy", String());
    EXPECT_TRUE(stamp.starts_with(String(u"5") + shaderStampSeparator)) << utf16ToUtf8(stamp);
    EXPECT_GT(stamp.size(), String(u"5").size() + String(shaderStampSeparator).size());
}

TEST_F(ShaderCache, TheModulesEndSavesTheCache) {
    writeSource("accumulation", "source");
    loadShaderCode(builtIn, u"accumulation");
    stopPixelProgramsModule();
    startPixelProgramsModule();
    EXPECT_TRUE(exists("shaders/shader-cache.txt"));
    EXPECT_NE(fileText("shaders/shader-cache.txt").find("accumulation"), std::string::npos);
    EXPECT_FALSE(builtInShaderCode(pixelProgram::accumulation).empty());
}

} // namespace
} // namespace zt
