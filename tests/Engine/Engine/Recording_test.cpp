// The recording file: the layout byte for byte, the round trip, and damaged files.

#include "Engine/Engine/Recording.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Engine/Engine/SimulationClock.h"
#include "Support/GuardedChild.h"
#include "Support/InputEvents.h"
#include "Support/Launcher.h"

using namespace test_support;

namespace {

// Copies the leading bytes of an SDL event into a RecordedEvent, as many as the RecordedEvent
// holds; the layout test below expects each event to take 56 bytes in the file.
RecordedEvent raw(const SDL_Event& event) {
    RecordedEvent r;
    std::memcpy(r.data(), &event, r.size());
    return r;
}

// Builds a record whose changing fields all follow from n, so each record differs and a misplaced
// field shows up: for n = 2, application_time 2.5, time 0.5, fixed_time 0.25, tick 3 and
// fixed_tick 2, the values the layout test reads back. The viewport and the remaining fields are
// the same in every record, with a negative y so signed storage is covered.
TickRecord record(uint32_t n, std::vector<SDL_Event> events) {
    TickRecord r;
    r.tick.application_time = 0.5f + static_cast<float>(n);
    r.tick.time = 0.25f * static_cast<float>(n);
    r.tick.fixed_time = 0.125f * static_cast<float>(n);
    r.tick.delta_time = 1.0f / 60.0f;
    r.tick.fixed_delta_time = 1.0f / 60.0f;
    r.tick.fixed_time_accumulated = 0.004f;
    r.tick.tick = n + 1;
    r.tick.fixed_tick = n;
    r.tick.simulation_timescale = 1.5f;
    r.tick.run_simulation_tick = 1;
    // Alternates 0 and 1 with n, so both values of the flag pass through the file.
    r.tick.run_simulation_tick_fixed = static_cast<uint8_t>(n % 2);
    r.tick.is_simulation_frozen = 0;
    r.viewport = ViewportRect{10, -20, 640, 360};
    for (const SDL_Event& e : events) {
        r.events.push_back(raw(e));
    }
    return r;
}

// Three records holding 2, 0 and 5 events, so one record is empty and the last mixes keyboard,
// mouse and controller input; the offsets and memory sizes further down are derived from these
// counts.
std::vector<TickRecord> sample() {
    return {
        record(0, {key_event(SDL_SCANCODE_W, true), mouse_motion_event(100, 200, 3, -4)}),
        record(1, {}),
        record(2, {mouse_button_event(SDL_BUTTON_LEFT, true, 5, 6), mouse_wheel_event(0.0f, -1.0f),
                   controller_axis_event(SDL_CONTROLLER_AXIS_LEFTX, -32000),
                   controller_button_event(SDL_CONTROLLER_BUTTON_A, true), key_event(SDL_SCANCODE_W, false)}),
    };
}

// Serializes through write_recording into a string, so offsets can be checked and files damaged in
// memory without touching the disk.
std::string bytes_of(const std::vector<TickRecord>& records) {
    std::ostringstream out(std::ios::binary);
    write_recording(records, out);
    return out.str();
}

// Reads a T at any byte offset through memcpy, because record fields sit at odd offsets such as 39
// and 55, where a cast pointer would be misaligned.
template <typename T>
T at(const std::string& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(RecordingFile, LaysOutEachRecordAsSixtyThreeBytesAndItsEvents) {
    const std::vector<TickRecord> records = sample();
    const std::string bytes = bytes_of(records);
    // An 8-byte record count, then for each record a 63-byte header followed by 56 bytes per
    // event: 8 + 175 + 63 + 343 = 589 bytes for the sample.
    ASSERT_EQ(bytes.size(), 8u + (63u + 2u * 56u) + 63u + (63u + 5u * 56u));
    EXPECT_EQ(at<uint64_t>(bytes, 0), 3u);
    // The third record starts after the first two.
    const size_t r = 8 + (63 + 2 * 56) + 63;
    // Header layout: nine 4-byte fields at offsets 0 to 35 (offset 16, fixed_delta_time, is not
    // checked here), three one-byte flags at 36 to 38, four int32 viewport values at 39 to 54, and
    // the uint64 event count at 55.
    EXPECT_EQ(at<float>(bytes, r + 0), 2.5f);
    EXPECT_EQ(at<float>(bytes, r + 4), 0.5f);
    EXPECT_EQ(at<float>(bytes, r + 8), 0.25f);
    EXPECT_EQ(at<float>(bytes, r + 12), 1.0f / 60.0f);
    EXPECT_EQ(at<float>(bytes, r + 20), 0.004f);
    EXPECT_EQ(at<uint32_t>(bytes, r + 24), 3u);
    EXPECT_EQ(at<uint32_t>(bytes, r + 28), 2u);
    EXPECT_EQ(at<float>(bytes, r + 32), 1.5f);
    EXPECT_EQ(at<uint8_t>(bytes, r + 36), 1);
    EXPECT_EQ(at<uint8_t>(bytes, r + 37), 0);
    EXPECT_EQ(at<uint8_t>(bytes, r + 38), 0);
    EXPECT_EQ(at<int32_t>(bytes, r + 39), 10);
    EXPECT_EQ(at<int32_t>(bytes, r + 43), -20);
    EXPECT_EQ(at<int32_t>(bytes, r + 47), 640);
    EXPECT_EQ(at<int32_t>(bytes, r + 51), 360);
    EXPECT_EQ(at<uint64_t>(bytes, r + 55), 5u);
    // Events are stored as their raw bytes, starting right after the 63-byte header.
    EXPECT_EQ(std::memcmp(bytes.data() + r + 63, records[2].events[0].data(), 56), 0);
    // The first four bytes of an event are its SDL type, so the fifth event of the third record,
    // the release of W, reads as SDL_KEYUP.
    EXPECT_EQ(at<uint32_t>(bytes, r + 63 + 4 * 56), static_cast<uint32_t>(SDL_KEYUP));
}

TEST(RecordingFile, ReadsBackWhatItWroteByteForByte) {
    const std::vector<TickRecord> records = sample();
    const std::string bytes = bytes_of(records);
    std::istringstream in(bytes, std::ios::binary);
    std::vector<TickRecord> read;
    // The vector is pre-filled with an unrelated record, so the size check proves that
    // read_recording replaces the vector's contents.
    read.push_back(record(9, {key_event(SDL_SCANCODE_A, true)})); // replaced, not appended to
    const Result result = read_recording(read, in);
    ASSERT_FALSE(result.failed) << result.message;
    ASSERT_EQ(read.size(), records.size());
    for (size_t i = 0; i < read.size(); ++i) {
        // The 36 bytes from application_time cover the nine 4-byte fields the header stores first.
        // They are compared bitwise, so the float values must survive exactly.
        EXPECT_EQ(std::memcmp(&read[i].tick.application_time, &records[i].tick.application_time, 36), 0);
        EXPECT_EQ(read[i].tick.run_simulation_tick_fixed, records[i].tick.run_simulation_tick_fixed);
        // quit is not among the header's fields, so every record read back has it at zero.
        EXPECT_EQ(read[i].tick.quit, 0);
        EXPECT_EQ(read[i].viewport, records[i].viewport);
        EXPECT_EQ(read[i].events, records[i].events);
    }
    // Writing what was read gives the same bytes again: the round trip holds in both directions.
    EXPECT_EQ(bytes_of(read), bytes);
}

TEST(RecordingFile, AnEmptyRecordingIsItsCountAlone) {
    const std::string bytes = bytes_of({});
    // An empty recording is the count 0 alone: eight zero bytes.
    EXPECT_EQ(bytes, std::string(8, '\0'));
    std::istringstream in(bytes, std::ios::binary);
    // Starts from the sample, so the empty result shows the three old records were dropped.
    std::vector<TickRecord> read = sample();
    EXPECT_FALSE(read_recording(read, in).failed);
    EXPECT_TRUE(read.empty());
}

// One way to corrupt a sample file, applied to its bytes in place, together with a substring the
// failure message must contain.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* message; // a part of the failure message
};

// Offsets into the bytes of sample(): the first record's first event, and its event count.
constexpr size_t kFirstEvent = 8 + 63;
// The first record's header begins at kFirstTick = 8, its event count sits 55 bytes into it at 63,
// and its first event follows at kFirstEvent = 71.
constexpr size_t kFirstEventCount = 8 + 55;
constexpr size_t kFirstTick = 8;

template <typename T>
void put(std::string& bytes, size_t offset, T value) {
    // Writes a T at any byte offset; the counterpart of at().
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Rewrites the first event with one made by `make`.
std::function<void(std::string&)> first_event(std::function<SDL_Event()> make) {
    // The lambda keeps make by value, builds a fresh event on each call and writes it over the
    // bytes starting at kFirstEvent.
    return [make](std::string& bytes) {
        const SDL_Event e = make();
        std::memcpy(bytes.data() + kFirstEvent, &e, sizeof e);
    };
}

class DamagedRecording : public ::testing::TestWithParam<Damage> {};

// Every damage must make the read fail with its message and leave the vector empty, even though it
// held the three sample records before.
TEST_P(DamagedRecording, FailsWithAMessageAndLeavesNoRecord) {
    std::string bytes = bytes_of(sample());
    GetParam().apply(bytes);
    std::istringstream in(bytes, std::ios::binary);
    std::vector<TickRecord> read = sample();
    const Result result = read_recording(read, in);
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.message.find(GetParam().message), std::string::npos) << result.message;
    EXPECT_TRUE(read.empty());
}

// The two size messages depend on what is left after the count. With last_record_missing, 238
// bytes remain, room for three 63-byte headers (189), so the case expects 'cut short'; the same
// holds for record_count_one_too_many, which needs 4 × 63 = 252 of 581 bytes. With only 48 bytes,
// the headers alone cannot fit. huge_record_count claims 2^62 records, whose 63-byte headers
// together exceed what a uint64 can count.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRecording,
    ::testing::Values(
        Damage{"empty", [](std::string& b) { b.clear(); }, "too short"},
        Damage{"count_cut", [](std::string& b) { b.resize(5); }, "too short"},
        // Too short for three records of 63 bytes: the count alone gives it away.
        Damage{"truncated_record", [](std::string& b) { b.resize(8 + 40); }, "cannot fit"},
        Damage{"truncated_event", [](std::string& b) { b.resize(kFirstEvent + 30); }, "cannot fit"},
        // The last record's five events no longer fit in what is left.
        Damage{"truncated_events_of_the_last_record", [](std::string& b) { b.resize(b.size() - 10); }, "cannot fit"},
        Damage{"last_record_missing", [](std::string& b) { b.resize(b.size() - (63 + 5 * 56)); }, "cut short"},
        Damage{"huge_record_count", [](std::string& b) { put<uint64_t>(b, 0, uint64_t{1} << 62); }, "cannot fit"},
        Damage{"record_count_one_too_many", [](std::string& b) { put<uint64_t>(b, 0, 4); }, "cut short"},
        Damage{"huge_event_count",
               [](std::string& b) { put<uint64_t>(b, kFirstEventCount, std::numeric_limits<uint64_t>::max()); },
               "cannot fit"},
        Damage{"trailing_bytes", [](std::string& b) { b.append(7, '\0'); }, "unexpected bytes"},
        Damage{"window_event", first_event([] {
                   // Window and quit events are not recorded input types, so a file holding one is
                   // rejected.
                   SDL_Event e{};
                   e.type = SDL_WINDOWEVENT;
                   return e;
               }),
               "not a valid input event"},
        Damage{"quit_event", first_event([] {
                   SDL_Event e{};
                   e.type = SDL_QUIT;
                   return e;
               }),
               "not a valid input event"},
        Damage{"unknown_type", first_event([] {
                   SDL_Event e{};
                   e.type = 0x7777;
                   return e;
               }),
               "not a valid input event"},
        Damage{"scancode_out_of_range", first_event([] {
                   SDL_Event e = key_event(SDL_SCANCODE_A, true);
                   // Written through memcpy, so a value outside SDL_Scancode's range lands in the
                   // field's four bytes without an enum conversion; 4096 here and -1 below both
                   // lie outside it.
                   const uint32_t scancode = 4096;
                   std::memcpy(&e.key.keysym.scancode, &scancode, sizeof scancode);
                   return e;
               }),
               "not a valid input event"},
        Damage{"scancode_negative", first_event([] {
                   SDL_Event e = key_event(SDL_SCANCODE_A, true);
                   const int32_t scancode = -1;
                   std::memcpy(&e.key.keysym.scancode, &scancode, sizeof scancode);
                   return e;
               }),
               "not a valid input event"},
        Damage{"mouse_button_zero", first_event([] { return mouse_button_event(0, true, 1, 1); }),
               "not a valid input event"},
        Damage{"mouse_button_nine", first_event([] { return mouse_button_event(9, true, 1, 1); }),
               "not a valid input event"},
        Damage{"key_state_garbage", first_event([] {
                   SDL_Event e = key_event(SDL_SCANCODE_A, true);
                   // A key state that is neither SDL_PRESSED nor SDL_RELEASED.
                   e.key.state = 7;
                   return e;
               }),
               "not a valid input event"},
        Damage{"controller_axis_out_of_range", first_event([] { return controller_axis_event(6, 100); }),
               "not a valid input event"},
        Damage{"controller_button_out_of_range", first_event([] { return controller_button_event(200, true); }),
               "not a valid input event"},
        Damage{"wheel_not_finite",
               first_event([] { return mouse_wheel_event(std::numeric_limits<float>::quiet_NaN(), 0.0f); }),
               "not a valid input event"},
        Damage{"delta_time_nan", [](std::string& b) { put<float>(b, 8 + 12, std::numeric_limits<float>::quiet_NaN()); },
               "impossible tick"},
        Damage{"fixed_delta_zero", [](std::string& b) { put<float>(b, 8 + 16, 0.0f); }, "impossible tick"},
        Damage{"flag_not_a_bool", [](std::string& b) { put<uint8_t>(b, 8 + 36, 9); }, "impossible tick"},
        // Times no clock produces: each froze a play-back in the bullet walk, or reached the systems unchecked.
        Damage{"delta_time_1e20", [](std::string& b) { put<float>(b, kFirstTick + 12, 1e20f); }, "impossible tick"},
        Damage{"delta_time_1e30", [](std::string& b) { put<float>(b, kFirstTick + 12, 1e30f); }, "impossible tick"},
        Damage{"delta_time_infinite",
               [](std::string& b) { put<float>(b, kFirstTick + 12, std::numeric_limits<float>::infinity()); },
               "impossible tick"},
        Damage{"delta_time_negative", [](std::string& b) { put<float>(b, kFirstTick + 12, -0.01f); },
               "impossible tick"},
        Damage{"delta_time_of_the_last_record_1e20",
               [](std::string& b) { put<float>(b, b.size() - 5 * 56 - 63 + 12, 1e20f); }, "record 2 of 3"},
        Damage{"fixed_delta_above_a_second", [](std::string& b) { put<float>(b, kFirstTick + 16, 1.5f); },
               "impossible tick"},
        Damage{"timescale_above_the_slider", [](std::string& b) { put<float>(b, kFirstTick + 32, 5.5f); },
               "impossible tick"},
        Damage{"timescale_1e30", [](std::string& b) { put<float>(b, kFirstTick + 32, 1e30f); }, "impossible tick"},
        Damage{"timescale_negative", [](std::string& b) { put<float>(b, kFirstTick + 32, -1.0f); }, "impossible tick"},
        Damage{"application_time_negative", [](std::string& b) { put<float>(b, kFirstTick + 0, -1.0f); },
               "impossible tick"},
        Damage{"application_time_beyond_the_clock", [](std::string& b) { put<float>(b, kFirstTick + 0, 1e11f); },
               "impossible tick"},
        Damage{"time_negative", [](std::string& b) { put<float>(b, kFirstTick + 4, -2.0f); }, "impossible tick"},
        // Viewports and pointers near the int limits: no window produces them, and they overflowed the input state.
        Damage{"viewport_x_int_min",
               [](std::string& b) { put<int32_t>(b, kFirstTick + 39, std::numeric_limits<int32_t>::min()); },
               "impossible viewport"},
        Damage{"viewport_y_int_max",
               [](std::string& b) { put<int32_t>(b, kFirstTick + 43, std::numeric_limits<int32_t>::max()); },
               "impossible viewport"},
        Damage{"viewport_width_negative", [](std::string& b) { put<int32_t>(b, kFirstTick + 47, -1); },
               "impossible viewport"},
        Damage{"viewport_height_beyond_any_screen",
               [](std::string& b) { put<int32_t>(b, kFirstTick + 51, kMaxWindowPixels + 1); }, "impossible viewport"},
        Damage{"motion_x_int_min",
               first_event([] { return mouse_motion_event(std::numeric_limits<int32_t>::min(), 0, 0, 0); }),
               "not a valid input event"},
        Damage{"motion_yrel_int_min",
               first_event([] { return mouse_motion_event(0, 0, 0, std::numeric_limits<int32_t>::min()); }),
               "not a valid input event"},
        Damage{"motion_xrel_beyond_any_screen",
               first_event([] { return mouse_motion_event(0, 0, kMaxWindowPixels + 1, 0); }),
               "not a valid input event"},
        Damage{"button_y_int_max", first_event([] {
                   return mouse_button_event(SDL_BUTTON_LEFT, true, 0, std::numeric_limits<int32_t>::max());
               }),
               "not a valid input event"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// What the clock and a window can produce, up to their bounds: read, and written back byte for byte.
class RecordingAtTheBounds : public ::testing::TestWithParam<Damage> {};

// The counterpart of the damage table: values exactly at the clock's and a window's bounds must be
// accepted. Writing the three records back must give the same bytes, so no value is altered on the
// way through.
TEST_P(RecordingAtTheBounds, IsReadAndWrittenBackUnchanged) {
    std::string bytes = bytes_of(sample());
    GetParam().apply(bytes);
    std::istringstream in(bytes, std::ios::binary);
    std::vector<TickRecord> read;
    const Result result = read_recording(read, in);
    ASSERT_FALSE(result.failed) << result.message;
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(bytes_of(read), bytes);
}

// Each case sits at the edge of a value the damage table rejects: a timescale of 5 passes where
// 5.5 fails, a motion xrel of kMaxWindowPixels passes where one more fails, and a delta time of 0
// passes where -0.01 fails.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordingAtTheBounds,
    ::testing::Values(
        Damage{"delta_time_zero", [](std::string& b) { put<float>(b, kFirstTick + 12, 0.0f); }, ""},
        Damage{"delta_time_longest_frame",
               [](std::string& b) { put<float>(b, kFirstTick + 12, SimulationClock::kMaxDeltaTime); }, ""},
        Damage{"fixed_delta_shortest",
               [](std::string& b) { put<float>(b, kFirstTick + 16, SimulationClock::kMinFixedDelta); }, ""},
        Damage{"fixed_delta_longest",
               [](std::string& b) { put<float>(b, kFirstTick + 16, SimulationClock::kMaxFixedDelta); }, ""},
        Damage{"timescale_zero", [](std::string& b) { put<float>(b, kFirstTick + 32, 0.0f); }, ""},
        Damage{"timescale_five", [](std::string& b) { put<float>(b, kFirstTick + 32, 5.0f); }, ""},
        Damage{"viewport_far_left_and_up",
               [](std::string& b) {
                   put<int32_t>(b, kFirstTick + 39, -kMaxWindowPixels);
                   put<int32_t>(b, kFirstTick + 43, -kMaxWindowPixels);
               },
               ""},
        Damage{"viewport_collapsed",
               [](std::string& b) {
                   put<int32_t>(b, kFirstTick + 47, 0);
                   put<int32_t>(b, kFirstTick + 51, 0);
               },
               ""},
        Damage{"viewport_widest", [](std::string& b) { put<int32_t>(b, kFirstTick + 47, kMaxWindowPixels); }, ""},
        Damage{"motion_at_the_reach", first_event([] {
                   return mouse_motion_event(-kMaxWindowPixels, kMaxWindowPixels, kMaxWindowPixels, -kMaxWindowPixels);
               }),
               ""}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// sample() holds 3 records with 2, 0 and 5 events.
constexpr uint64_t kSampleRecords = 3 * sizeof(TickRecord);
// Memory the sample takes once read: three TickRecord objects plus its 2 + 0 + 5 = 7 events, in
// sizeof units rather than file bytes.
constexpr uint64_t kSampleMemory = kSampleRecords + 7 * sizeof(RecordedEvent);

// A memory allowance in bytes, passed as read_recording's third argument, and the message expected
// when it is too small.
struct Room {
    const char* name;
    uint64_t room;
    std::string message; // empty: the file is read
};

void PrintTo(const Room& room, std::ostream* out) { *out << room.name; }

class RecordingInMemory : public ::testing::TestWithParam<Room> {};

// The vector starts with the sample, so a failure must also empty it; on success, the records must
// write back to the file's own bytes.
TEST_P(RecordingInMemory, IsReadOnlyWhenTheMemoryItClaimsIsThere) {
    const std::string bytes = bytes_of(sample());
    std::istringstream in(bytes, std::ios::binary);
    std::vector<TickRecord> read = sample();
    const Result result = read_recording(read, in, GetParam().room);
    if (GetParam().message.empty()) {
        ASSERT_FALSE(result.failed) << result.message;
        EXPECT_EQ(bytes_of(read), bytes);
        return;
    }
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.message.find(GetParam().message), std::string::npos) << result.message;
    EXPECT_TRUE(read.empty());
}

// The messages show the order of the charges: all three record objects are counted against the
// allowance first, then each record's events as that record is read. So kSampleRecords plus two
// events, minus 1, fails at record 0, while kSampleMemory - 1 gets through records 0 and 1 and
// fails only at record 2's five events.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordingInMemory,
    ::testing::Values(
        Room{"exactly_its_memory", kSampleMemory, ""},
        Room{"a_byte_short_of_the_last_records_events", kSampleMemory - 1,
             "record 2 of 3: 5 events would take more memory than the game can still take"},
        Room{"a_byte_short_of_the_first_records_events", kSampleRecords + 2 * sizeof(RecordedEvent) - 1,
             "record 0 of 3: 2 events would take more memory"},
        Room{"a_byte_short_of_the_records", kSampleRecords - 1,
             fmt::format("3 records would take {} bytes of memory, more than the {} bytes the game can still take",
                         kSampleRecords, kSampleRecords - 1)},
        Room{"none", 0, "3 records would take"}),
    [](const ::testing::TestParamInfo<Room>& info) { return std::string(info.param.name); });

// read_some returns at the next check whenever its callback reports that time is up. A check falls
// after kRecordsPerCheck whole records or after kBytesPerCheck bytes of events, so one record with
// many events cannot hold a call past its deadline.
TEST(RecordingReader, StopsWhenTimeIsUpEvenInsideARecordOfManyEvents) {
    // 200 records; record 100 holds more events than one check's bytes, every tenth one.
    std::vector<TickRecord> records;
    for (uint32_t i = 0; i < 200; ++i) {
        records.push_back(record(i, {}));
    }
    // Enough events that record 100 alone holds ten more than one check's worth of bytes.
    const uint64_t many = RecordingReader::kBytesPerCheck / kRecordedEventSize + 10;
    for (uint64_t k = 0; k < many; ++k) {
        records[100].events.push_back(raw(key_event(SDL_SCANCODE_A, k % 2 == 0)));
    }
    for (uint32_t i = 0; i < 200; i += 10) {
        records[i].events.push_back(raw(mouse_motion_event(1, 2, 3, 4)));
    }
    const std::string bytes = bytes_of(records);
    std::istringstream in(bytes, std::ios::binary);
    // No memory limit, so only the checks stop a call.
    RecordingReader reader(in, UINT64_MAX);
    // Time is always up: every call reads up to the next check.
    std::vector<uint64_t> records_read;
    std::vector<uint64_t> bytes_read;
    // At most 100 calls, so a reader that never finishes fails the test instead of looping
    // forever.
    for (int call = 0; call < 100 && !reader.done(); ++call) {
        const Result result = reader.read_some([] { return true; });
        ASSERT_FALSE(result.failed) << result.message;
        records_read.push_back(reader.records_read());
        bytes_read.push_back(reader.bytes_read());
    }
    ASSERT_TRUE(reader.done());
    EXPECT_EQ(reader.record_count(), 200u);
    EXPECT_EQ(reader.file_bytes(), bytes.size());
    const uint64_t per_check = RecordingReader::kRecordsPerCheck;
    // 64 records; then up to record 100 and its events until a check's bytes of events are read (records 70, 80
    // and 90 gave one each); the rest of its events and 64 more records; the rest.
    ASSERT_EQ(records_read, (std::vector<uint64_t>{per_check, 100, 101 + per_check, 200}));
    // The bytes of the first 100 records, count included, give record 100's offset in the file.
    const uint64_t before_100 = bytes_of(std::vector<TickRecord>(records.begin(), records.begin() + 100)).size();
    // Records 70, 80 and 90 already used 3 × 56 bytes of the check. Record 100's events are read
    // until the total reaches kBytesPerCheck, and the last event read may cross that mark, hence
    // the rounding up.
    const uint64_t events_of_100_read =
        (RecordingReader::kBytesPerCheck - 3 * kRecordedEventSize + kRecordedEventSize - 1) / kRecordedEventSize;
    // The check must fall inside record 100, leaving some of its events for the next call.
    ASSERT_LT(events_of_100_read, many);
    EXPECT_EQ(bytes_read[1], before_100 + kRecordHeaderSize + events_of_100_read * kRecordedEventSize);
    EXPECT_EQ(bytes_read.back(), bytes.size());
    // take() hands over the records gathered across all the calls.
    EXPECT_EQ(bytes_of(reader.take()), bytes) << "the records read in parts are the file's";
}

TEST(RecordingReader, AnAllocationThatFailsIsAFailedRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators end the process where the system refuses memory";
#else
    // A sparse file claiming 1.5 x 10^9 records, read under an address-space limit of 512 MB above what the
    // process maps: once told there is room for them, and once with the room the system reports.
    TempDir dir;
    const std::filesystem::path file = dir.path() / "recording.bin";
    {
        std::ofstream out(file, std::ios::binary);
        // 1.5 × 10^9 records at 63 bytes each need 94.5 × 10^9 bytes of file.
        const uint64_t count = 1'500'000'000;
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
    }
    // A sparse file of 100 GiB, about 107 × 10^9 bytes, has room for every header the count
    // claims. The size checks therefore pass and only memory can stop the read, without the disk
    // holding that much data.
    std::filesystem::resize_file(file, uint64_t{100} << 30);
    // The limit is set inside the guarded lambda, and the string it returns is what the checks
    // below read as outcome.report.
    const GuardedOutcome outcome = run_guarded([&] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The first number in /proc/self/statm is the process's total mapped size in pages. The
        // limit becomes that size plus 512 MiB, so reserving the records must fail while the test
        // itself still has room to run.
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        limit.rlim_cur = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (uint64_t{512} << 20);
        // If the limit cannot be set, the report says so, and the ASSERT_NE below fails rather
        // than the test passing without a limit.
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            return std::string("no limit");
        }
        std::string report;
        // With UINT64_MAX of room, the reader attempts the allocation and must report its failure
        // as a result, after 0 records. With the default room, it must refuse from its own
        // estimate before allocating.
        for (const bool told_room : {true, false}) {
            std::ifstream in(file, std::ios::binary);
            std::vector<TickRecord> read;
            const Result result = told_room ? read_recording(read, in, UINT64_MAX) : read_recording(read, in);
            report += result.message + "\n";
        }
        return report;
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, 0);
    ASSERT_NE(outcome.report, "no limit");
    EXPECT_NE(outcome.report.find("memory ran out after 0 of 1500000000 records\n"), std::string::npos)
        << outcome.report;
    EXPECT_NE(outcome.report.find("1500000000 records would take"), std::string::npos) << outcome.report;
#endif
}

// Only key, mouse motion, mouse button, wheel, and controller axis and button events are recorded.
// Quit, window, text, controller hot-plug and raw joystick events are not, matching the damage
// table's rejection of window and quit events.
TEST(RecordingFile, CapturesOnlyTheRecordedInputTypes) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                          SDL_MOUSEWHEEL, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
        EXPECT_TRUE(is_recorded_event_type(type)) << type;
    }
    for (uint32_t type : {SDL_QUIT, SDL_WINDOWEVENT, SDL_TEXTINPUT, SDL_CONTROLLERDEVICEADDED,
                          SDL_CONTROLLERDEVICEREMOVED, SDL_JOYAXISMOTION}) {
        EXPECT_FALSE(is_recorded_event_type(type)) << type;
    }
}

} // namespace
