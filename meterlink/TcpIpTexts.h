#pragma once
// Texts the TCP/IP dialog shows as its LAN scan goes on; the form holds its other captions.

namespace ulmar::texts {

inline constexpr char TcpIpSearching[] = "Searching LAN...";
inline constexpr char TcpIpSelectDevice[] = "Select device from list or enter an address.";

}  // namespace ulmar::texts
