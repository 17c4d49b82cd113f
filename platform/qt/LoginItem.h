#pragma once
// Login items on the desktop: XDG autostart entries. A login item is the
// file "<identifier>.desktop" in $XDG_CONFIG_HOME/autostart/ (else
// ~/.config/autostart/), which the desktop session starts at login.
//
// Only entries this program wrote are ever changed or removed: they carry
// the marker key "X-Ostravo-LoginItem" whose value is the item's
// identifier. Any other file under that name (the user's own, another
// program's, one that cannot be read) is left as it is, and the item counts
// as not registered while it is there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The states of a login item, with the values the login-item service uses.
enum class LoginItemStatus {
  notRegistered = 0,
  enabled = 1,
  requiresApproval = 2,  // never on the desktop: nothing asks the user to approve
  notFound = 3,
};

class LoginItem {
 public:
  static constexpr const char* markerKey = "X-Ostravo-LoginItem";

  // An item that runs the argument vector at login (never through a shell).
  LoginItem(std::string identifier, std::string name, std::vector<std::string> command);
  virtual ~LoginItem() = default;

  // The autostart folder; absent when no home folder can be found.
  static std::optional<std::filesystem::path> autostartFolder();

  const std::string& identifier() const { return identifier_; }
  const std::vector<std::string>& command() const { return command_; }
  std::optional<std::filesystem::path> entryPath() const;

  // Enabled while our entry is there and not switched off (Hidden=true or
  // X-GNOME-Autostart-enabled=false, as the desktop's session settings
  // write them); otherwise not registered.
  virtual LoginItemStatus status() const;
  // Writes our entry (replacing an older one of ours, so a moved program is
  // found again); the file is replaced atomically. False, with a log line,
  // when another entry is in the way, the command cannot be written into an
  // entry or the file cannot be written.
  virtual bool registerItem();
  // Removes our entry; true when none of ours is left. Another entry under
  // the name stays and makes this false (logged).
  virtual bool unregisterItem();

 private:
  // True when the file at the path is an entry of ours.
  bool isOurs(const std::filesystem::path& file) const;

  std::string identifier_;
  std::string name_;
  std::vector<std::string> command_;
};

}  // namespace platform
