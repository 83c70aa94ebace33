#include "batch/PhotoRunner.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/Parallel.h"

namespace velmora::batch {

// The shared state of one run.
class PhotoRunner {
 public:
  PhotoRunner(int count, std::size_t budget, std::size_t possible)
      : budget_(budget), possible_(possible), footprint_(count, 0), loaded_(count, false), count_(count) {}

  // The next photo this worker may start, or -1 when none is left.
  int Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next_ >= count_ || running_ == 0 || Fits(); });
    if (next_ >= count_) return -1;
    ++running_;
    return next_++;
  }
  void Done(int index) {
    std::lock_guard lock(mutex_);
    --running_;
    if (loaded_[index]) --decoded_;
    inFlight_ -= footprint_[index];
    footprint_[index] = 0;
    changed_.notify_all();
  }
  void Loaded(int index, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (loaded_[index]) return;
    loaded_[index] = true;
    ++decoded_;
    inFlight_ += bytes;
    footprint_[index] = bytes;
    largest_ = std::max(largest_, bytes);
    changed_.notify_all();
  }

 private:
  // Called with the lock held: whether one more photo as large as the
  // largest so far fits beside those under way, the undecoded ones counted
  // as that large too. Before any photo is decoded, every photo counts as
  // the largest the reader lets through.
  bool Fits() const {
    const auto undecoded = static_cast<std::size_t>(running_ - decoded_);
    const std::size_t size = largest_ > 0 ? largest_ : possible_;
    return size > 0 && size <= budget_ && inFlight_ + (undecoded + 1) * size <= budget_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::size_t budget_, possible_;
  std::vector<std::size_t> footprint_;  // of the photos under way
  std::vector<bool> loaded_;
  std::size_t inFlight_ = 0, largest_ = 0;
  int running_ = 0, decoded_ = 0;  // photos under way, and those of them decoded
  int next_ = 0;
  const int count_;
};

void PhotoSlot::Loaded(int width, int height) { runner_.Loaded(index_, PhotoFootprint(width, height)); }

std::size_t PhotoFootprint(int width, int height) {
  return PhotoFootprint(static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)));
}

std::size_t PhotoFootprint(uint64_t pixels) { return 2 * 3 * static_cast<std::size_t>(pixels); }

void RunPhotos(int count, int workers, std::size_t memoryBudget, std::size_t largestFootprint,
               const std::function<void(int index, PhotoSlot& slot)>& work) {
  if (count <= 0) return;
  PhotoRunner runner(count, memoryBudget, largestFootprint);
  auto worker = [&] {
    for (int i; (i = runner.Take()) >= 0;) {
      PhotoSlot slot(runner, i);
      work(i, slot);
      runner.Done(i);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < std::clamp(workers, 1, count); ++t) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads: the others take their photos
    }
  }
  worker();
  for (std::thread& t : threads) t.join();
}

int PhotoWorkers(int count) { return std::clamp(ParallelThreadCount(), 1, std::max(count, 1)); }

std::size_t PhotoMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) / 4;
}

}  // namespace velmora::batch
