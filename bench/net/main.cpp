// The network link on the loopback, a host and a joining side in one process:
//   - latency: 10,000 chat lines, one at a time, each timed from the host's write until its item
//     is in the joining side's inbox (median and worst);
//   - throughput: 10,000 lines written back to back in bursts of 200 (below the inbox's bound),
//     each burst taken once it has arrived, lines per second until the last item arrived.
// Nothing is asserted; exit status 2 when the link cannot be set up.
//
//   bench_net
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/net_link.h"
#include "app/net_protocol.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

const char kUsage[] =
    "usage: bench_net\n"
    "Times the network link on the loopback: 10,000 lines one at a time from the host's write to\n"
    "the item in the joining side's inbox (median and worst), then 10,000 lines back to back in\n"
    "bursts of 200 (lines per second). Exit status 2 when the link cannot be set up.\n";

constexpr int kLines = 10000;

// One side with its inbox; `arrived` counts items and keeps the time of the latest.
struct Side {
  app::TNetQueue inbox;
  vcl::TCriticalSection lockObject;
  vcl::TCriticalSection* lock = &lockObject;
  std::mutex m;
  std::condition_variable cv;
  long arrived = 0;
  Clock::time_point last;
  app::TNetLink link{inbox, lock};
  Side() {
    link.OnItem = [this](vcl::UINT, vcl::WPARAM) {
      const Clock::time_point now = Clock::now();
      std::lock_guard<std::mutex> g(m);
      ++arrived;
      last = now;
      cv.notify_all();
    };
  }
  bool WaitFor(long count) {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, std::chrono::seconds(20), [&] { return arrived >= count; });
  }
  void TakeAll() {
    lock->Enter();
    inbox.clear();
    lock->Leave();
  }
};

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("bench_net", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;

  Side host, joiner;
  if (!host.link.Host(0, "127.0.0.1")) {
    std::fprintf(stderr, "bench_net: cannot listen on the loopback: %s\n", host.link.Server.LastError().c_str());
    return 2;
  }
  joiner.link.Join("127.0.0.1", host.link.Server.BoundPort());
  if (!joiner.WaitFor(1) || !host.WaitFor(1)) {
    std::fprintf(stderr, "bench_net: the joining side did not connect\n");
    return 2;
  }
  joiner.TakeAll();

  std::vector<double> micros;
  micros.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    const Clock::time_point start = Clock::now();
    if (!host.link.SendControl(app::NetCodeChat, "line " + std::to_string(i)) || !joiner.WaitFor(2 + i)) {
      std::fprintf(stderr, "bench_net: line %d was lost\n", i);
      return 2;
    }
    std::lock_guard<std::mutex> g(joiner.m);
    micros.push_back(std::chrono::duration<double, std::micro>(joiner.last - start).count());
    joiner.TakeAll();
  }
  std::sort(micros.begin(), micros.end());
  std::printf("bench_net: %d lines, host to joining side, one at a time\n", kLines);
  std::printf("  latency  median %8.1f us   worst %8.1f us\n", micros[micros.size() / 2], micros.back());

  // Back to back in bursts of 200 (the inbox holds 256 before the link gives up on a peer), with
  // the inbox drained as the main loop would drain it.
  constexpr int kBurst = 200;
  const Clock::time_point start = Clock::now();
  for (int sent = 0; sent < kLines; sent += kBurst) {
    long before = 0;
    {
      std::lock_guard<std::mutex> g(joiner.m);
      before = joiner.arrived;
    }
    for (int i = 0; i < kBurst; ++i) host.link.SendControl(app::NetCodeChat, "line " + std::to_string(sent + i));
    if (!joiner.WaitFor(before + kBurst)) {
      std::fprintf(stderr, "bench_net: lines were lost back to back\n");
      return 2;
    }
    joiner.TakeAll();
  }
  double seconds = 0;
  {
    std::lock_guard<std::mutex> g(joiner.m);
    seconds = std::chrono::duration<double>(joiner.last - start).count();
  }
  std::printf("  back to back (bursts of %d): %d lines in %.3f s, %.0f lines per second\n", kBurst, kLines, seconds,
              kLines / seconds);
  return 0;
}
