#pragma once
// Input recordings: per recorded frame the tick record, the editor viewport and the raw platform events that
// reached the game, and their file "recording.bin".
//
// File layout, little-endian, packed, no header: u64 record count N, then N records of
//   9 x 4 bytes  application_time, time, fixed_time, delta_time, fixed_delta_time, fixed_time_accumulated (f32),
//                tick, fixed_tick (u32), simulation_timescale (f32)
//   3 x 1 byte   run_simulation_tick, run_simulation_tick_fixed, is_simulation_frozen
//   4 x 4 bytes  viewport x, y, width, height (i32)
//   8 bytes      u64 event count M
//   M x 56 bytes the raw events in capture order
// so a record takes 63 + 56 M bytes. The quit flag is not stored.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "Engine/Engine/SimulationTick.h"
#include "Engine/Result.h"
#include "Engine/ViewportRect.h"

inline constexpr const char* kRecordingFile = "recording.bin";
inline constexpr uint64_t kRecordedEventSize = 56;
inline constexpr uint64_t kRecordHeaderSize = 63;
// No window reaches this far: recorded pointer positions, motions and viewports beyond it are refused.
inline constexpr int32_t kMaxWindowPixels = 1 << 20;

// One platform event exactly as the platform library laid it out.
using RecordedEvent = std::array<uint8_t, kRecordedEventSize>;

struct TickRecord {
    SimulationTick tick;
    ViewportRect viewport;
    std::vector<RecordedEvent> events;
};

// The event types a recording keeps: keys, mouse, controller axes and buttons.
bool is_recorded_event_type(uint32_t type);
// A recorded type whose indices (scancode, button, axis) and values are in range: only such an event is
// captured and only such an event is read back.
bool is_valid_recorded_event(const RecordedEvent& event);

void write_recording(const std::vector<TickRecord>& records, std::ostream& out);

// Reads a recording a part at a time, so that a long file can be read across frames. The file is untrusted:
// every count is bounded by the bytes left and by the memory the reader may take, every event must be a valid
// recorded one and every tick record sane. The memory the count claims is charged before anything is allocated,
// memory is used only as records are read, and an allocation that fails is a failed read, not the end of the
// game.
class RecordingReader {
public:
    // `memory_room`: the bytes the records may take in memory (see memory_room()). The stream must outlive the
    // reader.
    RecordingReader(std::istream& in, uint64_t memory_room);

    // Reads on until the last record, a fault, or `out_of_time` says to stop; it is asked after every
    // kRecordsPerCheck records and every kBytesPerCheck bytes of events. A failure says where the file went wrong
    // and leaves no record; every later call returns it again.
    Result read_some(const std::function<bool()>& out_of_time);
    bool done() const { return m_done; }
    // The count the file claims (0 until it is read) and how far the read has got.
    uint64_t record_count() const { return m_count; }
    uint64_t records_read() const { return m_records.size(); }
    uint64_t file_bytes() const { return m_file_bytes; }
    uint64_t bytes_read() const { return m_file_bytes - m_left; }
    // The records, once done.
    std::vector<TickRecord> take() { return std::move(m_records); }

    static constexpr uint64_t kRecordsPerCheck = 64;
    static constexpr uint64_t kBytesPerCheck = 64 * 1024;

private:
    Result start();
    Result read_on(const std::function<bool()>& out_of_time);
    Result fail(std::string message);
    bool get(void* to, uint64_t size);
    // Charges `bytes` of memory against what is left of the room; false when they do not fit.
    bool charge(uint64_t bytes);

    std::istream& m_in;
    uint64_t m_room;
    uint64_t m_file_bytes = 0;
    uint64_t m_left = 0;
    uint64_t m_count = 0;
    bool m_started = false;
    bool m_done = false;
    Result m_failure;
    std::vector<TickRecord> m_records;
    // The record under way: its events are read in parts as well, so one record of many events does not hold
    // up a frame.
    bool m_in_record = false;
    TickRecord m_current;
    uint64_t m_current_events = 0;
};

// Reads a whole file into `records`, charging its memory against memory_room(). On failure `records` is empty
// and the result says where the file went wrong.
Result read_recording(std::vector<TickRecord>& records, std::istream& in);
// The same with the memory the records may take given.
Result read_recording(std::vector<TickRecord>& records, std::istream& in, uint64_t memory_room);
