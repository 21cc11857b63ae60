#pragma once
// The GUI library's settings file ("imgui.ini"), read here and handed to the library from memory. Left to read
// it itself, the library reads past the end of its buffer for a file of no bytes, which a full disk or a crash
// leaves behind when it was being written, and which another run in the same folder can show it mid-write.

#include <cstddef>

// Larger files are not settings this program wrote: they are left unread.
inline constexpr size_t kMaxGuiSettingsBytes = size_t{1} << 20;

// Loads the settings in `path` into the current GUI context and marks its settings loaded, so that the context's
// first frame does not read the file again; once they are loaded, does nothing. A missing, empty, unreadable or
// oversized file loads nothing. Called where the library would read the file: before a frame starts, so that
// every settings handler registered before the first frame sees its lines.
void gui_load_settings(const char* path);
