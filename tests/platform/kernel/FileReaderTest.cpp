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

TEST(KeptFile, ReadsTheFileAsItIsNowThroughOneDescriptor) {
  auto root = std::filesystem::temp_directory_path() / ("ostravo-kept-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const auto file = root / "loadavg";
  auto write = [](const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; };
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };

  platform::kernel::KeptFile kept(file.string());
  EXPECT_FALSE(kept.read().has_value());  // not there yet
  write(file, "first line\nsecond\n");
  const auto before = descriptors();
  EXPECT_EQ(kept.readLine().value_or(""), "first line");
  const auto open = descriptors();
  EXPECT_EQ(open, before + 1);

  // Rewritten in place, shorter: read from its start again, without a new descriptor.
  write(file, "again\n");
  EXPECT_EQ(kept.read().value_or(""), "again\n");
  EXPECT_EQ(kept.read(3).value_or(""), "aga");
  EXPECT_EQ(descriptors(), open);

  // Replaced by another file, removed, and back.
  write(root / "new", "replaced\n");
  std::filesystem::rename(root / "new", file);
  EXPECT_EQ(kept.readLine().value_or(""), "replaced");
  std::filesystem::remove(file);
  EXPECT_FALSE(kept.read().has_value());
  EXPECT_EQ(descriptors(), before);
  write(file, "back\n");
  EXPECT_EQ(kept.readLine().value_or(""), "back");

  // Moved on, the descriptor goes with it.
  platform::kernel::KeptFile moved(std::move(kept));
  EXPECT_EQ(moved.readLine().value_or(""), "back");
  std::filesystem::remove_all(root);

  // A file of the kernel gives a fresh text at every read: the bytes this
  // process has read ("rchar") grow with each reading of the file itself.
  platform::kernel::KeptFile io("/proc/self/io");
  auto bytesRead = [&] { return std::stoull(io.readLine().value_or("rchar: 0").substr(7)); };
  const auto first = bytesRead();
  EXPECT_GT(first, 0u);
  EXPECT_GT(bytesRead(), first);
}
