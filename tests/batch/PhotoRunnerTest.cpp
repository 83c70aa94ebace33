// The runner of several photos at once: every photo exactly once, as many
// at a time as allowed, and no more than the memory budget holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "batch/PhotoRunner.h"

namespace velmora::batch {
namespace {

// Runs `count` photos of w x h on `workers` threads; photo 0 waits, up to
// `patience`, for a second one to start, so that two overlap whenever the
// runner allows it. Returns the most photos under way at once.
int MostAtOnce(int count, int workers, std::size_t budget, std::size_t largest, int w, int h,
               std::chrono::milliseconds patience, std::vector<int>& runs) {
  std::mutex m;
  std::condition_variable cv;
  int now = 0, most = 0, started = 0;
  runs.assign(count, 0);
  RunPhotos(count, workers, budget, largest, [&](int i, PhotoSlot& slot) {
    {
      std::lock_guard lock(m);
      ++runs[i];
      ++started;
      most = std::max(most, ++now);
      cv.notify_all();
    }
    if (w > 0) slot.Loaded(w, h);  // w = 0: a photo that fails before it is decoded
    std::unique_lock lock(m);
    if (i == 0) cv.wait_for(lock, patience, [&] { return started > 1; });
    --now;
  });
  return most;
}

TEST(PhotoRunner, EveryPhotoOnceAsManyAtATimeAsTheMemoryHolds) {
  const std::size_t one = PhotoFootprint(1000, 1000);
  // `largest`: the largest photo the reader lets through, all that is
  // known before a photo is decoded.
  struct Case {
    int count, workers;
    std::size_t budget, largest;
    int w;
    int most;
  };
  const Case cases[] = {
      {6, 2, 100 * one, 60 * one, 1000, 2},  // room for both workers once the first is decoded
      {6, 1, 100 * one, 60 * one, 1000, 1},  // one worker
      {6, 2, one + one / 2, 60 * one, 1000, 1},  // room for one photo only
      {6, 2, 100 * one, 60 * one, 0, 1},  // nothing decoded: one at a time
      {6, 2, 100 * one, 50 * one, 0, 2},  // ... unless the largest possible fits twice
      {1, 4, 100 * one, one, 1000, 1},
  };
  for (const Case& c : cases) {
    std::vector<int> runs;
    // Long patience where a second photo must start; where none may, a
    // faulty runner starts one at once.
    const auto patience = std::chrono::milliseconds(c.most > 1 ? 10000 : 300);
    EXPECT_EQ(MostAtOnce(c.count, c.workers, c.budget, c.largest, c.w, 1000, patience, runs), c.most)
        << c.count << " photos, " << c.workers << " workers, budget " << c.budget / one;
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), c.count);
  }
  std::vector<int> runs;
  EXPECT_EQ(MostAtOnce(0, 2, one, one, 1000, 1000, std::chrono::milliseconds(0), runs), 0);
}

TEST(PhotoRunner, WorkersFollowTheCoresAndThePhotos) {
  EXPECT_EQ(PhotoWorkers(1), 1);
  EXPECT_EQ(PhotoWorkers(0), 1);
  EXPECT_GE(PhotoWorkers(64), 1);
  EXPECT_GT(PhotoMemoryBudget(), 0u);
}

}  // namespace
}  // namespace velmora::batch
