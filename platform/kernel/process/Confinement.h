#pragma once
// Whether this process runs confined by an application sandbox, and how far:
// a Flatpak sandbox says what it may reach in /.flatpak-info, a Snap runs
// under an AppArmor profile whose mode /proc/self/attr shows.

#include <string>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

struct Confinement {
  // Inside a Flatpak sandbox (/.flatpak-info exists).
  bool flatpak = false;
  // The sandbox may read all of the host's files ("host" among its
  // file-system permissions, read-only or not, and not taken back).
  bool flatpakHostFiles = false;
  // Inside a Snap (SNAP_NAME is set) ...
  bool snap = false;
  // ... whose AppArmor profile is enforced (strict confinement; devmode
  // complains only and a classic snap runs unconfined).
  bool snapEnforced = false;

  // Neither a Flatpak without the host's files nor an enforced Snap.
  bool unconfined() const { return !(flatpak && !flatpakHostFiles) && !(snap && snapEnforced); }
};

// Read below the reader's root ("/" on the live system); SNAP_NAME from the
// environment.
Confinement currentConfinement(const FileReader& files = FileReader("/"));

// Whether a "filesystems=" list of a Flatpak's metadata grants the whole
// host ("host", "host:ro", "host:rw", "host:create"; a later "!host" takes
// it back).
bool grantsHostFiles(const std::string& filesystems);

}  // namespace platform::kernel
