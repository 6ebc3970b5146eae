// A request to stop long work early, shared by whoever may ask for it and
// the work that watches it.
#ifndef ZOOMREEL_RENDER_STOP_TOKEN_H
#define ZOOMREEL_RENDER_STOP_TOKEN_H

#include <atomic>

namespace zr::render {

// A view of one or two flags, each set once to ask for a stop. A flag may
// be set from a signal handler (it is a lock-free atomic), which is why this
// is not std::stop_token: requesting a std::stop_source may take a lock. A
// default token never asks for a stop. The flags must outlive every copy.
// The second flag lets the executor end one run of a task on its own (see
// Executor::Attempt) while the run still sees the caller's stop.
class StopToken {
 public:
  StopToken() = default;
  explicit StopToken(const std::atomic<bool>* flag,
                     const std::atomic<bool>* also = nullptr)
      : flag_(flag), also_(also) {}

  // True once either flag is set.
  bool StopRequested() const {
    return (flag_ != nullptr && flag_->load(std::memory_order_relaxed)) ||
           (also_ != nullptr && also_->load(std::memory_order_relaxed));
  }

  // This token's flag and `also`; a token that has two flags already stays
  // as it is.
  StopToken With(const std::atomic<bool>* also) const {
    return also_ != nullptr ? *this : StopToken(flag_, also);
  }

 private:
  const std::atomic<bool>* flag_ = nullptr;
  const std::atomic<bool>* also_ = nullptr;
};

static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler sets the flag a StopToken reads");

}  // namespace zr::render

#endif  // ZOOMREEL_RENDER_STOP_TOKEN_H
