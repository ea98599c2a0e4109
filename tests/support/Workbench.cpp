#include "Workbench.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "app/FirstStart.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "VersionResource.h"

namespace ulmar::test {

WorkbenchFixture::WorkbenchFixture(const std::string& compilerKey)
    : CompilerKeyLines(compilerKey.empty() ? DefaultCompilerKey() : compilerKey)
{
    SetCommandLine({});
    Install.WriteFile("config/symbols.txt", "1.0\r\n");
    Install.WriteFile("behave/.keep", "");
    // Answers are taken in the order they were queued. An empty queue or an empty answer cancels
    // the dialog.
    SetFileDialogAnswerer([this](TFileDialog&, std::string& chosen) {
        if (DialogAnswers.empty()) return false;
        chosen = DialogAnswers.front();
        DialogAnswers.erase(DialogAnswers.begin());
        return !chosen.empty();
    });
}

WorkbenchFixture::~WorkbenchFixture()
{
    SetFileDialogAnswerer(nullptr);
}

std::string WorkbenchFixture::DefaultCompilerKey()
{
    return "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"\"\r\n\"Address\"=\"300\"\r\n\"secureRAM\"=\"200\"\r\n"
           "\"secureFlash\"=\"199\"\r\n\"VersionMin\"=\"4.00\"\r\n\"VersionMax\"=\"5.00\"\r\n"
           "\"Watchpoint\"=dword:000000c9\r\n\"Breakpoint\"=dword:0000012c\r\n\"BreakpointCount\"=dword:00000003\r\n"
           "\"HelpFile\"=\"\"\r\n\"version\"=dword:00000064\r\n\"symbols\"=\"symbols.txt\"\r\n\"syntax\"=\"syntax.ini\"\r\n"
           "\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"-x\"\r\n";
}

// The shell stops at exit 0, so the version resource appended after it never runs, but the version
// reader can find it. That is why tests see 2.1.0.7.
void WorkbenchFixture::InstallCompiler(const std::string& name)
{
    Install.WriteFile(name,
                      "#!/bin/sh\n"
                      "printf '%s|' \"$@\" > args.txt\n"
                      "pwd > cwd.txt\n"
                      "cp compile.bas seen.bas\n"
                      "for f in behave/*; do [ -f \"$f\" ] && cp \"$f\" .; done\n"
                      "exit 0\n" + BuildVersionResource("2.1.0.7"),
                      true);
}

// When compile.cmp is missing the test fails quietly, and the script still ends with status 0.
void WorkbenchFixture::InstallConverter(const std::string& name)
{
    Install.WriteFile(name,
                      "#!/bin/sh\n"
                      "printf '%s|' \"$@\" > bin2hex-args.txt\n"
                      "[ -f compile.cmp ] && cp compile.cmp compile.hex\n"
                      "exit 0\n",
                      true);
}

void WorkbenchFixture::Behave(const std::string& file, const std::string& bytes)
{
    Install.WriteFile("behave/" + file, bytes);
}

// Each call rewrites the settings file with the compiler key named Test before the main window
// reads it.
std::unique_ptr<TMain> WorkbenchFixture::Start()
{
    Install.WriteSettings(Install.DefaultSettings("Test"),
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" + CompilerKeyLines + "\r\n");
    return std::make_unique<TMain>();
}

void WorkbenchFixture::AnswerDialog(const std::string& nativePath)
{
    DialogAnswers.push_back(nativePath);
}

// The installation object sets the settings variable to a path whose file does not exist yet. The
// assertion proves that seeding created it before the window starts.
void ExpectFirstStartOnTheSample(const std::string& sampleFolder)
{
    TempInstallation install;  // its settings file does not exist yet
    MessageRecorder boxes;
    SetCommandLine({});
    SeedSettingsOnFirstStart();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(install.RegistryPath())));
    TMain window;
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(window.CompilerName, "Sample");
    EXPECT_EQ(window.InstallDir, FolderText(sampleFolder));
    EXPECT_EQ(window.SymbolsVersion, "1.00");
    EXPECT_EQ(window.windowTitle().toStdString(), "Ulmar Development System - New.bas");
    EXPECT_FALSE(window.PopupMenuTemplates->actions().isEmpty());
    EXPECT_FALSE(window.windowIcon().isNull());
}

// A missing file and an empty file both give "".
std::string ReadFile(const std::string& nativePath)
{
    QFile file(QString::fromStdString(nativePath));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
}

bool Exists(const std::string& nativePath)
{
    return QFileInfo::exists(QString::fromStdString(nativePath));
}

}  // namespace ulmar::test
