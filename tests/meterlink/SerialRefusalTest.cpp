// A serial device the system will not open for the user: the message keeps its text and tells why.
#include "MeterWorkbench.h"

#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

class SerialRefusalTest : public test::LinkTest {};

TEST_F(SerialRefusalTest, TheSystemsReasonFollowsTheMessage)
{
    Start();
    // A file nobody may open for writing, root included, stands in for a device of a group the
    // user is not in (dialout).
    SetPortPicker([] { return std::optional<std::string>("/proc/sys/kernel/ostype"); });
    window->OnPortClick();
    EXPECT_EQ(BoxTexts(), Lines{"No Com Port was selected.\r\n\r\nCannot open port /proc/sys/kernel/ostype: "
                                "Permission denied"});
    EXPECT_EQ(FromQ(window->ToolButton12->text()), "Open Port");
    EXPECT_FALSE(window->PortOpen());
    EXPECT_FALSE(window->LinkBusy);
}

}  // namespace
}  // namespace ulmar
