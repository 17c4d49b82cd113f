#pragma once
// The XDG base folders of the user: a variable counts only when it holds an
// absolute path; the home folder comes from HOME, else the user database.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The logged-in user as the password database knows them (login name and
// real home folder), whatever HOME says; absent when it has no entry.
struct UserAccount {
  std::string name;
  std::filesystem::path home;
};
std::optional<UserAccount> currentUserAccount();

std::optional<std::filesystem::path> homeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> dataHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> cacheHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::optional<std::filesystem::path> stateHome();
// The entries of $XDG_DATA_DIRS that are absolute paths, else
// /usr/local/share and /usr/share.
std::vector<std::filesystem::path> dataDirs();

}  // namespace platform
