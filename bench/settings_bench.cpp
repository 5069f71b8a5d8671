// Reading a large settings document (100 000 keys in 1 000 sections) into the tree, against
// libinih parsing the same text; and writing the tree back.
#include <ini.h>

#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "foundation/core/modules.h"
#include "foundation/core/ref.h"
#include "foundation/settings/settings_text.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/streams/stream.h"

namespace {

// Measures building a settings tree from text, libinih parsing the same text, and writing the tree
// back to a memory stream. The text is generated at the first call and shared by the three
// benchmarks, so both readers get identical bytes. Values count on through the sections: key 7 of
// section 3 reads "value 307". A key line has at most 21 bytes, about 2.1 million in total, so the
// reserved 3 MiB is not outgrown.
const std::string& documentText() {
    static const std::string text = [] {
        std::string s;
        s.reserve(3 << 20);
        for (int section = 0; section < 1000; ++section) {
            s += "[section" + std::to_string(section) + "]\r\n";
            for (int key = 0; key < 100; ++key)
                s += "key" + std::to_string(key) + " = value " + std::to_string(section * 100 + key) + "\r\n";
        }
        return s;
    }();
    return text;
}

void ourReader(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        // A new document for each pass, so that keys do not pile up in one tree. Making the reader
        // and its text from the bytes is inside the timing.
        auto document = zt::makeRef<zt::SettingsDocument>();
        zt::SettingsLineReader reader(zt::Utf8Text::fromBytes(text));
        document->parse(reader, document.get());
        benchmark::DoNotOptimize(document->childCount());
        // Only building the tree is measured, not freeing it.
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// libinih calls this for each key; a return of 0 would be reported as an error, so it returns 1.
// Nothing is stored, so the peer's time is that of parsing without a tree.
int countKey(void* user, const char*, const char*, const char*) {
    ++*static_cast<int*>(user);
    return 1;
}

void inihReader(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        int keys = 0;
        ini_parse_string(text.c_str(), countKey, &keys);
        benchmark::DoNotOptimize(keys);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Parses once before the timing, then saves the same tree to a fresh stream each time. The byte
// rate is counted from the source text, not from the size written.
void ourWriter(benchmark::State& state) {
    auto document = zt::makeRef<zt::SettingsDocument>();
    zt::SettingsLineReader reader(zt::Utf8Text::fromBytes(documentText()));
    document->parse(reader, document.get());
    for (auto _ : state) {
        auto stream = zt::MemoryStream::create();
        document->saveToStream(stream.get(), true);
        benchmark::DoNotOptimize(stream->size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * documentText().size()));
}

BENCHMARK(ourReader)->Unit(benchmark::kMillisecond);
BENCHMARK(inihReader)->Unit(benchmark::kMillisecond);
BENCHMARK(ourWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    zt::bench::StartedModules modules{zt::foundationModules};
    // The writer has no peer here, so it shows in the table without a ratio.
    int status = zt::bench::runWithRatios(argc, argv, {{"ourReader", "inihReader", "settings reading"}});
    return status;
}
