/*
 * Holds settings as a tree of reference-counted nodes, where a container keeps its children in
 * order and finds them by name through a hash table built at the first search. insertChild and
 * removeChildAt keep child indices, hash chains and the key insertion index in step, while clear
 * drops them all at once. Blocks and sections also enter an ordered index in their parent through
 * attachedChanged, which relies on the parent link being set. A container owns one reference to
 * each child. Lookups and getters accept null, so the setting functions at the end chain section,
 * key and value without checks between.
 */
#include "foundation/settings/settings_tree.h"

#include <typeinfo>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/block_arena.h"

namespace zt {

namespace {

bool isAnyNode(const SettingsNode*) {
    return true;
}
bool isKey(const SettingsNode* n) {
    return n->isNamed();
}
// Compares the exact class, so a node of any derived class fails the test.
bool isPlainNode(const SettingsNode* n) {
    return typeid(*n) == typeid(SettingsNode);
}
bool isBlock(const SettingsNode* n) {
    return n->kind() == SettingsNode::Kind::block;
}
bool isSection(const SettingsNode* n) {
    return n->kind() == SettingsNode::Kind::section;
}

// The size must be a power of two, because size - 1 serves as the mask that turns a hash into a
// slot: 16 names give 16 slots, 17 give 32.
uint32_t tableSizeFor(int32_t count) {
    uint32_t size = 16;
    while (size < static_cast<uint32_t>(count)) size <<= 1;
    return size;
}

// Set by a SettingsArenaScope for its thread alone; null means that each node gets its own
// allocation.
thread_local BlockArena* nodeArena = nullptr;

Utf8Text decimalText(int64_t value) {
    Utf8Builder b;
    b.insertInt64(-1, value);
    return b.finish();
}

} // namespace

// Node

void* SettingsNode::operator new(std::size_t size) {
    static_assert(alignof(SettingsDocument) <= 8, "arena allocations are 8-byte aligned");
    // BlockArena::release takes back memory from either source, so operator delete need not know
    // where a node came from.
    return prepareInstance(nodeArena ? nodeArena->allocate(size) : BlockArena::allocateAlone(size), size);
}

void SettingsNode::operator delete(void* memory, std::size_t size) {
    retireInstance(memory, size);
    BlockArena::release(memory);
}

// The previous arena is remembered so that scopes can nest; they must end in reverse order, on the
// thread that opened them.
SettingsArenaScope::SettingsArenaScope(BlockArena& arena)
    : previous_(std::exchange(nodeArena, &arena)) {}

SettingsArenaScope::~SettingsArenaScope() {
    nodeArena = previous_;
}

void SettingsNode::teardown() {
    // Detaching comes before the name is dropped, since the parent hashes the name to find the
    // chain the node is in.
    detach();
    name_ = Utf8Text();
    value_ = Utf8Text();
    RefCountedObject::teardown();
}

String SettingsNode::name(const SettingsNode* node) {
    return node ? node->name_.toString() : String();
}

// The reference points into the node, so it must not be used after the node is freed; a null node
// gives the shared empty text.
const Utf8Text& SettingsNode::valueText(const SettingsNode* node) {
    return node ? node->value_ : emptyUtf8Text;
}

String SettingsNode::getString(const SettingsNode* node) {
    return node ? node->value_.toString() : String();
}

int32_t SettingsNode::getInt(const SettingsNode* node, int32_t defaultValue) {
    return node ? node->value_.parseIntRange(defaultValue) : defaultValue;
}

int64_t SettingsNode::getInt64(const SettingsNode* node, int64_t defaultValue) {
    return node ? node->value_.parseInt64Range(defaultValue) : defaultValue;
}

double SettingsNode::getFloat(const SettingsNode* node, double defaultValue) {
    return node ? node->value_.parseFloatRange(defaultValue) : defaultValue;
}

// Accepts exactly the one-byte values "1" and "0"; "true" or "01" gives the default.
bool SettingsNode::getBool(const SettingsNode* node, bool defaultValue) {
    if (!node || node->value_.length() != 1) return defaultValue;
    uint8_t b = node->value_.byteAt(0);
    return b == '1' ? true : b == '0' ? false : defaultValue;
}

void SettingsNode::splitValue(const SettingsNode* node, SplitText& split, uint8_t separator) {
    if (node)
        split.split(node->value_, separator);
    else
        split.split(emptyUtf8Text, ',');
}

// Returns the position of the first equal text. A null node counts as an empty value, so it
// matches an empty entry in texts.
int32_t SettingsNode::matchValue(const SettingsNode* node, std::span<const String> texts, bool ignoreCase,
                                 int32_t defaultValue) {
    const Utf8Text& value = valueText(node);
    for (size_t i = 0; i < texts.size(); ++i) {
        int c = ignoreCase ? value.compareWithStringIgnoringCase(texts[i]) : value.compareWithString(texts[i]);
        if (c == 0) return static_cast<int32_t>(i);
    }
    return defaultValue;
}

void SettingsNode::setInt(int32_t value) {
    value_ = decimalText(value);
}

void SettingsNode::setInt64(int64_t value) {
    value_ = decimalText(value);
}

void SettingsNode::setFloat(double value) {
    Utf8Builder b;
    b.insertFloat(-1, value, 16);
    value_ = b.finish();
}

// A name decides the node's hash chain and whether it is counted as hashed, so an attached node is
// taken out under the old name and put back under the new one. A change of case alone, "Key" to
// "KEY", needs no move, but "a" to "b" or a first name does.
void SettingsNode::setName(const Utf8Text& name) {
    if (name_.isEmpty() && name.isEmpty()) return;
    if (!name_.isEmpty() && !name.isEmpty() && name_.compareIgnoringCase(name) == 0) {
        // Same hash: the text is just replaced.
        name_ = name;
        return;
    }
    SettingsContainer* parent = parent_;
    if (!parent) {
        name_ = name;
        return;
    }
    // Saved because removal resets index_ to 0.
    int32_t at = index_;
    // The container's reference travels with the node out and back in.
    parent->removeChildAt(at);
    name_ = name;
    parent->insertChild(at, this);
}

// The reference the parent held is not released but passes to the caller. False means the node had
// no parent.
bool SettingsNode::detach() {
    if (!parent_) return false;
    SettingsNode* removed = parent_->removeChildAt(index_);
    ZT_ASSERT(removed == this, "detach removed another node");
    return true;
}

// The copy has no parent, so its name can be set directly without touching a hash table. The
// caller owns it.
SettingsNode* SettingsNode::cloneNodeOnly() const {
    SettingsNode* copy = newEmptyLike();
    copy->name_ = name_;
    copy->value_ = value_;
    return copy;
}

SettingsNode* SettingsNode::clone() const {
    return cloneNodeOnly();
}

// Index of blocks or sections

SettingsContainer* SettingsNodeIndex::at(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(items_.size()) ? items_[static_cast<size_t>(i)] : nullptr;
}

// A null index, a position out of range and a node of another class all give null, which lets a
// walk over the blocks end by itself.
SettingsBlock* SettingsNodeIndex::blockAt(const SettingsNodeIndex* index, int32_t i) {
    return index ? dynamic_cast<SettingsBlock*>(index->at(i)) : nullptr;
}

SettingsSection* SettingsNodeIndex::sectionAt(const SettingsNodeIndex* index, int32_t i) {
    return index ? dynamic_cast<SettingsSection*>(index->at(i)) : nullptr;
}

// Keeps the items in ascending child index, which must already be up to date for all of them.
// Inserting a block as child 5 among blocks at 1, 4 and 7 finds the last one already renumbered to
// 8, so it goes in at position 2. The search runs from the back because appending is then settled
// by one comparison.
void SettingsNodeIndex::registerNode(SettingsContainer* node) {
    if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 8 : items_.capacity() * 2);
    size_t pos = items_.size();
    while (pos > 0 && items_[pos - 1]->index() > node->index()) --pos;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), node);
    for (size_t i = pos; i < items_.size(); ++i) items_[i]->setIndexPosition(static_cast<int32_t>(i));
}

// The stored position saves a search; the items behind it move up one and must be told their new
// positions.
void SettingsNodeIndex::unregisterNode(SettingsContainer* node) {
    int32_t pos = node->indexPosition();
    ZT_ASSERT(at(pos) == node, "registered node not found at its index position");
    items_.erase(items_.begin() + pos);
    for (size_t i = static_cast<size_t>(pos); i < items_.size(); ++i)
        items_[i]->setIndexPosition(static_cast<int32_t>(i));
    node->setIndexPosition(0);
}

// Container

void SettingsContainer::teardown() {
    clear();
    SettingsNode::teardown();
}

SettingsNode* SettingsContainer::childAt(int32_t i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

// A node contains itself, which is what lets insertChild refuse to place a container inside itself
// or its own descendants.
bool SettingsContainer::contains(const SettingsNode* node) const {
    if (node == this) return true;
    for (const SettingsNode* c : children_)
        if (c->contains(node)) return true;
    return false;
}

// Each child's index_ must equal its position in children_, so this has to follow any insertion or
// removal before the end.
void SettingsContainer::renumberFrom(int32_t index) {
    for (int32_t i = index; i < childCount(); ++i) children_[static_cast<size_t>(i)]->index_ = i;
}

// Putting each child at the head of its chain in ascending order leaves the chains in descending
// child index. Of two children with the same name, at 0 and 3, a search therefore meets 3 first:
// the last one wins.
void SettingsContainer::buildHashTable() const {
    hashTable_.assign(tableSizeFor(hashedCount_), nullptr);
    uint32_t mask = static_cast<uint32_t>(hashTable_.size()) - 1;
    for (SettingsNode* c : children_) {
        if (c->name_.isEmpty()) continue;
        SettingsNode*& head = hashTable_[c->name_.hashIgnoringCase() & mask];
        c->nextInChain_ = head;
        head = c;
    }
}

// Relies on the indices being renumbered already, and gives the same order as a fresh build, so
// the result of a search does not depend on when the table was made.
void SettingsContainer::linkIntoChain(SettingsNode* node) {
    uint32_t mask = static_cast<uint32_t>(hashTable_.size()) - 1;
    SettingsNode** link = &hashTable_[node->name_.hashIgnoringCase() & mask];
    // Chains run in descending child index.
    while (*link && (*link)->index_ > node->index_) link = &(*link)->nextInChain_;
    node->nextInChain_ = *link;
    *link = node;
}

// An empty table has not been built or was dropped, so there is nothing to unlink. Otherwise the
// name must still be the one the node was linked under.
void SettingsContainer::unlinkFromChain(SettingsNode* node) {
    if (hashTable_.empty()) return;
    uint32_t mask = static_cast<uint32_t>(hashTable_.size()) - 1;
    SettingsNode** link = &hashTable_[node->name_.hashIgnoringCase() & mask];
    while (*link && *link != node) link = &(*link)->nextInChain_;
    ZT_ASSERT(*link == node, "node missing from its hash chain");
    *link = node->nextInChain_;
    node->nextInChain_ = nullptr;
}

// On success the container takes over the caller's reference; when the insertion is refused or
// throws, it stays with the caller. A node that already has a parent is moved. The index counts
// positions before the move and may equal the child count, which appends.
bool SettingsContainer::insertChild(int32_t index, SettingsNode* node) {
    if (!node || index < 0 || index > childCount() || (node->isContainer() && node->contains(this))) return false;
    // Tested before anything changes, because the same test in attachedChanged comes when the node
    // is already among the children.
    if (isSection(node) && kind() != Kind::document)
        throw InvalidCastError("a settings section can only be placed in a settings document");
    if (node->parent_) {
        // Placing a node at its own index or right behind itself changes nothing. Otherwise its
        // removal shifts the later children down: moving child 1 to index 4 becomes index 3, still
        // in front of the former child 4.
        if (node->parent_ == this && (index == node->index_ || index == node->index_ + 1)) return true;
        if (node->parent_ == this && index > node->index_) --index;
        // The old parent's reference moves over with the node.
        node->parent_->removeChildAt(node->index_);
    }
    if (index == childCount()) {
        // Reading a text appends every node: nothing after it needs renumbering.
        children_.push_back(node);
        node->index_ = index;
    } else {
        children_.insert(children_.begin() + index, node);
        renumberFrom(index);
    }
    node->parent_ = this;
    if (!node->name_.isEmpty()) {
        if (!hashTable_.empty()) {
            // A full table is dropped rather than enlarged, and the next search rebuilds it. With
            // 16 slots, the 17th named child clears it and the rebuild makes 32, so appending many
            // nodes does not rehash at every step.
            if (hashedCount_ < static_cast<int32_t>(hashTable_.size()))
                linkIntoChain(node);
            else
                hashTable_.clear();
        }
        ++hashedCount_;
    }
    // Comes after parent_ and index_ are set, since blocks and sections register with their parent
    // in child order.
    node->attachedChanged(true);
    // The insertion index is where the next new key goes. A child placed before it pushes it
    // along; a named node at or behind it moves it right behind that node, so keys added one after
    // another keep their order. With the index at 2, a key placed at 5 moves it to 6.
    if (index < keyInsertionIndex_)
        ++keyInsertionIndex_;
    else if (node->isNamed())
        keyInsertionIndex_ = index + 1;
    return true;
}

int32_t SettingsContainer::appendChild(SettingsNode* node) {
    int32_t at = childCount();
    return insertChild(at, node) ? at : -1;
}

// Hands the container's reference to the caller instead of freeing the node. An index out of range
// gives null.
SettingsNode* SettingsContainer::removeChildAt(int32_t index) {
    SettingsNode* node = childAt(index);
    if (!node) return nullptr;
    // Must run while parent_ is still set, because a block or section reaches the index it leaves
    // through its parent.
    node->attachedChanged(false);
    if (!node->name_.isEmpty()) {
        unlinkFromChain(node);
        --hashedCount_;
    }
    children_.erase(children_.begin() + index);
    renumberFrom(index);
    node->parent_ = nullptr;
    node->index_ = 0;
    node->nextInChain_ = nullptr;
    if (index < keyInsertionIndex_) --keyInsertionIndex_;
    return node;
}

// Searches for a range of a text without copying it, ignoring case, and returns the last child
// with that name that passes the test. An empty range finds nothing, since unnamed nodes are not
// in the table.
SettingsNode* SettingsContainer::findChild(const Utf8Text& text, int32_t start, int32_t count, NodeTest test) const {
    count = text.clampCount(start, count);
    if (start < 0) start = 0;
    if (count <= 0 || hashedCount_ == 0) return nullptr;
    // A const search may build the table, so two threads must not search the same container at
    // once without a lock.
    if (hashTable_.empty()) buildHashTable();
    uint32_t mask = static_cast<uint32_t>(hashTable_.size()) - 1;
    // Different names can share a slot, so the names are compared too.
    for (SettingsNode* n = hashTable_[text.hashIgnoringCase(start, count) & mask]; n; n = n->nextInChain_)
        if (test(n) && n->name_.compareIgnoringCase(text, start, count) == 0) return n;
    return nullptr;
}

SettingsNode* SettingsContainer::findChildByString(const String& name, NodeTest test) const {
    if (name.empty()) return nullptr;
    Utf8Text text = toUtf8Text(name);
    return findChild(text, 0, text.length(), test);
}

SettingsNode* SettingsContainer::findNamed(const SettingsContainer* container, const String& name) {
    return container ? container->findChildByString(name, isKey) : nullptr;
}

SettingsNode* SettingsContainer::findNamedRange(const SettingsContainer* container, const Utf8Text& text, int32_t start,
                                                int32_t count) {
    return container ? container->findChild(text, start, count, isKey) : nullptr;
}

// The container owns the new node; the pointer returned is borrowed.
SettingsNode* SettingsContainer::addKeyAtInsertionIndex(const Utf8Text& name) {
    auto* node = new SettingsNode(name, {});
    insertChild(keyInsertionIndex_, node);
    return node;
}

SettingsNode* SettingsContainer::findOrAddNamedRange(const Utf8Text& text, int32_t start, int32_t count) {
    if (SettingsNode* found = findNamedRange(this, text, start, count)) return found;
    // An empty name adds nothing, rather than an unnamed node that no search would find.
    if (text.clampCount(start, count) <= 0) return nullptr;
    return addKeyAtInsertionIndex(text.subText(start, count, true));
}

// Looks for plain nodes alone: a block of the same name is passed over and a key is added beside
// it, so a value written here does not land on the block.
SettingsNode* SettingsContainer::getOrAddNamed(SettingsContainer* container, const String& name) {
    if (!container || name.empty()) return nullptr;
    if (SettingsNode* found = container->findChildByString(name, isPlainNode)) return found;
    return container->addKeyAtInsertionIndex(toUtf8Text(name));
}

// Hashes the joined name but compares it in two parts, the digits exactly and the prefix ignoring
// case. For prefix "Item" and number 12, the child "item12" has length 6, so lead is 4: "12"
// matches behind it and "item" before it.
SettingsNode* SettingsContainer::findNumbered(const String& prefix, int32_t number) const {
    if (hashedCount_ == 0) return nullptr;
    Utf8Text digits = decimalText(number);
    Utf8Builder nameBuilder;
    nameBuilder.insertString(-1, prefix);
    nameBuilder.insertText(-1, digits);
    Utf8Text name = nameBuilder.finish();
    if (hashTable_.empty()) buildHashTable();
    uint32_t mask = static_cast<uint32_t>(hashTable_.size()) - 1;
    Utf8Text prefixText = toUtf8Text(prefix);
    for (SettingsNode* n = hashTable_[name.hashIgnoringCase() & mask]; n; n = n->nextInChain_) {
        if (!n->isNamed()) continue;
        int32_t lead = n->name_.length() - digits.length();
        // A negative lead means the name is shorter than the digits.
        if (lead < 0 || !digits.equalsRange(n->name_, lead, digits.length())) continue;
        if (lead == 0 ? prefixText.isEmpty() : prefixText.compareIgnoringCase(n->name_, 0, lead) == 0) return n;
    }
    return nullptr;
}

SettingsNode* SettingsContainer::getOrAddNumbered(const String& prefix, int32_t number) {
    if (SettingsNode* found = findNumbered(prefix, number)) return found;
    Utf8Builder b;
    b.insertString(-1, prefix);
    b.insertInt(-1, number);
    return addKeyAtInsertionIndex(b.finish());
}

bool SettingsContainer::getBool(const SettingsContainer* container, const String& name, bool defaultValue) {
    return SettingsNode::getBool(findNamed(container, name), defaultValue);
}

// The default stands in for a missing key; a key with an empty value gives the empty string.
String SettingsContainer::getString(const SettingsContainer* container, const String& name,
                                    const String& defaultValue) {
    SettingsNode* node = findNamed(container, name);
    return node ? SettingsNode::getString(node) : defaultValue;
}

void SettingsContainer::setString(SettingsContainer* container, const String& name, const String& value) {
    if (SettingsNode* node = getOrAddNamed(container, name)) node->setString(value);
}

// The cast relies on isBlock letting through nodes of the block kind alone.
SettingsBlock* SettingsContainer::findBlock(const String& name) const {
    return static_cast<SettingsBlock*>(findChildByString(name, isBlock));
}

// Goes through the block index from the back, so the last match wins as in findChild, and blocks
// without a name can be found too.
SettingsBlock* SettingsContainer::findBlockWithValue(const String& name, const String& value) const {
    for (int32_t i = SettingsNodeIndex::count(blockIndex_) - 1; i >= 0; --i) {
        SettingsBlock* b = SettingsNodeIndex::blockAt(blockIndex_, i);
        if (b->nameText().compareWithStringIgnoringCase(name) == 0 &&
            SettingsNode::valueText(b).compareWithStringIgnoringCase(value) == 0)
            return b;
    }
    return nullptr;
}

SettingsBlock* SettingsContainer::firstBlock() const {
    return SettingsNodeIndex::blockAt(blockIndex_, 0);
}

// Steps by position in the block index, so keys and text between blocks are passed over. The
// result is null behind the last block.
SettingsBlock* SettingsContainer::nextBlock(const SettingsBlock* block) const {
    ZT_ASSERT(block && block->parent() == this, "block is not a child of this container");
    return SettingsNodeIndex::blockAt(blockIndex_, block->indexPosition() + 1);
}

// Every segment but the last names a container: a section at the root document, a block elsewhere.
// With '/' as separator, "Main/Window/Left" goes through section Main and block Window to the
// child Left. A path ending in the separator returns the container reached. With create, missing
// steps are added on the way.
SettingsNode* SettingsContainer::walkPath(const String& path, Char separator, bool create) {
    SettingsContainer* current = this;
    size_t segmentStart = 0;
    for (;;) {
        size_t end = path.find(separator, segmentStart);
        String segment = path.substr(segmentStart, end == String::npos ? String::npos : end - segmentStart);
        if (end == String::npos) {
            if (segment.empty()) return current;
            Utf8Text text = toUtf8Text(segment);
            // The last segment may name any kind of child, but if none exists the one created is a
            // plain key.
            SettingsNode* found = current->findChild(text, 0, text.length(), isAnyNode);
            if (!found && create) found = current->findOrAddNamedRange(text);
            return found;
        }
        SettingsContainer* next = nullptr;
        auto* document = dynamic_cast<SettingsDocument*>(current);
        if (document && !document->parent()) {
            next = current->findChildOfClass<SettingsSection>(segment);
            if (!next && create) next = getOrAddSection(document, segment);
        } else {
            // An empty segment stands for the first block, whatever its name.
            next = segment.empty() ? current->firstBlock() : current->findChildOfClass<SettingsBlock>(segment);
            if (!next && create) next = SettingsBlock::create(current, toUtf8Text(segment), {});
        }
        if (!next) return nullptr;
        current = next;
        segmentStart = end + 1;
    }
}

void SettingsContainer::copyChildrenFrom(const SettingsContainer& other) {
    for (const SettingsNode* c : other.children_) appendChild(c->clone());
}

SettingsNode* SettingsContainer::clone() const {
    auto* copy = static_cast<SettingsContainer*>(cloneNodeOnly());
    copy->copyChildrenFrom(*this);
    // Appending the copies has moved the insertion index, so it is set to that of the source: new
    // keys then go to the same place in both.
    copy->keyInsertionIndex_ = keyInsertionIndex_;
    return copy;
}

void SettingsContainer::clear() {
    // The index goes first, because takeChildren removes the children without unregistering them.
    if (blockIndex_) {
        blockIndex_->free();
        blockIndex_ = nullptr;
    }
    std::vector<SettingsNode*> released;
    takeChildren(released);
    // A child about to go hands its own children over first, so that freeing a deep tree
    // walks a list instead of recursing once a level.
    for (size_t i = 0; i < released.size(); ++i) {
        SettingsNode* c = released[i];
        // A count above one means someone else holds the container, so it keeps its children.
        if (c->isContainer() && c->referenceCount() == 1) static_cast<SettingsContainer*>(c)->takeChildren(released);
    }
    // The parent links are null by now, so the detach in each node's teardown does nothing.
    for (SettingsNode* c : released) c->free();
}

// Moves the references into out without calling attachedChanged, so it suits a container whose
// block index is already gone or that is itself about to be freed.
void SettingsContainer::takeChildren(std::vector<SettingsNode*>& out) {
    for (SettingsNode* c : children_) {
        c->parent_ = nullptr;
        c->index_ = 0;
        c->nextInChain_ = nullptr;
        out.push_back(c);
    }
    children_.clear();
    hashTable_.clear();
    hashedCount_ = 0;
    keyInsertionIndex_ = 0;
}

// Blocks and sections

SettingsBlock* SettingsBlock::create(SettingsContainer* parent, const Utf8Text& name, const Utf8Text& value) {
    auto* block = new SettingsBlock(name, value);
    if (parent) {
        // A new block goes right behind the last one, or to the key insertion index when there is
        // none: with the last block as child 5 it becomes child 6. Without a parent the block
        // belongs to the caller.
        int32_t blocks = SettingsNodeIndex::count(parent->blockIndex_);
        int32_t at = blocks > 0 ? SettingsNodeIndex::blockAt(parent->blockIndex_, blocks - 1)->index() + 1
                                : parent->keyInsertionIndex_;
        parent->insertChild(at, block);
    }
    return block;
}

// Called after the block is linked to its parent and before it is unlinked, so parent() is valid
// both times. The index is made with the first block.
void SettingsBlock::attachedChanged(bool attached) {
    SettingsContainer* p = parent();
    ZT_ASSERT(p, "a block is attached without a parent");
    if (attached) {
        if (!p->blockIndex_) p->blockIndex_ = new SettingsNodeIndex;
        p->blockIndex_->registerNode(this);
    } else if (p->blockIndex_) {
        p->blockIndex_->unregisterNode(this);
    }
}

SettingsSection* SettingsSection::create(bool withEmptyLine) {
    auto* section = new SettingsSection;
    // A node with neither name nor value, which is written as an empty line.
    if (withEmptyLine) section->appendChild(new SettingsNode);
    return section;
}

void SettingsSection::attachedChanged(bool attached) {
    auto* document = dynamic_cast<SettingsDocument*>(parent());
    if (!document) throw InvalidCastError("a settings section can only be placed in a settings document");
    if (attached) {
        if (!document->sectionIndex_) document->sectionIndex_ = new SettingsNodeIndex;
        document->sectionIndex_->registerNode(this);
    } else if (document->sectionIndex_) {
        document->sectionIndex_->unregisterNode(this);
    }
}

// Document

void SettingsDocument::teardown() {
    clear();
    SettingsContainer::teardown();
}

void SettingsDocument::clear() {
    // Freed before the sections are, so that it does not outlive the nodes it lists.
    if (sectionIndex_) {
        sectionIndex_->free();
        sectionIndex_ = nullptr;
    }
    SettingsContainer::clear();
}

// The document and section API

SettingsContainer* findSection(const SettingsDocument* document, const String& name) {
    if (!document) return nullptr;
    // The empty name stands for the document itself, so keys above the first header are reached by
    // the same functions as those in sections.
    if (name.empty()) return const_cast<SettingsDocument*>(document);
    return document->findChildOfClass<SettingsSection>(name);
}

SettingsContainer* getOrAddSection(SettingsDocument* document, const String& name) {
    if (!document) return nullptr;
    if (SettingsContainer* found = findSection(document, name)) return found;
    SettingsSection* section = SettingsSection::create(true);
    // Named while it has no parent, so the name is simply stored and then hashed once as the
    // section is appended.
    section->setName(name);
    document->appendChild(section);
    return section;
}

String readSetting(const SettingsDocument* document, const String& section, const String& key,
                   const String& defaultValue) {
    // A null document, a missing section and a missing key all end in the default, as each step
    // hands null on to the next.
    return SettingsContainer::getString(findSection(document, section), key, defaultValue);
}

int32_t readIntSetting(const SettingsDocument* document, const String& section, const String& key,
                       int32_t defaultValue) {
    return SettingsNode::getInt(SettingsContainer::findNamed(findSection(document, section), key), defaultValue);
}

double readFloatSetting(const SettingsDocument* document, const String& section, const String& key,
                        double defaultValue) {
    return SettingsNode::getFloat(SettingsContainer::findNamed(findSection(document, section), key), defaultValue);
}

bool readBoolSetting(const SettingsDocument* document, const String& section, const String& key, bool defaultValue) {
    return SettingsNode::getBool(SettingsContainer::findNamed(findSection(document, section), key), defaultValue);
}

// Adds the section and the key when they are missing. With a null document or an empty key no
// value is written.
void writeSetting(SettingsDocument* document, const String& section, const String& key, const String& text) {
    if (SettingsNode* node = SettingsContainer::getOrAddNamed(getOrAddSection(document, section), key))
        node->setString(text);
}

void writeIntSetting(SettingsDocument* document, const String& section, const String& key, int32_t value) {
    if (SettingsNode* node = SettingsContainer::getOrAddNamed(getOrAddSection(document, section), key))
        node->setInt(value);
}

} // namespace zt
