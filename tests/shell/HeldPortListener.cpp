// A loopback port held by a program that listens and never accepts, its queue full: a connect
// to it neither succeeds nor is refused, it hangs (the peer drops its SYN) until the caller gives
// up. Kept apart: the POSIX socket headers clash with the platform's socket declarations.
#include "HeldPortListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace logintest {

namespace {

// A non-blocking connect to the loopback port: the descriptor, or -1.
int StartConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the connect on `fd` completed (the peer's kernel queued it), within `ms` of the
// wall clock.
bool Connected(int fd, int ms) {
  pollfd entry{fd, POLLOUT, 0};
  if (::poll(&entry, 1, ms) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

bool HeldPort::Open() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // A queue of one: the connects below fill it, and the kernel drops every later SYN.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  // One connect fills the queue of one; the kernel drops every later SYN. The wait is a
  // safety net for the peer's kernel, never reached.
  filler_ = StartConnect(port_);
  if (filler_ < 0 || !Connected(filler_, 300000)) {
    Close();
    return false;
  }
  return true;
}

void HeldPort::Close() {
  if (filler_ >= 0) ::close(filler_);
  filler_ = -1;
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

}  // namespace logintest
