// Threads that start workers hold the interrupts off around the start, each on its own: a thread
// whose signals are open keeps them open whatever another thread starts meanwhile.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "host/signals.h"

namespace {

bool InterruptHeld() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

// A worker (whose interrupts are held) starts helpers while the run's thread starts workers.
TEST(StartingWorkers, EachThreadGetsItsOwnMaskBack) {
  ASSERT_FALSE(InterruptHeld());
  std::atomic<bool> done{false};
  BeginStartingWorkers();
  std::thread worker([&] {
    while (!done.load()) {
      BeginStartingWorkers();
      EndStartingWorkers();
    }
  });
  EndStartingWorkers();
  int heldAfter = 0;
  for (int round = 0; round < 200000; ++round) {
    BeginStartingWorkers();
    EndStartingWorkers();
    if (InterruptHeld()) {
      ++heldAfter;
      sigset_t open;
      sigemptyset(&open);
      sigaddset(&open, SIGINT);
      pthread_sigmask(SIG_UNBLOCK, &open, nullptr);
    }
  }
  done = true;
  worker.join();
  EXPECT_EQ(0, heldAfter);
}

}  // namespace
