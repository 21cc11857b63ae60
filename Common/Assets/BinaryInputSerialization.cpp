/*
 * Copies raw bytes from the stream into the targets the type walk hands it, with the offset kept
 * against the size measured when construction began. A stack of path entries names the current
 * place, so an error can say which value was being read. Each read checks the failure flag first
 * and then the bytes left; the first failure stores a message and turns every later read and count
 * into a no-op. `accept_count` must follow the 8-byte read of the count it judges. It refuses a
 * count that needs more bytes than remain, or more memory than the budget minus what was already
 * charged.
 */
#include "Common/Assets/BinaryInputSerialization.h"

#include <algorithm>

#include <fmt/format.h>

#include "Engine/Platform/MemoryRoom.h"

BinaryInputSerialization::BinaryInputSerialization(std::istream& stream)
    : BinaryInputSerialization(stream, memory_room()) {}

BinaryInputSerialization::BinaryInputSerialization(std::istream& stream, uint64_t memory_budget)
    : m_stream(stream), m_budget(memory_budget) {
    // Without a known size nothing can be trusted, so every count is refused.
    std::istream::pos_type start = m_stream.tellg();
    // An unseekable stream keeps `m_size` at 0, so any read of one byte or more, and any count
    // above zero, fails.
    if (start == std::istream::pos_type(-1)) {
        return;
    }
    m_stream.seekg(0, std::ios::end);
    std::istream::pos_type end = m_stream.tellg();
    // The size is measured from the starting position, and the stream is put back there before any
    // read.
    m_stream.seekg(start);
    if (end != std::istream::pos_type(-1) && end >= start) {
        m_size = static_cast<uint64_t>(end - start);
    }
}

void BinaryInputSerialization::begin_root() {}
void BinaryInputSerialization::end_root() {}

void BinaryInputSerialization::begin_object(std::string_view key) { enter(key); }

void BinaryInputSerialization::end_object() {
    if (!m_path.empty()) {
        m_path.pop_back();
    }
}

void BinaryInputSerialization::begin_array(std::string_view key) { enter(key); }

void BinaryInputSerialization::end_array() { end_object(); }

// `n` is written only when all 8 bytes were read; after a failure it keeps the value the caller
// gave it.
void BinaryInputSerialization::size(std::string_view key, uint64_t& n) {
    uint64_t value = 0;
    if (read(key, &value, 8)) {
        n = value;
    }
}

void BinaryInputSerialization::bytes(std::string_view key, void* data, uint64_t n) { read(key, data, n); }

void BinaryInputSerialization::int64(std::string_view key, int64_t& v) {
    int64_t value = 0;
    if (read(key, &value, 8)) {
        v = value;
    }
}

void BinaryInputSerialization::uint64(std::string_view key, uint64_t& v) {
    uint64_t value = 0;
    if (read(key, &value, 8)) {
        v = value;
    }
}

void BinaryInputSerialization::float32(std::string_view key, float& v) {
    float value = 0.0f;
    if (read(key, &value, 4)) {
        v = value;
    }
}

// Exactly `s.size()` bytes are read into the string's storage, so the caller must size it first.
void BinaryInputSerialization::string(std::string_view key, std::string& s) { read(key, s.data(), s.size()); }

bool BinaryInputSerialization::accept_count(std::string_view key, uint64_t count, uint64_t disk_bytes,
                                            uint64_t memory_bytes) {
    if (m_failed) {
        return false;
    }
    // A floor of 1 avoids dividing by zero and makes even an empty element cost a byte, so a huge
    // count of them cannot pass on a small file.
    disk_bytes = std::max<uint64_t>(disk_bytes, 1);
    memory_bytes = std::max<uint64_t>(memory_bytes, 1);
    const uint64_t left = remaining();
    // The count itself was the last 8 bytes read.
    const uint64_t at = m_offset - 8;
    // The division keeps `count * disk_bytes` from overflowing. For example, with 100 bytes left
    // and 8 each, a count of 12 passes and 13 fails.
    if (count > left / disk_bytes) {
        fail(fmt::format("count {} of {} at byte {} needs at least {} bytes each, only {} bytes are left", count,
                         path_of(key), at, disk_bytes, left));
        return false;
    }
    // Bounded by the file's size above, so the product is below 2^64 for any element of fewer than 2^64 / size
    // bytes; checked anyway, as the file's size is not ours either.
    const uint64_t room = m_budget - std::min(m_budget, m_charged);
    if (count > room / memory_bytes) {
        const uint64_t needs = count > UINT64_MAX / memory_bytes ? UINT64_MAX : count * memory_bytes;
        fail(fmt::format("count {} of {} at byte {} needs {} bytes of memory, this machine has {} left", count,
                         path_of(key), at, needs, room));
        return false;
    }
    // Here `count <= room / memory_bytes`, so the product is at most `room` and cannot overflow.
    m_charged += count * memory_bytes;
    return true;
}

bool BinaryInputSerialization::read(std::string_view key, void* data, uint64_t n) {
    if (m_failed) {
        return false;
    }
    std::string_view element_key = key;
    // Truncation is caught before the stream is touched, so a short read leaves the target and the
    // offset unchanged.
    if (n > remaining()) {
        fail(fmt::format("truncated at byte {} reading {} ({} bytes, {} left)", m_offset, path_of(element_key), n,
                         remaining()));
        return false;
    }
    if (n > 0) {
        m_stream.read(static_cast<char*>(data), static_cast<std::streamsize>(n));
        auto got = static_cast<uint64_t>(m_stream.gcount());
        if (!m_stream || got != n) {
            fail(fmt::format("read error at byte {} reading {} ({} of {} bytes)", m_offset + got, path_of(element_key),
                             got, n));
            return false;
        }
    }
    m_offset += n;
    // Only an unnamed value is an array element, so only it moves the index the next element's
    // path will show.
    advance_element(key);
    return true;
}

void BinaryInputSerialization::fail(std::string message) {
    m_failed = true;
    m_error = std::move(message);
}

void BinaryInputSerialization::enter(std::string_view key) {
    std::string name;
    // An unnamed container at the root is always "[0]"; deeper, it takes its parent's next index
    // and advances it, the same counter `advance_element` uses for plain values.
    if (key.empty() && m_path.empty()) {
        name = "[0]";
    } else if (key.empty()) {
        name = fmt::format("[{}]", m_path.back().next_index++);
    } else {
        name = std::string(key);
    }
    m_path.push_back(PathEntry{std::move(name), 0});
}

void BinaryInputSerialization::advance_element(std::string_view key) {
    if (key.empty() && !m_path.empty()) {
        ++m_path.back().next_index;
    }
}

std::string BinaryInputSerialization::path_of(std::string_view key) const {
    std::string path;
    for (const PathEntry& entry : m_path) {
        // Every list holds its assets under this one key; it says nothing to a reader of the message.
        if (entry.key == "m_assets") {
            continue;
        }
        // Named pieces are joined with dots and indexes attach directly. Entries "sprites",
        // "m_assets", "[2]", "chunks" give "sprites[2].chunks".
        if (!path.empty() && !entry.key.empty() && entry.key.front() != '[') {
            path += '.';
        }
        path += entry.key;
    }
    std::string leaf;
    if (key == "m_assets") {
        return path;
    }
    if (key.empty()) {
        // An unnamed leaf shows the index that `read` is about to consume, since `advance_element`
        // runs only after a successful read.
        leaf = m_path.empty() ? std::string("[0]") : fmt::format("[{}]", m_path.back().next_index);
    } else {
        leaf = std::string(key);
    }
    if (!path.empty() && leaf.front() != '[') {
        path += '.';
    }
    path += leaf;
    return path;
}
