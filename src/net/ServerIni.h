// The server settings file the login reads and keeps the data server's address in.
#pragma once

namespace zuvo::net {

inline constexpr char kServerIni[] = ".\\server.ini";
// [Server] Address, and dsAddr (the data server's address, or after a one-stage login the
// server's Address): at most 63 characters.
inline constexpr int kAddressBytes = 64;

}  // namespace zuvo::net
