// The TCP client component: connects to a host (a dotted address or a name) in a thread of its
// own, so the caller never waits for the connect, and keeps that thread for the connection's
// life: OnConnected (or OnConnectFailed with the reason), then OnExecute again and again while
// connected, then OnDisconnected, all in that thread, as the server does for each peer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/line_socket.h"

namespace korvane::net {

class TTcpClient {
 public:
  using TEvent = std::function<void(TTcpClient&)>;

  TTcpClient();
  ~TTcpClient();  // disconnects
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  const std::string& Host() const { return host_; }
  void SetHost(const std::string& host) { host_ = host; }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  // How long the name lookup and the connect may take together.
  int ConnectTimeoutMs = 10000;

  // Ends a connection still open, then starts connecting; returns at once.
  void Connect();
  // Between a successful connect and the end of the connection.
  bool Connected() const;
  // Ends the connection (or the connect under way) and waits for its thread, which ends at
  // once; from the connection's own thread it only ends the connection.
  void Disconnect();
  // From the connection's thread (OnExecute).
  TReadResult ReadLn(std::string& line, int timeoutMs);
  // Any thread; false when not connected or the write failed (which ends the connection).
  bool WriteLn(std::string_view text);
  // Lines of this connection dropped for their length.
  std::uint64_t OverlongLines() const;
  // Why the connection failed in the system's words; empty after an orderly close by either side
  // (TLineSocket::EndReason). Valid until OnDisconnected has returned.
  std::string EndReason() const;

  TEvent OnConnected, OnExecute, OnDisconnected;
  std::function<void(TTcpClient&, const std::string& reason)> OnConnectFailed;

 private:
  void Run(std::string host, int port, int timeoutMs);
  // The connected socket, or -1 with the reason.
  int ConnectSocket(const std::string& host, int port, int timeoutMs, std::string& reason);

  std::string host_ = "127.0.0.1";
  int port_ = 20000;
  mutable std::mutex mutex_;
  std::shared_ptr<TLineSocket> socket_;  // guarded by mutex_
  int cancelFd_ = -1;                    // eventfd that ends a connect under way
  bool cancelled_ = false;               // guarded by mutex_
  std::thread thread_;
};

}  // namespace korvane::net
