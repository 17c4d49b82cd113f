#pragma once
// A private copy of a fixture tree in a temporary folder, whose files a test
// may rewrite between two readings; removed with the object.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace testing_support {

class FixtureTree {
 public:
  explicit FixtureTree(const std::string& source = {}) {
    if (!source.empty()) {
      std::filesystem::copy(source, folder_.path(),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }
  }

  std::string root() const { return folder_.path().string(); }
  void write(const std::string& relative, const std::string& text) const {
    auto path = folder_.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  void remove(const std::string& relative) const { std::filesystem::remove_all(folder_.path() / relative); }

 private:
  TempFolder folder_;
};

}  // namespace testing_support
