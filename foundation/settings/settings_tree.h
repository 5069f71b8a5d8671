#pragma once
// The settings tree: sections, keys and nested keyword blocks, with the unnamed lines (comments,
// blank lines) kept so that a file written back keeps them. Names compare ignoring case through a
// per-container hash table; a repeated name finds its last occurrence. Getters take a default and
// accept a null node, so settings are read in one line without checks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/text/split_text.h"
#include "foundation/text/utf8_text.h"

namespace zt {

class BlockArena;
class SettingsContainer;
class SettingsBlock;
class SettingsSection;
class SettingsDocument;
class Utf8Writer;
class SettingsLineReader;
class Stream;

// A section placed anywhere but in a document.
class InvalidCastError : public Exception {
public:
    using Exception::Exception;
};

class SettingsNode : public RefCountedObject {
public:
    // What a node is, kept in the node so that the hot paths of parsing and freeing need no
    // run-time type tests.
    enum class Kind : uint8_t { node, container, block, section, document };

    SettingsNode() = default;
    SettingsNode(Utf8Text name, Utf8Text value)
        : name_(std::move(name))
        , value_(std::move(value)) {}

    Kind kind() const { return kind_; }
    bool isContainer() const { return kind_ != Kind::node; }

    // Nodes made while a SettingsArenaScope is open on the thread come from its arena, the others
    // from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    SettingsContainer* parent() const { return parent_; }
    int32_t index() const { return index_; }
    const Utf8Text& nameText() const { return name_; }

    virtual void write(Utf8Writer& writer) const { writeTo(writer, 0); }
    virtual void writeTo(Utf8Writer& writer, int32_t indent) const;
    // Whether node is this node or lies below it.
    virtual bool contains(const SettingsNode* node) const { return node == this; }
    // After the node entered a container (true) and before it leaves one (false).
    virtual void attachedChanged(bool) {}
    virtual SettingsNode* clone() const;
    // Only named plain entries are keys: key lookups see only them.
    virtual bool isNamed() const { return !name_.isEmpty(); }
    virtual SettingsNode* newEmptyLike() const { return new SettingsNode; }
    virtual void clear() {}

    // Getters accept a null node and then give the default (or empty).
    static String name(const SettingsNode* node);
    static const Utf8Text& valueText(const SettingsNode* node);
    static String getString(const SettingsNode* node);
    static int32_t getInt(const SettingsNode* node, int32_t defaultValue);
    static int64_t getInt64(const SettingsNode* node, int64_t defaultValue);
    static double getFloat(const SettingsNode* node, double defaultValue);
    static bool getBool(const SettingsNode* node, bool defaultValue);
    static void splitValue(const SettingsNode* node, SplitText& split, uint8_t separator = ',');
    static int32_t matchValue(const SettingsNode* node, std::span<const String> texts, bool ignoreCase,
                              int32_t defaultValue);

    void setName(const Utf8Text& name);
    void setName(const String& name) { setName(toUtf8Text(name)); }
    void setValue(const Utf8Text& value) { value_ = value; }
    void setString(const String& text) { value_ = toUtf8Text(text); }
    void setInt(int32_t value);
    void setInt64(int64_t value);
    void setFloat(double value);
    void setBool(bool value) { value_ = Utf8Text::fromBytes(value ? "1" : "0"); }
    // Removes the node from its parent; false without one. The node is not freed.
    bool detach();

protected:
    explicit SettingsNode(Kind kind)
        : kind_(kind) {}
    SettingsNode(Kind kind, Utf8Text name, Utf8Text value)
        : name_(std::move(name))
        , value_(std::move(value))
        , kind_(kind) {}
    void teardown() override;
    // Copies name and value into a node made by newEmptyLike.
    SettingsNode* cloneNodeOnly() const;

private:
    friend class SettingsContainer;
    SettingsContainer* parent_ = nullptr;
    SettingsNode* nextInChain_ = nullptr;
    Utf8Text name_;
    Utf8Text value_;
    int32_t index_ = 0;
    Kind kind_ = Kind::node;
};

// Blocks of a container, or sections of a document, in child order.
class SettingsNodeIndex : public RefCountedObject {
public:
    static int32_t count(const SettingsNodeIndex* index) {
        return index ? static_cast<int32_t>(index->items_.size()) : 0;
    }
    static SettingsBlock* blockAt(const SettingsNodeIndex* index, int32_t i);
    static SettingsSection* sectionAt(const SettingsNodeIndex* index, int32_t i);
    // Registers a container by its child index; sets its index position.
    void registerNode(SettingsContainer* node);
    void unregisterNode(SettingsContainer* node);

private:
    SettingsContainer* at(int32_t i) const;
    std::vector<SettingsContainer*> items_;
};

class SettingsContainer : public SettingsNode {
public:
    SettingsContainer()
        : SettingsNode(Kind::container) {}
    SettingsContainer(Utf8Text name, Utf8Text value)
        : SettingsNode(Kind::container, std::move(name), std::move(value)) {}

    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    SettingsNode* childAt(int32_t i) const;
    int32_t keyInsertionIndex() const { return keyInsertionIndex_; }
    int32_t indexPosition() const { return indexPosition_; }
    // Buckets of the name table (0 while it is not built).
    int32_t hashTableSize() const { return static_cast<int32_t>(hashTable_.size()); }
    const SettingsNodeIndex* blockIndex() const { return blockIndex_; }

    void writeTo(Utf8Writer& writer, int32_t indent) const override;
    bool contains(const SettingsNode* node) const override;
    SettingsNode* clone() const override;
    bool isNamed() const override { return false; }
    SettingsNode* newEmptyLike() const override { return new SettingsContainer; }
    void clear() override;

    // The container takes over the reference the caller hands it (for a node attached elsewhere,
    // the old parent's); false refuses the node, whose reference stays with the caller.
    bool insertChild(int32_t index, SettingsNode* node);
    int32_t appendChild(SettingsNode* node);
    // The node is handed to the caller with the container's reference, not freed.
    SettingsNode* removeChildAt(int32_t index);

    static SettingsNode* findNamed(const SettingsContainer* container, const String& name);
    static SettingsNode* findNamedRange(const SettingsContainer* container, const Utf8Text& text, int32_t start = 0,
                                        int32_t count = Utf8Text::wholeText);
    SettingsNode* findOrAddNamedRange(const Utf8Text& text, int32_t start = 0, int32_t count = Utf8Text::wholeText);
    template <typename T> T* findChildOfClass(const String& name) const {
        return static_cast<T*>(findChild(toUtf8Text(name), 0, Utf8Text::wholeText,
                                         [](const SettingsNode* n) { return dynamic_cast<const T*>(n) != nullptr; }));
    }
    template <typename T> T* findChildOfClass(const Utf8Text& text, int32_t start, int32_t count) const {
        return static_cast<T*>(
            findChild(text, start, count, [](const SettingsNode* n) { return dynamic_cast<const T*>(n) != nullptr; }));
    }
    SettingsNode* findNumbered(const String& prefix, int32_t number) const;
    SettingsNode* getOrAddNumbered(const String& prefix, int32_t number);
    static SettingsNode* getOrAddNamed(SettingsContainer* container, const String& name);
    static bool getBool(const SettingsContainer* container, const String& name, bool defaultValue);
    static String getString(const SettingsContainer* container, const String& name, const String& defaultValue);
    static void setString(SettingsContainer* container, const String& name, const String& value);

    SettingsBlock* findBlock(const String& name) const;
    SettingsBlock* findBlockWithValue(const String& name, const String& value) const;
    SettingsBlock* firstBlock() const;
    SettingsBlock* nextBlock(const SettingsBlock* block) const;

    SettingsNode* walkPath(const String& path, Char separator, bool create);
    SettingsNode* walkColonPath(const String& path) { return walkPath(path, u':', true); }
    virtual void assignFrom(const SettingsNode* other);

    // The text format (settings_text.cpp).
    // Reads lines into this container; document receives the sections (null while parsing a block).
    void parse(SettingsLineReader& reader, SettingsContainer* document);
    bool loadFromStream(Stream* stream);
    bool loadFromFile(const String& name);
    bool saveToStream(Stream* stream, bool withByteOrderMark) const;
    bool saveToFile(const String& name) const;
    static Utf8Text saveToText(const SettingsNode* node);
    bool loadFromEscapedText(const Utf8Text& text);

protected:
    SettingsContainer(Kind kind, Utf8Text name, Utf8Text value)
        : SettingsNode(kind, std::move(name), std::move(value)) {}
    void teardown() override;
    void copyChildrenFrom(const SettingsContainer& other);
    // Reads the text of a copied node that is not a container (assignFrom).
    virtual void parseCopiedText(SettingsLineReader& reader);
    void setIndexPosition(int32_t position) { indexPosition_ = position; }

private:
    friend class SettingsNode;
    friend class SettingsNodeIndex;
    friend class SettingsBlock;
    using NodeTest = bool (*)(const SettingsNode*);
    SettingsNode* findChild(const Utf8Text& text, int32_t start, int32_t count, NodeTest test) const;
    SettingsNode* findChildByString(const String& name, NodeTest test) const;
    void buildHashTable() const;
    void linkIntoChain(SettingsNode* node);
    void unlinkFromChain(SettingsNode* node);
    void renumberFrom(int32_t index);
    // Detaches every child into out, keeping the references.
    void takeChildren(std::vector<SettingsNode*>& out);
    SettingsNode* addKeyAtInsertionIndex(const Utf8Text& name);

    std::vector<SettingsNode*> children_;
    mutable std::vector<SettingsNode*> hashTable_;
    int32_t hashedCount_ = 0;
    int32_t keyInsertionIndex_ = 0;
    SettingsNodeIndex* blockIndex_ = nullptr;
    int32_t indexPosition_ = 0;
};

class SettingsBlock : public SettingsContainer {
public:
    SettingsBlock()
        : SettingsContainer(Kind::block, {}, {}) {}
    SettingsBlock(Utf8Text name, Utf8Text value)
        : SettingsContainer(Kind::block, std::move(name), std::move(value)) {}
    // A new block placed after the parent's last block (or at its key insertion index).
    static SettingsBlock* create(SettingsContainer* parent, const Utf8Text& name, const Utf8Text& value);

    void attachedChanged(bool attached) override;
    void writeTo(Utf8Writer& writer, int32_t indent) const override;
    SettingsNode* newEmptyLike() const override { return new SettingsBlock; }
};

class SettingsSection : public SettingsContainer {
public:
    SettingsSection()
        : SettingsContainer(Kind::section, {}, {}) {}
    explicit SettingsSection(Utf8Text name)
        : SettingsContainer(Kind::section, std::move(name), {}) {}
    // A detached section, with one empty entry (a blank line after the header) when asked.
    static SettingsSection* create(bool withEmptyLine);

    void attachedChanged(bool attached) override;
    void writeTo(Utf8Writer& writer, int32_t indent) const override;
    SettingsNode* newEmptyLike() const override { return new SettingsSection; }
};

class SettingsDocument : public SettingsContainer {
public:
    SettingsDocument()
        : SettingsContainer(Kind::document, {}, {}) {}
    const SettingsNodeIndex* sectionIndex() const { return sectionIndex_; }
    void clear() override;
    void writeTo(Utf8Writer& writer, int32_t indent) const override;
    SettingsNode* newEmptyLike() const override { return new SettingsDocument; }

protected:
    void teardown() override;
    void parseCopiedText(SettingsLineReader& reader) override;

private:
    friend class SettingsSection;
    SettingsNodeIndex* sectionIndex_ = nullptr;
};

// While it lives, the settings nodes this thread makes come from arena: reading a document
// allocates its nodes and texts together instead of one by one.
class SettingsArenaScope {
public:
    explicit SettingsArenaScope(BlockArena& arena);
    ~SettingsArenaScope();
    SettingsArenaScope(const SettingsArenaScope&) = delete;
    SettingsArenaScope& operator=(const SettingsArenaScope&) = delete;

private:
    BlockArena* previous_;
};

inline SettingsContainer* newSettingsContainer() {
    return new SettingsContainer;
}
inline SettingsBlock* newSettingsBlock() {
    return new SettingsBlock;
}
inline SettingsSection* newSettingsSection() {
    return new SettingsSection;
}
inline SettingsDocument* newSettingsDocument() {
    return new SettingsDocument;
}

// The document and section API.
SettingsContainer* findSection(const SettingsDocument* document, const String& name);
SettingsContainer* getOrAddSection(SettingsDocument* document, const String& name);
String readSetting(const SettingsDocument* document, const String& section, const String& key,
                   const String& defaultValue);
int32_t readIntSetting(const SettingsDocument* document, const String& section, const String& key,
                       int32_t defaultValue);
double readFloatSetting(const SettingsDocument* document, const String& section, const String& key,
                        double defaultValue);
bool readBoolSetting(const SettingsDocument* document, const String& section, const String& key, bool defaultValue);
void writeSetting(SettingsDocument* document, const String& section, const String& key, const String& text);
void writeIntSetting(SettingsDocument* document, const String& section, const String& key, int32_t value);

} // namespace zt
