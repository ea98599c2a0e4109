// ICMP echo: the request message, the matching of what comes back, the client's reply event, and
// one real echo to 127.0.0.1 where the machine allows ICMP sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Icmp.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

// Copies the bytes of a text into the buffer form that MatchEchoPacket takes.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A minimal IPv4 header of `words` 32-bit words (options filled with zeros).
std::string IpHeader(int words = 5)
{
    std::string header(static_cast<size_t>(words) * 4, '\0');
    // The high nibble holds version 4 and the low nibble the length in words, so the default 5
    // gives 0x45; byte 9 is the protocol.
    header[0] = static_cast<char>(0x40 | words);
    header[9] = 1;  // ICMP
    return header;
}

std::string Icmp(uint8_t type, uint16_t id, uint16_t sequence, const std::string& rest = "")
{
    // Builds a valid echo request and then overwrites only its type byte, so the checksum still
    // covers type 8; the matcher cases below expect such messages to be judged anyway.
    std::string message = BuildEchoRequest(id, sequence, rest);
    message[0] = static_cast<char>(type);
    return message;
}

TEST(EchoRequest, CarriesTypeIdSequenceAndAChecksumThatVerifies)
{
    for (const std::string& payload : {std::string(), std::string("a"), std::string("abcd"), std::string("\xff\xfe\x01", 3)}) {
        // Id 0x1234 and sequence 1 must sit big-endian in bytes 4 to 7; payload lengths of 0, 1, 3
        // and 4 give the checksum both even and odd lengths.
        const std::string message = BuildEchoRequest(0x1234, 1, payload);
        ASSERT_EQ(message.size(), 8 + payload.size());
        EXPECT_EQ(static_cast<uint8_t>(message[0]), 8);
        EXPECT_EQ(message.substr(4, 4), std::string("\x12\x34\x00\x01", 4));
        EXPECT_EQ(message.substr(8), payload);
        // A message with a right checksum sums to 0xFFFF, whose complement is 0.
        EXPECT_EQ(InternetChecksum(message), 0) << "payload of " << payload.size() << " bytes";
    }
}

TEST(EchoMatch, TakesOnlyTheAnswerToTheEchoWaitedFor)
{
    const uint16_t id = 0x0ABC;
    const uint16_t seq = 1;
    // These unreachable messages carry an IP header and then the request they answer; only a quote
    // with our id and sequence counts.
    const std::string unreachableOurs = Icmp(3, 0, 0) + IpHeader() + BuildEchoRequest(id, seq, "");
    const std::string unreachableOther = Icmp(3, 0, 0) + IpHeader() + BuildEchoRequest(id + 1, seq, "");
    struct Case {
        const char* what;
        std::string packet;
        bool withIpHeader;
        EchoMatch expected;
    };
    // Without the IP header, as from an unprivileged socket, the identifier 0x7777 still matches,
    // so only type and sequence decide. With it, the header length from the first byte is skipped,
    // so options of a sixth word are passed over and the id must match too.
    const Case cases[] = {
        {"unprivileged socket: an echo reply, its identifier the kernel's", Icmp(0, 0x7777, seq), false, EchoMatch::Echo},
        {"unprivileged socket: another sequence", Icmp(0, 0x7777, 2), false, EchoMatch::Ignore},
        {"raw socket: our echo reply behind the IP header", IpHeader() + Icmp(0, id, seq), true, EchoMatch::Echo},
        {"raw socket: an IP header with options", IpHeader(6) + Icmp(0, id, seq), true, EchoMatch::Echo},
        {"raw socket: another program's echo reply", IpHeader() + Icmp(0, id + 1, seq), true, EchoMatch::Ignore},
        {"raw socket: our own request seen on the loopback", IpHeader() + Icmp(8, id, seq), true, EchoMatch::Ignore},
        {"raw socket: unreachable, quoting our request", IpHeader() + unreachableOurs, true, EchoMatch::Unreachable},
        {"raw socket: unreachable, quoting another request", IpHeader() + unreachableOther, true, EchoMatch::Ignore},
        {"raw socket: unreachable, its quote cut short", IpHeader() + unreachableOurs.substr(0, 20), true, EchoMatch::Ignore},
        {"raw socket: a message shorter than an ICMP header", IpHeader() + Icmp(0, id, seq).substr(0, 7), true,
         EchoMatch::Ignore},
        {"raw socket: a header length beyond the packet", IpHeader(15).substr(0, 24), true, EchoMatch::Ignore},
        {"nothing at all", "", false, EchoMatch::Ignore},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> packet = Bytes(c.packet);
        // The same flag goes to both of the matcher's boolean parameters. The packet length is
        // passed as well, so cut-short packets and a 15-word header in 24 bytes must come out as
        // Ignore.
        EXPECT_EQ(MatchEchoPacket(packet.data(), packet.size(), c.withIpHeader, c.withIpHeader, id, seq), c.expected)
            << c.what;
    }
}

class EchoClientTest : public ::testing::Test {
protected:
    // Clears the stub sender after each test so it does not reach later tests.
    ~EchoClientTest() override { SetEchoSender(nullptr); }
};

TEST_F(EchoClientTest, PingFiresTheReplyEventOnceWithWhatTheSenderGave)
{
    std::vector<EchoRequest> sent;
    // The stub records each request and answers with a time-out carrying the request's sequence.
    SetEchoSender([&](const EchoRequest& request) {
        sent.push_back(request);
        EchoReply reply;
        reply.Status = EchoStatus::TimedOut;
        reply.Sequence = request.Sequence;
        return reply;
    });
    IcmpEchoClient client;
    client.Host = "127.0.0.9";
    client.ReceiveTimeout = 75;
    std::vector<EchoReply> replies;
    client.OnReply = [&](const EchoReply& reply) { replies.push_back(reply); };
    // Ping's arguments supply the payload and the sequence the request must carry; Host and
    // ReceiveTimeout come from the client's fields.
    client.Ping("", 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Host, "127.0.0.9");
    EXPECT_EQ(sent[0].TimeoutMs, 75);
    EXPECT_EQ(sent[0].Sequence, 1);
    EXPECT_EQ(sent[0].Payload, "");
    ASSERT_EQ(replies.size(), 1u) << "a time-out is reported like an answer";
    EXPECT_EQ(replies[0].Status, EchoStatus::TimedOut);
}

TEST_F(EchoClientTest, AnErrorOfTheSenderPassesThroughPingWithoutAReply)
{
    // The sender's exception must reach the caller of Ping unchanged, and OnReply must not run.
    SetEchoSender([](const EchoRequest&) -> EchoReply { throw Exception("Socket Error # 13\r\nPermission denied"); });
    IcmpEchoClient client;
    client.Host = "127.0.0.1";
    int replies = 0;
    client.OnReply = [&](const EchoReply&) { ++replies; };
    try {
        client.Ping();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Socket Error # 13\r\nPermission denied");
    }
    EXPECT_EQ(replies, 0);
}

// The only real traffic of the tests: one echo to this machine's loopback.
TEST(SystemEcho, TheLoopbackAnswers)
{
    EchoRequest request;
    request.Host = "127.0.0.1";
    request.Sequence = 1;
    request.TimeoutMs = 2000;
    EchoReply reply;
    try {
        // Where no ICMP socket can be opened, SystemEcho throws and the test is skipped instead of
        // failing.
        reply = SystemEcho(request);
    } catch (const Exception& e) {
        GTEST_SKIP() << "no ICMP socket on this machine: " << e.Message;
    }
    EXPECT_EQ(reply.Status, EchoStatus::Echo);
    EXPECT_EQ(reply.FromIpAddress, "127.0.0.1");
    EXPECT_EQ(reply.Sequence, 1);
}

// The scan's last host of a /24 is that network's broadcast address; the system refuses such a
// target to a socket not allowed to broadcast. The loopback's own broadcast address shows it.
TEST(SystemEcho, ABroadcastAddressIsSentTo)
{
    EchoRequest request;
    request.Host = "127.0.0.1";
    try {
        // A first echo to the loopback checks that a socket can be opened at all; only then is the
        // broadcast address tried.
        SystemEcho(request);
    } catch (const Exception& e) {
        GTEST_SKIP() << "no ICMP socket on this machine: " << e.Message;
    }
    request.Host = "127.255.255.255";
    // The short time-out keeps the wait brief; the test checks only that sending to this address
    // raises no error.
    request.TimeoutMs = 20;
    EXPECT_NO_THROW(SystemEcho(request));
}

}  // namespace
}  // namespace ulmar
