// A save never destroys what it replaces: the source, the settings file and the syntax file on a
// disk that fills up or fails, under long names, second names, a mount of their own and a link.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FailingDisk.h"
#include "Workbench.h"
#include "app/FirstStart.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/DlgSyntaxHighlighting.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

using test::FailingDisk;
using test::ReadFile;

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

std::string RepeatedLines(const std::string& line, size_t bytes)
{
    std::string text;
    while (text.size() + line.size() + 2 <= bytes) text += line + "\r\n";
    return text;
}

// The box (or the exception's text) a failed operation showed.
std::string Shown(test::WorkbenchFixture& fixture, const std::function<void()>& operation)
{
    fixture.Boxes.Clear();
    try {
        operation();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    const std::vector<std::string> texts = fixture.Boxes.Texts();
    return texts.empty() ? std::string() : texts.back();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// One of the three files the program writes, set up so that it is written in place (its folder
// takes no temporary file), and the operation that writes it.
struct Writer {
    const char* what;
    // Makes the file and starts the window; gives the file's native path.
    std::function<std::string(test::WorkbenchFixture&, std::unique_ptr<TMain>&)> setUp;
    // The folder the failing disk covers.
    std::function<std::string(test::WorkbenchFixture&)> disk;
    // Writes the file; the failure is shown.
    std::function<void(test::WorkbenchFixture&, TMain&)> write;
    const char* told;  // what the failure's box says
};

const std::string kDeepSource = "a/much/deeper/folder/than/before/" + std::string(100, 'f') + "/pump.bas";

const Writer kWriters[] = {
    {"the source",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         // A 42,000-byte source in a folder that refuses temporary files.
         const std::string path = fixture.Install.WriteFile("locked/pump.bas", RepeatedLines("a = a + 1 ' old", 42000));
         window = fixture.Start();
         fixture.AnswerDialog(path);
         window->Open1Click();
         window->SynEdit->setText(QString::fromStdString(RepeatedLines("b = b * 2 ' new text, longer", 50000)));
         ::chmod((fixture.Install.Folder() + "locked").c_str(), 0555);
         return path;
     },
     [](test::WorkbenchFixture& fixture) { return fixture.Install.Folder() + "locked"; },
     [](test::WorkbenchFixture&, TMain& window) { window.Save1->trigger(); },
     "Cannot create file \""},
    {"the settings file",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         window = fixture.Start();
         fixture.Install.WriteFile(kDeepSource, "a = 1\r\n");
         // Nearly a whole block, so that a longer "path" needs one block more.
         const std::string settings = ReadFile(fixture.Install.RegistryPath());
         const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Notes]\r\n\"Text\"=\"";
         const std::string end = "\"\r\n\r\n";
         test::WriteBytes(fixture.Install.RegistryPath(),
                          settings + key + std::string(4090 - settings.size() - key.size() - end.size(), 'x') + end);
         ::chmod(fixture.Install.Folder().c_str(), 0555);
         return fixture.Install.RegistryPath();
     },
     [](test::WorkbenchFixture& fixture) { return fixture.Install.Folder(); },
     [](test::WorkbenchFixture& fixture, TMain& window) {
         // An Open remembers the source's folder in "path".
         fixture.AnswerDialog(fixture.Install.Folder() + kDeepSource);
         window.Open1Click();
     },
     "Couldn't open the file you requested."},
    {"the syntax file",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         const std::string path = fixture.Install.WriteFile(
             "config/syntax.ini", "; " + std::string(3900, 'x') + "\r\n[Keywords]\r\nA=Dim\r\n[Background]\r\nFontSize=12\r\n");
         window = fixture.Start();
         ::chmod((fixture.Install.Folder() + "config").c_str(), 0555);
         return path;
     },
     [](test::WorkbenchFixture& fixture) { return fixture.Install.Folder() + "config"; },
     [](test::WorkbenchFixture&, TMain& window) {
         SetModalRunner<TDlgHighlight>([](TDlgHighlight& dialog) {
             dialog.Default();
             dialog.Button1->click();
             return dialog.result();
         });
         window.Options1->trigger();
     },
     "Unable to write to "},
};

// Writers whose save makes the file shorter: the old bytes past the new end must come back too.
const Writer kShorteningWriters[] = {
    {"the source, shortened",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         // 20,400 bytes of which the save keeps 8,000.
         const std::string path = fixture.Install.WriteFile("locked/pump.bas", RepeatedLines("a = a + 1 ' old", 20400));
         window = fixture.Start();
         fixture.AnswerDialog(path);
         window->Open1Click();
         window->SynEdit->setText(QString::fromStdString(RepeatedLines("b = b * 2 ' new", 8000)));
         ::chmod((fixture.Install.Folder() + "locked").c_str(), 0555);
         return path;
     },
     kWriters[0].disk, kWriters[0].write, kWriters[0].told},
    {"the settings file, shortened",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         window = fixture.Start();
         // "path" names a deep folder, and settings follow the key that holds it.
         fixture.Install.WriteFile(kDeepSource, "a = 1\r\n");
         fixture.AnswerDialog(fixture.Install.Folder() + kDeepSource);
         window->Open1Click();
         test::WriteBytes(fixture.Install.RegistryPath(),
                          ReadFile(fixture.Install.RegistryPath()) +
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Notes]\r\n\"Text\"=\"" + std::string(300, 'x') +
                              "\"\r\n\"Count\"=dword:00000007\r\n\r\n");
         fixture.Install.WriteFile("pump.bas", "a = 1\r\n");
         ::chmod(fixture.Install.Folder().c_str(), 0555);
         return fixture.Install.RegistryPath();
     },
     kWriters[1].disk,
     [](test::WorkbenchFixture& fixture, TMain& window) {
         // A source in the installation folder itself: "path" becomes shorter.
         fixture.AnswerDialog(fixture.Install.Folder() + "pump.bas");
         window.Open1Click();
     },
     kWriters[1].told},
    {"the syntax file, shortened",
     [](test::WorkbenchFixture& fixture, std::unique_ptr<TMain>& window) {
         const std::string path = fixture.Install.WriteFile(
             "config/syntax.ini", "[Keywords]\r\nA=Dim\r\n[Background]\r\nFontName=" + std::string(3000, 'f') +
                                      "\r\nFontSize=12\r\n; " + std::string(1000, 'x') + "\r\n");
         window = fixture.Start();
         ::chmod((fixture.Install.Folder() + "config").c_str(), 0555);
         return path;
     },
     kWriters[2].disk, kWriters[2].write, kWriters[2].told},
};

struct Fault {
    unsigned fault;
    int flushError;
    const char* reason;
    int flushesBeforeFault = 0;  // with FlushFails: 1 for the flush of the cut past the new end
};

// The old bytes that are not there any more: changed, or cut off.
size_t BytesLost(const std::string& before, const std::string& after)
{
    size_t lost = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (i >= after.size() || after[i] != before[i]) ++lost;
    return lost;
}

// A fault in the middle of a save written in place: the file holds its old bytes afterwards, byte
// for byte, the user is told what went wrong, and the program starts again as before.
void ExpectOldBytesKept(const Writer& writer, const Fault& fault)
{
    SCOPED_TRACE(std::string(writer.what) + ", " + fault.reason + ", after " + std::to_string(fault.flushesBeforeFault) +
                 " flushes");
    test::WorkbenchFixture fixture;
    fixture.InstallCompiler();
    std::unique_ptr<TMain> window;
    const std::string path = writer.setUp(fixture, window);
    const std::string before = ReadFile(path);
    std::string told;
    {
        const FailingDisk disk(writer.disk(fixture), fault.fault, fault.flushError, fault.flushesBeforeFault);
        told = Shown(fixture, [&] { writer.write(fixture, *window); });
    }
    SetModalRunner<TDlgHighlight>(nullptr);
    ::chmod(writer.disk(fixture).c_str(), 0755);

    EXPECT_EQ(ReadFile(path).size(), before.size());
    EXPECT_EQ(BytesLost(before, ReadFile(path)), 0u);
    EXPECT_TRUE(ReadFile(path) == before) << "the old bytes are gone";
    EXPECT_TRUE(Contains(told, writer.told)) << told;
    if (Contains(writer.what, "the source")) {
        EXPECT_TRUE(Contains(told, fault.reason)) << told;
        EXPECT_TRUE(window->Modified);
    }
    // What is left starts again as it was.
    window.reset();
    fixture.Boxes.Clear();
    TMain again;
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
}

// A flush (fsync) that fails once: at once on a local disk (EIO), or where a network file system
// reports a full disk or a quota only then.
const Fault kFlushFaults[] = {{FailingDisk::FlushFails, EIO, "Input/output error"},
                              {FailingDisk::FlushFails, ENOSPC, "No space left on device"},
                              {FailingDisk::FlushFails, EDQUOT, "Disk quota exceeded"}};

// A full disk, an I/O error or a failed flush in the middle of a save written in place.
TEST(FailingDisk, EveryFileWrittenInPlaceKeepsItsOldBytesAndTheUserIsTold)
{
    const Fault faults[] = {{FailingDisk::Full, EIO, "No space left on device"},
                            {FailingDisk::IoError, EIO, "Input/output error"}};
    for (const Writer& writer : kWriters) {
        for (const Fault& fault : faults) ExpectOldBytesKept(writer, fault);
        for (const Fault& fault : kFlushFaults) ExpectOldBytesKept(writer, fault);
    }
}

// A save that makes the file shorter and then fails, at a write, at the flush of the new contents
// or at the flush of the cut: the bytes past the new end come back with the rest, so the settings
// file stays readable with every setting.
TEST(FailingDisk, AFileShortenedInPlaceKeepsItsOldBytesPastTheNewEnd)
{
    for (const Writer& writer : kShorteningWriters) {
        {
            SCOPED_TRACE(std::string(writer.what) + ", without a fault");
            test::WorkbenchFixture fixture;
            fixture.InstallCompiler();
            std::unique_ptr<TMain> window;
            const std::string path = writer.setUp(fixture, window);
            const size_t before = ReadFile(path).size();
            EXPECT_EQ(Shown(fixture, [&] { writer.write(fixture, *window); }), "");
            SetModalRunner<TDlgHighlight>(nullptr);
            ::chmod(writer.disk(fixture).c_str(), 0755);
            EXPECT_LT(ReadFile(path).size(), before) << "the save does not shorten the file";
        }
        ExpectOldBytesKept(writer, {FailingDisk::IoError, EIO, "Input/output error"});
        for (const Fault& fault : kFlushFaults) ExpectOldBytesKept(writer, fault);
        ExpectOldBytesKept(writer, {FailingDisk::FlushFails, EIO, "Input/output error", 1});
    }
}

// The disk fails in the middle of a save written in place and then takes nothing more, so the old
// bytes cannot be put back: the user is told that the file may be damaged, not only the first error.
TEST(FailingDisk, AFileWhoseOldBytesCannotBePutBackIsSaidToBeDamaged)
{
    // A change of the settings that is not hidden behind the Open's own message.
    const auto saveAsInTheDeepFolder = [](test::WorkbenchFixture& fixture, TMain& window) {
        fixture.AnswerDialog(fixture.Install.Folder() + kDeepSource);
        window.SaveAs1->trigger();
    };
    // The same, with the source off the failing disk, so that the first flush is the settings file's.
    const auto saveAsElsewhere = [](test::WorkbenchFixture& fixture, TMain& window) {
        static const QTemporaryDir elsewhere;
        fixture.AnswerDialog(elsewhere.path().toStdString() + "/pump.bas");
        window.SaveAs1->trigger();
    };
    const struct {
        const Writer& writer;
        unsigned first;  // the first fault: a write, or the flush after every write went through
        std::function<void(test::WorkbenchFixture&, TMain&)> write;  // when not the writer's own
        const char* told;
    } cases[] = {
        {kWriters[0], FailingDisk::IoError, nullptr, "Cannot create file \""},
        {kWriters[1], FailingDisk::IoError, saveAsInTheDeepFolder, "Failed to set data for 'path'"},
        {kWriters[2], FailingDisk::IoError, nullptr, "Unable to write to "},
        {kWriters[0], FailingDisk::FlushFails, nullptr, "Cannot create file \""},
        {kWriters[1], FailingDisk::FlushFails, saveAsElsewhere, "Failed to set data for 'path'"},
        {kWriters[2], FailingDisk::FlushFails, nullptr, "Unable to write to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.writer.what) + (c.first == FailingDisk::IoError ? ", a write fails" : ", the flush fails"));
        test::WorkbenchFixture fixture;
        fixture.InstallCompiler();
        std::unique_ptr<TMain> window;
        const std::string path = c.writer.setUp(fixture, window);
        const std::string before = ReadFile(path);
        std::string told;
        {
            const FailingDisk disk(c.writer.disk(fixture), c.first | FailingDisk::NothingAfterAFault);
            told = Shown(fixture, [&] { (c.write ? c.write : c.writer.write)(fixture, *window); });
        }
        SetModalRunner<TDlgHighlight>(nullptr);
        ::chmod(c.writer.disk(fixture).c_str(), 0755);

        EXPECT_TRUE(ReadFile(path) != before) << "the disk took the old bytes back";
        EXPECT_TRUE(Contains(told, c.told)) << told;
        EXPECT_TRUE(Contains(told, "Input/output error")) << told;
        EXPECT_TRUE(Contains(told, "may be damaged")) << told;
    }
}

class SafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.InstallCompiler();
        window = fixture.Start();
        fixture.Boxes.Clear();
    }
    std::string Native(const std::string& relative) { return fixture.Install.Folder() + relative; }

    test::WorkbenchFixture fixture;
    std::unique_ptr<TMain> window;
};

// Linux allows names of up to 255 bytes; the temporary file beside them must fit as well.
TEST_F(SafeSaveTest, EveryNameTheFileSystemAllowsSaves)
{
    for (const size_t length : {241u, 242u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".bas";
        fixture.Install.WriteFile("work/.keep", "");
        fixture.AnswerDialog(Native("work/" + name));
        window->SynEdit->setText(QStringLiteral("Dim a"));
        window->SaveAs1->trigger();
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(Native("work/" + name)), "Dim a\r\n");
        EXPECT_FALSE(window->Modified);
        EXPECT_EQ(QDir(QString::fromStdString(Native("work"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QFile::remove(QString::fromStdString(Native("work/" + name)));
    }
}

// The flush of the temporary file fails: the source is left as it was, no temporary file stays,
// and the edit stays in the editor.
TEST_F(SafeSaveTest, AFailedFlushOfTheNewContentsLeavesTheSourceAsItWas)
{
    const std::string path = fixture.Install.WriteFile("work/pump.bas", "old text\r\n");
    fixture.AnswerDialog(path);
    window->Open1Click();
    window->SynEdit->setText(QStringLiteral("new text"));
    std::string told;
    {
        const FailingDisk disk(Native("work"), FailingDisk::FlushFails);
        told = Shown(fixture, [&] { window->Save1->trigger(); });
    }
    EXPECT_TRUE(Contains(told, "Cannot create file \"")) << told;
    EXPECT_TRUE(Contains(told, "Input/output error")) << told;
    EXPECT_EQ(ReadFile(path), "old text\r\n");
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(QDir(QString::fromStdString(Native("work"))).entryList(QDir::Files | QDir::Hidden), QStringList{"pump.bas"});
}

// A soft limit on the size of the files this process writes (ulimit -f), for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit limit = old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old {};
};

// Under a file-size limit a save of a bigger source fails like any other failed save: the program
// goes on, the user reads why, the edit stays in the editor, and no temporary file is left behind.
TEST_F(SafeSaveTest, ASaveBeyondTheFileSizeLimitFailsAndTheEditStays)
{
    const struct {
        const char* what;
        mode_t folderMode;  // 0555: the folder takes no temporary file, the save is written in place
    } cases[] = {{"through a temporary file", 0755}, {"in place", 0555}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fixture.Install.WriteFile("work/big.bas", "a = 1\r\n");
        fixture.AnswerDialog(path);
        window->Open1Click();
        // 148 kB under a limit of 128 kB.
        const std::string edited = RepeatedLines("big = big + 1 ' a long source", 148 * 1024);
        window->SynEdit->setText(QString::fromStdString(edited));
        ::chmod(Native("work").c_str(), c.folderMode);
        std::string told;
        {
            const FileSizeLimit limit(128 * 1024);
            told = Shown(fixture, [&] { window->Save1->trigger(); });
        }
        ::chmod(Native("work").c_str(), 0755);

        EXPECT_TRUE(Contains(told, "Cannot create file \"")) << told;
        EXPECT_TRUE(Contains(told, "big.bas\". File too large")) << told;
        EXPECT_TRUE(window->Modified);
        EXPECT_GT(FromQ(window->SynEdit->text()).size(), 140u * 1024u) << "the edit is gone";
        EXPECT_EQ(ReadFile(path), "a = 1\r\n");
        EXPECT_EQ(QDir(QString::fromStdString(Native("work"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"big.bas"});
        QFile::remove(QString::fromStdString(path));
    }
}

// A file with a second name is rewritten, so that both names see the save.
TEST_F(SafeSaveTest, AFileWithASecondNameIsSavedUnderBoth)
{
    const std::string path = fixture.Install.WriteFile("work/pump.bas", "old text\r\n");
    const std::string second = Native("elsewhere.bas");
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    fixture.AnswerDialog(path);
    window->Open1Click();
    window->SynEdit->setText(QStringLiteral("new text"));
    window->Save1->trigger();

    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(path), "new text\r\n");
    EXPECT_EQ(ReadFile(second), "new text\r\n");
    EXPECT_EQ(StatOf(path).st_ino, StatOf(second).st_ino);
    EXPECT_EQ(StatOf(path).st_nlink, 2u);
}

// A settings file mounted on its own (as containers do) cannot be replaced by a rename: every
// change is written into the file itself.
TEST_F(SafeSaveTest, ASettingsFileMountedOnItsOwnTakesEveryChange)
{
    const std::string settings = fixture.Install.RegistryPath();
    const ino_t inode = StatOf(settings).st_ino;
    const std::string source = fixture.Install.WriteFile("work/pump.bas", "a = 1\r\n");
    {
        const FailingDisk disk(fixture.Install.Folder(), FailingDisk::FilesMountedAlone);
        fixture.AnswerDialog(source);
        window->Open1Click();
    }
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(StatOf(settings).st_ino, inode);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Kelmora\\Compiler", false));
    EXPECT_EQ(registry.ReadString("path"), fixture.Install.FolderText() + "work\\");
}

// Settings kept with the other dotfiles: the settings file is a link to a file not yet made. The
// first start makes that file, the link stays, and the window opens on the sample.
TEST(FirstStartThroughALink, TheLinksTargetIsMadeAndTheSampleOpens)
{
    test::TempInstallation install;
    const std::string dotfiles = install.Folder() + "dotfiles";
    QDir().mkpath(QString::fromStdString(dotfiles));
    ASSERT_EQ(::symlink((dotfiles + "/registry.reg").c_str(), install.RegistryPath().c_str()), 0);
    test::MessageRecorder boxes;
    SetCommandLine({});

    SeedSettingsOnFirstStart();

    struct stat link {};
    ASSERT_EQ(::lstat(install.RegistryPath().c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_TRUE(Contains(ReadFile(dotfiles + "/registry.reg"), "Windows Registry Editor Version 5.00"));
    TMain window;
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(window.CompilerName, "Sample");
    EXPECT_EQ(window.InstallDir, FolderText(SampleInstallationFolder()));
}

}  // namespace
}  // namespace ulmar
