/*
 * Sends one ICMP echo and waits for its answer, with the pure packet work kept apart from the
 * socket work. SendEcho passes the request to the sender installed by SetEchoSender, or else to
 * SystemEcho. SystemEcho resolves the host, opens an EchoSocket, sends a request built by
 * BuildEchoRequest under a fresh identifier, and hands the socket to AwaitReply. AwaitReply polls
 * until one fixed deadline and lets MatchEchoPacket decide, for each packet, whether it is our
 * reply, an unreachable report that quotes our request, or something to pass over.
 * IcmpEchoClient::Ping fills an EchoRequest from its fields and passes the result to OnReply.
 */
#include "platform/Icmp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

namespace {

// These are ICMP type numbers and sizes. The echo header holds type, code, checksum, identifier
// and sequence in 8 bytes, and an IPv4 header without options is 20 bytes.
constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestinationUnreachable = 3;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kIcmpHeader = 8;
constexpr size_t kMinIpHeader = 20;

// The sender is a function-local static, so it exists before its first use from any other file's
// code. An empty function means the system's sockets are used.
EchoSender& Sender()
{
    static EchoSender sender;
    return sender;
}

// The message carries the errno number followed by the system's text for it.
[[noreturn]] void RaiseSocketError(int error)
{
    throw Exception("Socket Error # " + IntToStr(error) + "\r\n" + std::strerror(error));
}

// Reads a 16-bit word in network order (high byte first), the order in which every ICMP and IPv4
// field is sent.
uint16_t Word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

void PutWord(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// The length of the IPv4 header `packet` starts with, or 0 when it holds none.
size_t IpHeaderLength(const uint8_t* packet, size_t length)
{
    if (length < kMinIpHeader) return 0;
    // The low nibble of the first byte counts 32-bit words, so 0x45 gives 5 * 4 = 20 bytes. A
    // count below 5, or one that runs past the packet's end, yields 0.
    const size_t header = static_cast<size_t>(packet[0] & 0x0F) * 4;
    return header >= kMinIpHeader && header <= length ? header : 0;
}

bool IsOurEcho(const uint8_t* icmp, bool checkId, uint16_t id, uint16_t sequence)
{
    // The identifier sits at bytes 4-5 and the sequence at bytes 6-7. With checkId false, only the
    // sequence has to match.
    return (!checkId || Word(icmp + 4) == id) && Word(icmp + 6) == sequence;
}

// A destination-unreachable message quotes the IPv4 header and the first 8 bytes of the
// datagram it refers to: our request, when it carries our identifier and sequence.
bool QuotesOurRequest(const uint8_t* icmp, size_t length, bool checkId, uint16_t id, uint16_t sequence)
{
    const uint8_t* quoted = icmp + kIcmpHeader;
    // MatchEchoPacket, the only caller, has already checked that the message holds at least its
    // 8-byte header, so this subtraction cannot go below zero.
    const size_t quotedLength = length - kIcmpHeader;
    const size_t header = IpHeaderLength(quoted, quotedLength);
    // The quote must hold the whole quoted IPv4 header and the 8 echo-header bytes that follow it.
    if (header == 0 || quotedLength < header + kIcmpHeader) return false;
    const uint8_t* request = quoted + header;
    return request[0] == kEchoRequest && IsOurEcho(request, checkId, id, sequence);
}

// Raw sockets see every ICMP message of the host, so each echo gets an identifier of its own: a
// late answer to the echo before it is not taken for this one's.
uint16_t NextIdentifier()
{
    static uint16_t counter = 0;
    // The process id fills the upper bits and the counter changes the low ones, so echoes from two
    // processes differ as well. For example, pid 100 gives 1600, and the first call returns 1600 ^
    // 1 = 1601. Only the low 16 bits are kept.
    return static_cast<uint16_t>((static_cast<unsigned>(getpid()) << 4) ^ ++counter);
}

class EchoSocket {
public:
    EchoSocket();
    ~EchoSocket() { close(Fd); }
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;

    // Fd is the socket descriptor, closed by the destructor. Raw tells whether received packets
    // come with their IPv4 header and with the identifier exactly as we sent it.
    int Fd = -1;
    bool Raw = false;
};

bool MayFallBackToRaw(int error)
{
    // These errors mean the unprivileged ICMP socket is not allowed or not supported here. Any
    // other error is raised at once, without trying a raw socket.
    return error == EACCES || error == EPERM || error == EPROTONOSUPPORT || error == EAFNOSUPPORT ||
           error == ESOCKTNOSUPPORT;
}

EchoSocket::EchoSocket()
{
    // The unprivileged socket is tried first; on it the kernel sets the echo's identifier itself.
    Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (Fd < 0) {
        const int refused = errno;
        if (!MayFallBackToRaw(refused)) RaiseSocketError(refused);
        Fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        // The unprivileged socket's refusal tells the user more than the raw socket's.
        if (Fd < 0) RaiseSocketError(refused);
        // From here on, received packets start with their IPv4 header and carry our own
        // identifier, and AwaitReply passes this flag on to MatchEchoPacket.
        Raw = true;
    }
    // The last host of a /24 is its broadcast address; without this the system refuses it.
    const int on = 1;
    setsockopt(Fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

sockaddr_in Resolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // The socket-type hint keeps getaddrinfo from listing each address once per socket type. Only
    // the first IPv4 result is used, and no port is asked for.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw Exception("Host not found: " + host);
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    return address;
}

void Send(const EchoSocket& socket, const sockaddr_in& target, const std::string& message)
{
    // A send interrupted by a signal is tried again; any other failure raises.
    for (;;) {
        const ssize_t sent = sendto(socket.Fd, message.data(), message.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (sent >= 0) return;
        if (errno != EINTR) RaiseSocketError(errno);
    }
}

std::string Dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

bool ReportsUnreachable(int error)
{
    // These are the errors by which the socket reports an ICMP error from the network. They end
    // the wait with the status Unreachable instead of raising.
    return error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNREFUSED;
}

// Waits for a message that answers our echo; anything else that arrives meanwhile is passed over.
EchoReply AwaitReply(const EchoSocket& socket, uint16_t id, uint16_t sequence, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so packets that are passed over do not lengthen the wait. With
    // 5000 ms and a stray packet after 3000 ms, the next poll waits only about 2000 ms more.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    EchoReply reply;
    reply.Sequence = sequence;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{socket.Fd, POLLIN, 0};
        // Once the deadline has passed, poll gets 0 and checks once without waiting, so a packet
        // already queued is still read.
        const int ready = poll(&wait, 1, static_cast<int>(left > 0 ? left : 0));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) RaiseSocketError(errno);
        if (ready == 0) return reply;  // timed out
        uint8_t packet[2048];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT keeps the read from blocking past the deadline if the readiness has
        // vanished before the read; EAGAIN then loops back to poll.
        const ssize_t length = recvfrom(socket.Fd, packet, sizeof packet, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (!ReportsUnreachable(errno)) RaiseSocketError(errno);
            // FromIpAddress stays empty here, since no packet names a sender.
            reply.Status = EchoStatus::Unreachable;
            return reply;
        }
        // On raw sockets the packets both start with the IPv4 header and keep our identifier, so
        // one flag serves as withIpHeader and as checkId.
        const EchoMatch match = MatchEchoPacket(packet, static_cast<size_t>(length), socket.Raw, socket.Raw, id, sequence);
        if (match == EchoMatch::Ignore) continue;
        reply.Status = match == EchoMatch::Echo ? EchoStatus::Echo : EchoStatus::Unreachable;
        // For an unreachable report, this is the address of whichever host sent the report, which
        // need not be the target.
        reply.FromIpAddress = Dotted(from);
        return reply;
    }
}

}  // namespace

uint16_t InternetChecksum(const std::string& bytes)
{
    uint32_t sum = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Takes the one's-complement sum of 16-bit words in network order. An odd last byte counts as
    // the high byte of a word padded with zero. For example, 08 00 00 00 12 34 00 01 sums to
    // 0x0800 + 0x1234 + 0x0001 = 0x1A35.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) sum += Word(data + at);
    if (bytes.size() % 2 != 0) sum += static_cast<uint32_t>(data[bytes.size() - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // Carries above 16 bits are folded back in until none remain, and then the sum is inverted:
    // 0x1A35 gives 0xE5CA.
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::string BuildEchoRequest(uint16_t id, uint16_t sequence, const std::string& payload)
{
    // The code byte and the checksum field stay zero. The checksum is taken over the whole
    // message, payload included, while its own field is still zero, and is then written into bytes
    // 2-3.
    std::string message(kIcmpHeader, '\0');
    message[0] = static_cast<char>(kEchoRequest);
    PutWord(message, 4, id);
    PutWord(message, 6, sequence);
    message += payload;
    PutWord(message, 2, InternetChecksum(message));
    return message;
}

EchoMatch MatchEchoPacket(const uint8_t* packet, size_t length, bool withIpHeader, bool checkId, uint16_t id,
                          uint16_t sequence)
{
    size_t offset = 0;
    if (withIpHeader) {
        offset = IpHeaderLength(packet, length);
        // A raw packet that is too short, or whose header length is impossible, is passed over.
        if (offset == 0) return EchoMatch::Ignore;
    }
    // An ICMP part shorter than 8 bytes cannot hold an identifier and a sequence.
    if (length - offset < kIcmpHeader) return EchoMatch::Ignore;
    const uint8_t* icmp = packet + offset;
    const size_t icmpLength = length - offset;
    if (icmp[0] == kEchoReply)
        return IsOurEcho(icmp, checkId, id, sequence) ? EchoMatch::Echo : EchoMatch::Ignore;
    if (icmp[0] == kDestinationUnreachable && QuotesOurRequest(icmp, icmpLength, checkId, id, sequence))
        return EchoMatch::Unreachable;
    return EchoMatch::Ignore;
}

EchoReply SystemEcho(const EchoRequest& request)
{
    const sockaddr_in target = Resolve(request.Host);
    const EchoSocket socket;
    const uint16_t id = NextIdentifier();
    Send(socket, target, BuildEchoRequest(id, request.Sequence, request.Payload));
    return AwaitReply(socket, id, request.Sequence, request.TimeoutMs);
}

EchoReply SendEcho(const EchoRequest& request)
{
    // An installed sender takes over the whole echo, the host lookup included.
    return Sender() ? Sender()(request) : SystemEcho(request);
}

void SetEchoSender(EchoSender sender)
{
    // Moving in an empty function makes Sender() test false again, so SendEcho goes back to
    // SystemEcho.
    Sender() = std::move(sender);
}

void IcmpEchoClient::Ping(const std::string& payload, uint16_t sequence)
{
    EchoRequest request;
    request.Host = Host;
    request.Payload = payload;
    request.Sequence = sequence;
    request.TimeoutMs = ReceiveTimeout;
    // ReceiveTimeout bounds only the wait that AwaitReply starts after the send; the host lookup
    // and the send come before it.
    const EchoReply reply = SendEcho(request);
    if (OnReply) OnReply(reply);
}

}  // namespace ulmar
