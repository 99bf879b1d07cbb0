// Running the generator again gives the committed files byte for byte,
// whatever the number of threads.
#include "gif_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kAssets = MEKKORO_ASSETS_DIR;

void runGenerator(const fs::path& out, int threads) {
    // Files left from an earlier run must go first, or they could pass for this run's output.
    fs::remove_all(out);
    // The log lies beside the output directory, not in it: the shell opens it before the generator
    // starts, when that directory has just been removed.
    std::string cmd = std::string("\"") + FRAMEGEN_EXE + "\" \"" + out.string() + "\" --sheet \"\" --threads " +
                      std::to_string(threads) + " > \"" + out.string() + ".log\"";
    auto t0 = std::chrono::steady_clock::now();
    // A failed ASSERT leaves only this helper; the calling test still goes on to the comparison.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("framegen with %d threads: %.1f s\n", threads, s);
}

void expectSameAsCommitted(const fs::path& out) {
    std::vector<std::string> files{"icon.ico"};
    for (const char* set : {"", "@2x"})
        for (int k = 0; k < 10; ++k) files.push_back("frames/" + std::to_string(k) + set + ".gif");
    for (int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) files.push_back("icons/mekkoro-" + std::to_string(size) + ".png");
    for (const auto& f : files) {
        auto made = gifcheck::readBytes((out / f).string());
        auto committed = gifcheck::readBytes(kAssets + "/" + f);
        // Two empty results would compare equal, so an empty committed file stops the check here.
        ASSERT_FALSE(committed.empty()) << f;
        EXPECT_TRUE(made == committed) << f << " differs from the committed file";
    }
}

TEST(Reproduction, GeneratorRebuildsTheCommittedAssets) {
    fs::path out = fs::path(FRAMEGEN_WORK_DIR) / "repro-default";
    runGenerator(out, 2);
    expectSameAsCommitted(out);
}

TEST(Reproduction, ThreadCountDoesNotChangeTheResult) {
    fs::path out = fs::path(FRAMEGEN_WORK_DIR) / "repro-threads";
    // Both tests compare with the same committed files, so passing with 2 and with 5 threads shows
    // that the two runs agree.
    runGenerator(out, 5);
    expectSameAsCommitted(out);
}

}  // namespace
