#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/kernel/FileReader.h"

TEST(FileReader, ReadsBelowItsRoot) {
  auto root = std::filesystem::temp_directory_path() / ("ostravo-reader-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "proc");
  std::ofstream(root / "proc" / "loadavg") << "0.10 0.20 0.30 1/200 4242\nsecond\n";
  platform::kernel::FileReader reader(root.string());
  EXPECT_EQ(reader.readLine("/proc/loadavg").value_or(""), "0.10 0.20 0.30 1/200 4242");
  EXPECT_EQ(reader.read("proc/loadavg", 4).value_or(""), "0.10");
  EXPECT_FALSE(reader.read("proc/missing").has_value());
  std::filesystem::remove_all(root);

  platform::kernel::FileReader real;
  EXPECT_TRUE(real.read("proc/self/stat").has_value());
}
