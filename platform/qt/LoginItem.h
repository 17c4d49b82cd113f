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

// Why an entry could not be written.
enum class LoginItemProblem {
  none,
  noAutostartFolder,  // no home folder, or the identifier cannot name a file
  foreignEntry,       // an entry not written by this program is in the way
  unusableCommand,    // the command cannot be written into an entry
  cannotWrite,        // the folder or the file could not be made
};

struct LoginItemFailure {
  LoginItemProblem problem = LoginItemProblem::none;
  // The entry's path where there is one; for cannotWrite also the system's
  // reason (strerror) in `reason`.
  std::string path;
  std::string reason;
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
  // The command our entry runs, as written in it; absent when there is no
  // entry of ours.
  std::optional<std::vector<std::string>> registeredCommand() const;
  // Why the last registerItem failed (problem none after a success).
  const LoginItemFailure& lastFailure() const { return failure_; }
  // What registerItem would run into before writing: no folder, or a
  // foreign entry in the way (problem none when nothing is in the way).
  LoginItemFailure obstacle() const;
  // Removes our entry; true when none of ours is left. Another entry under
  // the name stays and makes this false (logged).
  virtual bool unregisterItem();

 private:
  // True when the file at the path is an entry of ours.
  bool isOurs(const std::filesystem::path& file) const;

  std::string identifier_;
  std::string name_;
  std::vector<std::string> command_;
  LoginItemFailure failure_;
};

}  // namespace platform
