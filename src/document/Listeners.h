// A moment of the document that several pages may listen to. Each listener
// is kept by the Subscription that Add returns, and removed when that is
// destroyed, so a page that goes away before the document leaves nothing
// behind that could call it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(Subscription&& o) noexcept : remove_(std::exchange(o.remove_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      remove_ = std::exchange(o.remove_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }
  void Reset() {
    if (remove_) std::exchange(remove_, nullptr)();
  }

 private:
  std::function<void()> remove_;
};

template <class... Args>
class Listeners {
 public:
  using Handler = std::function<void(Args...)>;

  [[nodiscard]] Subscription Add(Handler h) {
    const int id = ++lastId_;
    entries_->push_back({id, std::move(h)});
    std::weak_ptr<std::vector<Entry>> list = entries_;
    return Subscription([list, id] {
      if (auto l = list.lock()) std::erase_if(*l, [id](const Entry& e) { return e.id == id; });
    });
  }
  // A listener added while notifying is first called next time; one
  // removed while notifying is not called any more.
  void Notify(Args... args) const {
    std::vector<int> ids;
    for (const Entry& e : *entries_) ids.push_back(e.id);
    for (int id : ids) {
      auto it = std::find_if(entries_->begin(), entries_->end(), [id](const Entry& e) { return e.id == id; });
      if (it == entries_->end()) continue;
      Handler h = it->handler;  // the listener may remove itself
      h(args...);
    }
  }
  bool Empty() const { return entries_->empty(); }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  int lastId_ = 0;
};

}  // namespace velmora
