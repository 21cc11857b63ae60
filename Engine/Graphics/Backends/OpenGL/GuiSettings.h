#pragma once
// The GUI library's settings file ("imgui.ini"), read and written here; the library only sees the text. Left to
// read it itself, the library reads past the end of its buffer for a file of no bytes, which a full disk or a
// crash leaves behind when it was being written; left to write it, it cuts the file short on a full disk and says
// nothing. So the file is read only when it is a regular file, and written whole or not at all.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Larger files are not settings this program wrote: they are not loaded, and not saved over either.
inline constexpr size_t kMaxGuiSettingsBytes = size_t{1} << 20;

// Loads the settings in `path` into the current GUI context and marks its settings loaded, so that the context's
// first frame does not read the file again; once they are loaded, does nothing. A missing or empty file loads
// nothing; so does an unreadable or oversized one, or anything there that is not a regular file (it is never
// waited on), and for those the line logged saying so is returned: what is there may be the user's, and no save
// may replace it. Otherwise returns nothing. Called where the library would read the file: before a frame
// starts, so that every settings handler registered before the first frame sees its lines.
std::string gui_load_settings(const char* path);

// Writes the current GUI context's settings text (the windows' and every registered handler's, the editor's
// splits among them) through the game's file replacement, so a failed save keeps the old file whole. The
// library's own saving stays off (no file name in its settings), so this is the only writer.
class GuiSettingsSaver {
public:
    // Loads the settings before the context's first frame (gui_load_settings). When a file there was not loaded,
    // no save of this session replaces it, and `report` (when set) is told the line saying so, for the terminal.
    void load(const char* path, const std::function<void(std::string_view)>& report = {});
    // Saves when the library asks for it (a while after its settings changed); otherwise does nothing.
    void save_when_asked(const char* path);
    // Saves now, if the settings were loaded at all: at the end of a session, so its last changes are kept.
    void save(const char* path);

private:
    // What was at the path when the session began was not loaded: it stays as it is.
    bool m_keep_file = false;
    // A failure is logged once: a disk that stays full must not fill the log with a line per save. A save that
    // works again ends it, so the next failure is told again.
    bool m_failure_logged = false;
};
