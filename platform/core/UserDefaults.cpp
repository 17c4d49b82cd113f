/*
 * Stores settings as key-value maps, one property-list file per map, and converts between libplist
 * nodes and PlistValue. A read or a change locks mutex_ and calls reloadIfChanged() first, which
 * parses the file again only when its stamp differs from the last one seen. Getters hand out
 * copies from values_. Setters change a copy of the map and pass it to write(), which puts it on
 * disk before it becomes values_, so a failed write leaves memory as it was. rootMutex guards the
 * root override and the table of shared suites, apart from the per-suite mutex_.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/PlistCheck.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/AtomicFile.h"
#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCategory = "platform/defaults";

// Frees a whole node tree, so it may hold only a root: children belong to their parent and must
// not be freed on their own.
struct PlistDeleter {
  void operator()(plist_t p) const {
    if (p) plist_free(p);
  }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// An integer node libplist writes as unsigned: its own nodes of a number
// above the signed range are written as negative numbers, the parser's are
// not.
plist_t unsignedNode(std::uint64_t value) {
  // Going through the parser gives a node that keeps its unsigned mark. Should parsing yield
  // nothing, the plain node is the fallback. Either way the caller owns the result.
  const std::string text = "<plist><integer>" + std::to_string(value) + "</integer></plist>";
  plist_t node = nullptr;
  plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &node);
  return node ? node : plist_new_uint(value);
}

// Whether an integer node above the signed range is unsigned (as parsed
// from "18446744073709551615") rather than negative ("-1"): libplist tells
// only in the binary form, where it writes the unsigned ones 16 bytes wide.
bool isUnsigned(plist_t node) {
  char* bytes = nullptr;
  uint32_t length = 0;
  // An 8-byte integer has marker 0x13 (2^3 bytes) and a 16-byte one 0x14 (2^4 bytes), so the byte
  // after the 8-byte header decides. If the conversion gives no bytes, the answer is false and the
  // number is taken as negative.
  plist_to_bin(node, &bytes, &length);
  // "bplist00", then the one object: an integer marker 0x1N of 2^N bytes.
  bool wide = bytes && length > 8 && static_cast<std::uint8_t>(bytes[8]) == 0x14;
  std::free(bytes);
  return wide;
}

// Builds the node tree recursively. The caller owns the returned node; appending or setting a
// child hands it to its container, so freeing the root frees everything.
plist_t toNode(const PlistValue& v) {
  return std::visit(
      [](const auto& x) -> plist_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(x ? 1 : 0);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          // A negative number passes through as its two's complement: -1 becomes 2^64 - 1, which
          // libplist writes as -1 again. Values of the unsigned alternative need unsignedNode() to
          // avoid just that.
          return plist_new_uint(static_cast<std::uint64_t>(x));
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          return unsignedNode(x);
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return plist_new_string(x.c_str());
        } else if constexpr (std::is_same_v<T, PlistData>) {
          return plist_new_data(reinterpret_cast<const char*>(x.data()), x.size());
        } else if constexpr (std::is_same_v<T, PlistArray>) {
          plist_t array = plist_new_array();
          for (const auto& item : x) plist_array_append_item(array, toNode(item));
          return array;
        } else {
          plist_t dict = plist_new_dict();
          for (const auto& [key, item] : x) plist_dict_set_item(dict, key.c_str(), toNode(item));
          return dict;
        }
      },
      v.value);
}

// Converts a parsed node; false when it breaks a limit. Values of kinds this
// store does not keep (dates, identifiers) are left out.
bool fromNode(plist_t node, int depth, std::size_t& entries, std::optional<PlistValue>& out) {
  // The root has depth 0, so depth 32 is still accepted and 33 is not. entries is shared by the
  // whole recursion and counts containers and left-out kinds too: a dictionary of two strings uses
  // three.
  if (depth > UserDefaults::kMaximumDepth || ++entries > UserDefaults::kMaximumEntries) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out = PlistValue(b != 0);
      return true;
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // libplist returns -1 and 18446744073709551615 as the same 64 bits. Only numbers above
      // INT64_MAX are ambiguous, so only they pay for the conversion in isUnsigned(); the cast in
      // the other branch turns the bits back into -1.
      if (u > static_cast<uint64_t>(INT64_MAX) && isUnsigned(node)) {
        out = PlistValue(u);
      } else {
        out = PlistValue(static_cast<std::int64_t>(u));
      }
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      out = PlistValue(d);
      return true;
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      // A std::string must not be built from a null pointer, hence the empty text when libplist
      // gives none.
      out = PlistValue(std::string(s ? s : ""));
      std::free(s);
      return true;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      PlistData data(bytes, bytes + length);
      std::free(bytes);
      out = PlistValue(std::move(data));
      return true;
    }
    case PLIST_ARRAY: {
      PlistArray array;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        std::optional<PlistValue> item;
        // False means a broken limit and ends the whole conversion. True with an empty item means
        // a kind that is not kept; it is skipped and later items move up, so [1, date, 2] becomes
        // [1, 2].
        if (!fromNode(plist_array_get_item(node, i), depth + 1, entries, item)) return false;
        if (item) array.push_back(std::move(*item));
      }
      out = PlistValue(std::move(array));
      return true;
    }
    case PLIST_DICT: {
      PlistDictionary dict;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      bool ok = true;
      while (iter) {
        char* key = nullptr;
        plist_t item = nullptr;
        // The key is an allocated copy that has to be freed on each way out of this pass, while
        // the item still belongs to the dictionary.
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        std::optional<PlistValue> value;
        ok = fromNode(item, depth + 1, entries, value);
        if (ok && value && key) dict.emplace(key, std::move(*value));
        std::free(key);
        // Leaves the loop instead of returning, so that the iterator is freed before the failure
        // is passed on.
        if (!ok) break;
      }
      std::free(iter);
      if (!ok) return false;
      out = PlistValue(std::move(dict));
      return true;
    }
    default:
      out.reset();
      return true;
  }
}

// Guards rootOverride and the table in suites(). It is not recursive: a function that holds it
// must not call rootFolder() or setRootFolder(), which lock it themselves.
std::mutex rootMutex;
fs::path rootOverride;
std::map<std::string, std::shared_ptr<UserDefaults>>& suites() {
  static std::map<std::string, std::shared_ptr<UserDefaults>> all;
  return all;
}

// A relative or empty XDG_CONFIG_HOME is ignored and HOME is tried next. The temporary folder is
// the last resort when neither is usable.
fs::path xdgFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return fs::path(config) / "Ostravo";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".config" / "Ostravo";
  return fs::temp_directory_path() / "Ostravo";
}

// Without a slash and other than "." or "..", the name stays directly below the root folder. At
// 200 bytes, ".plist" makes it 206, which leaves room for the ".broken-" suffix within the usual
// 255-byte limit of a file name.
bool usableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= 200 && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::string plistToXml(const PlistDictionary& dictionary) {
  PlistPtr root(toNode(PlistValue(dictionary)));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  std::string text(xml ? xml : "", xml ? length : 0);
  std::free(xml);
  return text;
}

std::optional<PlistDictionary> plistFromBytes(const std::string& bytes) {
  // The size limit also keeps the later casts to uint32_t from losing anything.
  if (bytes.empty() || bytes.size() > UserDefaults::kMaximumFileBytes) return std::nullopt;
  bool binary = bytes.compare(0, 8, "bplist00") == 0;
  // Suites can be written by another program: refuse what would stop libplist
  // or overflow its stack. The root dictionary is one level more.
  const PlistLimits limits{static_cast<std::size_t>(UserDefaults::kMaximumDepth) + 1, UserDefaults::kMaximumEntries};
  // Has to come before libplist sees the bytes, since fromNode() applies its limits only to a tree
  // that is already built.
  if (precheckPropertyList(bytes, limits) != PlistPrecheck::ok) return std::nullopt;
  plist_t parsed = nullptr;
  if (binary) {
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
  } else {
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
  }
  // Owns the tree from here on, so the early returns below free it. A failed parse leaves it null.
  PlistPtr root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;
  std::size_t entries = 0;
  std::optional<PlistValue> value;
  if (!fromNode(root.get(), 0, entries, value) || !value) return std::nullopt;
  // The root was checked to be a dictionary, and fromNode() turns that kind into a
  // PlistDictionary, so get() is not null here.
  return *value->get<PlistDictionary>();
}

// ---- Suites ---------------------------------------------------------------

UserDefaults::UserDefaults(std::string name, fs::path file, Folder folder)
    : name_(std::move(name)), file_(std::move(file)), folder_(folder) {}

std::shared_ptr<UserDefaults> UserDefaults::standard() { return suite(kStandardSuiteName); }

std::shared_ptr<UserDefaults> UserDefaults::suite(const std::string& name) {
  if (!usableName(name)) {
    logWarning(kCategory, "\"{}\" cannot name a defaults suite", name);
    return nullptr;
  }
  // Called before the lock is taken because rootFolder() locks rootMutex as well; the other order
  // would deadlock.
  fs::path root = rootFolder();
  std::lock_guard lock(rootMutex);
  auto& all = suites();
  auto found = all.find(name);
  if (found != all.end()) return found->second;
  // No file is touched yet: the first read or write of the suite does that. The folder kind
  // defaults to ordinary, so folderUsable() accepts it without a check.
  auto created = std::make_shared<UserDefaults>(name, root / (name + ".plist"));
  all.emplace(name, created);
  return created;
}

fs::path UserDefaults::rootFolder() {
  std::lock_guard lock(rootMutex);
  return rootOverride.empty() ? xdgFolder() : rootOverride;
}

void UserDefaults::setRootFolder(fs::path folder) {
  std::lock_guard lock(rootMutex);
  rootOverride = std::move(folder);
  // Only the table forgets the suites. A caller that still holds one goes on using its old file,
  // while the next suite() call makes a new object below the new root.
  suites().clear();
}

fs::path UserDefaults::filePath() const { return file_; }

UserDefaults::FileStamp UserDefaults::stampOf(const fs::path& file) {
  struct stat st {};
  // lstat: a link at the place is itself what is seen, never its target.
  if (::lstat(file.c_str(), &st) != 0) return {};
  FileStamp stamp;
  stamp.kind = S_ISREG(st.st_mode) ? FileStamp::Kind::regular : FileStamp::Kind::other;
  stamp.size = static_cast<std::uintmax_t>(st.st_size);
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.modifiedSeconds = std::int64_t{st.st_mtim.tv_sec};
  stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
  // Programs can set the modification time back but not the change time, so a rewrite of equal
  // size with a restored time stamp still differs.
  stamp.changedSeconds = std::int64_t{st.st_ctim.tv_sec};
  stamp.changedNanoseconds = st.st_ctim.tv_nsec;
  return stamp;
}

bool UserDefaults::folderUsable(bool make) const {
  // Ordinary suites skip the checks; the rest is for shared folders only.
  if (folder_ != Folder::shared) return true;
  const fs::path folder = file_.parent_path();
  std::string why;
  if (isOwnClosedFolder(folder, why)) return true;
  struct stat status {};
  // Relies on the errno that isOwnClosedFolder() left, so nothing may come between the two. lstat
  // and the directory test keep a link out, because chmod would follow it to its target.
  if (errno == EPERM && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
      status.st_uid == ::geteuid()) {
    // The user's own folder made open to others (by a wide umask): closed
    // again. What others may have put into it meanwhile is refused file by
    // file (owner and mode of each file read).
    if (::chmod(folder.c_str(), 0700) == 0 && isOwnClosedFolder(folder, why)) {
      logWarning(kCategory, "{} was open to other users' writing; it is closed now", folder.string());
      return true;
    }
  }
  if (errno == ENOENT) {
    if (!make) return false;  // nothing written yet: an empty suite
    // Made closed to others; an existing one (made by someone else in the
    // meantime) is checked again below.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
      if (isOwnClosedFolder(folder, why)) return true;
    } else {
      why = "cannot create the folder " + folder.string() + ": " + std::strerror(errno);
    }
  }
  if (foreignFolder_.admit()) {
    logError(kCategory, "{}; the suite \"{}\" there is neither read nor written", why, name_);
  }
  return false;
}

// Leaves values_ either equal to the file's content or empty, and sets broken_ for write() to act
// on.
void UserDefaults::reloadIfChanged() const {
  if (!folderUsable(false)) {
    values_.clear();
    // Makes the next call read the file afresh once the folder is usable, even if the stamp is the
    // same as before.
    loaded_ = false;
    broken_ = false;
    return;
  }
  FileStamp stamp = stampOf(file_);
  // Holds for an unreadable file too: it is not parsed or logged again until it changes, and
  // broken_ stays set.
  if (loaded_ && stamp == seen_) return;
  loaded_ = true;
  // The stamp was taken before the file is read. If the file is replaced in between, the next call
  // sees another stamp and reads again.
  seen_ = stamp;
  broken_ = false;
  values_.clear();
  if (stamp.kind == FileStamp::Kind::missing) return;
  // Used while broken_ is still false, so the next write replaces what is there without keeping a
  // copy.
  auto refuse = [&](LogLimit& cause, std::string_view what) {
    if (cause.admit()) {
      logError(kCategory, "{} {}; the suite \"{}\" reads as empty and the next write replaces it", file_.string(), what,
               name_);
    }
  };
  if (stamp.kind == FileStamp::Kind::other) {
    refuse(notRegular_, "is not a regular file (a link, pipe, device or folder), which is not read");
    return;
  }
  auto bytes = readSmallFile(file_, kMaximumFileBytes, {.refuseLinks = true, .ownedByUser = folder_ == Folder::shared});
  // Saved at once, since logging and formatting may change errno.
  const int reason = errno;
  // The place can change between the stamp and the opening, so a link or other special file is
  // refused here as well.
  if (!bytes && (reason == ELOOP || reason == EINVAL)) {
    refuse(notRegular_, "is not a regular file (a link, pipe, device or folder), which is not read");
    return;
  }
  if (!bytes && reason == EPERM) {
    refuse(foreignFile_, "belongs to another user or may be written by others, and is not read");
    return;
  }
  // Set ahead of the remaining failures so that each of their returns leaves it true; only a
  // successful parse below clears it.
  broken_ = true;
  auto unreadable = [&](std::string_view what) {
    if (unreadable_.admit()) {
      logError(kCategory, "{} {}; the suite \"{}\" reads as empty", file_.string(), what, name_);
    } else if (unreadable_.justPassed()) {
      logError(kCategory, "{} is still unreadable; further lines about it are not logged", file_.string());
    }
  };
  if (!bytes && reason == EFBIG) {
    unreadable(fmt::format("is larger than {} bytes", kMaximumFileBytes));
    return;
  }
  if (!bytes) {
    unreadable(fmt::format("cannot be read ({})", std::strerror(reason)));
    return;
  }
  auto parsed = plistFromBytes(*bytes);
  if (!parsed) {
    unreadable("is not a readable property list");
    return;
  }
  broken_ = false;
  values_ = std::move(*parsed);
}

// Expects reloadIfChanged() to have run under the same lock, because broken_ decides whether the
// old file is kept first. values_, broken_ and the stamp change only after the file is written.
bool UserDefaults::write(PlistDictionary next) {
  auto failed = [&](const std::string& line) {
    if (writeFailed_.admit()) {
      logError(kCategory, "{}", line);
    } else if (writeFailed_.justPassed()) {
      logError(kCategory, "writing {} still fails; further lines about it are not logged", file_.string());
    }
    return false;
  };
  if (!folderUsable(true)) return false;
  if (broken_) {
    // Keep what could not be read: the user may want it back. Each copy gets
    // a name of its own, so a later damage never overwrites an earlier copy.
    fs::path stem = file_;
    stem += ".broken";
    auto aside = copyToNewFile(file_, stem, kMaximumFileBytes);
    // Without a copy the write is given up, as replacing the file would destroy its only content.
    if (!aside) {
      return failed(
          fmt::format("could not keep {} aside ({}); not writing over it", file_.string(), std::strerror(errno)));
    }
    logWarning(kCategory, "kept the unreadable {} as {}", file_.string(), aside->string());
  }
  if (!writeFileAtomically(file_, plistToXml(next))) {
    return failed(fmt::format("could not write {}: {}", file_.string(), std::strerror(errno)));
  }
  values_ = std::move(next);
  broken_ = false;
  loaded_ = true;
  // Taking the new file's stamp keeps the next call from reading back what was just written.
  seen_ = stampOf(file_);
  return true;
}

std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  reloadIfChanged();
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  // Returned as a copy, since values_ may change as soon as the lock is released.
  return found->second;
}

namespace {
template <typename T>
std::optional<T> typed(const std::optional<PlistValue>& v) {
  if (!v) return std::nullopt;
  // The stored type must match exactly, with no conversion: an integer 1 is absent when asked for
  // as a boolean.
  if (const T* x = v->get<T>()) return *x;
  return std::nullopt;
}
}  // namespace

std::optional<bool> UserDefaults::boolValue(const std::string& key) const { return typed<bool>(object(key)); }
std::optional<std::int64_t> UserDefaults::integerValue(const std::string& key) const {
  return typed<std::int64_t>(object(key));
}
std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
  // Fetched once, so all three tests look at the same value even if the file changes meanwhile.
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
  auto v = object(key);
  if (v && v->get<std::int64_t>()) return static_cast<double>(*v->get<std::int64_t>());
  if (v && v->get<std::uint64_t>()) return static_cast<double>(*v->get<std::uint64_t>());
  return typed<double>(v);
}
std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
  return typed<std::string>(object(key));
}
std::optional<PlistData> UserDefaults::dataValue(const std::string& key) const { return typed<PlistData>(object(key)); }
std::optional<PlistArray> UserDefaults::arrayValue(const std::string& key) const {
  return typed<PlistArray>(object(key));
}
std::optional<PlistDictionary> UserDefaults::dictionaryValue(const std::string& key) const {
  return typed<PlistDictionary>(object(key));
}

PlistDictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  reloadIfChanged();
  return values_;
}

bool UserDefaults::set(const std::string& key, PlistValue value) {
  std::lock_guard lock(mutex_);
  // Reloading under the lock that also covers the write brings in keys another process has saved
  // since the last read, so they are kept in the new file.
  reloadIfChanged();
  PlistDictionary next = values_;
  next[key] = std::move(value);
  return write(std::move(next));
}

bool UserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  reloadIfChanged();
  // A key that is not there needs no write. With a broken file values_ is empty and says nothing
  // about the key, so the write goes ahead: it keeps a copy and leaves a readable, empty suite.
  if (!values_.count(key) && !broken_) return true;
  PlistDictionary next = values_;
  next.erase(key);
  return write(std::move(next));
}

bool UserDefaults::removeAll() {
  std::lock_guard lock(mutex_);
  // The values are about to be dropped, but this call finds out whether the file is broken and
  // must be copied aside first.
  reloadIfChanged();
  return write({});
}

ScopedDefaultsRoot::ScopedDefaultsRoot(fs::path folder) {
  {
    // The inner block releases the lock before setRootFolder() takes it again. The override itself
    // is saved, not rootFolder(), so an empty one is restored as empty and the XDG folder applies
    // again.
    std::lock_guard lock(rootMutex);
    previous_ = rootOverride;
  }
  UserDefaults::setRootFolder(std::move(folder));
}

// Drops the shared suites once more. Nested guards have to end in reverse order, or an outer
// folder's setting is put back too late.
ScopedDefaultsRoot::~ScopedDefaultsRoot() { UserDefaults::setRootFolder(previous_); }

}  // namespace platform
