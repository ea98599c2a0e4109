// Settings texts of any letters: paths from a Windows export find the folders wine or the user
// made, folders chosen here are written with their letters, and what the user did not change
// keeps every character.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <sys/stat.h>

#include "Workbench.h"
#include "app/WinMain.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/ModalDialog.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "workbench/MsgAbout.h"

namespace ulmar {
namespace {

using test::ReadFile;
using test::WorkbenchFixture;
using test::WriteBytes;

const QString kCompilerKey = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n");

enum class Export { Utf16, Regedit4 };

// The settings export as regedit writes it: version 5 in UTF-16LE, or REGEDIT4 in Windows-1252.
std::string ExportBytes(Export format, const QStringList& settingsLines)
{
    QString text = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n") +
                   settingsLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + kCompilerKey +
                   ToQ(WorkbenchFixture::DefaultCompilerKey()) + QStringLiteral("\r\n");
    if (format == Export::Regedit4) return "REGEDIT4\r\n\r\n" + FromQ(text);
    text.prepend(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"));
    return test::Utf16LeWithBom(text.toStdU16String());
}

// A settings file's text as a .reg file means it: UTF-16LE after its byte-order mark, else
// Windows-1252.
QString RegFileText(const std::string& bytes)
{
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8));
        return QString::fromStdU16String(units);
    }
    return ToQ(bytes);
}

void MakeLink(const std::string& target, const std::string& link)
{
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link))) << link;
}

// A wine prefix whose C: holds the installation as the installer named it and the user's folder.
struct WinePrefix {
    explicit WinePrefix(WorkbenchFixture& fixture)
        : Folder(fixture.Install.Folder() + "prefix/"), Env("WINEPREFIX", Folder.c_str())
    {
        QDir().mkpath(QString::fromStdString(Folder + "dosdevices"));
        QDir().mkpath(QString::fromStdString(Folder + "drive_c/Programme"));
        QDir().mkpath(QString::fromStdString(Folder + "drive_c/Users/Jörg/work"));
        MakeLink("../drive_c", Folder + "dosdevices/c:");
        MakeLink(fixture.Install.Folder(), Folder + "drive_c/Programme/Zähler Software Ä");
    }
    std::string Folder;
    test::ScopedEnv Env;
};

TEST(SettingsLetters, PathsOfAWindowsExportFindTheirFoldersWhateverLettersTheyHold)
{
    for (const Export format : {Export::Utf16, Export::Regedit4}) {
        SCOPED_TRACE(format == Export::Utf16 ? "UTF-16" : "REGEDIT4");
        WorkbenchFixture fixture;
        fixture.InstallCompiler();
        const WinePrefix prefix(fixture);
        WriteBytes(fixture.Install.RegistryPath(),
                   ExportBytes(format, {QStringLiteral(u"\"Install\"=\"C:\\\\Programme\\\\Zähler Software Ä\\\\\""),
                                        QStringLiteral(u"\"path\"=\"C:\\\\Users\\\\Jörg\\\\work\\\\\""),
                                        QStringLiteral("\"Show Device Info\"=dword:00000000"),
                                        QStringLiteral("\"Compiler\"=\"Test\"")}));
        TMain window;
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_TRUE(window.ToolButton6->isEnabled());  // comp.exe is there

        fixture.Behave("compile.cmp", "100: 1\r\n");
        window.Compile1Click();
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{"Code compiled succesfully."});
        EXPECT_EQ(ReadFile(prefix.Folder + "drive_c/Users/Jörg/work/new.cmp"), "100: 1\r\n");
    }
}

// A message about a file of the settings names it with every letter the settings give it.
TEST(SettingsLetters, AMissingSymbolsFileIsNamedWithItsLetters)
{
    WorkbenchFixture fixture;
    const WinePrefix prefix(fixture);
    QFile::remove(QString::fromStdString(fixture.Install.Folder() + "config/symbols.txt"));
    WriteBytes(fixture.Install.RegistryPath(),
               ExportBytes(Export::Utf16, {QStringLiteral(u"\"Install\"=\"C:\\\\Programme\\\\Zähler Software Ä\\\\\""),
                                           QStringLiteral("\"Show Device Info\"=dword:00000000"),
                                           QStringLiteral("\"Compiler\"=\"Test\"")}));
    TMain window;
    ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtPlain);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Display.toStdString(),
              "Symbols file, symbols.txt, not found in C:\\Programme\\Zähler Software Ä\\config\\");
}

// A settings file in a folder of letters the code page lacks.
std::string SettingsFile(const WorkbenchFixture& fixture)
{
    return fixture.Install.Folder() + "Łódź ustawienia/registry.reg";
}

// Every message that names a file or folder of the settings or of a dialog names it with its
// letters, whatever the code page lacks.
TEST(SettingsLetters, MessagesNameFilesAndFoldersWithTheirLetters)
{
    struct Case {
        const char* message;
        QStringList settings;  // besides the installation folder, which has letters of its own
        std::function<void(WorkbenchFixture&, TMain&)> act;
        QString shown;  // a part of the box's text
    };
    const Case cases[] = {
        {"the compile's results folder does not exist", {QStringLiteral(u"\"path\"=\"C:\\\\Users\\\\Jörg\\\\gone\\\\\"")},
         [](WorkbenchFixture&, TMain& window) { window.Compile1Click(); }, QStringLiteral(u"drive_c/Users/Jörg/gone")},
        {"the compiled code cannot be written", {},
         [](WorkbenchFixture& fixture, TMain& window) {
             const std::string folder = fixture.Install.Folder() + "Łódź/";
             QDir().mkpath(QString::fromStdString(folder + "pump.cmp"));
             fixture.AnswerDialog(folder + "pump.bas");
             window.SaveAs1->trigger();
             window.Compile1Click();
         },
         QStringLiteral(u"Łódź/pump.cmp")},
        {"a bad line of the compile's debug file", {QStringLiteral(u"\"path\"=\"C:\\\\Users\\\\Jörg\\\\work\\\\\"")},
         [](WorkbenchFixture& fixture, TMain& window) {
             fixture.Behave("debug.txt", "40 X_Y %count\r\nBREAKPOINTS\r\n12 34a\r\n");
             window.Compile1Click();
         },
         QStringLiteral(u"Error loading file C:\\Programme\\Zähler Software Ä\\debug.txt")},
        {"a help file no viewer shows", {QStringLiteral("\"helpFile\"=\"Main.hlp\"")},
         [](WorkbenchFixture& fixture, TMain& window) {
             fixture.Install.WriteFile("Main.hlp", "help");
             const std::string bin = fixture.Install.Folder() + "bin";
             QDir().mkpath(QString::fromStdString(bin));
             const test::ScopedEnv path("PATH", bin.c_str());
             for (QAction* item : window.Help1->actions())
                 if (item->text() == QStringLiteral("Main")) item->trigger();
         },
         QStringLiteral(u"Zähler Software Ä/Main.hlp cannot be shown")},
        {"a settings file that is refused", {},
         [](WorkbenchFixture& fixture, TMain& window) {
             WriteBytes(SettingsFile(fixture), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n");
             fixture.AnswerDialog(fixture.Install.Folder() + "pump.bas");
             try {
                 window.SaveAs1->trigger();
             } catch (const std::exception& e) {
                 ShowException(e);  // as the default handler shows what escapes a menu command
             }
         },
         QStringLiteral(u"Łódź ustawienia/registry.reg, line 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WorkbenchFixture fixture;
        fixture.InstallCompiler();
        fixture.Behave("compile.cmp", "100: 1\r\n");
        const WinePrefix prefix(fixture);
        QDir().mkpath(QString::fromStdString(fixture.Install.Folder() + "Łódź ustawienia"));
        const test::ScopedEnv settings("ULMAR_REGISTRY", SettingsFile(fixture).c_str());
        WriteBytes(SettingsFile(fixture),
                   ExportBytes(Export::Utf16, QStringList{QStringLiteral(u"\"Install\"=\"C:\\\\Programme\\\\Zähler Software Ä\\\\\""),
                                                          QStringLiteral("\"Show Device Info\"=dword:00000000"),
                                                          QStringLiteral("\"Compiler\"=\"Test\"")} + c.settings));
        TMain window;
        ASSERT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        c.act(fixture, window);
        QStringList shown;
        for (const MessageRecord& box : fixture.Boxes.Boxes()) shown << box.Display;
        EXPECT_TRUE(shown.join(QStringLiteral("\n")).contains(c.shown)) << shown.join(QStringLiteral("\n")).toStdString();
    }
}

// The first start cannot make the settings file in a folder that takes no new file: the message
// names it with its letters.
TEST(SettingsLetters, AFirstStartThatCannotMakeTheSettingsFileNamesItWithItsLetters)
{
    test::TempInstallation install;
    const std::string folder = install.Folder() + "Łódź ustawienia";
    QDir().mkpath(QString::fromStdString(folder));
    ::chmod(folder.c_str(), 0555);
    const test::ScopedEnv settings("ULMAR_REGISTRY", (folder + "/registry.reg").c_str());
    test::MessageRecorder boxes;
    SetCommandLine({});

    RunWorkbench();
    ::chmod(folder.c_str(), 0755);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Display.toStdString(),
              "Cannot create file \"" + folder + "/registry.reg\". Permission denied.");
}

// A folder chosen in a dialog is written into the settings with its letters, also those that
// Windows-1252 lacks, and the next start opens the dialogs there.
TEST(SettingsLetters, AFolderChosenHereIsWrittenWithItsLetters)
{
    WorkbenchFixture fixture;
    auto window = fixture.Start();
    const std::string folder = fixture.Install.Folder() + "Łódź/";
    QDir().mkpath(QString::fromStdString(folder));
    fixture.AnswerDialog(folder + "pump.bas");
    window->SaveAs1->trigger();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(window->SourceDir, PathText(folder));

    const QString file = RegFileText(ReadFile(fixture.Install.RegistryPath()));
    EXPECT_TRUE(file.contains(QStringLiteral(u"\"path\"=\"") + QString::fromStdString(PathText(folder)).replace(
                                                                     QStringLiteral("\\"), QStringLiteral("\\\\")) +
                              QStringLiteral("\"\r\n")))
        << file.toStdString();

    window.reset();
    TMain again;
    EXPECT_EQ(again.SourceDir, PathText(folder));
    again.NewFile();
    EXPECT_EQ(again.SaveDialog1.InitialDir, PathText(folder));
}

// Letters that Windows-1252 lacks, in a UTF-16 export, show in the about box and stay in the file
// when another setting is written.
TEST(SettingsLetters, LettersOutsideTheCodePageAreShownAndWrittenBackUnchanged)
{
    WorkbenchFixture fixture;
    fixture.InstallCompiler();
    const QStringList lines = {
        QStringLiteral(u"\"Install\"=\"") + QString::fromStdString(fixture.Install.FolderText()).replace(
                                                QStringLiteral("\\"), QStringLiteral("\\\\")) + QStringLiteral("\""),
        QStringLiteral("\"Show Device Info\"=dword:00000000"),
        QStringLiteral("\"Compiler\"=\"Test\""),
        QStringLiteral(u"\"Installation\"=\"Wydanie 7 – ąę\""),
        QStringLiteral(u"\"CompanyName\"=\"Łódź Zakład\""),
        QStringLiteral(u"\"Address1\"=\"ul. Piotrkowska 1, Łódź 😀\""),
    };
    WriteBytes(fixture.Install.RegistryPath(), ExportBytes(Export::Utf16, lines));
    auto window = std::make_unique<TMain>();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});

    SetModalRunner<TfAbout>([](TfAbout& box) {
        EXPECT_EQ(box.Label10->text().toStdString(), "Wydanie 7 – ąę");
        EXPECT_EQ(box.Label11->text().toStdString(), "Łódź Zakład");
        EXPECT_EQ(box.Label12->text().toStdString(), "ul. Piotrkowska 1, Łódź 😀");
        return static_cast<int>(mrOk);
    });
    window->About1->trigger();
    SetModalRunner<TfAbout>(nullptr);

    // A change of any setting: the folder of a saved source.
    const std::string folder = fixture.Install.Folder() + "work/";
    QDir().mkpath(QString::fromStdString(folder));
    fixture.AnswerDialog(folder + "pump.bas");
    window->SaveAs1->trigger();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
    const QString file = RegFileText(ReadFile(fixture.Install.RegistryPath()));
    for (const QString& line : lines) EXPECT_TRUE(file.contains(line + QStringLiteral("\r\n"))) << line.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\"path\"="))) << file.toStdString();
}

}  // namespace
}  // namespace ulmar
