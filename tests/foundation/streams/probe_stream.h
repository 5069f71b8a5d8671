#pragma once
// A memory stream for tests that records the counts it is asked to transfer and can lie about
// its size or transfer fewer bytes than asked.
#include <climits>
#include <vector>

#include "foundation/streams/stream.h"

namespace zt::test {

class ProbeStream : public MemoryStream {
public:
    static Ref<ProbeStream> create(const Bytes& content = {}) {
        auto s = Ref<ProbeStream>::adopt(new ProbeStream);
        if (!content.empty()) s->writeFrom(content.data(), int32_t(content.size()) - 1, int32_t(content.size()));
        s->seek(0);
        s->reads.clear();
        s->writes.clear();
        return s;
    }
    static constexpr int64_t realSize = INT64_MIN;
    int64_t size() override { return reportedSize == realSize ? MemoryStream::size() : reportedSize; }

    // What size() answers: the real size, or this value (-1 for unknown, or a lie).
    int64_t reportedSize = realSize;
    // The most bytes one read gives and one write takes.
    int32_t readLimit = INT32_MAX;
    int32_t writeLimit = INT32_MAX;
    std::vector<int32_t> reads;
    std::vector<int32_t> writes;

protected:
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override {
        reads.push_back(count);
        return MemoryStream::readBytes(buffer, offset, std::min(count, readLimit));
    }
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override {
        writes.push_back(count);
        return MemoryStream::writeBytes(buffer, offset, std::min(count, writeLimit));
    }
};

inline Bytes contentOf(MemoryStream& s) {
    return Bytes(s.memory(), s.memory() + s.size());
}

} // namespace zt::test
