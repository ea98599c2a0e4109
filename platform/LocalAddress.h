#pragma once
// This computer's own IP address, which names the network the LAN scan searches.

#include <functional>
#include <string>

namespace ulmar {

// The first IPv4 address of the first network interface that is up and not the loopback, in
// dotted decimal; the loopback's address when no other interface has one (as resolving the
// computer's own name gives it then); "" when there is no IPv4 address at all.
std::string LocalHostAddress();

// Replaces the interfaces (tests): the source gives the address instead. An empty function
// restores the interfaces.
using LocalAddressSource = std::function<std::string()>;
void SetLocalAddressSource(LocalAddressSource source);

}  // namespace ulmar
