#pragma once
// A small machine tree with only the files a test writes, and its facts.

#include <filesystem>
#include <string>

#include "Hostara/System/MacSystem.h"
#include "tests/support/TempFolder.h"

namespace facts_testing {

struct Tree {
  testing_support::TempFolder folder;
  void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((folder.path() / path).parent_path());
    folder.write(path, text);
  }
  Hostara::MachineFacts facts() const { return Hostara::MachineFacts(folder.path().string()); }
};

}  // namespace facts_testing
