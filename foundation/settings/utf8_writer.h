#pragma once
// The UTF-8 writer family: a buffer that a subclass empties into memory, a stream, or an escaped
// one-line text.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "foundation/text/utf8_text.h"

namespace zt {

class SettingsNode;
class Stream;

class Utf8Writer : public RefCountedObject {
public:
    virtual void makeRoom() = 0;
    virtual void finish() = 0;
    virtual void writeObject(const SettingsNode& object);
    virtual void writeByteOrderMark();
    virtual void writeIndent(int32_t n);
    virtual void writeString(const String& text, int32_t start = 1, int32_t count = Utf8Text::wholeText);
    virtual void writeLine(const String& text);
    virtual void newLine();
    virtual void writeBytes(const uint8_t* buffer, int32_t high, int32_t start, int32_t count);
    void writeBytes(std::string_view bytes);
    void writeText(const Utf8Text& text) { writeBytes(text.data(), text.length() - 1, 0, text.length()); }

protected:
    void teardown() override;
    // Appends bytes that fit in the buffer.
    void put(const uint8_t* bytes, int32_t count);
    int32_t room() const { return static_cast<int32_t>(buffer_.size()) - used_; }

    Bytes buffer_;
    int32_t used_ = 0;
};

class MemoryUtf8Writer : public Utf8Writer {
public:
    void makeRoom() override;
    void finish() override;
    // The text written, available after finish.
    const Utf8Text& result() const { return result_; }

private:
    Utf8Text result_;
};

class StreamUtf8Writer : public Utf8Writer {
public:
    StreamUtf8Writer(Stream* target, bool ownsTarget);
    void makeRoom() override;
    // Flushes the buffer; a target that takes fewer bytes than given raises StreamWriteError.
    void finish() override;

private:
    void flushTo(Stream* target);
    Stream* target_;
    bool ownsTarget_;
};

// Writes every '\' twice and a line ending as '\' 'n': the escaped one-line form.
class EscapedUtf8Writer : public MemoryUtf8Writer {
public:
    void writeString(const String& text, int32_t start = 1, int32_t count = Utf8Text::wholeText) override;
    void newLine() override;
    void writeBytes(const uint8_t* buffer, int32_t high, int32_t start, int32_t count) override;
};

} // namespace zt
