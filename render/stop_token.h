// A request to stop long work early, shared by whoever may ask for it and
// the work that watches it.
#ifndef ZOOMREEL_RENDER_STOP_TOKEN_H
#define ZOOMREEL_RENDER_STOP_TOKEN_H

#include <atomic>

namespace zr::render {

// A view of a flag that is set once to ask for a stop. The flag may be set
// from a signal handler (it is a lock-free atomic), which is why this is not
// std::stop_token: requesting a std::stop_source may take a lock. A default
// token never asks for a stop. The flag must outlive every copy.
class StopToken {
 public:
  StopToken() = default;
  explicit StopToken(const std::atomic<bool>* flag) : flag_(flag) {}

  // True once the flag is set.
  bool StopRequested() const {
    return flag_ != nullptr && flag_->load(std::memory_order_relaxed);
  }

 private:
  const std::atomic<bool>* flag_ = nullptr;
};

static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler sets the flag a StopToken reads");

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_STOP_TOKEN_H
