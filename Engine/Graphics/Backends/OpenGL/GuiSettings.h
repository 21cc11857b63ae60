#pragma once
// The GUI library's settings file ("imgui.ini"), read and written here; the library only sees the text. Left to
// read it itself, the library reads past the end of its buffer for a file of no bytes, which a full disk or a
// crash leaves behind when it was being written; left to write it, it cuts the file short on a full disk and says
// nothing. So the file is read only when it is a regular file, and written whole or not at all.

#include <cstddef>

// Larger files are not settings this program wrote: they are left unread.
inline constexpr size_t kMaxGuiSettingsBytes = size_t{1} << 20;

// Loads the settings in `path` into the current GUI context and marks its settings loaded, so that the context's
// first frame does not read the file again; once they are loaded, does nothing. A missing, empty, unreadable or
// oversized file loads nothing, nor does anything there that is not a regular file (it is never waited on).
// Called where the library would read the file: before a frame starts, so that every settings handler
// registered before the first frame sees its lines.
void gui_load_settings(const char* path);

// Writes the current GUI context's settings text (the windows' and every registered handler's, the editor's
// splits among them) through the game's file replacement, so a failed save keeps the old file whole. The
// library's own saving stays off (no file name in its settings), so this is the only writer.
class GuiSettingsSaver {
public:
    // Saves when the library asks for it (a while after its settings changed); otherwise does nothing.
    void save_when_asked(const char* path);
    // Saves now, if the settings were loaded at all: at the end of a session, so its last changes are kept.
    void save(const char* path);

private:
    // A failure is logged once: a disk that stays full must not fill the log with a line per save. A save that
    // works again ends it, so the next failure is told again.
    bool m_failure_logged = false;
};
