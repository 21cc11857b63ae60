/*
 * Writes tick records (a tick's clock values, its viewport and the raw platform events of that
 * tick) as a little-endian byte stream, and reads them back in slices with every field checked.
 * The writer puts a 64-bit record count, then for each record its tick and viewport fields, a
 * 64-bit event count and the raw events. `RecordingReader` first measures the stream and reserves
 * the whole array in `start`; `read_on` then reads headers and events, stopping whenever the
 * caller's deadline says so and resuming mid-record on the next call through `m_in_record` and
 * `m_current`. A failure empties what was read and is returned by every later call.
 * `read_recording` runs the reader with a deadline that never expires.
 */
#include "Engine/Engine/Recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include <SDL.h>
#include <fmt/format.h>

#include "Engine/Engine/SimulationClock.h"
#include "Engine/Input/InputCode.h"
#include "Engine/Platform/MemoryRoom.h"

// Events go in and out of a record by `memcpy` of the whole record, so the two sizes must match
// exactly.
static_assert(sizeof(SDL_Event) == kRecordedEventSize, "a recording stores the platform's 56-byte events");
// `put` and `take_from` copy values as they lie in memory; the file's byte order is fixed only
// because the native one is little-endian.
static_assert(std::endian::native == std::endian::little, "the file is little-endian and written as in memory");

namespace {

SDL_Event as_sdl(const RecordedEvent& raw) {
    SDL_Event event;
    std::memcpy(&event, raw.data(), sizeof event);
    return event;
}

// Only the two state bytes a real press or release carries are accepted; any other byte fails the
// event.
bool is_state(uint8_t state) { return state == SDL_PRESSED || state == SDL_RELEASED; }

template <typename T>
void put(std::ostream& out, const T& value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

bool within(float value, float low, float high) { return value >= low && value <= high; }

// A record from the file holds only what the clock can produce: finite times within its bounds, so that the
// simulation neither divides by zero nor runs on NaN nor takes a step no live frame could take.
bool tick_is_sane(const SimulationTick& t) {
    // The finiteness test comes first because several fields below are only bounded from below:
    // `+inf >= 0.0f` holds and would pass.
    for (float f : {t.application_time, t.time, t.fixed_time, t.delta_time, t.fixed_delta_time,
                    t.fixed_time_accumulated, t.simulation_timescale}) {
        if (!std::isfinite(f)) {
            return false;
        }
    }
    using Clock = SimulationClock;
    return within(t.application_time, 0.0f, Clock::kMaxApplicationTime) && t.time >= 0.0f && t.fixed_time >= 0.0f &&
           within(t.delta_time, 0.0f, Clock::kMaxDeltaTime) &&
           within(t.fixed_delta_time, Clock::kMinFixedDelta, Clock::kMaxFixedDelta) &&
           t.fixed_time_accumulated >= 0.0f &&
           within(t.simulation_timescale, Clock::kMinTimescale, Clock::kMaxTimescale) && t.run_simulation_tick <= 1 &&
           t.run_simulation_tick_fixed <= 1 && t.is_simulation_frozen <= 1;
}

// A size for the user: bytes, or megabytes and gigabytes with one decimal.
std::string memory_text(uint64_t bytes) {
    // Decimal units: 999'999 gives "999999 bytes", 1'500'000 gives "1.5 MB", 2'340'000'000 gives
    // "2.3 GB".
    if (bytes < 1'000'000) {
        return fmt::format("{} bytes", bytes);
    }
    if (bytes < 1'000'000'000) {
        return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
    }
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / 1e9);
}

template <typename T>
void take_from(const uint8_t*& bytes, T& value) {
    // Reads `sizeof value` bytes and advances the cursor; the caller must already hold that many
    // bytes in its buffer.
    std::memcpy(&value, bytes, sizeof value);
    bytes += sizeof value;
}

// Symmetric bound, so positions left of or above the window, down to `-kMaxWindowPixels`, still
// pass.
bool pixel_in_reach(int32_t v) { return v >= -kMaxWindowPixels && v <= kMaxWindowPixels; }

// A viewport some window could have: no side below zero or beyond any screen.
bool viewport_is_sane(const ViewportRect& v) {
    return pixel_in_reach(v.x) && pixel_in_reach(v.y) && v.width >= 0 && v.width <= kMaxWindowPixels && v.height >= 0 &&
           v.height <= kMaxWindowPixels;
}

} // namespace

// Only keyboard, mouse and controller input is recorded; window, text and other events are never
// stored or replayed.
bool is_recorded_event_type(uint32_t type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return true;
    default:
        return false;
    }
}

// The same check applies to live events before they are recorded and to each event read from a
// file, so only events play-back accepts are ever stored.
bool is_valid_recorded_event(const RecordedEvent& raw) {
    const SDL_Event event = as_sdl(raw);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Read as raw bytes: a value outside the scancode enum must not be loaded as one.
        uint32_t scancode = 0;
        std::memcpy(&scancode, &event.key.keysym.scancode, sizeof scancode);
        return scancode < kKeyboardSlotCount && is_state(event.key.state);
    }
    case SDL_MOUSEMOTION:
        return pixel_in_reach(event.motion.x) && pixel_in_reach(event.motion.y) && pixel_in_reach(event.motion.xrel) &&
               pixel_in_reach(event.motion.yrel);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Left, middle, right and the two extra buttons: the ones the input state has slots for.
        return event.button.button >= 1 && event.button.button <= 5 && is_state(event.button.state) &&
               pixel_in_reach(event.button.x) && pixel_in_reach(event.button.y);
    case SDL_MOUSEWHEEL:
        return std::isfinite(event.wheel.preciseX) && std::isfinite(event.wheel.preciseY);
    case SDL_CONTROLLERAXISMOTION:
        // The axis byte is unsigned, so an upper bound alone keeps it inside the controller slots.
        return event.caxis.axis < kControllerAxisCount;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        return event.cbutton.button < kControllerButtonCount && is_state(event.cbutton.state);
    default:
        return false;
    }
}

// The field order here is the layout: `read_on` takes the header fields back in exactly this
// sequence, so a change to one needs the same change to the other.
void write_recording(const std::vector<TickRecord>& records, std::ostream& out) {
    put(out, static_cast<uint64_t>(records.size()));
    for (const TickRecord& r : records) {
        const SimulationTick& t = r.tick;
        put(out, t.application_time);
        put(out, t.time);
        put(out, t.fixed_time);
        put(out, t.delta_time);
        put(out, t.fixed_delta_time);
        put(out, t.fixed_time_accumulated);
        put(out, t.tick);
        put(out, t.fixed_tick);
        put(out, t.simulation_timescale);
        put(out, t.run_simulation_tick);
        put(out, t.run_simulation_tick_fixed);
        put(out, t.is_simulation_frozen);
        put(out, r.viewport.x);
        put(out, r.viewport.y);
        put(out, r.viewport.width);
        put(out, r.viewport.height);
        put(out, static_cast<uint64_t>(r.events.size()));
        for (const RecordedEvent& e : r.events) {
            out.write(reinterpret_cast<const char*>(e.data()), static_cast<std::streamsize>(e.size()));
        }
    }
}

RecordingReader::RecordingReader(std::istream& in, uint64_t memory_room) : m_in(in), m_room(memory_room) {}

// Swapping with an empty vector releases the capacity reserved in `start`, which `clear` would
// keep.
Result RecordingReader::fail(std::string message) {
    // What was read goes at once: a failed read keeps no memory.
    std::vector<TickRecord>().swap(m_records);
    m_current = TickRecord{};
    m_in_record = false;
    m_failure = Result::fail(std::move(message));
    return m_failure;
}

// Bounded by `m_left`, the byte count measured in `start`, so no read goes past the size the
// checks were made against; a stream that ends early also fails.
bool RecordingReader::get(void* to, uint64_t size) {
    if (m_left < size) {
        return false;
    }
    m_in.read(static_cast<char*>(to), static_cast<std::streamsize>(size));
    if (!m_in) {
        return false;
    }
    m_left -= size;
    return true;
}

// A refused charge leaves `m_room` unchanged.
bool RecordingReader::charge(uint64_t bytes) {
    if (bytes > m_room) {
        return false;
    }
    m_room -= bytes;
    return true;
}

// Once done or failed, later calls read nothing and return the stored result.
Result RecordingReader::read_some(const std::function<bool()>& out_of_time) {
    if (m_failure.failed || m_done) {
        return m_failure;
    }
    try {
        if (!m_started) {
            m_started = true;
            const Result started = start();
            if (started.failed) {
                return started;
            }
        }
        return read_on(out_of_time);
    } catch (const std::bad_alloc&) {
        // The room was only what the system said a moment ago: memory taken meanwhile, or an address space
        // too fragmented for one block, still fails the read rather than the game.
        return fail(fmt::format("memory ran out after {} of {} records", m_records.size(), m_count));
    }
}

Result RecordingReader::start() {
    // The size is measured from the current position to the end, so a stream that has already been
    // read from counts only what remains.
    const std::istream::pos_type start = m_in.tellg();
    m_in.seekg(0, std::ios::end);
    const std::istream::pos_type end = m_in.tellg();
    m_in.seekg(start);
    if (!m_in || start < 0 || end < start) {
        return fail("the file cannot be read");
    }
    m_file_bytes = static_cast<uint64_t>(end - start);
    m_left = m_file_bytes;
    if (!get(&m_count, sizeof m_count)) {
        m_count = 0;
        return fail("the file is too short for its record count");
    }
    // Each record needs at least a header, so a count above `m_left / kRecordHeaderSize` cannot be
    // true: with room for ten headers, a count of eleven fails here.
    if (m_count > m_left / kRecordHeaderSize) {
        return fail(fmt::format("{} records cannot fit in the file's {} bytes", m_count, m_left));
    }
    // A file can claim far more than it holds (a sparse file reads as zeros): the count is charged against the
    // memory there is before any of it is allocated.
    if (m_count > m_room / sizeof(TickRecord)) {
        return fail(fmt::format("{} records would take {} of memory, more than the {} the game can still take", m_count,
                                memory_text(m_count * sizeof(TickRecord)), memory_text(m_room)));
    }
    // The reserved array is taken off the room at once, so each record's event charge sees only
    // what is still left.
    m_room -= m_count * sizeof(TickRecord);
    // Taken as address space at once, so that the array never moves: moving millions of records stalls a frame
    // for longer than a slice. Its pages are touched, and so become memory, only as records are read into them.
    m_records.reserve(m_count);
    return Result::ok();
}

Result RecordingReader::read_on(const std::function<bool()>& out_of_time) {
    uint64_t records_since_check = 0;
    uint64_t bytes_since_check = 0;
    // Resetting both counters means the clock is asked at most once per `kRecordsPerCheck` records
    // or `kBytesPerCheck` event bytes, not on every item.
    const auto time_is_up = [&] {
        records_since_check = 0;
        bytes_since_check = 0;
        return out_of_time();
    };
    for (;;) {
        const uint64_t i = m_records.size();
        // With `m_in_record` set, the header of `m_current` is already read and checked, and only
        // its remaining events are taken.
        if (!m_in_record) {
            if (i == m_count) {
                if (m_left != 0) {
                    return fail(fmt::format("{} unexpected bytes follow the last record", m_left));
                }
                m_done = true;
                return Result::ok();
            }
            // The deadline is asked only between whole headers or whole events, so a slice never
            // ends partway through a field.
            if (records_since_check >= kRecordsPerCheck && time_is_up()) {
                return Result::ok();
            }
            std::array<uint8_t, kRecordHeaderSize> header;
            if (!get(header.data(), header.size())) {
                return fail(fmt::format("record {} of {} is cut short", i, m_count));
            }
            // The fields in the writer's order.
            const uint8_t* at = header.data();
            SimulationTick& t = m_current.tick;
            ViewportRect& v = m_current.viewport;
            take_from(at, t.application_time);
            take_from(at, t.time);
            take_from(at, t.fixed_time);
            take_from(at, t.delta_time);
            take_from(at, t.fixed_delta_time);
            take_from(at, t.fixed_time_accumulated);
            take_from(at, t.tick);
            take_from(at, t.fixed_tick);
            take_from(at, t.simulation_timescale);
            take_from(at, t.run_simulation_tick);
            take_from(at, t.run_simulation_tick_fixed);
            take_from(at, t.is_simulation_frozen);
            take_from(at, v.x);
            take_from(at, v.y);
            take_from(at, v.width);
            take_from(at, v.height);
            take_from(at, m_current_events);
            // `quit` is not stored in the file: a replayed tick never ends the run by itself.
            t.quit = 0;
            if (!tick_is_sane(t)) {
                return fail(fmt::format("record {} of {} holds an impossible tick", i, m_count));
            }
            if (!viewport_is_sane(v)) {
                return fail(fmt::format("record {} of {} holds an impossible viewport", i, m_count));
            }
            // The event count is checked against the bytes actually left before any memory is
            // charged for it, so a huge count in a short file fails cheaply.
            if (m_current_events > m_left / kRecordedEventSize) {
                return fail(fmt::format("record {} of {}: {} events cannot fit in the {} bytes left", i, m_count,
                                        m_current_events, m_left));
            }
            // Charged once for the whole record, before its first event is read, so the events are
            // never held beyond the room.
            if (!charge(m_current_events * sizeof(RecordedEvent))) {
                return fail(
                    fmt::format("record {} of {}: {} events would take more memory than the game can still take", i,
                                m_count, m_current_events));
            }
            m_current.events.clear();
            m_in_record = true;
            records_since_check += 1;
        }
        while (m_current.events.size() < m_current_events) {
            if (bytes_since_check >= kBytesPerCheck && time_is_up()) {
                return Result::ok();
            }
            const uint64_t k = m_current.events.size();
            // The event slot is added before it is filled; on a short read or a bad event, `fail`
            // discards `m_current` with it.
            RecordedEvent& e = m_current.events.emplace_back();
            if (!get(e.data(), e.size())) {
                return fail(fmt::format("record {} of {} is cut short", i, m_count));
            }
            if (!is_valid_recorded_event(e)) {
                return fail(fmt::format("record {} of {}: event {} is not a valid input event (type 0x{:x})", i,
                                        m_count, k, as_sdl(e).type));
            }
            bytes_since_check += kRecordedEventSize;
        }
        // `m_current` is reset after the move, so the next header starts from an empty record and
        // event list.
        m_records.push_back(std::move(m_current));
        m_current = TickRecord{};
        m_in_record = false;
    }
}

Result read_recording(std::vector<TickRecord>& records, std::istream& in, uint64_t memory_room) {
    records.clear();
    RecordingReader reader(in, memory_room);
    // The deadline never expires, so this single call either reads the whole stream or fails.
    const Result result = reader.read_some([] { return false; });
    if (!result.failed) {
        records = reader.take();
    }
    return result;
}

Result read_recording(std::vector<TickRecord>& records, std::istream& in) {
    // Uses the memory the platform reports as still free as the reader's whole budget.
    return read_recording(records, in, memory_room());
}
