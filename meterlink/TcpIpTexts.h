#pragma once
// Texts of the TCP/IP dialog.

namespace ulmar::texts {

inline constexpr char TcpIpCaption[] = "TCP/IP Configuration";
inline constexpr char TcpIpPrompt[] = "Enter address of meter or select \"Scan LAN\".";
inline constexpr char TcpIpAddressLabel[] = "IP Address";
inline constexpr char TcpIpPortLabel[] = "Port Number";
inline constexpr char TcpIpDefaultPort[] = "default";
inline constexpr char TcpIpScanLan[] = "Scan LAN";
inline constexpr char TcpIpOk[] = "&OK";

}  // namespace ulmar::texts
