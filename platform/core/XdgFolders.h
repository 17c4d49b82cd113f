#pragma once
// The XDG base folders of the user: a variable counts only when it holds an
// absolute path; the home folder comes from HOME, else the user database.

#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

std::optional<std::filesystem::path> homeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> dataHome();
// The entries of $XDG_DATA_DIRS that are absolute paths, else
// /usr/local/share and /usr/share.
std::vector<std::filesystem::path> dataDirs();

}  // namespace platform
