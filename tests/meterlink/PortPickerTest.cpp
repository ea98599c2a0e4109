// "Select Port": which ports are offered, the dialog's choice, and the replaceable picker.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <set>
#include <string>
#include <vector>

#include "meterlink/PortPicker.h"

using namespace ulmar;

namespace {

// Reduces candidates to their paths in the same order, dropping descriptions, so each case
// compares only which ports are offered and in what order.
std::vector<std::string> Paths(const std::vector<PortCandidate>& ports)
{
    std::vector<std::string> paths;
    for (const PortCandidate& port : ports) paths.push_back(port.Path);
    return paths;
}

TEST(PortPickerTest, OffersOnlyPortsThatOpenUnlessPortsInUseAreShown)
{
    const std::vector<PortCandidate> all = {{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R"}, {"/dev/ttyACM0", ""}};
    const std::set<std::string> held = {"/dev/ttyUSB0"};
    // Stands in for the real probe: every path opens except those in `held`, so /dev/ttyUSB0 plays
    // the port another program holds.
    const auto canOpen = [&](const std::string& path) { return held.count(path) == 0; };
    struct Case { bool ShowInUse; std::vector<std::string> Expected; };
    // Hiding ports in use drops only the held one, and the other two keep their list order;
    // showing them offers all three as listed.
    const Case cases[] = {
        {false, {"/dev/ttyS0", "/dev/ttyACM0"}},
        {true, {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ShowInUse);
        EXPECT_EQ(Paths(SelectablePorts(all, c.ShowInUse, canOpen)), c.Expected);
    }
    // Apart from the cases, the setting itself is expected to read false here.
    EXPECT_FALSE(ShowPortsInUse());
}

TEST(PortPickerTest, CannotOpenAMissingDevice)
{
    EXPECT_FALSE(CanOpenPort("/dev/ulmar-no-such-port"));
}

class PortPickerDialogTest : public ::testing::Test {
protected:
    QPushButton* Ok() { return Dialog.Buttons->button(QDialogButtonBox::Ok); }

    // Each dialog test gets a fresh dialog with two candidates; only the second carries a
    // description.
    TDlgSelectPort Dialog{{{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R USB UART"}}};
};

TEST_F(PortPickerDialogTest, FirstListedPortIsProposed)
{
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Select Port"));
    ASSERT_EQ(Dialog.PortList->count(), 2);
    // A row shows the path, two spaces, then the description in parentheses.
    EXPECT_EQ(Dialog.PortList->item(1)->text(), QStringLiteral("/dev/ttyUSB0  (FT232R USB UART)"));
    EXPECT_EQ(Dialog.ChosenPath(), "/dev/ttyS0");
    EXPECT_TRUE(Ok()->isEnabled());
}

TEST_F(PortPickerDialogTest, ListChoiceAndTypedPathBothCount)
{
    Dialog.PortList->setCurrentRow(1);
    EXPECT_EQ(Dialog.ChosenPath(), "/dev/ttyUSB0");
    // A typed path wins over the list selection, with its surrounding spaces trimmed.
    Dialog.PathEdit->setText(QStringLiteral("  /dev/pts/7 "));
    EXPECT_EQ(Dialog.ChosenPath(), "/dev/pts/7");
    Ok()->click();
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
}

TEST_F(PortPickerDialogTest, NothingToChooseKeepsOkDisabled)
{
    // With no candidates, OK stays disabled until the edit holds more than blanks.
    TDlgSelectPort empty({});
    EXPECT_EQ(empty.ChosenPath(), "");
    EXPECT_FALSE(empty.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
    empty.PathEdit->setText(QStringLiteral("   "));
    EXPECT_FALSE(empty.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
    empty.PathEdit->setText(QStringLiteral("/dev/pts/3"));
    EXPECT_TRUE(empty.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(PortPickerHookTest, InstalledPickerAnswers)
{
    int calls = 0;
    // The first picker counts its calls; the second, answering nullopt, does not, so the count
    // stays at 1.
    SetPortPicker([&]() -> std::optional<std::string> {
        ++calls;
        return std::string("/dev/pts/9");
    });
    EXPECT_EQ(PickPort(), std::optional<std::string>("/dev/pts/9"));
    SetPortPicker([]() -> std::optional<std::string> { return std::nullopt; });
    EXPECT_EQ(PickPort(), std::nullopt);
    // The hook is reset to an empty function, so no picker that captures `calls` by reference
    // stays installed.
    SetPortPicker({});
    EXPECT_EQ(calls, 1);
}

}  // namespace
