#include "platform/Process.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ulmar {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// A run of backslashes at `i`; adds what it stands for to `arg` and returns the index after it.
size_t TakeBackslashes(const std::string& text, size_t i, std::string& arg)
{
    size_t end = i;
    while (end < text.size() && text[end] == '\\') ++end;
    const size_t count = end - i;
    if (end < text.size() && text[end] == '"') {
        arg.append(count / 2, '\\');
        if (count % 2 == 0) return end;  // the quote itself opens or closes a quoted part
        arg += '"';
        return end + 1;
    }
    arg.append(count, '\\');
    return end;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& parameters)
{
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false;
    bool quoted = false;
    size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        if (IsSeparator(c) && !quoted) {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == '\\') {
            i = TakeBackslashes(parameters, i, arg);
        } else if (c == '"' && quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
            arg += '"';
            i += 2;
        } else if (c == '"') {
            quoted = !quoted;
            ++i;
        } else {
            arg += c;
            ++i;
        }
    }
    if (inArg) args.push_back(arg);
    return args;
}

namespace {

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string WineProgram()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = JoinPath(dir.empty() ? "." : dir, "wine");
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        start = colon + 1;
    }
}

namespace {

// The machine a Windows program's PE header names (0 when the file has none that can be read).
unsigned PeMachine(int fd)
{
    unsigned char offset[4] = {0, 0, 0, 0};
    if (::pread(fd, offset, 4, 0x3C) != 4) return 0;
    const off_t pe = offset[0] | offset[1] << 8 | offset[2] << 16 | static_cast<off_t>(offset[3]) << 24;
    unsigned char header[6] = {0, 0, 0, 0, 0, 0};
    if (::pread(fd, header, 6, pe) != 6 || std::memcmp(header, "PE\0\0", 4) != 0) return 0;
    return header[4] | header[5] << 8;
}

// 0 with `windows` telling whether the file begins with "MZ" (and `windows32` whether it is a
// 32-bit one); a missing file gives its error. A file that cannot be read is left to the start
// to judge.
int InspectProgram(const std::string& path, bool& windows, bool& windows32)
{
    windows = windows32 = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? errno : 0;
    char head[2] = {0, 0};
    const ssize_t n = ::read(fd, head, 2);
    windows = n == 2 && head[0] == 'M' && head[1] == 'Z';
    constexpr unsigned kI386 = 0x14c;
    windows32 = windows && PeMachine(fd) == kI386;
    ::close(fd);
    return 0;
}

// The child starts with default signal handling, no blocked signals, no input, `output` as its
// standard output and error, and none of this process's other files.
int Spawn(const std::string& folder, const std::vector<std::string>& argv, int output, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The signal that ended the process, 0 when it ended by itself.
int WaitUntilEnded(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 0;
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// The program's output goes to an unnamed temporary file, not a pipe: the wait blocks, so a pipe
// that fills up would stop the program for good (and wine's server, which outlives the program,
// holds on to the output it inherited).
class OutputFile {
public:
    OutputFile() : File(std::tmpfile()) {}
    ~OutputFile()
    {
        if (File) std::fclose(File);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int Descriptor() const { return File ? fileno(File) : -1; }

    std::string Read() const
    {
        if (!File) return std::string();
        std::string text(kOutputKept, '\0');
        const ssize_t n = ::pread(fileno(File), text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }

private:
    std::FILE* File;
};

}  // namespace

ProcessOutcome RunHidden(const std::string& folder, const std::string& file, const std::string& parameters)
{
    ProcessOutcome outcome;
    const std::string nativeFolder = NativePath(folder);
    // The child changes to the folder before it starts the program, so the program's path must
    // not depend on the folder we are in.
    std::error_code ignored;
    const std::string program = std::filesystem::absolute(JoinPath(nativeFolder, NativePath(file)), ignored).string();
    bool windows = false;
    outcome.StartError = InspectProgram(program, windows, outcome.Windows32Bit);
    if (outcome.StartError) return outcome;

    std::vector<std::string> argv;
    const std::string wine = windows ? WineProgram() : "";
    outcome.NeedsWine = windows && wine.empty();
    if (!wine.empty()) argv.push_back(wine);
    argv.push_back(program);
    for (std::string& arg : SplitCommandLine(parameters)) argv.push_back(std::move(arg));

    const OutputFile output;
    pid_t pid = 0;
    outcome.StartError = Spawn(nativeFolder, argv, output.Descriptor(), pid);
    if (outcome.StartError) return outcome;
    outcome.NeedsWine = false;
    outcome.Signal = WaitUntilEnded(pid);
    outcome.Output = output.Read();
    return outcome;
}

bool WineCannotLoad32Bit(const ProcessOutcome& outcome)
{
    return outcome.Windows32Bit && outcome.Output.find("could not load kernel32.dll, status c0000135") != std::string::npos;
}

std::string SignalText(int signal)
{
    const char* name = ::strsignal(signal);
    return std::to_string(signal) + (name ? std::string(" (") + name + ")" : std::string());
}

}  // namespace ulmar
