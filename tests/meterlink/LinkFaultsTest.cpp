// The link when the line or the user does what the good path does not: a device that cannot be
// opened, a serial line that goes away, a question answered No or Retry in the middle of an
// operation. Every wait ends, and the user is told the truth.
#include "LinkHarness.h"

#include <QApplication>
#include <QTest>

#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

class LinkFaultsTest : public test::LinkTest {
protected:
    std::string Caption() const { return FromQ(window->ToolButton12->text()); }

    // The port picker answers from a list, one path per question.
    void PickInTurn(std::vector<std::string> paths)
    {
        Picks = std::move(paths);
        SetPortPicker([this]() -> std::optional<std::string> {
            if (Asked >= Picks.size()) return std::nullopt;
            return Picks[Asked++];
        });
    }

    std::vector<std::string> Picks;
    std::size_t Asked = 0;
};

// A mistyped device in the picker: the opening fails, and the next F8 asks again instead of
// trying the same device for ever.
TEST_F(LinkFaultsTest, ADeviceThatCannotBeOpenedIsNotKept)
{
    Start();
    ChooseSerial();
    PickInTurn({"/dev/ulmar-no-such-port", pty->SlavePath()});

    window->Connect1->trigger();
    EXPECT_EQ(BoxTexts(), Lines{"No Com Port was selected."});
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_FALSE(window->PortOpen());

    window->Connect1->trigger();
    EXPECT_EQ(Asked, 2u) << "the picker is offered again";
    EXPECT_TRUE(window->PortOpen());
    EXPECT_EQ(Caption(), "Close Port");
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*"}));
}

}  // namespace
}  // namespace ulmar
