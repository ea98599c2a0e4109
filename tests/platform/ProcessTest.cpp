// Running the installation's programs: argument splitting, working folder, waiting, errors.
#include <gtest/gtest.h>

#include <csignal>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace ulmar {
namespace {

using Args = std::vector<std::string>;

// One command line for SplitCommandLine and the argument list it must give.
struct SplitCase {
    std::string text;
    Args args;
};

TEST(SplitCommandLine, SplitsAsAWindowsProgramDoes)
{
    // In these C++ literals, quotes open and close runs inside one argument, so x"y z"w gives xy
    // zw, and "" inside quotes gives a quote. Backslashes count only before a quote: a\\"b c"
    // gives a\b c, with the pair halved and the quote opening a run. a\\\"b gives a\"b, where the
    // odd backslash makes the quote literal. a\\b keeps both backslashes. An unclosed quote runs
    // to the end of the text.
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"/O8192 compile.cmp", {"/O8192", "compile.cmp"}},
        {"-S config\\sym.txt  -g 3 ", {"-S", "config\\sym.txt", "-g", "3"}},
        {"a\tb", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"c:\\dir\\ next", {"c:\\dir\\", "next"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
    };
    // Streaming the text names the failing case.
    for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Programs run from an "install" folder inside a fresh temporary folder, which
        // QTemporaryDir removes when the fixture is destroyed.
        Install = Dir.path().toStdString() + "/install";
        std::filesystem::create_directory(Install);
        // Several tests replace PATH to control where wine is looked for; TearDown writes the
        // saved value back.
        if (const char* path = std::getenv("PATH")) SavedPath = path;
    }
    void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }

    static void WriteFile(const std::string& native, const std::string& bytes, mode_t mode)
    {
        // The temporary stream is flushed and closed at the end of the statement, before chmod
        // sets the mode.
        std::ofstream(native, std::ios::binary) << bytes;
        chmod(native.c_str(), mode);
    }
    static std::string ReadFile(const std::string& native)
    {
        std::ifstream in(native, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // A script that records its working folder and each argument in brackets into `record`.
    static std::string Recorder(const std::string& record)
    {
        // The record is written by a relative name, so it lands in the working folder that
        // RunHidden chose. The brackets make empty arguments and spaces visible, e.g. "[two
        // words]".
        return "#!/bin/sh\npwd > " + record + "\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> " + record +
               "; done\n";
    }
    // RunHidden takes the folder as FolderText gives it, not as a native path.
    std::string InstallText() const { return FolderText(Install); }
    // pwd prints the folder with its links resolved, so the expected text uses the canonical path
    // in case the temporary folder lies below a symbolic link.
    std::string Canonical(const std::string& native) const { return std::filesystem::canonical(native).string(); }

    QTemporaryDir Dir;
    std::string Install;
    std::string SavedPath;
};

TEST_F(ProcessTest, RunsInTheFolderWithTheArgumentsAndWaitsForTheEnd)
{
    // finished.txt is written only after a 0.3 s sleep, so it exists only if RunHidden waited for
    // the end. Exit code 3 checks that a nonzero exit is not a start error.
    WriteFile(Install + "/comp.exe",
              Recorder("seen.txt") + "/bin/sleep 0.3\necho done > finished.txt\nexit 3\n", 0755);

    // Two spaces give no empty argument, config\sym.txt keeps its backslash, and a\"b gives a"b.
    const int result = RunHidden(InstallText(), "comp.exe", "-S config\\sym.txt  -g 3 \"two words\" a\\\"b").StartError;

    EXPECT_EQ(result, 0) << "a program that ran counts as started, whatever its exit code";
    EXPECT_EQ(ReadFile(Install + "/seen.txt"),
              Canonical(Install) + "\n[-S]\n[config\\sym.txt]\n[-g]\n[3]\n[two words]\n[a\"b]\n");
    EXPECT_EQ(ReadFile(Install + "/finished.txt"), "done\n");
}

TEST_F(ProcessTest, EmptyParametersGiveNoArguments)
{
    WriteFile(Install + "/Bin2Hex.exe", Recorder("seen.txt"), 0755);
    EXPECT_EQ(RunHidden(InstallText(), "Bin2Hex.exe", "").StartError, 0);
    // Only the pwd line is recorded, with no bracketed line, so no empty argument was passed.
    EXPECT_EQ(ReadFile(Install + "/seen.txt"), Canonical(Install) + "\n");
}

struct FailureCase {
    const char* what;
    std::string folder;  // below the test folder
    std::string name;
    std::string contents;  // "" = no file
    // The mode chmod gives the written file.
    mode_t mode;
    // The number expected in StartError.
    int error;
};

TEST_F(ProcessTest, FailedStartsGiveTheSystemsErrorNumber)
{
    // The folder is never created, so no program at all can be found through PATH.
    setenv("PATH", (Dir.path().toStdString() + "/empty-bin").c_str(), 1);  // no wine on it
    const FailureCase cases[] = {
        {"missing file", "install", "comp.exe", "", 0, 2},
        {"missing folder", "nowhere", "comp.exe", "", 0, 2},
        {"not executable", "install", "plain.exe", "#!/bin/sh\nexit 0\n", 0644, 13},
        {"Windows program without wine", "install", "win.exe", std::string("MZ\x90\0\3\0", 6), 0755, 8},
    };
    for (const FailureCase& c : cases) {
        const std::string folder = Dir.path().toStdString() + "/" + c.folder;
        // A case with no contents writes nothing; in "missing folder" the folder itself was never
        // made.
        if (!c.contents.empty()) WriteFile(folder + "/" + c.name, c.contents, c.mode);
        EXPECT_EQ(RunHidden(FolderText(folder), c.name, "-g 3").StartError, c.error) << c.what;
    }
}

TEST_F(ProcessTest, TheOutcomeTellsTheSignalAndKeepsWhatWasPrinted)
{
    // More than a pipe holds: the program must still run to its end while it is waited for.
    WriteFile(Install + "/comp.exe",
              "#!/bin/sh\necho first >&2\nhead -c 300000 /dev/zero | tr '\\0' x\nkill -TERM $$\n", 0755);
    const ProcessOutcome outcome = RunHidden(InstallText(), "comp.exe", "");
    EXPECT_EQ(outcome.StartError, 0);
    EXPECT_EQ(outcome.Signal, SIGTERM);
    // Output is cut to kOutputKept bytes; it holds stderr as well as stdout, since "first" from
    // stderr comes before the x's.
    EXPECT_EQ(outcome.Output.size(), kOutputKept);
    EXPECT_EQ(outcome.Output.substr(0, 7), "first\nx");
    // SignalText gives the number and then the system's description in parentheses.
    EXPECT_EQ(SignalText(SIGTERM), "15 (Terminated)");

    WriteFile(Install + "/comp.exe", "#!/bin/sh\nexit 4\n", 0755);
    const ProcessOutcome quiet = RunHidden(InstallText(), "comp.exe", "");
    // A program that exits normally reports Signal 0, and one that prints nothing leaves Output
    // empty.
    EXPECT_EQ(quiet.Signal, 0);
    EXPECT_EQ(quiet.Output, "");
}

TEST_F(ProcessTest, WindowsProgramRunsThroughWineFromThePath)
{
    const std::string bin = Dir.path().toStdString() + "/bin";
    std::filesystem::create_directory(bin);
    WriteFile(bin + "/wine", Recorder("wine-seen.txt"), 0755);
    // The missing folder comes first, so the lookup must pass over it and find wine in the second
    // entry.
    setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
    WriteFile(Install + "/comp.exe", std::string("MZ\x90\0\3\0", 6), 0644);  // wine needs no execute bit

    EXPECT_EQ(RunHidden(InstallText(), "comp.exe", "-g 3").StartError, 0);
    // wine gets the program's full native path as its first argument, then the split parameters,
    // and runs in the install folder.
    EXPECT_EQ(ReadFile(Install + "/wine-seen.txt"),
              Canonical(Install) + "\n[" + Install + "/comp.exe]\n[-g]\n[3]\n");
}

}  // namespace
}  // namespace ulmar
