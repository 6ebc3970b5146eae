// Rows over threads; see row_runner.h.
#include "deep/row_runner.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zr::deep {

void RunRows(int rows, int threads, const std::function<void(int row)>& body) {
  if (threads <= 0)
    threads =
        static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::clamp(threads, 1, std::max(rows, 1));
  std::atomic<int> next{0};
  auto work = [&] {
    for (int row = next.fetch_add(1); row < rows; row = next.fetch_add(1))
      body(row);
  };
  std::vector<std::jthread> workers;
  for (int i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
}

}  // namespace zr::deep
