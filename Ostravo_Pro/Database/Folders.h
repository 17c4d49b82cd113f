#pragma once
// Where the application keeps its files (XDG base directories).

#include <filesystem>
#include <optional>

namespace Ostravo {

// $XDG_DATA_HOME/Ostravo when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/Ostravo (the home folder from HOME, else the user database).
// Absent when no home folder can be found. Not created here.
std::optional<std::filesystem::path> dataFolder();

// $XDG_RUNTIME_DIR when it is an absolute path to an existing folder, else
// dataFolder(). Not created here.
std::optional<std::filesystem::path> runtimeFolder();

}  // namespace Ostravo
