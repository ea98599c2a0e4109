// The symbol trees, the user variables of a compile and help from the trees.
#include <gtest/gtest.h>

#include <QMenu>

#include <functional>
#include <map>
#include <set>
#include <QTreeWidget>

#include "Workbench.h"
#include "parsers/ParseBreakpoints.h"
#include "parsers/MapClasses.h"
#include "platform/Application.h"
#include "platform/Text.h"
#include "platform/WinHelp.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/SymbolTree.h"

namespace ulmar {
namespace {

// The tree as text: one line per node, indented by depth.
std::string Outline(QTreeWidget* tree)
{
    std::string out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int depth) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + NodeCaption(node) + "\n";
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
}

QTreeWidgetItem* Find(QTreeWidget* tree, const std::string& caption)
{
    const auto found = tree->findItems(ToQ(caption), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

class SymbolTreesTest : public ::testing::Test {
protected:
    std::unique_ptr<TMain> Start(const std::string& symbols)
    {
        fixture.Install.WriteFile("config/symbols.txt", symbols);
        auto window = fixture.Start();
        return window;
    }
    test::WorkbenchFixture fixture;
};

TEST_F(SymbolTreesTest, SymbolsGoUnderTheirGroupsAndAllUnderTheAlphabeticRoot)
{
    auto window = Start("Symbols V2.10\r\n"
                        "20 V_RW zeta [A.B] [C] Two paths\r\n"
                        "10 V_RW Alpha [A.D] One path\r\n"
                        "30 V_R beta [a] Lower-case group\r\n"
                        "40 V_R Loose No path\r\n");
    EXPECT_EQ(window->SymbolsVersion, "2.10");
    EXPECT_FALSE(window->Compiled);
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  a\n    beta\n  A\n    B\n      zeta\n    D\n      Alpha\n  C\n    zeta\n");
    EXPECT_EQ(Outline(window->TreeView2), "Test\n  Alpha\n  beta\n  Loose\n  zeta\n");
    EXPECT_TRUE(window->TreeView1->topLevelItem(0)->isExpanded());
}

TEST_F(SymbolTreesTest, AccentedNamesSortWithTheirLetters)
{
    // Windows-1252 names: "\xc9" is E acute, "\xe9" e acute, "\xd6" O diaeresis.
    auto window = Start("V1\r\n"
                        "1 V_RW Zeta [G] z\r\n"
                        "2 V_RW \xc9t\xe9 [G] summer\r\n"
                        "3 V_RW Eagle [G] bird\r\n"
                        "4 V_RW Fox [G] animal\r\n"
                        "5 V_RW \xe9t\xe9 [G] lower\r\n"
                        "6 V_RW \xd6l [G] oil\r\n"
                        "7 V_RW Ox [G] animal\r\n");
    EXPECT_EQ(Outline(window->TreeView2),
              "Test\n  Eagle\n  \xe9t\xe9\n  \xc9t\xe9\n  Fox\n  \xd6l\n  Ox\n  Zeta\n");
}

// Case decides only between captions that are otherwise equal (the lower-case one first); signs
// come before digits, digits before letters, and digits compare one by one. Equal captions keep
// the order of the file, and groups sort in among the symbols beside them.
TEST_F(SymbolTreesTest, CaptionsSortByTheLocaleWithLowerCaseFirstAndEqualCaptionsInFileOrder)
{
    auto window = Start("V1\r\n"
                        "1 V_RW B [G] x\r\n"
                        "2 V_RW ab [G] x\r\n"
                        "3 V_RW Same [G] first\r\n"
                        "4 V_RW A [G] x\r\n"
                        "5 V_RW 9 [G] x\r\n"
                        "6 V_RW _x [G] x\r\n"
                        "7 V_RW Ab [G] x\r\n"
                        "8 V_RW b [G.Sub] x\r\n"
                        "9 V_RW Same [G] second\r\n"
                        "10 V_RW a [G] x\r\n"
                        "11 V_RW 10 [G] x\r\n"
                        "12 V_RW Same [G.Sub] third\r\n"
                        "13 V_RW sub [G] x\r\n");
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  G\n    _x\n    10\n    9\n    a\n    A\n    ab\n    Ab\n    B\n"
                                          "    Same\n    Same\n    sub\n    Sub\n      b\n      Same\n");
    EXPECT_EQ(Outline(window->TreeView2), "Test\n  _x\n  10\n  9\n  a\n  A\n  ab\n  Ab\n  b\n  B\n  Same\n  Same\n  Same\n  sub\n");
    std::vector<std::string> registers;
    const QTreeWidgetItem* root = window->TreeView2->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (NodeCaption(root->child(i)) == "Same") registers.push_back(NodeRecord(root->child(i))->Register);
    EXPECT_EQ(registers, (std::vector<std::string>{"3", "9", "12"}));
}

// A component equal to the label of a symbol beside it leads into that symbol's node; of a group
// and a symbol of the same caption, the one made first is the way on.
TEST_F(SymbolTreesTest, APathGoesOnAtTheFirstNodeOfItsCaptionGroupOrSymbol)
{
    auto window = Start("V1\r\n"
                        "1 V_RW B [A] a symbol B\r\n"
                        "2 V_RW C [A.B] under the symbol\r\n"
                        "3 V_RW x [A.D] a group D\r\n"
                        "4 V_RW D [A] a symbol D after it\r\n"
                        "5 V_RW y [A.D] into the group\r\n");
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  A\n    B\n      C\n    D\n      x\n      y\n    D\n");
    EXPECT_EQ(NodeRecord(Find(window->TreeView1, "B"))->Register, "1");
}

// Files of many groups beside each other give the same trees as files of few: every record under
// its groups, each group made once, everything in caption order. (Captions of lower-case letters
// and digits of one length sort by the locale as by their bytes, so the expected trees are sorted
// here by their bytes.)
TEST_F(SymbolTreesTest, EveryShapeOfGroupsGivesTheSameTrees)
{
    struct Shape {
        int top;  // 0: no groups
        int sub;
        int count;
    };
    const Shape shapes[] = {{0, 0, 500}, {40, 50, 4000}, {200, 200, 4000}, {40, 997, 4000}, {3, 2, 60}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.top) + " x " + std::to_string(shape.sub));
        const auto padded = [](const char* letter, int number, int width) {
            std::string digits = std::to_string(number);
            return letter + std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
        };
        std::string file = "V1\r\n";
        std::map<std::string, std::map<std::string, std::set<std::string>>> groups;
        std::set<std::string> labels;
        for (int i = 0; i < shape.count; ++i) {
            const int k = static_cast<int>(static_cast<uint64_t>(i) * 2654435761u % static_cast<uint64_t>(shape.count));
            const std::string label = padded("v", k, 5);
            file += std::to_string(i) + " V_RW " + label;
            labels.insert(label);
            if (shape.top > 0) {
                const std::string group = padded("g", k % shape.top, 3), sub = padded("s", k / shape.top % shape.sub, 3);
                file += " [" + group + "." + sub + "]";
                groups[group][sub].insert(label);
            }
            file += " x\r\n";
        }
        std::string functional = "Test\n", alphabetic = "Test\n";
        for (const auto& [group, subs] : groups) {
            functional += "  " + group + "\n";
            for (const auto& [sub, members] : subs) {
                functional += "    " + sub + "\n";
                for (const std::string& label : members) functional += "      " + label + "\n";
            }
        }
        for (const std::string& label : labels) alphabetic += "  " + label + "\n";

        auto window = Start(file);
        EXPECT_EQ(Outline(window->TreeView1), functional);
        EXPECT_EQ(Outline(window->TreeView2), alphabetic);
    }
}

// Closing the window, as changing the compiler, empties both trees and frees every record with
// its last node (the sanitized build sees any that stays).
TEST_F(SymbolTreesTest, TheCloseEmptiesBothTrees)
{
    auto window = Start("V1\r\n1 V_RW One [A.B] [C] x\r\n2 V_RW Two [A] x\r\n3 V_RW Three x\r\n");
    ASSERT_TRUE(window->close());
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(window->TreeView2->topLevelItemCount(), 0);
}

TEST_F(SymbolTreesTest, ARecordIsFreedWithTheLastOfItsNodes)
{
    auto window = Start("V1\r\n20 V_RW zeta [A] [C] Two paths\r\n");
    TKelNodeData* record = NodeRecord(Find(window->TreeView2, "zeta"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->RefCount, 3);
    DeleteNode(Find(window->TreeView1, "A"));
    EXPECT_EQ(record->RefCount, 2);
    DeleteNode(Find(window->TreeView1, "C"));
    EXPECT_EQ(record->RefCount, 1);
    EXPECT_EQ(NodeRecord(Find(window->TreeView2, "zeta")), record);
}

TEST_F(SymbolTreesTest, AVersionLineAloneGivesTheRootsOnly)
{
    auto window = Start("V3\r\n");
    EXPECT_EQ(Outline(window->TreeView1), "Test\n");
    EXPECT_EQ(Outline(window->TreeView2), "Test\n");
    EXPECT_EQ(window->SymbolsVersion, "3");
}

// The symbols file splits as every text file of the compiler does: at CR LF, a lone CR or a lone
// LF, and its text ends at the first NUL byte.
TEST_F(SymbolTreesTest, LinesEndAtAnyLineBreakAndTheTextAtANulByte)
{
    using namespace std::string_literals;
    auto window = Start("V2\r1 V_RW One [G] a\n2 V_RW Two [G] b\r\n3 V_RW Three [G] c\0" "4 V_RW Four [G] d\r\n"s);
    EXPECT_EQ(window->SymbolsVersion, "2");
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  G\n    One\n    Three\n    Two\n");
    EXPECT_EQ(Outline(window->TreeView2), "Test\n  One\n  Three\n  Two\n");
}

TEST_F(SymbolTreesTest, AFileWithoutAVersionLineCannotBeLoaded)
{
    using namespace std::string_literals;
    for (const std::string& symbols : {""s, "\0V1\r\n1 V_RW One [G] a\r\n"s}) {
        SCOPED_TRACE(symbols.size());
        fixture.Install.WriteFile("config/symbols.txt", symbols);
        const std::string path = fixture.Install.FolderText() + "config\\symbols.txt";
        try {
            auto window = fixture.Start();
            ADD_FAILURE() << "the window opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Error loading file " + path);
        }
    }
}

// Addresses are decimal: a hexadecimal one is as bad as any other text that is no decimal number.
TEST_F(SymbolTreesTest, ABadDebugLineIsReportedByItsIndexAndEndsTheLoad)
{
    for (const char* address : {"34a", "0x1F", "0X1f", "0xFFFFFFFB", "2147483648"}) {
        SCOPED_TRACE(address);
        auto window = Start("V1\r\n");
        fixture.InstallCompiler();
        fixture.Behave("compile.cmp", "100: 1\r\n");
        fixture.Behave("debug.txt", std::string("40 X_Y %count\r\nBREAKPOINTS\r\n12 ") + address +
                                        "\r\n41 X_Y %late\r\n");
        window->Compile1Click();
        const std::string path = fixture.Install.FolderText() + "debug.txt";
        EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"Error loading file " + path + "\r\n\r\nInvalid data on line 2",
                                                                    "Code compiled succesfully."}));
        EXPECT_NE(Find(window->TreeView1, "%count"), nullptr);
        EXPECT_EQ(BreakPoints->LineAddresses.count(12), 0u);
        fixture.Boxes.Clear();
    }
}

TEST_F(SymbolTreesTest, UserVariablesOfACompileJoinTheFunctionalListingOnly)
{
    auto window = Start("V1\r\n10 V_RW Alpha [A] x\r\n");
    fixture.InstallCompiler();
    fixture.Behave("compile.cmp", "100: 1\r\n");
    fixture.Behave("debug.txt", "41 X_Y %zed\r\n40 X_Y %count\r\n\r\nxBREAKPOINTSx\r\n");
    window->Compile1Click();
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  A\n    Alpha\n  User\n    UserVariables\n      %count\n      %zed\n");
    EXPECT_EQ(Outline(window->TreeView2), "Test\n  Alpha\n");
    ASSERT_NE(UserSymbolsNode, nullptr);
    // The next compile removes them first; the groups stay.
    fixture.Behave("debug.txt", "");
    window->Compile1Click();
    EXPECT_EQ(Outline(window->TreeView1), "Test\n  A\n    Alpha\n  User\n    UserVariables\n");
}

class HelpTest : public SymbolTreesTest {
protected:
    void SetUp() override
    {
        SetHelpViewer([this](const HelpRequest& request) { Requests.push_back(request); });
    }
    void TearDown() override { SetHelpViewer(nullptr); }
    void WhatsThis(TMain& window, const std::string& caption)
    {
        QTreeWidgetItem* node = Find(window.TreeView1, caption);
        ASSERT_NE(node, nullptr) << caption;
        window.TreeView1->scrollToItem(node);
        window.TreeView1ContextPopup(window.TreeView1, window.TreeView1->visualItemRect(node).center());
        window.RegisterListPopupMenu->hide();
        window.WhatsThis1Click();
    }
    std::vector<HelpRequest> Requests;
};

TEST_F(HelpTest, WhatsThisOpensTheCompilersHelpAtTheNode)
{
    auto window = Start("V1\r\n40 V_RW MaxUsers [Limits] x\r\n41 V_RW Speed [Limits] y\r\n");
    struct Case { std::string node; unsigned command; std::string keyword; int context; };
    const Case cases[] = {{"Test", HELP_KEY, "Test", 0}, {"Limits", HELP_KEY, "Limits", 0},
                          {"MaxUsers", HELP_KEY, "User Memory", 0}, {"Speed", HELP_CONTEXT, "", 41}};
    CompilerHelpFile = "comp.hlp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Requests.clear();
        WhatsThis(*window, c.node);
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].File, fixture.Install.FolderText() + "comp.hlp");
        EXPECT_EQ(Requests[0].Command, c.command);
        EXPECT_EQ(Requests[0].Keyword, c.keyword);
        EXPECT_EQ(Requests[0].Context, c.context);
    }
}

TEST_F(HelpTest, WithoutAHelpFileTheUserIsTold)
{
    auto window = Start("V1\r\n41 V_RW Speed [Limits] y\r\n");
    CompilerHelpFile.clear();
    WhatsThis(*window, "Speed");
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"No help file found for that topic."}));
}

TEST_F(HelpTest, HelpItemsOpenTheirFileAtTheIntroduction)
{
    std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
    settings.push_back("\"helpFile\"=\"C:\\\\Help\\\\Main.hlp\"");
    fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                test::WorkbenchFixture::DefaultCompilerKey() + "\"HelpFile\"=\"main.hlp\"\r\n");
    TMain window;
    QAction* item = nullptr;
    int items = 0;
    for (QAction* action : window.Help1->actions())
        if (!action->isSeparator() && action != window.About1) {
            item = action;
            ++items;
        }
    ASSERT_EQ(items, 1);  // main.hlp finds the item Main and adds none
    EXPECT_EQ(FromQ(item->text()), "Main");
    item->trigger();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].File, fixture.Install.FolderText() + "Main");
    EXPECT_EQ(Requests[0].Keyword, "Introduction");
}

}  // namespace
}  // namespace ulmar
