/*
 * Runs one thread that accepts peers and one for each accepted peer, which calls the owner's
 * events. A connection sits in two lists under listMutex_: live_ holds the peers being served,
 * while owned_ keeps the object until its thread is joined. A finishing thread leaves live_,
 * reports the end, marks itself done and signals wakeFd_, whereupon the accept thread joins and
 * frees it. Stopping uses the same signal, ends the accept thread first and then shuts down and
 * joins the connections.
 */
#include "platform/net/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/local_ips.h"

namespace korvane::net {

TTcpConnection::TTcpConnection(TTcpServer& server, int fd) : server_(server), socket_(fd) {}

TTcpServer::~TTcpServer() { Deactivate(); }

bool TTcpServer::SetActive(bool on) {
  // Asking for the state it already has changes nothing: a new port or bind address needs a stop
  // and a start.
  if (on == Active()) return true;
  if (on) return Activate();
  Deactivate();
  return true;
}

bool TTcpServer::Activate() {
  lastError_.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port_));
  if (port_ < 0 || port_ > 65535) {
    lastError_ = "Port " + std::to_string(port_) + " is out of range";
    return false;
  }
  if (bindAddress_.empty()) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (inet_pton(AF_INET, bindAddress_.c_str(), &address.sin_addr) != 1) {
    lastError_ = "\"" + bindAddress_ + "\" is not an IPv4 address";
    return false;
  } else if (const std::string reason = NoPeerCanConnectReason(bindAddress_); !reason.empty()) {
    // The system binds these, and the listening would look like success.
    lastError_ = "Could not listen on port " + std::to_string(port_) + ": " + reason;
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    lastError_ = std::string("Socket error: ") + std::strerror(errno);
    return false;
  }
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    // Saved at once, since the string work and close below may change errno.
    const int error = errno;
    // The system's words for an address that is not here ("Cannot assign requested address")
    // do not tell a player which address is meant.
    lastError_ = "Could not listen on port " + std::to_string(port_);
    if (error == EADDRNOTAVAIL)
      lastError_ += ": " + bindAddress_ + " is not an address of this computer";
    else
      lastError_ += (bindAddress_.empty() ? "" : " of " + bindAddress_) + ": " + std::strerror(error);
    ::close(fd);
    return false;
  }
  // Asks for the address really bound: with port_ 0 this is where the port chosen by the system
  // becomes known.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  boundPort_ = ntohs(address.sin_port);
  char dotted[INET_ADDRSTRLEN] = {};
  boundAddress_ = inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted) ? dotted : "";
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    lastError_ = std::string("Event error: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TTcpServer::Deactivate() {
  if (!Active()) return;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    stopping_ = true;
  }
  Wake();
  // Joined before the listening socket closes, because the thread still polls it, and before the
  // connections are shut down, because it could otherwise add another one.
  acceptThread_.join();
  // Nothing listens from here on.
  ::close(listenFd_);
  listenFd_ = -1;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    for (auto& connection : owned_) connection->Disconnect();
  }
  // The connections' threads end at once (their reads wake on the shutdown); join them all.
  for (;;) {
    // Taken out of the list under the lock but joined without it: the ending thread needs
    // listMutex_ to leave live_ and to set done_, so a join under the lock would never return.
    std::unique_ptr<TTcpConnection> connection;
    {
      std::lock_guard<std::mutex> lock(listMutex_);
      if (owned_.empty()) break;
      connection = std::move(owned_.front());
      owned_.pop_front();
    }
    connection->thread_.join();
  }
  ::close(wakeFd_);
  // Closed only after all joins, as each connection's thread signals it as its last act.
  wakeFd_ = -1;
  boundPort_ = 0;
  boundAddress_.clear();
}

void TTcpServer::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void TTcpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // After an interrupted poll both revents are still 0, so the loop simply comes round again.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      // One read clears all signals so far. Several ends may thus arrive as one wake-up, which is
      // why Reap goes through the whole list.
      uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
      {
        std::lock_guard<std::mutex> lock(listMutex_);
        if (stopping_) return;
      }
      Reap();
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(listMutex_);
    // The limit counts live_, not owned_: with a limit of 2, a third peer is closed while two are
    // served, but a connection already in its OnDisconnect no longer takes a place.
    if (stopping_ || (MaxConnections && live_.size() >= MaxConnections)) {
      ::close(fd);  // the peer sees its connection closed; nobody is told
      continue;
    }
    owned_.push_back(std::make_unique<TTcpConnection>(*this, fd));
    TTcpConnection* connection = owned_.back().get();
    live_.push_back(connection);
    connection->thread_ = std::thread([this, connection] { RunConnection(*connection); });
  }
}

void TTcpServer::RunConnection(TTcpConnection& connection) {
  if (OnConnect) OnConnect(connection);
  while (connection.Connected()) {
    if (OnExecute) {
      OnExecute(connection);
    } else {
      std::string ignored;
      connection.ReadLn(ignored, 1000);
    }
  }
  // Out of the list before the owner hears of it, so a peer that connects after the owner
  // learnt of the end is served.
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    live_.erase(std::remove(live_.begin(), live_.end(), &connection), live_.end());
  }
  // Called without the lock, so the handler may use LockList.
  if (OnDisconnect) OnDisconnect(connection);
  std::lock_guard<std::mutex> lock(listMutex_);
  connection.done_ = true;
  Wake();
}

void TTcpServer::Reap() {
  std::list<std::unique_ptr<TTcpConnection>> done;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    for (auto it = owned_.begin(); it != owned_.end();) {
      // it++ steps on before splice moves the node into the other list.
      if ((*it)->done_) done.splice(done.end(), owned_, it++);
      else ++it;
    }
  }
  for (auto& connection : done) connection->thread_.join();
}

// The lock is not recursive, so a second LockList in the same thread before UnlockList would
// block. While it is held no connection can leave the list, so the pointers stay valid.
std::vector<TTcpConnection*>& TTcpServer::LockList() {
  listMutex_.lock();
  return live_;
}

void TTcpServer::UnlockList() { listMutex_.unlock(); }

}  // namespace korvane::net
