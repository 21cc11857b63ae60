#pragma once
// Memory by whole pages: zero-filled blocks taken from the system, and backing pages ahead of their first use.

#include <cstddef>

// Gives the whole pages inside [data, data + bytes) their memory now, as writing to each would, without changing
// what they hold: one system call instead of a page fault at the first write to every page. False where the
// system cannot (the pages then come at first touch, as before).
bool populate_pages(void* data, size_t bytes);

// A zero-filled block taken from the system and given back when this goes. None of its pages is backed until
// it is first touched or populated, whatever the allocator last did with a block of that size (which calloc
// may clear by writing every page).
class ZeroPages {
public:
    // Throws std::bad_alloc when the system has no room.
    explicit ZeroPages(size_t bytes);
    ~ZeroPages();
    ZeroPages(ZeroPages&& other) noexcept;
    ZeroPages& operator=(ZeroPages&& other) noexcept;
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;

    void* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool populate() { return populate_pages(m_data, m_size); }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};
