// Big files in the real main window, each next to the least a bare widget does with the same data:
//   - a symbols file of 200,000 records: the start-up's symbol trees, a change of compiler and the
//     close of the window, against bare QTreeWidgets built, sorted and cleared with the same items
//     (the start-up: build and sort; the change of compiler: clear, build and sort; the close:
//     clear);
//   - symbols files of 200,000 records in four shapes: no groups, and one group path each among
//     40 x 50, 200 x 200 and 40 x 997 groups, against bare QTreeWidgets built and sorted with the
//     same items (a window that slowed with the number of groups beside each other shows here);
//   - a source of 5 MB opened through File | Open, against a bare QsciScintilla with the same
//     highlighter given the file's text in one call;
//   - the memory a source of 20 MB leaves behind once it is open, against that bare editor's, and
//     the whole process's memory then, against a process that holds the bare editor alone (each
//     measured in a fresh process of its own, so that neither inherits the other's heap).
// Each time is the median of several rounds, the workbench and the floor in turn, with the lowest
// and highest value; the ratio is that of the medians.
//
//   bigfile_bench [--rounds N] [--symbols N] [--megabytes N] [--memory-megabytes N]
//                 [--only trees|shapes|open|memory]
//                 (defaults 5, 200000, 5 and 20, every measurement)
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Fixtures.h"
#include "Workbench.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "workbench/Main.h"
#include "workbench/SyntaxHighlighter.h"

namespace {

using namespace ulmar;
using bench::Describe;
using bench::Figures;
using bench::Settle;
using bench::Summarise;

// ---------------------------------------------------------------- the files

// A symbols file of `count` records in no particular order: labels of mixed case, 2,000 groups of
// two levels, every fourth record in a second group as well.
std::string SymbolsFile(int count)
{
    static const char* const stems[] = {"Pump", "flow", "Tank", "valve", "Alarm", "setPoint", "Level", "temp"};
    std::string text = "Symbols V2.10\r\n";
    text.reserve(static_cast<size_t>(count) * 70);
    for (int i = 0; i < count; ++i) {
        const unsigned k = (static_cast<unsigned>(i) * 2654435761u) % static_cast<unsigned>(count);
        text += std::to_string(1000 + i) + " I_RW " + stems[k % 8] + "_" + std::to_string(k / 8) + " [Group" +
                std::to_string(k % 40) + ".Sub" + std::to_string(k / 40 % 50) + "]";
        if (k % 4 == 0) text += " [Common.Set" + std::to_string(k % 20) + "]";
        text += " a register of the meter\r\n";
    }
    return text;
}

// A macro source of about `bytes`, with comments, strings, numbers, keywords and a few characters
// of the code page's upper half, its lines ended by CR LF.
std::string SourceFile(size_t bytes)
{
    static const char* const lines[] = {
        "' the pump's speed follows the level \x93" "as set\x94" " by the operator\r\n",
        "    Speed = Speed + 1 ' one step more\r\n",
        "    If Level > 1200 Then Alarm = 1\r\n",
        "    Text$ = \"Niveau \xe9lev\xe9 \x80\" + 0x1F\r\n",
        "/* a comment over\r\n   two lines */ Total = Total + Pump\r\n",
        "#define LIMIT 4095\r\n",
    };
    std::string text;
    text.reserve(bytes + 100);
    for (size_t i = 0; text.size() < bytes; ++i) text += lines[i % std::size(lines)];
    return text;
}

// A symbols file of `count` records, each in one group of `top` x `sub` groups (none when top is
// 0), spread over them in no particular order.
struct Shape {
    const char* name;
    int top;
    int sub;
};

std::string ShapedSymbolsFile(int count, const Shape& shape)
{
    static const char* const stems[] = {"Pump", "flow", "Tank", "valve", "Alarm", "setPoint", "Level", "temp"};
    std::string text = "Symbols V2.10\r\n";
    text.reserve(static_cast<size_t>(count) * 60);
    for (int i = 0; i < count; ++i) {
        const unsigned k = (static_cast<unsigned>(i) * 2654435761u) % static_cast<unsigned>(count);
        text += std::to_string(1000 + i) + " I_RW " + stems[k % 8] + "_" + std::to_string(k / 8);
        if (shape.top > 0)
            text += " [Group" + std::to_string(k % static_cast<unsigned>(shape.top)) + ".Sub" +
                    std::to_string(k / static_cast<unsigned>(shape.top) % static_cast<unsigned>(shape.sub)) + "]";
        text += " a register of the meter\r\n";
    }
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---------------------------------------------------------------- the floor of the trees

// The items of both trees as a bare program would make them: each record's caption under the
// alphabetic root, and under the last group of each of its paths.
struct BareItems {
    struct Group {
        QString caption;
        int parent;  // -1: the root
    };
    struct Record {
        QString caption;
        std::vector<int> groups;  // the last group of each path
    };
    std::vector<Group> groups;
    std::vector<Record> records;
};

BareItems ReadBareItems(const std::string& text)
{
    BareItems items;
    std::map<std::pair<int, std::string>, int> known;
    size_t index = 0;
    ForEachTextLine(text, NulByte::EndsText, [&](const char* line, size_t length) {
        if (index++ == 0) return;
        std::vector<std::string> words;
        std::string word;
        for (size_t i = 0; i <= length; ++i) {
            if (i == length || line[i] == ' ') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += line[i];
            }
        }
        BareItems::Record record{ToQ(words.at(2)), {}};
        for (size_t w = 3; w < words.size() && words[w][0] == '['; ++w) {
            int parent = -1;
            std::string path = words[w].substr(1, words[w].size() - 2);
            for (size_t start = 0; start <= path.size();) {
                const size_t dot = std::min(path.find('.', start), path.size());
                const std::string component = path.substr(start, dot - start);
                const auto [at, added] = known.emplace(std::make_pair(parent, component), static_cast<int>(items.groups.size()));
                if (added) items.groups.push_back({ToQ(component), parent});
                parent = at->second;
                start = dot + 1;
            }
            record.groups.push_back(parent);
        }
        items.records.push_back(std::move(record));
    });
    return items;
}

// Two bare trees, shown as the window shows its trees.
class BareTrees {
public:
    BareTrees(const BareItems& items, QSize size) : Items(items)
    {
        for (QTreeWidget* tree : {&Functional, &Alphabetic}) {
            tree->setHeaderHidden(true);
            tree->resize(size);
        }
        Functional.show();
    }

    // Each root is filled before it joins its tree, so that its view does not follow every node.
    // Each caption is made anew and held by the items alone, as the window's are, so that the
    // clear frees the captions with the items.
    void Build()
    {
        auto* functional = new QTreeWidgetItem(QStringList{QStringLiteral("Test")});
        auto* alphabetic = new QTreeWidgetItem(QStringList{QStringLiteral("Test")});
        std::vector<QTreeWidgetItem*> groups(Items.groups.size(), nullptr);
        const std::function<QTreeWidgetItem*(int)> group = [&](int g) -> QTreeWidgetItem* {
            if (g < 0) return functional;
            if (!groups[g]) groups[g] = new QTreeWidgetItem(group(Items.groups[g].parent), QStringList{Own(Items.groups[g].caption)});
            return groups[g];
        };
        for (const BareItems::Record& record : Items.records) {
            const QStringList caption{Own(record.caption)};
            new QTreeWidgetItem(alphabetic, caption);
            for (int g : record.groups) new QTreeWidgetItem(group(g), caption);
        }
        Functional.addTopLevelItem(functional);
        Alphabetic.addTopLevelItem(alphabetic);
        Functional.sortItems(0, Qt::AscendingOrder);
        Alphabetic.sortItems(0, Qt::AscendingOrder);
        functional->setExpanded(true);
        alphabetic->setExpanded(true);
    }

    void Clear()
    {
        Functional.clear();
        Alphabetic.clear();
    }

private:
    static QString Own(const QString& caption) { return QString(caption.constData(), caption.size()); }

    const BareItems& Items;
    QTreeWidget Functional;
    QTreeWidget Alphabetic;
};

template <typename Work>
double Seconds(Work&& work)
{
    Settle();
    QElapsedTimer clock;
    clock.start();
    work();
    Settle();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void PrintLine(const char* what, const Figures& mine, const Figures& floor, const char* unit = "s")
{
    std::printf("  %-22s %s %s   floor %s %s   ratio %.2f\n", what, Describe(mine, "%.3f").c_str(), unit,
                Describe(floor, "%.3f").c_str(), unit, floor.median > 0 ? mine.median / floor.median : 0.0);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the symbol trees

// Three compilers: A and B with a big symbols file each, and Small, whose file holds its version
// line alone, for the start-up without the trees.
void WriteSettings(test::TempInstallation& install, const std::string& selected)
{
    std::string keys;
    for (const char* name : {"A", "B", "Small"}) {
        std::string key = test::WorkbenchFixture::DefaultCompilerKey();
        const std::string from = "symbols.txt";
        key.replace(key.find(from), from.size(), std::string(name) + ".txt");
        keys += std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\") + name + "]\r\n" + key + "\r\n";
    }
    install.WriteSettings(install.DefaultSettings(selected), keys);
}

QAction* CompilerItem(TMain& window, const char* name)
{
    for (QAction* item : window.CompilerGroup->actions())
        if (item->text() == QLatin1String(name)) return item;
    std::fprintf(stderr, "no compiler item %s\n", name);
    std::exit(1);
}

void MeasureTrees(int rounds, int count)
{
    test::TempInstallation install;
    const std::string symbols = SymbolsFile(count);
    install.WriteFile("config/A.txt", symbols);
    install.WriteFile("config/B.txt", symbols);
    install.WriteFile("config/Small.txt", "Symbols V2.10\r\n");
    const BareItems items = ReadBareItems(symbols);
    std::printf("Symbols file of %d records (%.1f MB), %d rounds, median (lowest - highest):\n", count,
                static_cast<double>(symbols.size()) / 1e6, rounds);

    std::vector<double> startUp, startUpSmall, change, close;
    std::vector<double> floorBuild, floorChange, floorClear;
    QSize treeSize;
    for (int round = 0; round < rounds; ++round) {
        WriteSettings(install, "Small");
        {
            std::unique_ptr<TMain> window;
            startUpSmall.push_back(Seconds([&] { window = std::make_unique<TMain>(); }));
        }
        WriteSettings(install, "A");
        std::unique_ptr<TMain> window;
        startUp.push_back(Seconds([&] { window = std::make_unique<TMain>(); }));
        if (window->TreeView2->topLevelItem(0)->childCount() != count) {
            std::fprintf(stderr, "the alphabetic listing holds %d of %d symbols\n",
                         window->TreeView2->topLevelItem(0)->childCount(), count);
            std::exit(1);
        }
        treeSize = window->TreeView1->size();
        QAction* other = CompilerItem(*window, "B");
        change.push_back(Seconds([&] { other->trigger(); }));
        close.push_back(Seconds([&] { window->close(); }));
        window.reset();
        Settle();

        BareTrees bare(items, treeSize);
        floorBuild.push_back(Seconds([&] { bare.Build(); }));
        floorChange.push_back(Seconds([&] {
            bare.Clear();
            bare.Build();
        }));
        floorClear.push_back(Seconds([&] { bare.Clear(); }));
    }
    std::vector<double> trees;
    for (int round = 0; round < rounds; ++round) trees.push_back(startUp[round] - startUpSmall[round]);
    std::printf("  %-22s %s s (without the trees %s s)\n", "start-up", Describe(Summarise(startUp), "%.3f").c_str(),
                Describe(Summarise(startUpSmall), "%.3f").c_str());
    PrintLine("start-up, its trees", Summarise(trees), Summarise(floorBuild));
    PrintLine("change of compiler", Summarise(change), Summarise(floorChange));
    PrintLine("close", Summarise(close), Summarise(floorClear));
}

// The start-up's trees for each shape: the start-up with the file less the start-up without it.
void MeasureShapes(int rounds, int count)
{
    static const Shape shapes[] = {{"no groups", 0, 0}, {"40 x 50 groups", 40, 50}, {"200 x 200 groups", 200, 200},
                                   {"40 x 997 groups", 40, 997}};
    std::printf("Symbols files of %d records by shape, the start-up's trees, %d rounds, median (lowest - highest):\n",
                count, rounds);
    for (const Shape& shape : shapes) {
        test::TempInstallation install;
        const std::string symbols = ShapedSymbolsFile(count, shape);
        install.WriteFile("config/A.txt", symbols);
        install.WriteFile("config/Small.txt", "Symbols V2.10\r\n");
        const BareItems items = ReadBareItems(symbols);
        std::vector<double> trees, floor;
        for (int round = 0; round < rounds; ++round) {
            WriteSettings(install, "Small");
            double without = 0;
            {
                std::unique_ptr<TMain> window;
                without = Seconds([&] { window = std::make_unique<TMain>(); });
            }
            WriteSettings(install, "A");
            QSize treeSize;
            {
                std::unique_ptr<TMain> window;
                trees.push_back(Seconds([&] { window = std::make_unique<TMain>(); }) - without);
                treeSize = window->TreeView1->size();
            }
            Settle();
            BareTrees bare(items, treeSize);
            floor.push_back(Seconds([&] { bare.Build(); }));
        }
        PrintLine(shape.name, Summarise(trees), Summarise(floor));
    }
}

// ---------------------------------------------------------------- the source

// A bare editor as the window's: the same highlighter and font, UTF-8, the same size, shown.
class BareEditor {
public:
    explicit BareEditor(QSize size)
    {
        Editor.setLexer(&Lexer);
        QFont font(QStringLiteral("Courier New"));
        font.setPixelSize(13);
        font.setStyleHint(QFont::TypeWriter);
        Lexer.SetEditorFont(font);
        Editor.setUtf8(true);
        Editor.resize(size);
        Editor.show();
    }
    void Open(const std::string& path) { Editor.setText(ToQ(LoadTextBytes(path))); }
    void Clear() { Editor.clear(); }
    qsizetype Length() const { return Editor.length(); }

private:
    SyntaxHighlighter Lexer;
    QsciScintilla Editor;
};

void StartWindowWithoutSymbols(test::TempInstallation& install)
{
    install.WriteFile("config/Small.txt", "Symbols V2.10\r\n");
    WriteSettings(install, "Small");
}

void OpenInWindow(TMain& window, const std::string& nativePath)
{
    SetFileDialogAnswerer([nativePath](TFileDialog&, std::string& chosen) {
        chosen = nativePath;
        return true;
    });
    window.Open1Click();
    SetFileDialogAnswerer(nullptr);
}

void MeasureOpen(int rounds, size_t megabytes)
{
    test::TempInstallation install;
    StartWindowWithoutSymbols(install);
    const std::string source = SourceFile(megabytes * 1000 * 1000);
    const std::string path = install.WriteFile("work/big.bas", source);
    std::printf("Source of %.1f MB, %d rounds, median (lowest - highest):\n", static_cast<double>(source.size()) / 1e6,
                rounds);

    TMain window;
    BareEditor bare(window.SynEdit->size());
    std::vector<double> mine, floor;
    for (int round = 0; round < rounds; ++round) {
        window.NewFile();
        mine.push_back(Seconds([&] { OpenInWindow(window, path); }));
        if (window.SynEdit->lines() < 1000) {
            std::fprintf(stderr, "the source did not open\n");
            std::exit(1);
        }
        bare.Clear();
        floor.push_back(Seconds([&] { bare.Open(path); }));
    }
    PrintLine("open", Summarise(mine), Summarise(floor));
}

// ---------------------------------------------------------------- memory, in a process of its own

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The child: opens the file in the window or in a bare editor and prints the resident memory it
// gained and the process's whole resident memory after it. The bare editor beside a window
// ("bare") gives the floor of the gain; the bare editor alone in its process ("bare-alone") that
// of the whole.
int MemoryChild(const std::string& which, const std::string& path)
{
    if (which == "bare-alone") {
        BareEditor bare(QSize(1000, 700));
        Settle();
        const long before = ResidentBytes();
        bare.Open(path);
        Settle();
        std::printf("%ld %ld\n", ResidentBytes() - before, ResidentBytes());
        return 0;
    }
    test::TempInstallation install;
    StartWindowWithoutSymbols(install);
    TMain window;
    Settle();
    long before = 0;
    if (which == "window") {
        before = ResidentBytes();
        OpenInWindow(window, path);
    } else {
        BareEditor bare(window.SynEdit->size());
        Settle();
        before = ResidentBytes();
        bare.Open(path);
        Settle();
        std::printf("%ld %ld\n", ResidentBytes() - before, ResidentBytes());
        return 0;
    }
    Settle();
    std::printf("%ld %ld\n", ResidentBytes() - before, ResidentBytes());
    return 0;
}

// The child's two figures, in MB: the gain and the whole.
std::pair<double, double> ChildMegabytes(const QString& program, const std::string& which, const std::string& path)
{
    QProcess child;
    child.start(program, {QStringLiteral("--memory-child"), QString::fromStdString(which), QString::fromStdString(path)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the memory child failed: %s\n", child.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) {
        std::fprintf(stderr, "the memory child printed no figures\n");
        std::exit(1);
    }
    return {figures[0].toDouble() / 1e6, figures[1].toDouble() / 1e6};
}

void MeasureMemory(int rounds, size_t megabytes, const QString& program)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/big.bas";
    const std::string source = SourceFile(megabytes * 1000 * 1000);
    WriteFile(path, source);
    std::printf("Source of %.1f MB, memory, %d rounds, median (lowest - highest):\n",
                static_cast<double>(source.size()) / 1e6, rounds);
    std::vector<double> mine, floor, mineWhole, floorWhole;
    for (int round = 0; round < rounds; ++round) {
        const auto [gain, whole] = ChildMegabytes(program, "window", path);
        mine.push_back(gain);
        mineWhole.push_back(whole);
        floor.push_back(ChildMegabytes(program, "bare", path).first);
        floorWhole.push_back(ChildMegabytes(program, "bare-alone", path).second);
    }
    PrintLine("left by the open", Summarise(mine), Summarise(floor), "MB");
    PrintLine("the whole process", Summarise(mineWhole), Summarise(floorWhole), "MB");
}

int Option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

std::string Word(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    SetCommandLine({});
    // Each window's start names missing files of its installation; they have nothing to do with
    // what is measured, and the benchmark runs unattended.
    SetMessageAnswerer([](const MessageRecord&) { return static_cast<int>(mrNo); });
    if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0) return MemoryChild(argv[2], argv[3]);

    const int rounds = Option(argc, argv, "--rounds", 5);
    const std::string only = Word(argc, argv, "--only");
    const auto wanted = [&only](const char* name) { return only.empty() || only == name; };
    if (wanted("trees")) MeasureTrees(rounds, Option(argc, argv, "--symbols", 200000));
    if (wanted("shapes")) MeasureShapes(rounds, Option(argc, argv, "--symbols", 200000));
    if (wanted("open")) MeasureOpen(rounds, static_cast<size_t>(Option(argc, argv, "--megabytes", 5)));
    if (wanted("memory"))
        MeasureMemory(std::max(3, rounds / 2), static_cast<size_t>(Option(argc, argv, "--memory-megabytes", 20)),
                      QCoreApplication::applicationFilePath());
    return 0;
}
