// The settings file under the main window: a hand-written file keeps its comments when the
// window writes a setting, and a change another workbench keeps locked is refused with a message.
#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>

#include <cerrno>
#include <chrono>

#include "Workbench.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/SettingsLock.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

using test::ReadFile;
using test::WorkbenchFixture;

std::string Escaped(const std::string& pathText)
{
    std::string out;
    for (char c : pathText) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

TEST(SettingsFile, SavingASourceKeepsTheCommentsOfAHandWrittenSettingsFile)
{
    WorkbenchFixture fixture;
    fixture.Install.WriteSettings({"; the folder the dialogs open in", "\"path\"=\"\"",
                                   "\"Install\"=\"" + Escaped(fixture.Install.FolderText()) + "\"",
                                   "; kept as it is", "\"Show Device Info\"=dword:00000000", "\"Compiler\"=\"Test\""},
                                  "; the compiler\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      WorkbenchFixture::DefaultCompilerKey());
    auto window = std::make_unique<TMain>();
    const std::string folder = fixture.Install.Folder() + "work/";
    QDir().mkpath(QString::fromStdString(folder));
    fixture.AnswerDialog(folder + "pump.bas");
    window->SaveAs1->trigger();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});

    const std::string file = ReadFile(fixture.Install.RegistryPath());
    const std::string settings = "; the folder the dialogs open in\r\n\"path\"=\"" + Escaped(PathText(folder)) +
                                 "\"\r\n\"Install\"=\"" + Escaped(fixture.Install.FolderText()) +
                                 "\"\r\n; kept as it is\r\n\"Show Device Info\"=dword:00000000\r\n";
    EXPECT_NE(file.find(settings), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n; the compiler\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n"),
              std::string::npos)
        << file;
}

// A hand-written settings file keeps every comment before the value it stood before, also one
// before a value given twice, and after the last value of its key; the first write gives what
// every later write gives, and a write with nothing changed leaves the file as it is.
TEST(SettingsFile, CommentsStayWhereTheyStoodAndEveryWriteLaysTheFileOutAlike)
{
    WorkbenchFixture fixture;
    const std::string install = "\"Install\"=\"" + Escaped(fixture.Install.FolderText()) + "\"";
    fixture.Install.WriteSettings({"\"path\"=\"\"", install, "\"Show Device Info\"=dword:00000000",
                                   "; the folder the dialogs open in", "\"path\"=\"\"", "\"Compiler\"=\"Test\"",
                                   "; end of the workbench's own values"},
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      WorkbenchFixture::DefaultCompilerKey() + "; after the compiler's last value\r\n");
    auto window = std::make_unique<TMain>();
    const std::string first = fixture.Install.Folder() + "first/";
    const std::string second = fixture.Install.Folder() + "second/";
    QDir().mkpath(QString::fromStdString(first));
    QDir().mkpath(QString::fromStdString(second));
    const auto layout = [&](const std::string& folder) {
        return "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n" +
               install + "\r\n\"Show Device Info\"=dword:00000000\r\n; the folder the dialogs open in\r\n\"path\"=\"" +
               Escaped(PathText(folder)) + "\"\r\n\"Compiler\"=\"Test\"\r\n; end of the workbench's own values\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
               WorkbenchFixture::DefaultCompilerKey() + "; after the compiler's last value\r\n\r\n";
    };
    const auto saveAs = [&](const std::string& folder) {
        fixture.AnswerDialog(folder + "pump.bas");
        window->SaveAs1->trigger();
        return ReadFile(fixture.Install.RegistryPath());
    };

    EXPECT_EQ(saveAs(first), layout(first));
    EXPECT_EQ(saveAs(second), layout(second));
    EXPECT_EQ(saveAs(first), layout(first));
    EXPECT_EQ(saveAs(first), layout(first));
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
}

TEST(SettingsFile, AChangeAnotherWorkbenchKeepsLockedIsRefusedWithAMessage)
{
    WorkbenchFixture fixture;
    auto window = fixture.Start();
    const std::string before = ReadFile(fixture.Install.RegistryPath());
    const std::string folder = fixture.Install.Folder() + "work/";
    QDir().mkpath(QString::fromStdString(folder));

    // Another workbench in the middle of its change, stuck there.
    auto holder = std::make_unique<SettingsLock>(fixture.Install.RegistryPath(), SettingsLock::Use::Change,
                                                 std::chrono::seconds(0));
    ASSERT_EQ(holder->Outcome(), SettingsLock::State::Held);
    fixture.AnswerDialog(folder + "pump.bas");
    const auto started = std::chrono::steady_clock::now();
    try {
        window->SaveAs1->trigger();
    } catch (const std::exception& e) {
        ShowException(e);  // as the default handler shows what escapes a menu command
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    holder.reset();

    EXPECT_EQ(fixture.Boxes.Texts(),
              std::vector<std::string>{"Failed to set data for 'path': the settings file " +
                                       fixture.Install.RegistryPath() + " is kept locked by another program."});
    EXPECT_LT(waited, std::chrono::seconds(60));  // bounded, however slow the machine
    EXPECT_EQ(ReadFile(fixture.Install.RegistryPath()), before);
    EXPECT_EQ(ReadFile(folder + "pump.bas"), "\r\n");  // the source itself is saved
}

// A settings file on a file system that gives no lock: the change is refused with a box naming
// the file and the reason, and the file keeps its old value.
TEST(SettingsFile, AChangeThatCannotBeLockedIsRefusedWithTheReason)
{
    WorkbenchFixture fixture;
    auto window = fixture.Start();
    const std::string before = ReadFile(fixture.Install.RegistryPath());
    const std::string folder = fixture.Install.Folder() + "work/";
    QDir().mkpath(QString::fromStdString(folder));

    SetSettingsLockCall([](int, struct flock*) {
        errno = ENOLCK;
        return -1;
    });
    fixture.AnswerDialog(folder + "pump.bas");
    try {
        window->SaveAs1->trigger();
    } catch (const std::exception& e) {
        ShowException(e);  // as the default handler shows what escapes a menu command
    }
    SetSettingsLockCall(nullptr);

    EXPECT_EQ(fixture.Boxes.Texts(),
              std::vector<std::string>{"Failed to set data for 'path': the settings file " +
                                       fixture.Install.RegistryPath() + " cannot be locked: No locks available."});
    EXPECT_EQ(ReadFile(fixture.Install.RegistryPath()), before);
    EXPECT_EQ(ReadFile(folder + "pump.bas"), "\r\n");  // the source itself is saved
}

}  // namespace
}  // namespace ulmar
