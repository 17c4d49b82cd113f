/*
 * Checks how processors are listed and described, using one captured machine without a device tree
 * and one fixture that has one. Properties come back as raw byte strings with numbers in
 * little-endian order, so the expected values are written as bytes with an explicit length. The
 * static helpers that count processor lists and convert cells are tested on literals.
 */
#include <gtest/gtest.h>

#include "platform/kernel/cpu/ProcessorRegistry.h"
#include "tests/platform/kernel/Fixtures.h"

using namespace platform::kernel;

TEST(ProcessorRegistry, ListsTheCapturedProcessors) {
  ProcessorRegistry registry(kernel_fixtures::machine());
  auto entries = registry.processors();
  // A missing count becomes -1, which the cast turns into the largest size_t, so it cannot equal
  // the number of entries by accident.
  ASSERT_EQ(entries.size(), static_cast<size_t>(registry.onlineCount().value_or(-1)));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].number, static_cast<int>(i));
    EXPECT_FALSE(entries[i].property("compatible").has_value());  // no device tree on that machine
  }
  EXPECT_FALSE(registry.machineCompatible().has_value());
}

TEST(ProcessorRegistry, ReadsDeviceTreePropertiesAsLittleEndianNumbers) {
  ProcessorRegistry registry(kernel_fixtures::deviceTree());
  auto entries = registry.processors();
  ASSERT_EQ(entries.size(), 3u);
  // Ordered by number, not by name: cpu0, cpu1, cpu10.
  EXPECT_EQ(entries[0].number, 0);
  EXPECT_EQ(entries[1].number, 1);
  EXPECT_EQ(entries[2].number, 10);
  EXPECT_EQ(registry.onlineCount(), 3);

  // The length of 25 covers both names and their terminating zeros (14 + 1 + 9 + 1); without it
  // the string would end at the first zero.
  EXPECT_EQ(entries[0].property("compatible"), std::string("apple,icestorm\0arm,armv8\0", 25));
  EXPECT_EQ(entries[0].property("clock-frequency"), std::string("\x00\x00\x12\x7a", 4));
  // One timebase on the parent node serves every processor.
  EXPECT_EQ(entries[0].property("timebase-frequency"), std::string("\x00\x36\x6e\x01", 4));
  EXPECT_EQ(entries[1].property("timebase-frequency"), std::string("\x00\x36\x6e\x01", 4));
  // These bytes are 0x12a05f200, or 5,000,000,000 Hz, which does not fit into 32 bits and so takes
  // eight bytes instead of four.
  EXPECT_EQ(entries[1].property("clock-frequency"), std::string("\x00\xf2\x05\x2a\x01\x00\x00\x00", 8));
  EXPECT_EQ(entries[1].property("bus-frequency"), std::string("\x00\xe1\xf5\x05", 4));
  // Without a node property the highest cpufreq frequency is used (kHz -> Hz).
  EXPECT_EQ(entries[2].property("clock-frequency"), std::string("\x00\x4f\x24\x18\x01\x00\x00\x00", 8));
  EXPECT_FALSE(entries[2].property("compatible").has_value());
  EXPECT_FALSE(entries[2].property("bus-frequency").has_value());

  auto machine = registry.machineCompatible();
  ASSERT_TRUE(machine.has_value());
  EXPECT_EQ(machine->substr(0, 10), "apple,j293");
}

TEST(ProcessorRegistry, ParsesCpuListsAndCells) {
  // Ranges include both ends, so 0-1,10 counts 2 + 1 = 3. An empty list is a valid zero, but a
  // reversed or incomplete range gives no count at all.
  struct Case {
    const char* text;
    std::optional<int> count;
  } cases[] = {{"0-7\n", 8},
               {"0", 1},
               {"0-1,10", 3},
               {"0,2,4-5", 4},
               {"", 0},
               {"3-1", std::nullopt},
               {"a-b", std::nullopt},
               {"0-", std::nullopt}};
  for (auto& c : cases) EXPECT_EQ(ProcessorRegistry::countCpuList(c.text), c.count) << c.text;

  // The cell is stored with its highest byte first, and the conversion reverses it. Three bytes do
  // not make a whole cell and are refused, as is an empty value.
  EXPECT_EQ(ProcessorRegistry::cellsToNumber(std::string("\x01\x02\x03\x04", 4)), std::string("\x04\x03\x02\x01", 4));
  EXPECT_FALSE(ProcessorRegistry::cellsToNumber("abc").has_value());
  EXPECT_FALSE(ProcessorRegistry::cellsToNumber("").has_value());
  EXPECT_FALSE(ProcessorRegistry::machine().empty());
}
