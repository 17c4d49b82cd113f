#pragma once
// Follows a growing text file and hands each piece of text appended to it
// to a delegate on the main thread.
//
// The file is opened for reading at construction and followed through that
// open file (a rename does not stop it); only text written after
// construction is reported. Changes are noticed through the inotify
// observer (Baselith::DirectoryObserver) and read on the main run loop in
// chunks of at most chunkBytes: a large append arrives as several calls,
// one per turn of the loop, so memory stays bounded and the loop stays
// responsive. Appends that come before the reading are reported together.
//
// Text is UTF-8: a character split between two appends is held back until
// its last byte arrives and reported whole; bytes that can never be UTF-8
// are reported as U+FFFD. When the file becomes shorter than what was read
// (truncated), reading starts over at its beginning and a held-back
// partial character is dropped.
//
// The monitor is made, given its delegate and destroyed on the main thread.
// Destroying it stops the reports and closes the file. Without a delegate,
// or once the delegate is gone, appended text is read and dropped.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace Baselith {
class DirectoryObserver;
}

namespace Hostara {

class FileMonitorDelegate {
 public:
  virtual ~FileMonitorDelegate() = default;
  virtual void didAppend(const std::string& text) = 0;
};

class FileMonitor {
 public:
  static constexpr std::size_t chunkBytes = 256 * 1024;

  // Opens the file and starts following it; null with the reason in
  // `error` when the file cannot be opened for reading.
  static std::unique_ptr<FileMonitor> open(const std::filesystem::path& url, std::error_code& error);
  ~FileMonitor();
  FileMonitor(const FileMonitor&) = delete;
  FileMonitor& operator=(const FileMonitor&) = delete;

  const std::filesystem::path& url() const { return url_; }
  std::weak_ptr<FileMonitorDelegate> delegate() const;
  // Held weakly.
  void setDelegate(std::weak_ptr<FileMonitorDelegate> delegate);

 private:
  struct State;
  FileMonitor(std::filesystem::path url, std::shared_ptr<State> state);

  std::filesystem::path url_;
  std::shared_ptr<State> state_;
  std::unique_ptr<Baselith::DirectoryObserver> observer_;
};

}  // namespace Hostara
