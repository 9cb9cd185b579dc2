#pragma once
// Checks that opening a FIFO answers at once instead of waiting for a writer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

// Runs AOpen on a thread and fails when it is still waiting after the time-out; a writer then
// opens the FIFO so that a hanging open comes back and the test can end.
inline void ExpectAnswersAtOnce(const std::filesystem::path& AFifo, const std::function<void()>& AOpen) {
  auto done = std::async(std::launch::async, AOpen);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits for a writer";
    const int writer = ::open(AFifo.c_str(), O_WRONLY | O_NONBLOCK);
    done.wait();
    if (writer >= 0) ::close(writer);
  }
  done.get();
}
