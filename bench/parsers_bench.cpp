// Times each file reader against merely reading and splitting the same file into lines, and
// prints the ratio. A reader should stay within 3 times the plain split.
//
//   parsers_bench [repeats]     (default 5; the best run of each counts)
#include <algorithm>
#include <chrono>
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

namespace {

using namespace ulmar;
namespace fs = std::filesystem;

constexpr int CompiledLines = 100000;
constexpr int SymbolLines = 20000;
constexpr double Aim = 3.0;

// A compiled-code file: a CODEGEN line and a comment, value lists of 1 to 8 values for
// consecutive registers (every tenth with quoted texts), and named records at the end.
std::string MakeCompiledFile()
{
    std::string text = "CODEGEN: 3\r\n// compiled macro\r\n";
    int reg = 1000;
    const int named = 26;
    for (int line = 2; line < CompiledLines - named; ++line) {
        const int values = 1 + line % 8;
        text += std::to_string(reg) + ": ";
        for (int v = 0; v < values; ++v) {
            // Quoted values are separated by white space: a comma after a closing quote would
            // start a value of its own.
            if (line % 10 == 0) text += std::string(v > 0 ? " " : "") + "\"T" + std::to_string(v) + " x\"";
            else text += (v > 0 ? ", " : "") + std::to_string((reg + v) * 37 % 65536);
        }
        text += "\r\n";
        reg += values;
    }
    for (int i = 0; i < named; ++i) text += std::string(1, char('A' + i)) + ": \"Record " + std::to_string(i) + "\"\r\n";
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

// The best of `repeats` runs of `run`, in milliseconds; `after` runs untimed after each.
double BestMs(int repeats, const std::function<void()>& run, const std::function<void()>& after = [] {})
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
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
    const std::vector<std::string> lines = LoadTextLines(path);
    if (lines.empty()) return;
    TKelParseVersion version(lines[0]);
    Sink += version.Version.size();
    TKelParseTreeNodes reader;
    std::vector<std::string> groups;
    for (size_t i = 1; i < lines.size(); ++i) {
        groups.clear();
        const auto record = reader.ParseSymbol(lines[i], groups);
        Sink += record->Label.size();
        for (std::string path : groups) {
            while (path != "]" && !path.empty()) Sink += reader.NextGroup(path).size();
        }
    }
}

// Prints one reader's line; returns the time of the plain split.
double Report(const char* reader, const fs::path& path, int lines, int repeats, const std::function<void()>& run,
              const std::function<void()>& after = [] {})
{
    const std::string file = path.string();
    std::vector<std::string> split_lines;
    const double split = BestMs(repeats, [&] { split_lines = LoadTextLines(file); }, [&] {
        Sink += split_lines.size();
        split_lines.clear();
    });
    const double read = BestMs(repeats, run, after);
    const double ratio = read / split;
    std::printf("%-20s %7d lines %9zu bytes  reader %8.2f ms  split %7.2f ms  ratio %5.2f  %s\n", reader, lines,
                static_cast<size_t>(fs::file_size(path)), read, split, ratio, ratio <= Aim ? "ok" : "SLOWER THAN AIM");
    return split;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = fs::temp_directory_path() / ("ulmar-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path compiled = dir / "macro.cmp";
    const fs::path symbols = dir / "symbols.txt";
    WriteFile(compiled, MakeCompiledFile());
    WriteFile(symbols, MakeSymbolsFile());

    std::printf("best of %d runs; ratio = reader time / time to read and split the file into lines (aim <= %.0f)\n",
                repeats, Aim);
    TCompiledImage image;
    const double split = Report("TKelParseCompiled", compiled, CompiledLines, repeats, [&] { ReadCompiled(compiled.string(), image); },
           [&] { image.clear(); });
    Report("TKelParseTreeNodes", symbols, SymbolLines, repeats, [&] { ReadSymbols(symbols.string()); });

    // What any reader producing this image must spend at least: the split, then a tree of the
    // same entries built from ready texts in key order.
    { TKelParseCompiled reader(compiled.string(), image); }
    const std::vector<std::pair<std::string, std::string>> entries(image.begin(), image.end());
    image.clear();
    const double build = BestMs(repeats, [&] {
        image = TCompiledImage::FromOrdered(std::vector<TCompiledImage::value_type>(entries));
    }, [&] { image.clear(); });
    std::printf("%-20s %7zu image entries: building the tree alone %.2f ms; split + tree = %.2f x the split\n",
                "  floor", entries.size(), build, (split + build) / split);

    fs::remove_all(dir);
    return Sink == 0 ? 1 : 0;
}
