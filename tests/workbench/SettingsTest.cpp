// Loading the selected compiler key: values, options, partial loads and their messages.
#include <gtest/gtest.h>

#include "Workbench.h"
#include "meterlink/MsgDeviceInfo.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Application.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

// Drops one value's line, from its quoted name through the next CR LF, out of registry-export
// text. The match needs the quotes and the "=", so "Breakpoint" leaves "BreakpointCount" alone. A
// name that is not there leaves the key unchanged.
std::string Without(std::string key, const std::string& value)
{
    const size_t at = key.find("\"" + value + "\"=");
    if (at != std::string::npos) key.erase(at, key.find("\r\n", at) + 2 - at);
    return key;
}

// With the default key no box is shown. AddressOffset comes out one below the address register:
// "300" gives 299.
TEST(Settings, AFullKeyBuildsTheParameterText)
{
    test::WorkbenchFixture fixture;
    auto window = fixture.Start();
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
    EXPECT_EQ(CompilerParameters, "-S config\\symbols.txt  -g 3 -x");
    EXPECT_EQ(AddressRegister, "300");
    EXPECT_EQ(AddressOffset, 299);
    EXPECT_EQ(ControlRegister, "200");
    EXPECT_EQ(BreakpointBase, 300);
    EXPECT_EQ(VersionRegister, 100);
}

TEST(Settings, OptionsFollowTheValuesTheKeyHolds)
{
    // extra is text added to the default key, and the rest are the states it should produce. With
    // OEM=0 the item is shown but unchecked; with 5 it is checked. MacroLock=1 hides the LockMacro
    // box.
    struct Case { std::string extra; bool options, oem, oemChecked, lock, lockChecked, lockBox; };
    const Case cases[] = {
        {"", false, false, false, false, false, true},
        {"\"OEM\"=dword:00000000\r\n", true, true, false, false, false, true},
        {"\"MacroLock\"=dword:00000001\r\n", true, false, false, true, true, false},
        {"\"OEM\"=dword:00000005\r\n\"MacroLock\"=dword:00000000\r\n", true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        test::WorkbenchFixture fixture(test::WorkbenchFixture::DefaultCompilerKey() + c.extra);
        auto window = fixture.Start();
        EXPECT_EQ(window->Options2->menuAction()->isVisible(), c.options);
        EXPECT_EQ(window->OEMEnabled->isVisible(), c.oem);
        EXPECT_EQ(window->OEMEnabled->isChecked(), c.oemChecked);
        EXPECT_EQ(window->AlwaysLockMacro1->isVisible(), c.lock);
        EXPECT_EQ(window->AlwaysLockMacro1->isChecked(), c.lockChecked);
        // isVisibleTo asks about the window's own tree, so it gives the box's state even while the
        // window itself is not shown.
        EXPECT_EQ(window->LockMacro->isVisibleTo(window.get()), c.lockBox);
    }
}

// Each case removes one value and expects exactly one plain box. An empty CompilerParameters shows
// that the load stopped before the parameter text was built.
TEST(Settings, AFailedLoadStopsAtItsStepWithItsMessage)
{
    struct Case { std::string missing; std::string message; std::string parameters; };
    const Case cases[] = {
        {"CodeGen", "Failed to get data for 'CodeGen'", ""},
        {"Address", "'' is not a valid integer value", ""},
        {"BreakpointCount", "Failed to get data for 'BreakpointCount'", ""},
        {"version", "Failed to get data for 'version'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        test::WorkbenchFixture fixture(Without(test::WorkbenchFixture::DefaultCompilerKey(), c.missing));
        // Resets the shared globals, so a value left by the previous case cannot satisfy this one.
        InitMainUnitGlobals();
        auto window = fixture.Start();
        EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtPlain);
        EXPECT_EQ(CompilerParameters, c.parameters);
    }
}

// A breakpoint table no meter could have (or one past the last 32-bit register) is refused like a
// value of the wrong kind, before anything is allocated for it: start-up goes on with the table
// it had, and the load stops there.
TEST(Settings, AnImpossibleBreakpointTableIsRefusedWithTheMessageOfItsCount)
{
    // first is the Breakpoint base and count the BreakpointCount, both as eight hex digits.
    // 0x7ffffff0 + 0x10 is 0x80000000, one past INT32_MAX, and is refused. 0x7fffffef + 0x10 ends
    // on 0x7fffffff and is accepted. 0x10000 is accepted and 0x10001 refused.
    struct Case { const char* first; const char* count; bool refused; };
    const Case cases[] = {
        {"0000012c", "7fffffff", true},
        {"0000012c", "00010001", true},
        {"7ffffff0", "00000010", true},
        {"00000000", "80000000", false},  // negative: a table without registers
        {"7fffffef", "00000010", false},  // up to the last register
        {"0000012c", "00010000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.count);
        std::string key = test::WorkbenchFixture::DefaultCompilerKey();
        // 19 and 24 are the lengths of the quoted name plus "=dword:". The eight digits after it
        // are overwritten in place.
        key.replace(key.find("\"Breakpoint\"=dword:") + 19, 8, c.first);
        key.replace(key.find("\"BreakpointCount\"=dword:") + 24, 8, c.count);
        test::WorkbenchFixture fixture(key);
        InitMainUnitGlobals();
        auto window = fixture.Start();
        // The base is checked in both branches, so it is expected to be read and kept before the
        // count is judged.
        EXPECT_EQ(BreakpointBase, static_cast<int32_t>(std::stoul(c.first, nullptr, 16)));
        if (c.refused) {
            EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"Invalid data type for 'BreakpointCount'"}));
            EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtPlain);
            EXPECT_EQ(CompilerParameters, "");
            // The table stays as it was before the load: no slots counted, one entry held.
            EXPECT_EQ(BreakPoints->SlotCount, 0);
            EXPECT_EQ(BreakPoints->Slots.size(), 1u);
        } else {
            EXPECT_TRUE(fixture.Boxes.Texts().empty());
            EXPECT_EQ(CompilerParameters, "-S config\\symbols.txt  -g 3 -x");
            EXPECT_EQ(BreakPoints->SlotCount, static_cast<int32_t>(std::stoul(c.count, nullptr, 16)));
        }
        // Refused or not, start-up goes on and the window is shown.
        EXPECT_TRUE(window->isVisible());
    }
}

// The message gives the folder in backslash form. Only the "-S config\symbols.txt " part is left
// out, so the parameter text keeps its leading space: " -g 3 -x".
TEST(Settings, AMissingSymbolsFileNamesFileAndFolderAndLeavesOutTheSymbolsPart)
{
    test::WorkbenchFixture fixture;
    std::remove((fixture.Install.Folder() + "config/symbols.txt").c_str());
    auto window = fixture.Start();
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"Symbols file, symbols.txt, not found in " +
                                                                fixture.Install.FolderText() + "config\\"}));
    EXPECT_EQ(CompilerParameters, " -g 3 -x");
}

// Serial (0x64 = 100) is written before Model (0xc8 = 200), yet Model is row 0. Column 2 shows
// each value in decimal.
TEST(Settings, DeviceInformationRowsAreSortedByName)
{
    test::WorkbenchFixture fixture;
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test\\Device Info]\r\n"
                            "\"Serial\"=dword:00000064\r\n\"Model\"=dword:000000c8\r\n";
    fixture.Install.WriteSettings(fixture.Install.DefaultSettings("Test"),
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      test::WorkbenchFixture::DefaultCompilerKey() + "\r\n" + key);
    // TMain is built directly, because the settings with the extra subkey were written by hand.
    TMain window;
    ASSERT_NE(FrmDeviceInfo, nullptr);
    EXPECT_TRUE(window.DeviceInfo->isVisible());
    EXPECT_EQ(FrmDeviceInfo->Cell(0, 0), "Model");
    EXPECT_EQ(FrmDeviceInfo->Cell(2, 0), "200");
    EXPECT_EQ(FrmDeviceInfo->Cell(0, 1), "Serial");
    EXPECT_EQ(FrmDeviceInfo->Cell(2, 1), "100");
}

TEST(Settings, ChoosingTheSelectedCompilerReloadsNothing)
{
    test::WorkbenchFixture fixture;
    auto window = fixture.Start();
    QAction* item = window->CompilerItems().at(0);
    // A marker value, which a reload would overwrite.
    CompilerParameters = "marker";
    window->OnClickChangeCompiler(item);
    EXPECT_EQ(CompilerParameters, "marker");
    EXPECT_TRUE(item->isChecked());
}

}  // namespace
}  // namespace ulmar

#include "platform/Colors.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {
namespace {

// "big" is not a number, so the font keeps size 10. Keyword lookup ignores case, and a quoted
// entry keeps its space, as "End If" does.
TEST(SyntaxFile, TheCompilersSyntaxFileReachesTheEditor)
{
    test::WorkbenchFixture fixture;
    fixture.Install.WriteFile("config/syntax.ini",
                              "[Comment]\r\nForeground=255\r\nStyle=3\r\n[Keywords]\r\nA=Dim, \"End If\"\r\nB=loop\r\n"
                              "[Background]\r\nHighlight=0x0000FF\r\nFontSize=big\r\nFontName=DejaVu Sans Mono\r\n");
    auto window = fixture.Start();
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
    // The 0x prefix in Highlight is read as hexadecimal.
    EXPECT_EQ(window->HighlightColor, 0x0000FFu);
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 10);
    EXPECT_EQ(window->Syntax->CommentAttri().Foreground, 255);
    EXPECT_TRUE(window->Syntax->KeyWords().Contains("DIM"));
    EXPECT_TRUE(window->Syntax->KeyWords().Contains("end if"));
    EXPECT_TRUE(window->Syntax->KeyWords().Contains("Loop"));
    EXPECT_EQ(window->TreeView1->font().family(), window->Syntax->EditorFont().family());
}

TEST(SyntaxFile, WrittenInPlaceAndReadBackEqual)
{
    test::WorkbenchFixture fixture;
    const std::string path = fixture.Install.WriteFile(
        "config/syntax.ini", "; kept\r\n[Keywords]\r\nA=Dim\r\n[Number]\r\nForeground=16711680\r\n");
    auto window = fixture.Start();
    window->Syntax->SetForeground(TokenKind::Number, 0x00FF00);
    window->Syntax->SaveToFile(path);
    const std::string written = test::ReadFile(path);
    // The save keeps the comment line and the order of the sections, and only the values change.
    EXPECT_EQ(written.rfind("; kept\r\n[Keywords]\r\nA=Dim\r\n[Number]\r\n", 0), 0u) << written;
    // A second start reads the file back. The changed Number colour survives, and the untouched
    // Comment attributes match the first window's.
    auto again = fixture.Start();
    EXPECT_EQ(again->Syntax->NumberAttri().Foreground, 0x00FF00);
    EXPECT_EQ(again->Syntax->CommentAttri(), window->Syntax->CommentAttri());
}

TEST(CompilerChange, AKeyThatFailsToLoadIsStillSelectedAndWritten)
{
    test::WorkbenchFixture fixture;
    // "Broken" holds only Port, so its load fails at CodeGen, the first value read. It comes first
    // in the compiler items.
    fixture.Install.WriteSettings(fixture.Install.DefaultSettings("Test"),
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Broken]\r\n\"Port\"=\"\"\r\n\r\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
    TMain window;
    ASSERT_TRUE(fixture.Boxes.Texts().empty());
    QAction* broken = window.CompilerItems().at(0);
    ASSERT_EQ(FromQ(broken->text()), "Broken");
    window.OnClickChangeCompiler(broken);
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"Failed to get data for 'CodeGen'"}));
    EXPECT_EQ(window.CompilerName, "Broken");
    EXPECT_TRUE(broken->isChecked());
    // The failed load built no new text, so the previous compiler's parameters remain.
    EXPECT_EQ(CompilerParameters, "-S config\\symbols.txt  -g 3 -x");  // the previous compiler's
    TRegistry registry;
    registry.OpenKey("SOFTWARE\\Kelmora\\Compiler", false);
    // The choice is still written to the Compiler value, so the broken key stays selected.
    EXPECT_EQ(registry.ReadString("Compiler"), "Broken");
}

}  // namespace
}  // namespace ulmar
