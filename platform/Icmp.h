#pragma once
// ICMP echo ("ping"): one echo request to one host, then a bounded wait for its answer on the
// calling thread.
//
// On Linux the request goes out through an unprivileged ICMP socket (SOCK_DGRAM, IPPROTO_ICMP,
// allowed by net.ipv4.ping_group_range) or, where that is refused, through a raw socket (root or
// CAP_NET_RAW). A failure to look the host up, to open either socket or to send raises Exception
// with a message text; a request that is sent always ends in a reply status.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ulmar {

enum class EchoStatus {
    Echo,         // the host answered
    TimedOut,     // no answer within the time-out
    Unreachable,  // the network reported the host or its network unreachable
};

struct EchoRequest {
    std::string Host;  // a dotted address or a host name
    std::string Payload;
    uint16_t Sequence = 0;
    int TimeoutMs = 0;
};

struct EchoReply {
    EchoStatus Status = EchoStatus::TimedOut;
    std::string FromIpAddress;  // dotted decimal of the host that answered; "" when none did
    uint16_t Sequence = 0;
};

// Sends one echo through the system's sockets and waits for its answer (see above).
EchoReply SystemEcho(const EchoRequest& request);

// Sends one echo: through the installed sender, or SystemEcho when there is none.
EchoReply SendEcho(const EchoRequest& request);

// Replaces the system's sockets (tests). An empty function restores them.
using EchoSender = std::function<EchoReply(const EchoRequest&)>;
void SetEchoSender(EchoSender sender);

// The echo client of one host: Ping sends the request, waits for the answer or the time-out and
// fires OnReply once, in either case, before it returns. What SendEcho raises passes through
// Ping, and OnReply is then not fired.
class IcmpEchoClient {
public:
    std::string Host;
    int ReceiveTimeout = 5000;  // milliseconds
    std::function<void(const EchoReply&)> OnReply;

    void Ping(const std::string& payload = std::string(), uint16_t sequence = 0);
};

// What a received ICMP packet means for the echo (id, sequence) being waited for (pure).
// `withIpHeader`: the packet starts with its IPv4 header (raw sockets); an unprivileged socket
// gives the ICMP message alone, with the identifier the kernel chose, so `checkId` is false there.
enum class EchoMatch { Ignore, Echo, Unreachable };
EchoMatch MatchEchoPacket(const uint8_t* packet, size_t length, bool withIpHeader, bool checkId, uint16_t id,
                          uint16_t sequence);

// An ICMP echo request message with its checksum (pure).
std::string BuildEchoRequest(uint16_t id, uint16_t sequence, const std::string& payload);

// The Internet checksum of a byte string (pure).
uint16_t InternetChecksum(const std::string& bytes);

}  // namespace ulmar
