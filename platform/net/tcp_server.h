// The TCP server component: listens on a port (on every local address, or on one), runs one
// thread per connected peer and calls the owner's events in it: OnConnect once, OnExecute again
// and again while the peer stays connected, OnDisconnect once at the end. The list of live
// connections is locked while the owner writes to one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/line_socket.h"

namespace korvane::net {

class TTcpServer;

// One peer of the server; lives until its thread has ended.
class TTcpConnection {
 public:
  TTcpConnection(TTcpServer& server, int fd);
  bool Connected() const { return socket_.Connected(); }
  TReadResult ReadLn(std::string& line, int timeoutMs) { return socket_.ReadLn(line, timeoutMs); }
  bool WriteLn(std::string_view text) { return socket_.WriteLn(text); }
  void Disconnect() { socket_.Shutdown(); }
  std::uint64_t OverlongLines() const { return socket_.OverlongLines(); }
  TTcpServer& Server() { return server_; }
  // Free for the owner (which peer this is to it).
  std::intptr_t Tag = 0;

 private:
  friend class TTcpServer;
  TTcpServer& server_;
  TLineSocket socket_;
  std::thread thread_;
  bool done_ = false;  // its thread has left the events; guarded by the list lock
};

class TTcpServer {
 public:
  using TConnectionEvent = std::function<void(TTcpConnection&)>;

  TTcpServer() = default;
  ~TTcpServer();  // deactivates
  TTcpServer(const TTcpServer&) = delete;
  TTcpServer& operator=(const TTcpServer&) = delete;

  // 0 lets the system choose (BoundPort tells which).
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  // A dotted IPv4 address of this machine, or empty for every local address. A broadcast or
  // multicast address is refused on activation (no peer could connect).
  const std::string& BindAddress() const { return bindAddress_; }
  void SetBindAddress(const std::string& address) { bindAddress_ = address; }
  // Peers served at once; a further peer is closed as soon as it connects, with no event.
  // 0: no limit.
  std::size_t MaxConnections = 0;

  bool Active() const { return listenFd_ >= 0; }
  // Starts or stops listening. Starting answers false when the port cannot be had (LastError
  // says why). Stopping closes every connection and returns after all their threads have ended;
  // not from a connection's own thread.
  bool SetActive(bool on);
  const std::string& LastError() const { return lastError_; }
  int BoundPort() const { return boundPort_; }
  // The dotted address the listening socket is bound to while active: "0.0.0.0" when it listens
  // on every local address.
  const std::string& BoundAddress() const { return boundAddress_; }

  // The live connections, oldest first, held until UnlockList.
  std::vector<TTcpConnection*>& LockList();
  void UnlockList();

  TConnectionEvent OnConnect, OnExecute, OnDisconnect;

 private:
  friend class TTcpConnection;
  bool Activate();
  void Deactivate();
  void AcceptLoop();
  void RunConnection(TTcpConnection& connection);
  void Wake();
  // Joins and frees connections whose threads are done.
  void Reap();

  int port_ = 20000;
  std::string bindAddress_;
  std::string lastError_;
  int listenFd_ = -1;
  int wakeFd_ = -1;  // an eventfd: stop request or a finished connection
  int boundPort_ = 0;
  std::string boundAddress_;
  bool stopping_ = false;  // guarded by listMutex_
  std::thread acceptThread_;
  std::mutex listMutex_;
  std::vector<TTcpConnection*> live_;                  // guarded by listMutex_
  std::list<std::unique_ptr<TTcpConnection>> owned_;   // guarded by listMutex_
};

}  // namespace korvane::net
