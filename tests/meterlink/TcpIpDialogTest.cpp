// The TCP/IP dialog: its form, the address box and the port field, the ways of closing it and
// what the caller then reads, and the LAN scan driven through the echo and ARP-table hooks on
// the loopback network 127.0.0.x (never the machine's real network).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <functional>
#include <QTest>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "MeterWorkbench.h"
#include "PaintCounter.h"
#include "meterlink/DlgTCPIPSetup.h"
#include "platform/ArpTable.h"
#include "platform/Icmp.h"
#include "platform/LocalAddress.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

// Column header of the ARP table text the fixture's reader hands back. Every table built here
// starts with it, and ArpLine adds rows below it. On its own it is a table with no rows.
const char kArpHeader[] = "IP address       HW type     Flags       HW address            Mask     Device\n";

// Builds one ARP row with the given IP and hardware address in the header's column order. HW type
// 0x1, flags 0x2, mask "*" and device eth0 are fixed. Rows whose hardware address starts 00:20:4a
// are the ones the scan tests expect to see listed.
std::string ArpLine(const std::string& ip, const std::string& mac)
{
    return ip + "    0x1    0x2    " + mac + "    *    eth0\n";
}

bool IsLoopback(const std::string& host)
{
    return host.rfind("127.", 0) == 0;
}

// Copies the combo's item texts in list order so whole lists compare with one EXPECT_EQ. The
// current text is checked separately because typed text need not be an item.
std::vector<std::string> Items(const QComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(FromQ(box.itemText(i)));
    return items;
}

// One echo as the scan sent it, with the dialog's state at that moment.
struct SentEcho {
    EchoRequest Request;
    // The value of PingsPending at the moment this echo was sent.
    int Pending;
    // The progress bar's value at the moment this echo was sent.
    int Position;
    // Whether the Scan LAN button was enabled at that moment.
    bool ScanEnabled;
    // The progress bar's format text, which the dialog uses as its status line.
    std::string Caption;
};

// The dialog with its network replaced: this computer is 127.0.0.1, echoes go to the recording
// sender, and the ARP table is the test's text.
class TcpIpDialogTest : public ::testing::Test {
protected:
    // Installs the three network hooks before any dialog exists. The lambdas capture this and read
    // the fields on each call, so a test may change LocalAddress, ArpText or ArpReadable before
    // Make() or before a scan. The ARP reader counts its calls, writes the text through its out
    // parameter and returns the readability flag.
    TcpIpDialogTest()
    {
        SetLocalAddressSource([this] { return LocalAddress; });
        SetEchoSender([this](const EchoRequest& request) { return Echo(request); });
        SetArpTableReader([this](std::string& text) {
            ++ArpReads;
            text = ArpText;
            return ArpReadable;
        });
    }
    // Clears every hook this fixture or its tests install, so no later test calls a lambda that
    // captured a destroyed fixture. This includes the modal runner that the exec test sets.
    ~TcpIpDialogTest() override
    {
        SetLocalAddressSource(nullptr);
        SetEchoSender(nullptr);
        SetArpTableReader(nullptr);
        SetModalRunner<TDlgTcpIp>(nullptr);
    }

    // Throws when no dialog exists, because the recorded state is read from Dialog. DuringEcho
    // gets the 1-based number of the echo about to be recorded. The echo is recorded before the
    // FailAt check, so the failing echo is still in Sent. FailAt 0 never matches, because Sent
    // holds at least one entry by then.
    EchoReply Echo(const EchoRequest& request)
    {
        if (!Dialog) throw Exception("no dialog");
        if (DuringEcho) DuringEcho(Sent.size() + 1);
        Sent.push_back({request, PingsPending, Dialog->SearchProgress->value(), Dialog->Button2->isEnabled(),
                        FromQ(Dialog->SearchProgress->format())});
        if (Sent.size() == FailAt) throw Exception("Socket Error # 13\r\nPermission denied");
        EchoReply reply;
        // Alternates replies: odd-numbered echoes are answered and even ones time out. Either way
        // the request's sequence number is returned.
        reply.Status = Sent.size() % 2 ? EchoStatus::Echo : EchoStatus::TimedOut;
        reply.Sequence = request.Sequence;
        return reply;
    }

    // Resetting Owned destroys the previous dialog, so a loop can make a fresh one per case.
    // Dialog is the raw view that Echo and Caption read.
    TDlgTcpIp& Make()
    {
        Owned = std::make_unique<TDlgTcpIp>(nullptr);
        Dialog = Owned.get();
        return *Dialog;
    }

    std::vector<std::string> Hosts() const
    {
        std::vector<std::string> hosts;
        for (const SentEcho& echo : Sent) hosts.push_back(echo.Request.Host);
        return hosts;
    }

    static std::vector<std::string> LoopbackHosts()
    {
        std::vector<std::string> hosts;
        for (int n = 1; n <= 255; ++n) hosts.push_back("127.0.0." + IntToStr(n));
        return hosts;
    }

    std::string Caption() const { return FromQ(Dialog->SearchProgress->format()); }

    std::string LocalAddress = "127.0.0.1";
    // Header only by default, so a scan without a table set by the test lists nothing.
    std::string ArpText = kArpHeader;
    bool ArpReadable = true;
    // Counts reader calls. A completed scan reads the table once, after its last echo.
    int ArpReads = 0;
    size_t FailAt = 0;  // the echo (counted from 1) whose sending fails; 0 = none
    std::function<void(size_t)> DuringEcho;  // runs as each echo (counted from 1) is sent
    std::vector<SentEcho> Sent;
    std::unique_ptr<TDlgTcpIp> Owned;
    TDlgTcpIp* Dialog = nullptr;
};

// ---------------------------------------------------------------- the form

TEST_F(TcpIpDialogTest, AFreshWindowShowsItsControlsAndInitialValues)
{
    TDlgTcpIp& dialog = Make();
    EXPECT_EQ(FromQ(dialog.windowTitle()), "TCP/IP Configuration");
    // A fixed client size of 292 by 115.
    EXPECT_EQ(dialog.size(), QSize(292, 115));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a dialog border: not resizable";
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Caption(), "Enter address of meter or select \"Scan LAN\".");
    EXPECT_TRUE(dialog.SearchProgress->isTextVisible());
    // The progress range starts at 2, not 0 or 1, and its value starts at the minimum.
    EXPECT_EQ(dialog.SearchProgress->minimum(), 2);
    EXPECT_EQ(dialog.SearchProgress->maximum(), 255);
    EXPECT_EQ(dialog.SearchProgress->value(), 2);
    EXPECT_EQ(FromQ(dialog.Label1->text()), "IP Address");
    EXPECT_EQ(FromQ(dialog.Label3->text()), "Port Number");
    EXPECT_TRUE(dialog.ComboBox1->isEditable());
    EXPECT_EQ(dialog.ComboBox1->count(), 0);
    EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "");
    // Port 10001 is shown and locked because "default" starts ticked.
    EXPECT_EQ(dialog.Edit1->value(), 10001);
    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_EQ(FromQ(dialog.CheckBox1->text()), "default");
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    EXPECT_EQ(FromQ(dialog.Button2->text()), "Scan LAN");
    EXPECT_TRUE(dialog.Button2->isEnabled());
    EXPECT_EQ(FromQ(dialog.Button1->text()), "&OK");
    EXPECT_FALSE(dialog.Button1->isEnabled());
    EXPECT_EQ(dialog.Address, "0.0.0.0");
    EXPECT_EQ(dialog.Port, 10001);
    // LocalAddress comes from the installed source when the dialog is built.
    EXPECT_EQ(dialog.LocalAddress, "127.0.0.1");

    // The dialog must be shown and active for focus to land on its first tab stop.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Button2) << "Scan LAN is first in the tab order";
    EXPECT_EQ(dialog.Button2->nextInFocusChain(), dialog.ComboBox1);
}

TEST_F(TcpIpDialogTest, DefaultLocksThePortFieldTo10001WhileTicked)
{
    TDlgTcpIp& dialog = Make();
    dialog.CheckBox1->click();
    EXPECT_TRUE(dialog.Edit1->isEnabled());
    // 502 is typed only to show that ticking "default" again discards it.
    dialog.Edit1->setValue(502);
    dialog.CheckBox1->click();
    EXPECT_FALSE(dialog.Edit1->isEnabled());
    EXPECT_EQ(dialog.Edit1->value(), 10001);
    // Set by code, the box runs its handler as a click does.
    dialog.CheckBox1->setChecked(false);
    EXPECT_TRUE(dialog.Edit1->isEnabled());
}

TEST_F(TcpIpDialogTest, EachKeyInTheAddressBoxIsJudgedOnTheTextBeforeIt)
{
    // Keys reach the box itself when the user types (it holds the focus), or its edit line.
    for (const bool toEditLine : {false, true}) {
        TDlgTcpIp& dialog = Make();
        // The cast gives both arms of the conditional one type, QWidget*.
        QWidget* target = toEditLine ? static_cast<QWidget*>(dialog.ComboBox1->lineEdit()) : dialog.ComboBox1;
        // After "1", the text before the key is empty. So OK stays disabled and Address is "".
        QTest::keyClick(target, Qt::Key_1);
        EXPECT_FALSE(dialog.Button1->isEnabled()) << toEditLine;
        EXPECT_EQ(dialog.Address, "") << toEditLine;
        // After "0", the text before the key is "1". So OK becomes enabled and Address becomes
        // "1", while the box shows "10".
        QTest::keyClick(target, Qt::Key_0);
        EXPECT_TRUE(dialog.Button1->isEnabled()) << toEditLine;
        EXPECT_EQ(dialog.Address, "1") << toEditLine;
        EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "10") << toEditLine;
    }
}

// ---------------------------------------------------------------- closing

TEST_F(TcpIpDialogTest, WhatTheCallerReadsAfterEachWayOfClosing)
{
    enum class Close { Ok, Enter, CloseBox, Escape };
    struct Case {
        const char* what;
        const char* typed;  // into the address box, nullptr = no key there
        int port;           // typed into the port field after unticking "default"; 0 = left alone
        Close close;
        int result;
        const char* address;
        int expectedPort;
    };
    const Case cases[] = {
        {"OK", "10.0.0.7", 0, Close::Ok, QDialog::Accepted, "10.0.0.7", 10001},
        {"OK with another port", "10.0.0.7", 502, Close::Ok, QDialog::Accepted, "10.0.0.7", 502},
        {"Enter", "10.0.0.7", 0, Close::Enter, QDialog::Accepted, "10.0.0.7", 10001},
        // Enter hands over a port the user typed, as OK does.
        {"Enter with another port", "10.0.0.7", 502, Close::Enter, QDialog::Accepted, "10.0.0.7", 502},
        {"the close box untouched", nullptr, 0, Close::CloseBox, QDialog::Rejected, "0.0.0.0", 10001},
        {"the close box, a port typed but no address", nullptr, 502, Close::CloseBox, QDialog::Rejected, "0.0.0.0",
         10001},
        // The text as the box shows it, not as it stood before its last character.
        {"the close box after typing", "10.0.0.7", 0, Close::CloseBox, QDialog::Rejected, "10.0.0.7", 10001},
        {"the close box after typing, another port", "10.0.0.7", 502, Close::CloseBox, QDialog::Rejected, "10.0.0.7",
         502},
        // Esc gives up the dialog: nothing is chosen, whatever the box shows.
        {"Esc in the address box", "10.0.0.7", 0, Close::Escape, QDialog::Rejected, "0.0.0.0", 10001},
        {"Esc, a port typed", "10.0.0.7", 502, Close::Escape, QDialog::Rejected, "0.0.0.0", 10001},
    };
    // Each case gets its own dialog, so no earlier case's typing or port carries over.
    for (const Case& c : cases) {
        TDlgTcpIp& dialog = Make();
        dialog.show();
        // The port is typed only after unticking "default", which unlocks the field. The ASSERT
        // makes sure the spin box took the digits before the close is judged.
        if (c.port != 0) {
            dialog.CheckBox1->click();
            dialog.Edit1->clear();
            QTest::keyClicks(dialog.Edit1, ToQ(IntToStr(c.port)));
            ASSERT_EQ(dialog.Edit1->value(), c.port) << c.what;
        }
        if (c.typed) QTest::keyClicks(dialog.ComboBox1, ToQ(c.typed));
        switch (c.close) {
        case Close::Ok: dialog.Button1->click(); break;
        case Close::Enter: QTest::keyClick(dialog.ComboBox1, Qt::Key_Return); break;
        case Close::CloseBox: dialog.close(); break;
        case Close::Escape: QTest::keyClick(dialog.ComboBox1, Qt::Key_Escape); break;
        }
        EXPECT_TRUE(dialog.isHidden()) << c.what;
        EXPECT_EQ(dialog.result(), c.result) << c.what;
        EXPECT_EQ(dialog.Address, c.address) << c.what;
        // The typed port is handed over only where an address is too. Esc, or the close box with
        // nothing typed in the address box, keeps 10001.
        EXPECT_EQ(dialog.Port, c.expectedPort) << c.what;
        EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), c.typed ? c.typed : "") << c.what;
        EXPECT_EQ(dialog.ComboBox1->count(), 0) << c.what << ": a typed address does not join the list";
    }
}

TEST_F(TcpIpDialogTest, ExecHandsTheDialogToTheRunnerTestsInstall)
{
    TDlgTcpIp& dialog = Make();
    TDlgTcpIp* given = nullptr;
    // The runner stands in for the modal loop. exec must return its 7 unchanged and pass this same
    // dialog.
    SetModalRunner<TDlgTcpIp>([&](TDlgTcpIp& shown) {
        given = &shown;
        return 7;
    });
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_EQ(given, &dialog);
}

// ---------------------------------------------------------------- pure parts

TEST(TcpIpAddresses, FormatIpAddressReadsTheLowestByteFirst)
{
    struct Case { uint32_t address; const char* dotted; };
    const Case cases[] = {{0x0700000Au, "10.0.0.7"}, {0x0101A8C0u, "192.168.1.1"}, {0, "0.0.0.0"},
                          {0xFFFFFFFFu, "255.255.255.255"}, {0x0A000064u, "100.0.0.10"}};
    for (const Case& c : cases) EXPECT_EQ(TDlgTcpIp::FormatIpAddress(c.address), c.dotted) << c.dotted;
}

TEST(TcpIpAddresses, ThePrefixIsTheLocalAddressUpToItsLastDot)
{
    struct Case { const char* local; const char* prefix; };
    // With no dot ("" or "myhost") the prefix is empty. A trailing dot is kept, so "10.0.0." is
    // its own prefix.
    const Case cases[] = {{"192.168.1.23", "192.168.1."}, {"127.0.0.1", "127.0.0."}, {"", ""}, {"myhost", ""},
                          {"10.0.0.", "10.0.0."}};
    for (const Case& c : cases) EXPECT_EQ(AddressPrefix(c.local), c.prefix) << c.local;
}

TEST(TcpIpAddresses, OnlyRowsOfAMetersNetworkCardAreListed)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> phys;
        uint32_t length;
        bool listed;
    };
    const Case cases[] = {
        {"00-20-4A-12-34-56", {0x00, 0x20, 0x4A, 0x12, 0x34, 0x56}, 6, true},
        {"00-20-4A alone", {0x00, 0x20, 0x4A}, 3, true},
        {"00-20-4A with a length of 0 (the length is not looked at)", {0x00, 0x20, 0x4A}, 0, true},
        {"00-20-4B-12-34-56", {0x00, 0x20, 0x4B, 0x12, 0x34, 0x56}, 6, false},
        {"00-21-4A-12-34-56", {0x00, 0x21, 0x4A, 0x12, 0x34, 0x56}, 6, false},
        {"02-20-4A-12-34-56", {0x02, 0x20, 0x4A, 0x12, 0x34, 0x56}, 6, false},
        {"00-00-00-00-00-00, an incomplete entry", {0, 0, 0, 0, 0, 0}, 6, false},
        {"no address", {}, 0, false},
    };
    std::vector<ArpRow> table;
    std::vector<std::string> expected;
    uint32_t host = 1;
    for (const Case& c : cases) {
        ArpRow row;
        row.Addr = 10 | host << 24;
        row.PhysAddrLen = c.length;
        std::copy(c.phys.begin(), c.phys.end(), row.PhysAddr.begin());
        EXPECT_EQ(IsMeterRow(row), c.listed) << c.what;
        if (c.listed) expected.push_back("10.0.0." + IntToStr(host));
        table.push_back(row);
        ++host;
    }
    EXPECT_EQ(MeterAddresses(table), expected);
}

// ---------------------------------------------------------------- the LAN scan

TEST_F(TcpIpDialogTest, ScanPingsEveryHostOfTheLocalNetworkThenListsTheMetersInAddressOrder)
{
    // The rows are out of address order (.12 before .7). Only .7 and .12 carry 00:20:4a. None of
    // these 10.0.0.x hosts is pinged by a loopback sweep, yet two are listed, so the listing comes
    // from the ARP table alone.
    ArpText = std::string(kArpHeader) + ArpLine("10.0.0.12", "00:20:4a:aa:bb:cc") +
              ArpLine("10.0.0.7", "00:20:4a:12:34:56") + ArpLine("10.0.0.8", "00:20:4b:12:34:56") +
              ArpLine("10.0.0.9", "00:11:22:33:44:55");
    TDlgTcpIp& dialog = Make();
    dialog.Button2Click();

    ASSERT_EQ(Hosts(), LoopbackHosts());
    for (size_t i = 0; i < Sent.size(); ++i) {
        const SentEcho& echo = Sent[i];
        SCOPED_TRACE(echo.Request.Host);
        // Every echo waits 75 ms and carries sequence 1 and an empty payload.
        EXPECT_EQ(echo.Request.TimeoutMs, 75);
        EXPECT_EQ(echo.Request.Sequence, 1);
        EXPECT_EQ(echo.Request.Payload, "");
        // The first echo sees 255 pending and each later one sees one fewer. So the counter drops
        // by one per echo, after it is sent.
        EXPECT_EQ(echo.Pending, 255 - static_cast<int>(i)) << "each echo is counted before the next is sent";
        // The bar goes 2, 3, 4 and so on with each echo. At the 255th echo, 2 + 254 = 256 would
        // pass the maximum, so it stays at 255.
        EXPECT_EQ(echo.Position, std::min(2 + static_cast<int>(i), 255)) << "held inside the range";
        EXPECT_FALSE(echo.ScanEnabled);
        EXPECT_EQ(echo.Caption, "Searching LAN...");
    }
    EXPECT_EQ(PingsPending, 0);
    EXPECT_EQ(ArpReads, 1);
    EXPECT_TRUE(dialog.Button2->isEnabled());
    // After the scan the bar returns to its minimum of 2, and the caption asks for a choice.
    EXPECT_EQ(dialog.SearchProgress->value(), 2);
    EXPECT_EQ(Caption(), "Select device from list or enter an address.");
    EXPECT_EQ(Items(*dialog.ComboBox1), (std::vector<std::string>{"10.0.0.7", "10.0.0.12"}));
    EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "10.0.0.7");
    EXPECT_TRUE(dialog.Button1->isEnabled());
    // Listing fills the box and enables OK, but Address is set only when the dialog is closed.
    EXPECT_EQ(dialog.Address, "0.0.0.0") << "listing chooses nothing by itself";

    // A second scan adds its finds behind the first's and selects the first entry again.
    QTest::keyClicks(dialog.ComboBox1, QStringLiteral("x"));
    Sent.clear();
    dialog.Button2Click();
    EXPECT_EQ(Sent.size(), 255u);
    EXPECT_EQ(Items(*dialog.ComboBox1), (std::vector<std::string>{"10.0.0.7", "10.0.0.12", "10.0.0.7", "10.0.0.12"}));
    EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "10.0.0.7");

    // Closing by OK takes the selected entry and the default port.
    dialog.Button1Click();
    EXPECT_EQ(dialog.Address, "10.0.0.7");
    EXPECT_EQ(dialog.Port, 10001);
}

// The scan keeps the windows painted between its echoes, and what the user types or clicks while
// it runs is dropped: it does not land in the address box, or close the dialog, afterwards.
TEST_F(TcpIpDialogTest, WhileTheScanRunsTheWindowIsPaintedAndInputIsDropped)
{
    ArpText = std::string(kArpHeader) + ArpLine("10.0.0.7", "00:20:4a:12:34:56");
    TDlgTcpIp& dialog = Make();
    dialog.show();
    // Pending paints are flushed before counting starts, so only repaints during the scan are
    // counted.
    test::PumpEvents();
    test::PaintCounter counter(*dialog.Label1);
    std::vector<int> paintsSeen;
    // Repaints of Label1 are requested at echoes 1, 51, 101, 151, 201 and 251. The count seen at
    // the very next echo must be higher, which shows paint events are processed between echoes.
    DuringEcho = [&](size_t echo) {
        paintsSeen.push_back(counter.Count);
        if (echo % 50 == 1) dialog.Label1->update();
        // Posted (not sent) events wait in the queue: a "7", an Enter and a click on "default". If
        // they were delivered, the box would change, the dialog would accept and the tick would
        // flip.
        if (echo == 100) {
            QWidget* line = dialog.ComboBox1->lineEdit();
            QApplication::postEvent(line, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
            QApplication::postEvent(line, new QKeyEvent(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
            QApplication::postEvent(line, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            const QPointF centre = QRectF(dialog.CheckBox1->rect()).center();
            QApplication::postEvent(dialog.CheckBox1, new QMouseEvent(QEvent::MouseButtonPress, centre, dialog.CheckBox1->mapToGlobal(centre),
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QApplication::postEvent(dialog.CheckBox1, new QMouseEvent(QEvent::MouseButtonRelease, centre, dialog.CheckBox1->mapToGlobal(centre),
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
    };
    dialog.Button2Click();
    ASSERT_EQ(Sent.size(), 255u);
    // paintsSeen[echo - 1] is the count at that echo and paintsSeen[echo - 2] the count at the
    // echo before it.
    for (size_t echo : {2u, 52u, 102u, 152u, 202u, 252u})
        EXPECT_GT(paintsSeen[echo - 1], paintsSeen[echo - 2]) << "painted before echo " << echo;

    // Pumping afterwards must not deliver the posted input. The dialog stays open and the box,
    // tick and Address are as the scan left them.
    test::PumpEvents(20);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "10.0.0.7") << "the scan's find, nothing typed into it";
    EXPECT_EQ(Items(*dialog.ComboBox1), std::vector<std::string>{"10.0.0.7"});
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    EXPECT_EQ(dialog.Address, "0.0.0.0");
    EXPECT_EQ(Caption(), "Select device from list or enter an address.");
    // Input after the scan is the user's again.
    QTest::keyClick(dialog.ComboBox1, Qt::Key_7);
    EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), "10.0.0.77");
}

TEST_F(TcpIpDialogTest, ATableThatCannotBeReadOrHoldsNoMeterListsNothingAndLeavesOkAsItWas)
{
    struct Case {
        const char* what;
        bool readable;
        std::string table;
        const char* typed;
    };
    // "10.1" enables OK under the rule that each key is judged on the text before it. The empty
    // string types no key, so OK stays disabled.
    const Case cases[] = {
        {"unreadable, OK disabled", false, std::string(kArpHeader) + ArpLine("10.0.0.7", "00:20:4a:12:34:56"), ""},
        {"unreadable, OK enabled", false, std::string(kArpHeader) + ArpLine("10.0.0.7", "00:20:4a:12:34:56"), "10.1"},
        {"no meter, OK disabled", true, std::string(kArpHeader) + ArpLine("10.0.0.8", "00:20:4b:12:34:56"), ""},
        {"empty table, OK enabled", true, kArpHeader, "10.1"},
    };
    for (const Case& c : cases) {
        ArpReadable = c.readable;
        ArpText = c.table;
        TDlgTcpIp& dialog = Make();
        QTest::keyClicks(dialog.ComboBox1, QString::fromLatin1(c.typed));
        const bool okBefore = dialog.Button1->isEnabled();
        dialog.Button2Click();
        // An unreadable table or one with no meter rows adds no item. It keeps the typed text and
        // OK's state, and still ends with the closing caption.
        EXPECT_EQ(dialog.ComboBox1->count(), 0) << c.what;
        EXPECT_EQ(FromQ(dialog.ComboBox1->currentText()), c.typed) << c.what;
        EXPECT_EQ(dialog.Button1->isEnabled(), okBefore) << c.what;
        EXPECT_TRUE(dialog.Button2->isEnabled()) << c.what;
        EXPECT_EQ(Caption(), "Select device from list or enter an address.") << c.what;
    }
}

TEST_F(TcpIpDialogTest, WithoutALocalAddressTheHostsAreTheBareNumbers)
{
    // An empty local address gives an empty prefix, so each host is the bare number 1 to 255.
    LocalAddress = "";
    TDlgTcpIp& dialog = Make();
    EXPECT_EQ(dialog.LocalAddress, "");
    dialog.Button2Click();
    ASSERT_EQ(Sent.size(), 255u);
    EXPECT_EQ(Sent.front().Request.Host, "1");
    EXPECT_EQ(Sent.back().Request.Host, "255");
}

// The error ends the scan where it stands; the address can still be typed in.
TEST_F(TcpIpDialogTest, AnErrorOfTheEchoEndsTheScanInTheDefaultErrorBox)
{
    test::MessageRecorder boxes;
    ArpText = std::string(kArpHeader) + ArpLine("10.0.0.7", "00:20:4a:12:34:56");
    // The fifth echo throws. By then four echoes have each lowered the pending count, so 255 - 4 =
    // 251 remains.
    FailAt = 5;
    TDlgTcpIp& dialog = Make();
    dialog.show();
    // The scan is started by a real mouse click here, and the exception is expected to surface as
    // exactly one error box.
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    // The box shows the exception's text with a period added.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Socket Error # 13\r\nPermission denied."}));
    EXPECT_EQ(Sent.size(), 5u);
    EXPECT_EQ(PingsPending, 251);
    // The scan ended before the table was read. The Scan LAN button and the caption stay as they
    // were during the scan.
    EXPECT_EQ(ArpReads, 0);
    EXPECT_FALSE(dialog.Button2->isEnabled());
    EXPECT_EQ(Caption(), "Searching LAN...");
    EXPECT_EQ(dialog.ComboBox1->count(), 0);

    // Only the scan stopped: typing and Enter still accept the dialog with the typed address.
    QTest::keyClicks(dialog.ComboBox1, QStringLiteral("10.0.0.7"));
    QTest::keyClick(dialog.ComboBox1, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Address, "10.0.0.7");
}

// The real echoes, sent only to 127.0.0.1 .. 127.0.0.255, where the machine allows ICMP sockets.
TEST_F(TcpIpDialogTest, ARealScanOfTheLoopbackNetworkHearsEveryHost)
{
    try {
        EchoRequest probe;
        probe.Host = "127.0.0.1";
        probe.TimeoutMs = 1000;
        SystemEcho(probe);
    } catch (const Exception& e) {
        GTEST_SKIP() << "no ICMP socket on this machine: " << e.Message;
    }
    std::vector<EchoStatus> statuses;
    // Only loopback hosts are passed to the system. Any other host fails the test and gets a
    // default reply without being sent.
    SetEchoSender([&](const EchoRequest& request) {
        if (!IsLoopback(request.Host)) {
            ADD_FAILURE() << "an echo to " << request.Host;
            return EchoReply();
        }
        const EchoReply reply = SystemEcho(request);
        statuses.push_back(reply.Status);
        return reply;
    });
    ArpText = std::string(kArpHeader) + ArpLine("127.0.0.5", "00:20:4a:01:02:03");
    TDlgTcpIp& dialog = Make();
    ASSERT_EQ(dialog.LocalAddress, "127.0.0.1");
    dialog.Button2Click();
    EXPECT_EQ(statuses, std::vector<EchoStatus>(255, EchoStatus::Echo));
    EXPECT_EQ(PingsPending, 0);
    EXPECT_EQ(Items(*dialog.ComboBox1), std::vector<std::string>{"127.0.0.5"});
}

// ---------------------------------------------------------------- what SetupTcpIp makes of it

class SetupTcpIpTest : public test::LinkTest {
protected:
    // Echo sender and ARP reader are not cleared here. A test that sets them clears them itself.
    ~SetupTcpIpTest() override
    {
        SetModalRunner<TDlgTcpIp>(nullptr);
        SetLocalAddressSource(nullptr);
    }

    // The dialog shows (not modally) and the user's actions run; its result is what they left.
    void OnDialog(std::function<void(TDlgTcpIp&)> act)
    {
        // A fixed local address keeps any scan started from the dialog on 127.0.0.x.
        SetLocalAddressSource([] { return std::string("127.0.0.1"); });
        // The runner shows the dialog without a modal loop, runs the test's actions, and returns
        // the result they left as exec's value.
        SetModalRunner<TDlgTcpIp>([act](TDlgTcpIp& dialog) {
            dialog.show();
            act(dialog);
            return dialog.result();
        });
    }

    // Unticks "default" to unlock the field, clears it and types the digits.
    void TypePort(TDlgTcpIp& dialog, int port)
    {
        dialog.CheckBox1->click();
        dialog.Edit1->clear();
        QTest::keyClicks(dialog.Edit1, ToQ(IntToStr(port)));
    }
};

TEST_F(SetupTcpIpTest, EnterConnectsToTheAddressTypedOnThePortTyped)
{
    Start();
    server = std::make_unique<sim::MeterTcpServer>(*core);
    // Listening on port 0 lets the system pick a free port, which Port() reports.
    ASSERT_TRUE(server->Listen(0));
    const int port = server->Port();
    OnDialog([this, port](TDlgTcpIp& dialog) {
        TypePort(dialog, port);
        QTest::keyClicks(dialog.ComboBox1, QStringLiteral("127.0.0.1"));
        // The keypad Enter key closes with acceptance just as Return does.
        QTest::keyClick(dialog.ComboBox1, Qt::Key_Enter);
    });
    window->OnClickTCP();
    // The window reads the dialog's Address and Port. The port reaches the connection as text.
    EXPECT_EQ(window->ApdComPort1->WsAddress(), "127.0.0.1");
    EXPECT_EQ(window->ApdComPort1->WsPort(), IntToStr(port));
    EXPECT_TRUE(window->PortOpen());
    EXPECT_EQ(FromQ(window->ToolButton12->text()), "Close Port");
}

// The caller looks at the address however the window was closed.
TEST_F(SetupTcpIpTest, TheCloseBoxAfterTypingConnectsToTheWholeAddress)
{
    Start();
    server = std::make_unique<sim::MeterTcpServer>(*core);
    ASSERT_TRUE(server->Listen(0));
    const int port = server->Port();
    OnDialog([this, port](TDlgTcpIp& dialog) {
        TypePort(dialog, port);
        QTest::keyClicks(dialog.ComboBox1, QStringLiteral("127.0.0.1"));
        dialog.close();
    });
    window->OnClickTCP();
    EXPECT_EQ(window->ApdComPort1->WsAddress(), "127.0.0.1");
    EXPECT_EQ(window->ApdComPort1->WsPort(), IntToStr(port));
    EXPECT_TRUE(window->PortOpen());
}

// Esc, or an address box left empty, connects to nothing: no peer, no port, no box.
TEST_F(SetupTcpIpTest, EscOrAnEmptyAddressConnectsToNothing)
{
    struct Case {
        const char* name;
        std::function<void(TDlgTcpIp&)> act;
    };
    const Case cases[] = {
        {"Esc after typing an address",
         [](TDlgTcpIp& dialog) {
             QTest::keyClicks(dialog.ComboBox1, QStringLiteral("127.0.0.1"));
             QTest::keyClick(dialog.ComboBox1, Qt::Key_Escape);
         }},
        {"Esc after a scan listed a meter",
         [](TDlgTcpIp& dialog) {
             dialog.Button2Click();
             ASSERT_EQ(FromQ(dialog.ComboBox1->currentText()), "127.0.0.1");
             QTest::keyClick(dialog.ComboBox1, Qt::Key_Escape);
         }},
        {"Esc on the dialog itself", [](TDlgTcpIp& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"Enter in an empty address box", [](TDlgTcpIp& dialog) { QTest::keyClick(dialog.ComboBox1, Qt::Key_Return); }},
        {"the close box after the address was typed and erased",
         [](TDlgTcpIp& dialog) {
             // A typed key followed by Backspace leaves the box empty, so the close box hands over
             // nothing.
             QTest::keyClick(dialog.ComboBox1, Qt::Key_1);
             QTest::keyClick(dialog.ComboBox1, Qt::Key_Backspace);
             dialog.close();
         }},
    };
    // Any scan must stay on 127.0.0.x. Replies are default-constructed.
    SetEchoSender([](const EchoRequest& request) {
        EXPECT_EQ(request.Host.rfind("127.0.0.", 0), 0u) << request.Host;
        return EchoReply();
    });
    SetArpTableReader([](std::string& text) {
        text = std::string(kArpHeader) + ArpLine("127.0.0.1", "00:20:4a:12:34:56");
        return true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a fresh window and simulated meter.
        Start();
        server = std::make_unique<sim::MeterTcpServer>(*core);
        ASSERT_TRUE(server->Listen(0));
        const int port = server->Port();
        OnDialog([this, port, &c](TDlgTcpIp& dialog) {
            TypePort(dialog, port);
            c.act(dialog);
            EXPECT_TRUE(dialog.isHidden());
        });
        window->OnClickTCP();
        EXPECT_EQ(window->ApdComPort1->WsAddress(), "0.0.0.0");
        EXPECT_FALSE(window->PortOpen());
        EXPECT_TRUE(BoxTexts().empty());
        test::PumpEvents(20);
        EXPECT_TRUE(Wire().empty());
    }
    // The hooks set above are cleared here, since the fixture's destructor leaves them set.
    SetEchoSender(nullptr);
    SetArpTableReader(nullptr);
}

TEST_F(SetupTcpIpTest, TheCloseBoxWithoutAKeyInTheAddressBoxOpensNothing)
{
    Start();
    OnDialog([](TDlgTcpIp& dialog) {
        dialog.CheckBox1->click();
        dialog.Edit1->setValue(502);
        dialog.close();
    });
    window->OnClickTCP();
    EXPECT_EQ(window->ApdComPort1->WsAddress(), "0.0.0.0");
    EXPECT_FALSE(window->PortOpen());
    // With nothing opened, the Connect1 item stays disabled.
    EXPECT_FALSE(window->Connect1->isEnabled());
}

}  // namespace
}  // namespace ulmar
