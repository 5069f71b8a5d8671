/*
 * Groups the objects on the live-object list by class and, if there are any, writes the result to
 * a file when the object module stops. Making the text is separate from writing it, so it can be
 * had without touching the disk.
 */
#include "foundation/core/leak_report.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/core/ref_counted_object.h"
#include "foundation/files/state_folder.h"
#include "foundation/fixed_texts.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"

namespace zt {

bool leakReportDisabled = false;
std::string leakReportFolder;
const char* const leakReportFileName = texts::leaks::fileName;

namespace {

constexpr std::size_t leakTableSize = 128;

} // namespace

std::string leakedObjectsText() {
    struct Entry {
        std::string name;
        int32_t count;
        std::size_t size;
    };
    std::vector<Entry> table;
    table.reserve(leakTableSize);
    bool overflow = false;
    // Runs at exit when no other thread is left, so the walk along the list takes no lock.
    for (RefCountedObject* o = RefCountedObject::oldestLiveObject(); o; o = o->newerObject()) {
        std::string name = o->className();
        bool found = false;
        for (auto& e : table)
            if (e.name == name) {
                ++e.count;
                found = true;
                break;
            }
        if (found) continue;
        // The first object met gives the size for its whole class. With 128 classes listed, an
        // object of a further class only sets overflow, while listed classes go on counting.
        if (table.size() < leakTableSize)
            table.push_back({std::move(name), 1, o->instanceSize()});
        else
            overflow = true;
    }
    std::string text;
    for (auto e = table.rbegin(); e != table.rend(); ++e) {
        // Multiplied unsigned, so that a huge total wraps instead of overflowing a signed type.
        // Three objects of 40 bytes give 120.
        int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(e->count) * static_cast<uint32_t>(e->size));
        text += e->name + texts::leaks::lineMiddle + std::to_string(e->count) + texts::leaks::lineCountEnd +
                std::to_string(bytes) + texts::leaks::lineEnd;
    }
    if (overflow) text += texts::leaks::overflow;
    return text;
}

std::string reportLeakedObjects() {
    std::string text = leakedObjectsText();
    if (!text.empty()) writeLeakReportFile(text);
    return text;
}

bool writeLeakReportFile(const std::string& text) {
    std::string folder = leakReportFolder.empty() ? stateFolder() : leakReportFolder;
    // With an error code passed, a folder that cannot be made does not throw; the open below then
    // fails and the answer is false.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/" + leakReportFileName;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << texts::leaks::header << text;
    file.close();
    // Tested after close(), because buffered text may reach the disk only then.
    if (file.fail()) return false;
    logText(texts::leaks::written + utf8ToUtf16(path));
    return true;
}

void startObjectModule() {}

void stopObjectModule() {
    if (!leakReportDisabled) reportLeakedObjects();
}

} // namespace zt
