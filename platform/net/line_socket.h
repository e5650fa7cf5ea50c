// One connected TCP socket that reads and writes text lines, shared by the server's connections
// and the client. Reads wait in poll (no busy loop) and end at once when the socket is shut
// down from another thread, so closing a connection never waits out a read's time-out. Writes
// end every line in CR LF and give up after a bound when the peer does not read; a failed write
// shuts the socket down, so its reader ends and the connection closes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/net/line_splitter.h"

namespace korvane::net {

enum class TReadResult { Line, TimedOut, Closed };

class TLineSocket {
 public:
  // How long a write may wait for a peer that does not read.
  static constexpr int WriteTimeoutMs = 2000;
  // Keepalive: after this many seconds of silence the kernel probes the peer every
  // KeepAliveIntervalS seconds and gives the connection up after KeepAliveProbes unanswered ones.
  static constexpr int KeepAliveIdleS = 30;
  static constexpr int KeepAliveIntervalS = 10;
  static constexpr int KeepAliveProbes = 3;

  // Takes over a connected socket (made non-blocking here).
  explicit TLineSocket(int fd);
  ~TLineSocket();
  TLineSocket(const TLineSocket&) = delete;
  TLineSocket& operator=(const TLineSocket&) = delete;

  // Waits at most timeoutMs for a complete line (without its ending). Closed once the peer has
  // closed and every complete line it sent has been read, or once Shutdown was called. One
  // reader at a time.
  TReadResult ReadLn(std::string& line, int timeoutMs);
  // Writes text + CR LF within WriteTimeoutMs; false (and the socket shut down) when that fails.
  // Any thread.
  bool WriteLn(std::string_view text);
  // Ends the connection in both directions and wakes a waiting read or write. Any thread.
  void Shutdown();
  // Neither side has ended the connection as far as this side has seen.
  bool Connected() const;
  // Why the connection failed, in the system's words ("Connection reset by peer", or a write that
  // timed out); empty while it lasts, after the peer's orderly close and after Shutdown.
  std::string EndReason() const;
  std::uint64_t OverlongLines() const { return overlong_; }

 private:
  int fd_;
  TLineSplitter splitter_;  // the reader's own
  std::mutex writeMutex_;
  std::atomic<bool> shut_{false}, peerClosed_{false};
  std::atomic<std::uint64_t> overlong_{0};
  mutable std::atomic<int> error_{0};  // the errno that ended the connection, 0 none
};

}  // namespace korvane::net
