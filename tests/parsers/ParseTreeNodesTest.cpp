#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsers/ParseTreeNodes.h"
#include "parsers/ParseVersion.h"

namespace ulmar {
namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;

// GetToken's token for a field the line is too short to hold: one NUL character.
const std::string EndToken("\0", 1);

TEST(ParseVersionTest, VersionIsTheTokenFromTheFirstDigit)
{
    const struct {
        std::string line;
        std::string version;
    } cases[] = {
        {"Symbols V2.10 (rev 3)", "2.10"},
        {"12abc x", "12abc"},
        {"V3.1\tbuild", "3.1"},
        {"Version 7", "7"},
        {"none", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TKelParseVersion(c.line).Version, c.version);
    }
}

struct SymbolCase {
    std::string line;
    std::string reg, format, attribute, subAttribute, label;
    Paths paths;
    std::string description;
};

void ExpectSymbol(const TKelNodeData& record, const Paths& groups, const SymbolCase& c)
{
    EXPECT_EQ(record.Register, c.reg);
    EXPECT_EQ(record.Format, c.format);
    EXPECT_EQ(record.Attribute, c.attribute);
    EXPECT_EQ(record.SubAttribute, c.subAttribute);
    EXPECT_EQ(record.Label, c.label);
    EXPECT_EQ(groups, c.paths);
    EXPECT_EQ(record.Description, c.description);
    EXPECT_EQ(record.Tag, -1);
    EXPECT_EQ(record.RefCount, static_cast<int32_t>(c.paths.size()) + 1);
}

TEST(ParseTreeNodesTest, SymbolLines)
{
    const SymbolCase cases[] = {
        {"1200 V_RW Setpoint1 [Setpoints.Alarm] [Outputs] First alarm setpoint", "1200", "V", "RW", "",
         "Setpoint1", {"[Setpoints.Alarm]", "[Outputs]"}, "First alarm setpoint"},
        {"7 B_R_X Flag", "7", "B", "R", "X", "Flag", {}, ""},
        {"5 B_R Name [A][B.D] text", "5", "B", "R", "", "Name", {"[A]", "[B.D]"}, "text"},
        // Without its "_" the format field shifts every later field by one.
        {"100 B Name [G]", "100", "B", "Name", "", "[G]", {}, ""},
        // A "_" with nothing after it takes the label as the sub-attribute.
        {"7 B_R_ Flag", "7", "B", "R", "Flag", EndToken, {}, ""},
        // "%" and "#" mean nothing in a symbols file.
        {"40 X_Y %count", "40", "X", "Y", "", "%count", {}, ""},
        {"\t 9\tI_R\tLbl\t[G]\tsome\ttabbed  text ", "9", "I", "R", "", "Lbl", {"[G]"}, "some\ttabbed  text "},
        // Only the paths right after the label are paths; a later bracket is description.
        {"1 B_R L [G] text [not a path]", "1", "B", "R", "", "L", {"[G]"}, "text [not a path]"},
        {"1 B_R L [G", "1", "B", "R", "", "L", {"[G"}, ""},
        {"1", "1", EndToken, EndToken, "", EndToken, {}, ""},
        {"", EndToken, EndToken, EndToken, "", EndToken, {}, ""},
    };
    // One reader for every line, as for a whole symbols file.
    TKelParseTreeNodes reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Paths groups;
        const auto record = reader.ParseSymbol(c.line, groups);
        ExpectSymbol(*record, groups, c);
    }
}

TEST(ParseTreeNodesTest, UserSymbolLines)
{
    const std::string user = TKelParseTreeNodes::UserVariablesPath;
    EXPECT_EQ(user, "[User.UserVariables]");
    const SymbolCase cases[] = {
        {"40 X_Y %count", "40", "V", "Y", "", "%count", {user}, ""},
        {"41 X_Y #idx local index", "41", "I", "Y", "", "#idx", {user}, "local index"},
        // A user-variable line has no group paths of its own.
        {"42 X_Y %v [G]", "42", "V", "Y", "", "%v", {user}, "[G]"},
        {"43 B_R_S plain", "43", "B", "R", "S", "plain", {user}, ""},
        {"", EndToken, EndToken, EndToken, "", EndToken, {user}, ""},
    };
    TKelParseTreeNodes reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Paths groups;
        const auto record = reader.ParseUserSymbol(c.line, groups);
        ExpectSymbol(*record, groups, c);
    }
}

TEST(ParseTreeNodesTest, SharesCountTheWholeListPassedIn)
{
    // The list is appended to, never emptied: its earlier entries count as shares too.
    TKelParseTreeNodes reader;
    Paths groups{"[Old]"};
    const auto symbol = reader.ParseSymbol("1 B_R L [A]", groups);
    EXPECT_EQ(groups, (Paths{"[Old]", "[A]"}));
    EXPECT_EQ(symbol->RefCount, 3);

    const auto user = reader.ParseUserSymbol("2 B_R %u", groups);
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(user->RefCount, 4);
}

TEST(ParseTreeNodesTest, NextGroupSteps)
{
    const struct {
        std::string path;
        std::vector<std::pair<std::string, std::string>> steps;  // component, path after it
    } cases[] = {
        {"[A.B.D]", {{"A", ".B.D]"}, {"B", ".D]"}, {"D", "]"}}},
        {"[A]", {{"A", "]"}}},
        {"[Setpoints.Alarm]", {{"Setpoints", ".Alarm]"}, {"Alarm", "]"}}},
        // Without its "]" the walk ends after the last component.
        {"[A.B", {{"A", ".B"}, {"B", ""}}},
        {"[]", {{"]", ""}}},
        {"[A..B]", {{"A", "..B]"}, {".B", "]"}}},
        {"[A][B]", {{"A", "][B]"}, {"B", "]"}}},
    };
    TKelParseTreeNodes reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        for (const auto& step : c.steps) {
            EXPECT_EQ(reader.NextGroup(path), step.first);
            EXPECT_EQ(path, step.second);
        }
    }
}

TEST(ParseTreeNodesTest, NextGroupCutsTheRestTo255Characters)
{
    TKelParseTreeNodes reader;
    const std::string rest = "." + std::string(300, 'x') + "]";
    std::string path = "[A" + rest;
    EXPECT_EQ(reader.NextGroup(path), "A");
    EXPECT_EQ(path, rest.substr(0, 255));
}

TEST(ParseTreeNodesTest, GroupWalkOfEveryPathEnds)
{
    // The walk the symbol trees make: components until the path is "]" or "".
    TKelParseTreeNodes reader;
    const struct {
        std::string path;
        Paths components;
    } cases[] = {
        {"[A.B.D]", {"A", "B", "D"}},
        {"[User.UserVariables]", {"User", "UserVariables"}},
        {"no brackets", {"brackets"}},
        {"plain", {EndToken}},
        {"[", {EndToken}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        Paths components;
        while (path != "]" && !path.empty() && components.size() < 100) components.push_back(reader.NextGroup(path));
        EXPECT_EQ(components, c.components);
    }
}

}  // namespace
}  // namespace ulmar
