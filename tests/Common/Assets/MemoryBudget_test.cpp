// A package whose counts claim more memory than the process can take is refused like a damaged one, naming the
// file, the count and the bytes it needs, before anything is allocated for it: files on a real disk, loaded
// through the real loader.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AssetBytes.h"
#include "Common/Assets/AssetLoader.h"
#include "Engine/Platform/MemoryRoom.h"
#include "Support/GuardedChild.h"
#include "Support/Launcher.h"

using namespace asset_bytes;

namespace {

namespace fs = std::filesystem;

// `head` followed by zeros up to `size` bytes, none of them stored: false where the file system cannot leave
// the rest unwritten.
bool write_sparse(const fs::path& file, const std::string& head, uint64_t size) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    fs::resize_file(file, size, error);
    struct stat info {};
    return !error && stat(file.c_str(), &info) == 0 && uint64_t(info.st_blocks) * 512 < (64ull << 20);
}

// The process's mapped size (the first field of /proc/self/statm).
[[maybe_unused]] uint64_t mapped_bytes() {
    unsigned long long pages = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(file, "%llu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(file);
    }
    return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

class MemoryBudget : public testing::Test {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    void TearDown() override {
        const std::string log = testing::internal::GetCapturedStdout();
        if (HasFailure()) {
            std::fwrite(log.data(), 1, std::min<size_t>(log.size(), 20000), stdout);
        }
    }
    test_support::TempDir dir;
};

// 100 GiB of zeros whose first count claims 10^9 images: the file holds the 56 bytes each takes on disk, the
// machine not the bytes each takes once read. Refused at the count, without reading on.
TEST_F(MemoryBudget, ASparseFileClaimingBillionsOfImagesIsRefusedAtItsFirstCount) {
    const fs::path file = dir.path() / "assets.bin";
    constexpr uint64_t kImages = 1000000000;
    if (!write_sparse(file, ByteWriter().count(kImages).bytes(), 100ull << 30)) {
        GTEST_SKIP() << "the file system here cannot make a sparse file of 100 GiB";
    }
    const uint64_t needs = kImages * sizeof(ImageAsset);
    if (memory_room() >= needs) {
        GTEST_SKIP() << "this machine has room for " << needs << " bytes";
    }
    const auto start = std::chrono::steady_clock::now();
    const AssetLoadResult result = load_assets(file.string());
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(result.failed);
    const std::string expected = fmt::format(
        "Malformed asset file {}: count 1000000000 of images at byte 0 needs {} bytes of memory, this machine has ",
        file.string(), needs);
    EXPECT_EQ(result.message.substr(0, expected.size()), expected) << result.message;
    EXPECT_TRUE(result.package.images.m_assets.empty());
    // Reading the file's zeros instead would take minutes.
    EXPECT_LT(took, std::chrono::seconds(1))
        << "refused in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// An image whose pixels claim 512 MiB, in a file that holds them (sparse), loaded in a child whose address space
// is limited to what it maps plus 256 MiB: the child is refused the file and lives, instead of dying of
// std::bad_alloc.
TEST_F(MemoryBudget, APackageLargerThanAnAddressSpaceLimitIsRefusedNotKilled) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not run under an address-space limit";
#else
    const fs::path file = dir.path() / "assets.bin";
    constexpr uint64_t kPixels = 512ull << 20;
    ByteWriter head;
    head.count(1).str("big").uuid(1).i64(8192).i64(16384).i64(4).count(kPixels);
    // The image's pixels, then the four empty lists.
    if (!write_sparse(file, head.bytes(), head.size() + kPixels + 4 * 8)) {
        GTEST_SKIP() << "the file system here cannot make a sparse file";
    }
    const test_support::GuardedOutcome outcome = test_support::run_guarded(
        [&] {
            rlimit limit{rlim_t(mapped_bytes() + (256ull << 20)), RLIM_INFINITY};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                return std::string("setrlimit failed");
            }
            const AssetLoadResult result = load_assets(file.string());
            return std::string(result.failed ? "refused: " : "loaded: ") + result.message;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, 0) << "the child died: " << outcome.report;
    const std::string expected =
        fmt::format("refused: Malformed asset file {}: count {} of images[0].pixels at byte {} needs {} bytes of "
                    "memory, this machine has ",
                    file.string(), kPixels, head.size() - 8, kPixels);
    EXPECT_EQ(outcome.report.substr(0, expected.size()), expected) << outcome.report;
#endif
}

} // namespace
