// The file contract of the platform layer, built and run on each platform:
// where a write goes after reads at an offset and after a cut.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("stadiff-platform-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
};

// A write goes where the handle stands: reads at an offset leave it where it
// was, and a cut moves it to the cut.
TEST_F(PlatformFiles, AWriteGoesWhereTheHandleStands) {
    const std::string name = path("F.TXT");
    write(name, "0123456789");
    platform::Opened f = platform::open_file(name, platform::Access::read_write, false);
    ASSERT_EQ(f.error, platform::OpenError::none);
    char block[4];
    ASSERT_EQ(platform::read_at(f.handle, block, sizeof block, 6), 4);
    EXPECT_EQ(std::string(block, 4), "6789");
    EXPECT_EQ(platform::write_all(f.handle, "ab", 2).error, platform::WriteError::none);
    EXPECT_EQ(platform::cut_at(f.handle, 5).error, platform::WriteError::none);
    ASSERT_EQ(platform::read_at(f.handle, block, sizeof block, 0), 4);
    EXPECT_EQ(std::string(block, 4), "ab23");
    EXPECT_EQ(platform::write_all(f.handle, "XY", 2).error, platform::WriteError::none);
    EXPECT_EQ(platform::close(f.handle).error, platform::WriteError::none);
    EXPECT_EQ(read(name), "ab234XY");
}

}  // namespace
