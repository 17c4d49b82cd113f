#include "Hostara/Files/FileMonitor.h"

#include <atomic>

#include "Baselith/Foundation/DirectoryObserver.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Utf8.h"
#include "platform/kernel/Utf8.h"
#include "platform/kernel/fs/ReadOnlyFile.h"

namespace Hostara {

struct FileMonitor::State : std::enable_shared_from_this<State> {
  std::unique_ptr<platform::kernel::ReadOnlyFile> file;
  std::uint64_t offset = 0;
  std::string heldBack;  // the start of a character whose end has not come yet
  std::weak_ptr<FileMonitorDelegate> delegate;
  std::atomic<bool> scheduled{false};

  // From any thread: one read is queued on the main loop at a time.
  void schedule() {
    if (scheduled.exchange(true)) return;
    platform::mainRunLoop().post([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->readChunk();
    });
  }

  // On the main thread: reads at most one chunk and queues the next.
  void readChunk() {
    scheduled.store(false);
    auto size = file->size();
    if (!size) return;
    if (*size < offset) {
      offset = 0;
      heldBack.clear();
    }
    if (*size == offset) return;
    std::uint64_t wanted = std::min<std::uint64_t>(*size - offset, chunkBytes);
    auto bytes = file->readAt(offset, static_cast<std::size_t>(wanted));
    if (!bytes || bytes->empty()) return;
    offset += bytes->size();
    std::string data = heldBack.empty() ? std::move(*bytes) : heldBack + *bytes;
    std::size_t tail = platform::kernel::incompleteUtf8Tail(data);
    heldBack = data.substr(data.size() - tail);
    data.resize(data.size() - tail);
    if (offset < *size) schedule();
    if (data.empty()) return;
    if (!platform::isValidUtf8(data)) data = platform::kernel::toValidUtf8(data);
    if (auto receiver = delegate.lock()) receiver->didAppend(data);
  }
};

std::unique_ptr<FileMonitor> FileMonitor::open(const std::filesystem::path& url, std::error_code& error) {
  auto file = platform::kernel::ReadOnlyFile::open(url, error);
  if (!file) return nullptr;
  auto state = std::make_shared<State>();
  state->offset = file->size().value_or(0);
  state->file = std::move(file);
  return std::unique_ptr<FileMonitor>(new FileMonitor(url, std::move(state)));
}

FileMonitor::FileMonitor(std::filesystem::path url, std::shared_ptr<State> state)
    : url_(std::move(url)), state_(std::move(state)) {
  std::weak_ptr<State> weak = state_;
  observer_ = std::make_unique<Baselith::DirectoryObserver>(url_, [weak] {
    if (auto state = weak.lock()) state->schedule();
  });
}

FileMonitor::~FileMonitor() {
  // The observer's thread is joined first, so nothing is queued afterwards;
  // reads already queued find the state gone.
  observer_.reset();
}

std::weak_ptr<FileMonitorDelegate> FileMonitor::delegate() const { return state_->delegate; }

void FileMonitor::setDelegate(std::weak_ptr<FileMonitorDelegate> delegate) { state_->delegate = std::move(delegate); }

}  // namespace Hostara
