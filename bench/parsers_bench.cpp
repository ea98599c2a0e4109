// Times each file reader against merely reading and splitting the same file into lines, and
// prints the ratio, with the most memory each holds on the way. A reader should stay within 3
// times the plain split.
//
//   parsers_bench [repeats] [registers]     (default 5 and 1000000; the best run of each counts)
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "parsers/ParseCompiled.h"
#include "parsers/ParseTreeNodes.h"
#include "parsers/ParseVersion.h"
#include "parsers/TextLines.h"
#include "parsers/HeldMemory.h"

namespace {

using namespace ulmar;
namespace fs = std::filesystem;

constexpr int DefaultRegisters = 1000000;
constexpr int SymbolLines = 20000;
constexpr double Aim = 3.0;

// A compiled-code file: a CODEGEN line and a comment, value lists of 1 to 8 values for
// consecutive registers (every tenth with quoted texts), and named records at the end.
// Returns the file's text; `lines` is set to its number of lines.
std::string MakeCompiledFile(int registers, int& lines)
{
    std::string text = "CODEGEN: 3\r\n// compiled macro\r\n";
    const int first = 1000;
    const int named = 26;
    int reg = first;
    for (lines = 2; reg < first + registers - named; ++lines) {
        const int values = std::min(1 + lines % 8, first + registers - named - reg);
        text += std::to_string(reg) + ": ";
        for (int v = 0; v < values; ++v) {
            // Quoted values are separated by white space: a comma after a closing quote would
            // start a value of its own.
            if (lines % 10 == 0) text += std::string(v > 0 ? " " : "") + "\"T" + std::to_string(v) + " x\"";
            else text += (v > 0 ? ", " : "") + std::to_string((reg + v) * 37 % 65536);
        }
        text += "\r\n";
        reg += values;
    }
    for (int i = 0; i < named; ++i, ++lines)
        text += std::string(1, char('A' + i)) + ": \"Record " + std::to_string(i) + "\"\r\n";
    return text;
}

// A symbols file: the version line and one symbol per line with 0 to 2 group paths.
std::string MakeSymbolsFile()
{
    std::string text = "Symbols V2.10 (rev 3)\r\n";
    for (int i = 1; i < SymbolLines; ++i) {
        const std::string n = std::to_string(i);
        text += std::to_string(1000 + i) + " V_RW" + (i % 3 == 0 ? "_X" : "") + " Symbol" + n;
        if (i % 3 != 1) text += " [Setpoints.Alarm" + std::to_string(i % 17) + "]";
        if (i % 3 == 2) text += " [Outputs.Relay.R" + std::to_string(i % 5) + "]";
        text += " Description of symbol " + n + " with some words\r\n";
    }
    return text;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The processor time this thread has used, in milliseconds: on a busy machine the time the
// thread waits for a processor would swing the figures by more than the readers differ.
double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The best of `repeats` runs of `run`, in milliseconds; `after` runs untimed after each.
double BestMs(int repeats, const std::function<void()>& run, const std::function<void()>& after = [] {})
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double start = ThreadMs();
        run();
        best = std::min(best, ThreadMs() - start);
        after();
    }
    return best;
}

size_t Sink = 0;

// The image is handed back so that freeing it, the caller's business, stays out of the timing.
void ReadCompiled(const std::string& path, TCompiledImage& image)
{
    TKelParseCompiled reader(path, image);
    Sink += image.size();
}

// What loading a symbols file asks of the readers: the version line, then every symbol line
// with the walk through each of its group paths.
void ReadSymbols(const std::string& path)
{
    const std::string bytes = LoadFileBytes(path);
    TKelParseTreeNodes reader;
    std::vector<std::string> groups;
    bool first = true;
    ForEachTextLine(bytes, NulByte::EndsText, [&](const char* line, size_t length) {
        if (first) {
            first = false;
            Sink += TKelParseVersion(std::string(line, length)).Version.size();
            return;
        }
        groups.clear();
        const auto record = reader.ParseSymbol(line, length, groups);
        Sink += record->Label.size();
        for (std::string& path : groups) {  // each path moves into the walk, as into GroupWalk
            while (!TKelParseTreeNodes::PathEnded(path)) Sink += reader.NextGroup(path).size();
        }
    });
}

struct Run {
    double Ms;
    double PeakMb;  // the most memory held while it ran, beyond what was held before
};

// The best time of `repeats` runs, and the memory of the first.
Run Measure(int repeats, const std::function<void()>& run, const std::function<void()>& after)
{
    test::ResetPeak();
    const size_t before = test::HeldBytes();
    run();
    const double peak = static_cast<double>(test::PeakHeldBytes() - before) / 1e6;
    after();
    return Run{BestMs(repeats, run, after), peak};
}

// Prints one reader's line.
void Report(const char* reader, const fs::path& path, int lines, int repeats, const std::function<void()>& run,
            const std::function<void()>& after = [] {})
{
    const std::string file = path.string();
    std::vector<std::string> split_lines;
    const Run split = Measure(repeats, [&] { split_lines = LoadTextLines(file); }, [&] {
        Sink += split_lines.size();
        split_lines = std::vector<std::string>();
    });
    const Run read = Measure(repeats, run, after);
    const double ratio = read.Ms / split.Ms;
    std::printf("%-20s %7d lines %9zu bytes  reader %8.2f ms %6.1f MB  split %7.2f ms %6.1f MB  ratio %5.2f  %s\n",
                reader, lines, static_cast<size_t>(fs::file_size(path)), read.Ms, read.PeakMb, split.Ms,
                split.PeakMb, ratio, ratio <= Aim ? "ok" : "SLOWER THAN AIM");
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int registers = argc > 2 ? std::max(100, std::atoi(argv[2])) : DefaultRegisters;
    const fs::path dir = fs::temp_directory_path() / ("ulmar-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path compiled = dir / "macro.cmp";
    const fs::path symbols = dir / "symbols.txt";
    int compiledLines = 0;
    WriteFile(compiled, MakeCompiledFile(registers, compiledLines));
    WriteFile(symbols, MakeSymbolsFile());

    std::printf("processor time, best of %d runs; ratio = reader time / time to read and split the file into lines (aim <= %.0f);\n"
                "MB = the most memory held on the way (the reader's result included)\n",
                repeats, Aim);
    TCompiledImage image;
    Report("TKelParseCompiled", compiled, compiledLines, repeats, [&] { ReadCompiled(compiled.string(), image); },
           [&] { image.clear(); });
    Report("TKelParseTreeNodes", symbols, SymbolLines, repeats, [&] { ReadSymbols(symbols.string()); });
    { TKelParseCompiled reader(compiled.string(), image); }
    std::printf("%-20s %7zu registers and records in the image\n", "", image.size());

    fs::remove_all(dir);
    return Sink == 0 ? 1 : 0;
}
