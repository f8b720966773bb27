// Independent work spread over a few threads, for preparation code (never the audio thread: it starts threads).
#pragma once

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace dspkit {

// Runs work(i) for i = 0..count-1, spread over up to max_threads threads, the caller's among them; the first
// failure is thrown (as std::runtime_error with its text) once every thread has finished. Without threads to be
// had the caller does all the work.
template <class Work>
void for_each_index(int count, Work const& work, int max_threads = 4) {
  int const threads =
      std::max(1, std::min({count, max_threads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))}));
  std::mutex error_lock;
  std::string error;
  auto run = [&](int first) {
    try {
      for (int i = first; i < count; i += threads) work(i);
    } catch (std::exception const& e) {
      std::lock_guard<std::mutex> guard(error_lock);
      if (error.empty()) error = e.what();
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run, t);
    } catch (std::system_error const&) {
      run(t);
    }
  }
  run(0);
  for (std::thread& h : helpers) h.join();
  if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace dspkit
