// A loopback port held by a program that listens and never accepts, its queue full: a connect
// to it hangs (its SYN dropped) until the caller gives up, as with a server that never answers.
// Free of the platform's headers (its socket file includes the system's).
#pragma once

namespace logintest {

class HeldPort {
 public:
  HeldPort() = default;
  ~HeldPort() { Close(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  // Listens with a queue of one and fills it: false when the port cannot be held so.
  bool Open();
  // Lets the port go: a connect still hanging on it is refused at its next SYN.
  void Close();
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

}  // namespace logintest
