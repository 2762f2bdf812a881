/*
 * Holds the preferences as a libplist dictionary. The constructor parses the XML file once, and
 * the typed Read and Write calls work on the dictionary in memory under fLock. Sync writes it back
 * atomically, and only once a write or delete has marked it dirty. Texts are kept as UTF-8 in the
 * dictionary and handed in and out as Mac Roman. Signed ints are kept in unsigned nodes holding
 * their 64-bit two's complement.
 */
#include "settings/CPrefStore.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/MacRoman.h"
#include "settings/AtomicFile.h"

namespace {

// Files larger than this are no preference store of ours.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// fDict is held as void*; this turns it back into the library's handle.
plist_t Dict(void* dict) {
    return static_cast<plist_t>(dict);
}

bool ReadRectEntry(plist_t rect, const char* name, int* value) {
    plist_t node = plist_dict_get_item(rect, name);
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return false;
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    auto number = static_cast<int64_t>(raw);  // the library keeps signed numbers this way
    // Through NewInt, -1 is stored as 2^64-1 and reads back here as -1; an unsigned 3000000000
    // lies outside int and fails the entry.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(number);
    return true;
}

plist_t NewInt(int value) {
    // Widening to int64 before the unsigned cast sign-extends, so negatives come back through the
    // signed read.
    return plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace

CPrefStore::CPrefStore(std::string path) : fPath(std::move(path)) {
    fDict = plist_new_dict();
    // An empty path means memory only: nothing is read, and Sync answers -1.
    if (fPath.empty())
        return;
    std::ifstream in(fPath, std::ios::binary);
    // A missing file leaves the empty dictionary and does not count as damaged.
    if (!in)
        return;
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Reading stops once the limit is passed, so an oversized file holds at most one chunk
        // beyond it, and LoadFromBytes then rejects it as damaged.
        if (bytes.size() > kMaxFileBytes)
            break;
    }
    // An empty file is treated like a missing one, not as damaged.
    if (bytes.empty())
        return;
    if (!LoadFromBytes(bytes.data(), bytes.size()))
        fDamaged = true;
}

CPrefStore::~CPrefStore() {
    plist_free(Dict(fDict));
}

bool CPrefStore::LoadFromBytes(const char* bytes, std::size_t length) {
    if (!bytes || length == 0 || length > kMaxFileBytes)
        return false;
    // XML has no NUL characters; the library takes one inside a string and then trips
    // over it, so such a file counts as damaged.
    if (std::memchr(bytes, '\0', length))
        return false;
    plist_t parsed = nullptr;
    plist_from_xml(bytes, static_cast<uint32_t>(length), &parsed);
    if (!parsed)
        return false;
    // A well-formed plist whose root is not a dictionary is rejected as well.
    if (plist_get_node_type(parsed) != PLIST_DICT) {
        plist_free(parsed);
        return false;
    }
    // Only the swap of dictionaries needs the lock, because parsing built a separate tree.
    std::lock_guard<std::mutex> guard(fLock);
    plist_free(Dict(fDict));
    fDict = parsed;
    return true;
}

// Answers a node only when it exists with the asked type, so a key written as text reads as
// missing through the int reader. Callers hold fLock.
void* CPrefStore::Item(const char* key, int kind) const {
    if (!key)
        return nullptr;
    plist_t node = plist_dict_get_item(Dict(fDict), key);
    if (!node || plist_get_node_type(node) != static_cast<plist_type>(kind))
        return nullptr;
    return node;
}

// Takes ownership of node: it goes into the dictionary, or it is freed when the key or node is
// null, so callers do not free it themselves.
int CPrefStore::Set(const char* key, void* node) {
    if (!key || !node) {
        plist_free(static_cast<plist_t>(node));
        return -1;
    }
    std::lock_guard<std::mutex> guard(fLock);
    plist_dict_set_item(Dict(fDict), key, static_cast<plist_t>(node));
    fDirty = true;
    return 0;
}

int CPrefStore::Read(const char* key, int* value) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_UINT);
    if (!node || !value)
        return -1;
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    auto number = static_cast<int64_t>(raw);
    // A value outside int fails, as in ReadRectEntry, and leaves *value unchanged.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return -1;
    *value = static_cast<int>(number);
    return 0;
}

int CPrefStore::Read(const char* key, bool* value) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_BOOLEAN);
    if (!node || !value)
        return -1;
    uint8_t flag = 0;
    plist_get_bool_val(node, &flag);
    *value = flag != 0;
    return 0;
}

int CPrefStore::Read(const char* key, char* text, std::size_t capacity) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_STRING);
    if (!node || !text || capacity == 0)
        return -1;
    uint64_t size = 0;
    const char* utf8 = plist_get_string_ptr(node, &size);
    if (!utf8)
        return -1;
    // strnlen bounds the text by the node's stored size.
    std::string_view stored(utf8, strnlen(utf8, size));
    std::string macRoman = Utf8ToMacRoman(stored);
    // Keeps capacity-1 bytes and terminates them: capacity 4 with a stored "abcdef" gives "abc".
    std::size_t count = std::min(macRoman.size(), capacity - 1);
    std::memcpy(text, macRoman.data(), count);
    text[count] = '\0';
    return 0;
}

int CPrefStore::Read(const char* key, void* buffer, std::size_t capacity,
                     std::size_t* length) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_DATA);
    if (!node || !buffer)
        return -1;
    char* bytes = nullptr;
    uint64_t size = 0;
    plist_get_data_val(node, &bytes, &size);
    int result = -1;
    // Data larger than capacity fails and leaves buffer and *length untouched; empty data succeeds
    // with length 0.
    if (size <= capacity) {
        if (size > 0)
            std::memcpy(buffer, bytes, size);
        if (length)
            *length = size;
        result = 0;
    }
    // The value came out as an allocated copy, released here whatever the result.
    free(bytes);
    return result;
}

int CPrefStore::Read(const char* key, std::vector<uint8_t>* block) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_DATA);
    if (!node || !block)
        return -1;
    char* bytes = nullptr;
    uint64_t size = 0;
    plist_get_data_val(node, &bytes, &size);
    block->assign(bytes, bytes + size);
    free(bytes);
    return 0;
}

int CPrefStore::Read(const char* key, pref_rect_t* rect) const {
    std::lock_guard<std::mutex> guard(fLock);
    plist_t node = Item(key, PLIST_DICT);
    if (!node || !rect)
        return -1;
    pref_rect_t read;
    // Read into a local, so a rect that lacks any of the four entries, or has one outside int,
    // leaves *rect unchanged.
    if (!ReadRectEntry(node, "top", &read.top) || !ReadRectEntry(node, "left", &read.left) ||
        !ReadRectEntry(node, "bottom", &read.bottom) || !ReadRectEntry(node, "right", &read.right))
        return -1;
    *rect = read;
    return 0;
}

int CPrefStore::Write(const char* key, int value) {
    return Set(key, NewInt(value));
}

int CPrefStore::Write(const char* key, bool value) {
    return Set(key, plist_new_bool(value ? 1 : 0));
}

int CPrefStore::Write(const char* key, const char* text) {
    if (!text)
        return -1;
    return Set(key, plist_new_string(MacRomanToUtf8(text).c_str()));
}

int CPrefStore::WritePrefixed(const char* key, const unsigned char* prefixedText) {
    if (!prefixedText)
        return -1;
    // The first byte is the length: the bytes 3, 'a', 'b', 'c' give "abc".
    std::string_view text(reinterpret_cast<const char*>(prefixedText + 1), prefixedText[0]);
    // A NUL inside would cut the text in the file: keep what comes before it.
    text = text.substr(0, text.find('\0'));
    return Set(key, plist_new_string(MacRomanToUtf8(text).c_str()));
}

int CPrefStore::Write(const char* key, const void* bytes, std::size_t length) {
    // Null bytes are accepted only with length 0, which stores empty data.
    if (!bytes && length > 0)
        return -1;
    return Set(key, plist_new_data(static_cast<const char*>(bytes), length));
}

int CPrefStore::Write(const char* key, const std::vector<uint8_t>& block) {
    return Set(key, plist_new_data(reinterpret_cast<const char*>(block.data()), block.size()));
}

int CPrefStore::Write(const char* key, const pref_rect_t* rect) {
    if (!rect)
        return -1;
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "top", NewInt(rect->top));
    plist_dict_set_item(dict, "left", NewInt(rect->left));
    plist_dict_set_item(dict, "bottom", NewInt(rect->bottom));
    plist_dict_set_item(dict, "right", NewInt(rect->right));
    return Set(key, dict);
}

int CPrefStore::Delete(const char* key) {
    if (!key)
        return -1;
    std::lock_guard<std::mutex> guard(fLock);
    // Deleting a missing key succeeds without marking the store dirty, so Sync has nothing to
    // write.
    if (!plist_dict_get_item(Dict(fDict), key))
        return 0;
    plist_dict_remove_item(Dict(fDict), key);
    fDirty = true;
    return 0;
}

int CPrefStore::Sync() {
    std::lock_guard<std::mutex> guard(fLock);
    // Without a path there is nowhere to write, even when nothing changed.
    if (fPath.empty())
        return -1;
    // Nothing has changed since the last good write, so the file is left untouched.
    if (!fDirty)
        return 0;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(Dict(fDict), &xml, &length);
    if (!xml)
        return -1;
    if (fDamaged) {
        // Keep what could not be read rather than write over it.
        std::string aside = fPath + ".damaged";
        // If the rename fails the flag stays set and the move is tried again at the next Sync; the
        // write below goes ahead either way.
        if (rename(fPath.c_str(), aside.c_str()) == 0)
            fDamaged = false;
    }
    int result = WriteFileAtomically(fPath, xml, length);
    plist_to_xml_free(xml);
    // fDirty is cleared only after a good write, so the next Sync retries a failed one.
    if (result == 0)
        fDirty = false;
    return result;
}
