// This computer's own address: from the interfaces, or from the source a test installs.
#include <gtest/gtest.h>

#include <QHostAddress>

#include "platform/LocalAddress.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

class LocalAddressTest : public ::testing::Test {
protected:
    // Puts the interfaces back as the source for any later test, even when an assertion ended this
    // test early.
    ~LocalAddressTest() override { SetLocalAddressSource(nullptr); }
};

TEST_F(LocalAddressTest, IsAnIpv4AddressInDottedDecimalOrNone)
{
    const std::string address = LocalHostAddress();
    // An empty result means no IPv4 address was found, so the test is skipped instead of failing.
    if (address.empty()) GTEST_SKIP() << "no IPv4 address on this machine";
    QHostAddress parsed;
    ASSERT_TRUE(parsed.setAddress(ToQ(address))) << address;
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol) << address;
    // The address goes through QHostAddress and back, so it must already be in the form
    // QHostAddress writes.
    EXPECT_EQ(FromQ(parsed.toString()), address);
}

TEST_F(LocalAddressTest, AnInstalledSourceGivesTheAddressAndTheInterfacesComeBackAfterIt)
{
    const std::string real = LocalHostAddress();
    SetLocalAddressSource([] { return std::string("127.0.0.1"); });
    EXPECT_EQ(LocalHostAddress(), "127.0.0.1");
    // Installing nullptr removes the source, and the next call reads the interfaces again.
    SetLocalAddressSource(nullptr);
    EXPECT_EQ(LocalHostAddress(), real);
}

}  // namespace
}  // namespace ulmar
