/*
 * Reads a whole asset package from a file path or from any stream, and returns either the package
 * or an empty one with a message and its failure flag set. `load_assets` opens the file and hands
 * its descriptor to a stream. `read_assets` then runs `read_record` over a
 * `BinaryInputSerialization`. The result goes through three checks in order: the reader's own
 * failure, out of memory, and `validate_assets`. Bytes left after the last asset only draw a
 * warning.
 */
#include "Common/Assets/AssetLoader.h"

#include <filesystem>
#include <istream>
#include <new>

#include <ext/stdio_filebuf.h>

#include <fmt/format.h>

#include "Common/Assets/AssetFields.h"
#include "Common/Assets/AssetValidation.h"
#include "Common/Assets/BinaryInputSerialization.h"
#include "Common/Assets/TypeIterator.h"
#include "Engine/Log.h"
#include "Engine/Platform/RegularFile.h"

namespace {

// The inner block ends the error guard before the result is built, so the message is logged once
// at error level and the caller still gets its own copy.
AssetLoadResult failure(std::string message) {
    {
        LogGuard error(LogLevelError, LogAssets, 1);
        LOGF("{}", message);
    }
    return AssetLoadResult{AssetPackage{}, std::move(message), true};
}

} // namespace

AssetLoadResult load_assets(std::string_view path) {
    LogGuard scope(LogLevelInfo, LogAssets, 1);
    LOGF("Loading assets from {} ...", path);

    OpenedFile file = open_regular_file(std::filesystem::path(path));
    if (file.fd < 0) {
        std::error_code ignored;
        // The path is made absolute only for the log; if `current_path` fails, its error is
        // ignored and the path is shown as given.
        std::filesystem::path absolute = std::filesystem::current_path(ignored) / std::filesystem::path(path);
        {
            LogGuard error(LogLevelError, LogAssets, 1);
            LOGF("Failed could not find file. Tried {}", absolute.string());
            LOGF("Cannot read {}: {}", absolute.string(), file.reason);
        }
        return AssetLoadResult{AssetPackage{}, std::move(file.reason), true};
    }

    // The buffer owns the descriptor and closes it.
    __gnu_cxx::stdio_filebuf<char> buffer(file.fd, std::ios::in | std::ios::binary);
    std::istream stream(&buffer);
    // The buffer and stream live in this frame, so the whole package is read before the descriptor
    // is closed on return.
    return read_assets(stream, path);
}

AssetLoadResult read_assets(std::istream& stream, std::string_view source) {
    AssetLoadResult result;
    BinaryInputSerialization reader(stream);
    try {
        read_record(reader, result.package);
    } catch (const std::bad_alloc&) {
        // The counts fitted the room measured when reading began; what others took since did not leave it.
        // The package read so far goes with this frame, so the message's own allocation has room again.
        result.package = AssetPackage{};
        return failure(fmt::format("Malformed asset file {}: out of memory at byte {} after {} bytes of the package "
                                   "were allocated (std::bad_alloc)",
                                   source, reader.offset(), reader.memory_charged()));
    }
    // This is checked before validation: after the first failed read the later targets were left
    // untouched, so the package is partial and its counts mean nothing.
    if (reader.failed()) {
        return failure(fmt::format("Malformed asset file {}: {}", source, reader.error()));
    }
    if (Result valid = validate_assets(result.package); valid.failed) {
        return failure(fmt::format("Malformed asset file {}: {}", source, valid.message));
    }
    // Trailing bytes do not fail the load; the package read up to them is kept.
    if (reader.remaining() > 0) {
        LogGuard warning(LogLevelWarning, LogAssets, 1);
        LOGF("{} bytes after the last asset at byte {} are ignored", reader.remaining(), reader.offset());
    }

    LOGF("Done");
    // The contents are logged only once every check has passed.
    result.package.log_contents();
    return result;
}
