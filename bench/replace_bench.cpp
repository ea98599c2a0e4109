// Replace All in the real main window's editor: a source of about 5 MB holding 74,000 matches,
// replaced from its start through the replace dialog's handler. Prints the time it took and that
// of its Undo, and checks that every match was replaced.
//
//   replace_bench [matches] [megabytes]     (defaults 74000 and 5)
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fixtures.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "workbench/FindDialogs.h"
#include "workbench/Main.h"

namespace {

using namespace ulmar;

// Lines of a source of about `bytes`, the matches spread evenly over them.
std::vector<std::string> Source(int matches, size_t bytes)
{
    const std::string plain = "    Speed = Speed + 1 ' a line of the macro that matches nothing";
    const std::string matching = "    Total = Total + Pump ' a line of the macro with one match";
    const size_t lines = std::max<size_t>(static_cast<size_t>(matches), bytes / (plain.size() + 1));
    std::vector<std::string> source;
    source.reserve(lines);
    for (size_t i = 0; i < lines; ++i) {
        const bool match = (i + 1) * static_cast<size_t>(matches) / lines > i * static_cast<size_t>(matches) / lines;
        source.push_back(match ? matching : plain);
    }
    return source;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    const int matches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 74000;
    const size_t megabytes = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 5;

    test::TempInstallation installation;
    installation.WriteSettings(installation.DefaultSettings());
    // The settings name no compiler; the box that says so has nothing to do with the editor.
    SetMessageAnswerer([](const MessageRecord&) { return static_cast<int>(mrNo); });
    SetCommandLine({});

    TMain main;
    main.SetSourceLines(Source(matches, megabytes * 1000 * 1000));
    const qsizetype size = main.EditorText().size();
    main.SetCaret(1, 1);
    main.ReplaceDialog1->SetFindText("Pump");
    main.ReplaceDialog1->SetReplaceText("Pump2");
    main.ReplaceDialog1->SetOptions(frDown | frReplaceAll | frMatchCase | frWholeWord);

    QElapsedTimer timer;
    timer.start();
    main.ReplaceDialog1Replace();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    const int left = main.EditorText().count(QStringLiteral("Pump2"));
    std::printf("Replace All of %d matches in a source of %.1f MB: %.3f s\n", matches,
                static_cast<double>(size) / 1e6, seconds);
    // Its Undo takes back every replacement in one step.
    timer.restart();
    main.Undo1Click();
    std::printf("Its Undo: %.3f s\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (left != matches) {
        std::fprintf(stderr, "replaced %d of %d matches\n", left, matches);
        return 1;
    }
    return 0;
}
