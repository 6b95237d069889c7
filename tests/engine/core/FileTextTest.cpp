#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/FileText.h"

namespace fs = std::filesystem;
using engine::ReadFileText;

namespace {

class FileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fb_filetext_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir;
};

// Whatever the size, every byte comes back as it is, zeros and line ends included: the read is in
// blocks of the file's size or 64 KiB, so the cases sit on both sides of those boundaries.
TEST_F(FileTextTest, ReadsEveryByteOfFilesOfAnySize) {
  std::string pattern;
  for (int i = 0; i < 251; ++i) pattern += static_cast<char>(i);  // every byte value, \0 \r \n too
  for (size_t size : {size_t{0}, size_t{1}, size_t{250}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
    std::string bytes;
    while (bytes.size() < size) bytes += pattern;
    bytes.resize(size);
    fs::path p = Write("f" + std::to_string(size), bytes);
    std::string got = "left over";
    ASSERT_TRUE(ReadFileText(p, got)) << size;
    EXPECT_EQ(got, bytes) << size;
  }
}

// A file whose size the system does not know beforehand (reported as 0) is read to its end.
TEST_F(FileTextTest, ReadsToTheEndWhenTheSizeIsNotKnownAhead) {
  std::string got;
  ASSERT_TRUE(ReadFileText("/proc/self/status", got));
  EXPECT_NE(got.find("Name:"), std::string::npos);
  EXPECT_EQ(got.back(), '\n');
}

TEST_F(FileTextTest, FailsOnAMissingFileOrADirectory) {
  std::string got = "left over";
  EXPECT_FALSE(ReadFileText(dir / "missing.json", got));
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(ReadFileText(dir, got));
}

}  // namespace
