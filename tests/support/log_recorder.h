#pragma once
// Puts a logger that keeps its lines in place for the length of a test, and the previous one back.
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"

namespace zt::test {

class LogRecorder {
public:
    LogRecorder()
        : saved_(Ref<Logger>::share(currentLogger())) {
        auto* recording = new Recording;
        lines_ = &recording->lines;
        setLogger(recording);
    }
    ~LogRecorder() { setLogger(saved_.detach()); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // The lines so far, as UTF-8, and forgets them.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const String& line : *lines_) out.push_back(utf16ToUtf8(line));
        lines_->clear();
        return out;
    }

private:
    class Recording : public Logger {
    public:
        std::vector<String> lines;
        void writeLine(const String& line) override { lines.push_back(line); }
    };
    Ref<Logger> saved_;
    std::vector<String>* lines_;
};

} // namespace zt::test
