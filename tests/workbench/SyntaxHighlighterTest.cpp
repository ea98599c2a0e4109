/*
 * Tests the syntax highlighter both as a Scintilla lexer and as the keeper of the token
 * attributes. The editor tests put raw bytes into a real QsciScintilla, style them as painting
 * would, and read each character's style back as a letter, so a line's expected styling is a
 * string as long as the line. They cover the token rules, a block comment's state carried from
 * line to line and restyled after edits, and keyword changes. Other tests check the Scintilla
 * styles the attributes produce, strike-out drawn by an indicator, the keyword-list splitter, and
 * loading and saving attributes through an in-memory INI and a real file.
 */
#include "workbench/SyntaxHighlighter.h"

#include "platform/IniFile.h"
#include "platform/runtime/SysUtils.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <utility>

namespace ulmar {
namespace {

using Sci = QsciScintillaBase;

// One letter per token kind, so a line's styles read as a text of the line's length.
char Code(int style)
{
    // c comment, i identifier, n number, p preprocessor, k reserved word, _ space, s string, y
    // symbol: the order in which the save test lists the sections.
    static const char codes[] = "?cinpk_sy";  // unstyled, then the kinds in order
    return (style >= 0 && style <= TokenKindCount) ? codes[style] : '!';
}

// An editor with the highlighter, the text set as bytes and styled throughout.
class HighlightedEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keywords mix case, and one holds '@', so matching is shown to ignore case and to
        // take '@' as part of a word.
        Lexer = new SyntaxHighlighter(&Editor);
        Editor.setLexer(Lexer);
        Lexer->AddKeyWords({"DIM", "If", "then", "R@x"});
    }

    void SetText(const std::string& text)
    {
        // Each byte is one position, which the "\xE9" case relies on.
        Editor.SendScintilla(Sci::SCI_SETTEXT, text.c_str());
        StyleAll();
    }

    // Styles what is not styled yet, as painting the editor does.
    void StyleAll()
    {
        const unsigned long endStyled = static_cast<unsigned long>(Editor.SendScintilla(Sci::SCI_GETENDSTYLED));
        // From the first unstyled position to -1, the end of the text.
        Editor.SendScintilla(Sci::SCI_COLOURISE, endStyled, -1L);
    }

    int StyleAt(long pos) const { return static_cast<int>(Editor.SendScintilla(Sci::SCI_GETSTYLEAT, pos)); }

    long LineStart(int line) const { return Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, line); }

    // The codes of a line's characters, its line break left out.
    std::string Codes(int line) const
    {
        const long start = LineStart(line);
        // The end position before the line break, so CR and LF are never read.
        const long end = Editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        std::string codes;
        for (long pos = start; pos < end; ++pos)
            codes += Code(StyleAt(pos));
        return codes;
    }

    QsciScintilla Editor;
    SyntaxHighlighter* Lexer = nullptr;
};

TEST_F(HighlightedEditor, StylesEachKindOfToken)
{
    struct Case {
        const char* line;
        const char* codes;
    };
    // A single quote starts a comment anywhere, so "'x'" is a comment and not a string, and "rem"
    // is a plain identifier. '#' starts a preprocessor line only as the first non-blank character;
    // elsewhere it is an identifier character. A digit starts a number that takes the letters
    // after it, as in "1x" and "7E3". Bytes above 127 are symbols.
    const Case cases[] = {
        // Basic comments
        {"' a comment", "ccccccccccc"},
        {"x = 1 ' note", "i_y_n_cccccc"},
        {"rem not a comment", "iii_iii_i_iiiiiii"},
        // C++ comments
        {"// c++ note", "ccccccccccc"},
        {"a // b", "i_cccc"},
        {"a / b", "i_y_i"},
        {"a/*b*/c", "iccccci"},
        {"/*/ still open */x", "ccccccccccccccccci"},
        // strings: the double quote only; comment marks inside do not count
        {"s = \"it's // x\" y", "i_y_sssssssssss_i"},
        {"\"open to the end", "ssssssssssssssss"},
        {"'x' \"a\"", "ccccccc"},
        {"\"\"\"\"", "ssss"},
        // reserved words without regard to case, whole identifiers only
        {"dim Dim DIM dImX", "kkk_kkk_kkk_iiii"},
        {"IF x THEN", "kk_i_kkkk"},
        {"r@x R@X r@xy", "kkk_kkk_iiii"},
        // identifier characters "#&.@_" and digits inside
        {"a#b &c .d @e _f g1", "iii_ii_ii_ii_ii_ii"},
        {"x = #5", "i_y_ii"},
        {"dim.x", "iiiii"},
        // preprocessor lines: "#" first on the line, after blanks at most
        {"#define X 1 ' c", "ppppppppppppppp"},
        {"   #if", "___ppp"},
        {"\t#x", "_pp"},
        // numbers
        {"12 3.5 0x1F 7E3", "nn_nnn_nnnn_nnn"},
        {"x1 1x", "ii_nn"},
        // symbols and space
        {"x+(y)*z;", "iyyiyyiy"},
        {"a\tb", "i_i"},
        {"$1 %", "yn_y"},
        {"\xE9t\xE9", "yiy"},
        {"", ""},
    };
    // Every case is one line of a single text, ended by CR LF, so a case could affect the next
    // only through a block comment left open, and none is.
    std::string text;
    for (const Case& c : cases)
        text += std::string(c.line) + "\r\n";
    SetText(text);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(Codes(static_cast<int>(i)), cases[i].codes);
    }
}

TEST_F(HighlightedEditor, BlockCommentRunsAcrossLinesUntilClosed)
{
    SetText("a /* start\n"
            "still \"x\" dim 1 ' //\n"
            "end */ dim 1\n"
            "b\n");
    EXPECT_EQ(Codes(0), "i_cccccccc");
    EXPECT_EQ(Codes(1), "cccccccccccccccccccc");
    EXPECT_EQ(Codes(2), "cccccc_kkk_n");
    EXPECT_EQ(Codes(3), "i");
    // The line breaks inside the comment belong to it.
    EXPECT_EQ(Code(StyleAt(LineStart(1) - 1)), 'c');
    // The line break after the close is space again.
    EXPECT_EQ(Code(StyleAt(LineStart(3) - 1)), '_');

    // Typing inside the comment restyles from that line on, still inside the comment.
    Editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(LineStart(2)), "dim ");
    StyleAll();
    EXPECT_EQ(Codes(2), "cccccccccc_kkk_n");
}

TEST_F(HighlightedEditor, LineCommentsDoNotOpenBlocks)
{
    SetText("' /* not open\n"
            "// /* not open\n"
            "\"/*\" x\n"
            "b\n");
    // Any of the three lines above opening a block would turn this "b" into a comment.
    EXPECT_EQ(Codes(3), "i");
}

TEST_F(HighlightedEditor, EditingTheOpeningRestylesTheLinesBelow)
{
    SetText("/* open\nx\ny */ z\n");
    EXPECT_EQ(Codes(1), "c");

    // Remove the "/*": the following lines are code again.
    Editor.SendScintilla(Sci::SCI_DELETERANGE, 0UL, 2L);
    StyleAll();
    EXPECT_EQ(Codes(0), "_iiii");
    EXPECT_EQ(Codes(1), "i");
    EXPECT_EQ(Codes(2), "i_yy_i");

    // Put it back on the second line only.
    Editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(LineStart(1)), "/*");
    StyleAll();
    EXPECT_EQ(Codes(0), "_iiii");
    EXPECT_EQ(Codes(1), "ccc");
    EXPECT_EQ(Codes(2), "cccc_i");
}

// A long source: the comment state carries from the first line to the last, and an edit at the
// top restyles the whole text.
TEST_F(HighlightedEditor, LongSourceCarriesTheCommentState)
{
    const int lines = 20000;
    std::string text = "/*\n";
    for (int i = 1; i < lines - 1; ++i)
        text += "dim x = \"text\" + 12 ' note\n";
    text += "*/ dim\n";
    SetText(text);
    // The middle line, 26 characters long, is comment throughout.
    EXPECT_EQ(Codes(lines / 2), std::string(26, 'c'));
    EXPECT_EQ(Codes(lines - 1), "cc_kkk");

    Editor.SendScintilla(Sci::SCI_DELETERANGE, 0UL, 2L);
    StyleAll();
    EXPECT_EQ(Codes(lines / 2), "kkk_i_y_ssssss_y_nn_cccccc");
    EXPECT_EQ(Codes(lines - 1), "yy_kkk");
}

TEST_F(HighlightedEditor, KeywordListChangesRestyleTheText)
{
    SetText("dim loop\n");
    EXPECT_EQ(Codes(0), "kkk_iiii");

    Lexer->ClearKeyWords();
    // "LOOP" and "loop" count as one word, as the count of 1 shows.
    Lexer->AddKeyWords({"LOOP", "loop"});
    StyleAll();
    // Restyling now marks "loop" as reserved and "dim" as an identifier.
    EXPECT_EQ(Codes(0), "iii_kkkk");
    EXPECT_EQ(Lexer->KeyWords().Count(), 1u);
    EXPECT_TRUE(Lexer->KeyWords().Contains("Loop"));
}

TEST(SyntaxHighlighterDefaults, AttributesStartAsTheEditorFormHasThem)
{
    // A highlighter with no editor at all.
    const SyntaxHighlighter lexer;
    EXPECT_EQ(lexer.CommentAttri(), (HighlighterAttribute{clNone, clOlive, fsItalic}));
    EXPECT_EQ(lexer.KeyAttri(), (HighlighterAttribute{clNone, clPurple, fsBold}));
    EXPECT_EQ(lexer.NumberAttri(), (HighlighterAttribute{clNone, clBlue, 0}));
    EXPECT_EQ(lexer.StringAttri(), (HighlighterAttribute{clNone, clRed, 0}));
    for (TokenKind kind : {TokenKind::Identifier, TokenKind::Preprocessor, TokenKind::Space, TokenKind::Symbol})
        EXPECT_EQ(lexer.Attribute(kind), HighlighterAttribute{});
    EXPECT_EQ(lexer.KeyWords().Count(), 0u);
}

class EditorStyles : public HighlightedEditor {
protected:
    long Get(unsigned int message, TokenKind kind) const
    {
        // The Scintilla style number of a kind, taken through StyleOf.
        return Editor.SendScintilla(message, static_cast<unsigned long>(SyntaxHighlighter::StyleOf(kind)));
    }
    // QScintilla hands Qt's font weight on negated, so the weight's size tells.
    bool Bold(TokenKind kind) const { return std::abs(Get(Sci::SCI_STYLEGETWEIGHT, kind)) > 400; }
};

TEST_F(EditorStyles, DefaultLookReachesTheEditor)
{
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::Comment), clOlive);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETITALIC, TokenKind::Comment), 1);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::ReservedWord), clPurple);
    EXPECT_TRUE(Bold(TokenKind::ReservedWord));
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::Number), clBlue);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::String), clRed);
    EXPECT_FALSE(Bold(TokenKind::String));
}

TEST_F(EditorStyles, AttributeChangesTakeEffect)
{
    Lexer->SetForeground(TokenKind::Comment, clGreen);
    Lexer->SetBackground(TokenKind::String, clYellow);
    // 0x30 holds bits beyond the style flags; they are dropped from the stored style.
    Lexer->SetStyle(TokenKind::ReservedWord, fsItalic | fsUnderline | 0x30);

    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::Comment), clGreen);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETBACK, TokenKind::String), clYellow);
    EXPECT_FALSE(Bold(TokenKind::ReservedWord));
    EXPECT_EQ(Get(Sci::SCI_STYLEGETITALIC, TokenKind::ReservedWord), 1);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETUNDERLINE, TokenKind::ReservedWord), 1);
    EXPECT_EQ(Lexer->KeyAttri().Style, fsItalic | fsUnderline);  // other bits dropped
}

TEST_F(EditorStyles, NoColourFollowsTheEditorsColours)
{
    Lexer->SetEditorColor(clSilver);
    Lexer->SetFontColor(clNavy);
    // Identifier has no colours of its own, so it takes the editor's. Comment keeps its olive text
    // but takes the editor's background, since it has no background of its own.
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::Identifier), clNavy);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETBACK, TokenKind::Identifier), clSilver);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETBACK, TokenKind::Comment), clSilver);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETFORE, TokenKind::Comment), clOlive);
    // Scintilla's default style follows the editor colour too.
    EXPECT_EQ(Editor.SendScintilla(Sci::SCI_STYLEGETBACK, static_cast<unsigned long>(Sci::STYLE_DEFAULT)), clSilver);

    // A system colour is resolved through the palette.
    Lexer->SetBackground(TokenKind::Symbol, clInfoBk);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETBACK, TokenKind::Symbol), ColorToRGB(clInfoBk));
}

TEST_F(EditorStyles, FontNameAndSizeReachEveryStyleWithItsOwnBits)
{
    QFont font(QStringLiteral("Monospace"), 14);
    font.setBold(true);
    Lexer->SetEditorFont(font);
    EXPECT_EQ(Lexer->EditorFont().pointSize(), 14);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETSIZE, TokenKind::Identifier), 14);
    EXPECT_EQ(Get(Sci::SCI_STYLEGETSIZE, TokenKind::ReservedWord), 14);
    // The font's bold is not passed to every style. Identifier stays regular and the reserved word
    // keeps its own bold, while EditorFont still reports bold.
    EXPECT_FALSE(Bold(TokenKind::Identifier));
    EXPECT_TRUE(Bold(TokenKind::ReservedWord));
    EXPECT_TRUE(Lexer->EditorFont().bold());

    QFont pixels(QStringLiteral("Monospace"));
    pixels.setPixelSize(16);
    Lexer->SetEditorFont(pixels);
    // A font sized in pixels becomes points: 16 pixels give 12, the ratio 72 to 96.
    EXPECT_EQ(Get(Sci::SCI_STYLEGETSIZE, TokenKind::Identifier), 12);
}

TEST_F(EditorStyles, StrikeOutIsDrawnByAnIndicator)
{
    SetText("x 12 y\n");
    // INDICATORALLONFOR gives one bit per indicator present at a position; the strike-out
    // indicator's bit is picked out.
    const auto struck = [&](long pos) {
        return (Editor.SendScintilla(Sci::SCI_INDICATORALLONFOR, static_cast<unsigned long>(pos)) >>
                SyntaxHighlighter::StrikeOutIndicator) & 1;
    };
    EXPECT_EQ(struck(2), 0);

    Lexer->SetStyle(TokenKind::Number, fsStrikeOut);
    StyleAll();
    EXPECT_EQ(struck(0), 0);
    // In "x 12 y" the digits are positions 2 and 3, and only they are struck.
    EXPECT_EQ(struck(2), 1);
    EXPECT_EQ(struck(3), 1);
    EXPECT_EQ(struck(5), 0);
    // The indicator's value carries the number colour in its low 24 bits, so the line is drawn in
    // the token's blue.
    EXPECT_EQ(Editor.SendScintilla(Sci::SCI_INDICATORVALUEAT, static_cast<unsigned long>(SyntaxHighlighter::StrikeOutIndicator), 2L) & 0xFFFFFF,
              clBlue);

    Lexer->SetStyle(TokenKind::Number, 0);
    StyleAll();
    // Clearing the style removes the indicator on restyling.
    EXPECT_EQ(struck(2), 0);
}

TEST(SplitKeywordList, SplitsLikeACommaSeparatedList)
{
    using Words = std::vector<std::string>;
    // Blanks, tabs, line breaks and commas separate words. A quote groups text that may contain
    // them, a doubled quote inside it is one quote, and an unclosed quote runs to the end. Two
    // commas give an empty word, and so does a trailing comma alone, but blanks after the last
    // comma give none. Text after a zero byte is dropped.
    const std::pair<std::string, Words> cases[] = {
        {"a,b c", {"a", "b", "c"}},
        {"  a , b ", {"a", "b"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"\"x y,z\",w", {"x y,z", "w"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open to the end", {"open to the end"}},
        {"\"a\"b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"a , ", {"a"}},
        {"", {}},
        {"   ", {}},
        {std::string("a,b\0c", 5), {"a", "b"}},
    };
    for (const auto& [text, words] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SplitKeywordList(text), words);
    }
}

// An INI file in memory, enough for the attribute sections.
class FakeIni {
public:
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const
    {
        // A missing key gives the fallback.
        const auto it = Values.find({section, key});
        return it == Values.end() ? fallback : it->second;
    }
    void WriteInteger(const std::string& section, const std::string& key, int32_t value)
    {
        Values[{section, key}] = value;
        // Every write is recorded, so both the order of writes and any repeated key show.
        Order.push_back(section + "/" + key);
    }

    std::map<std::pair<std::string, std::string>, int32_t> Values;
    std::vector<std::string> Order;
};

TEST(SyntaxHighlighterIni, LoadSetsOnlyThePropertiesPresent)
{
    SyntaxHighlighter lexer;
    FakeIni ini;
    ini.Values[{"Comment", "Foreground"}] = clGreen;
    ini.Values[{"Reserved Word", "Style"}] = 0x13;  // bold, underline-free, high bits ignored
    ini.Values[{"Space", "Background"}] = clInfoBk;
    lexer.LoadAttributes(ini);

    // Comment keeps its italic style, since only its foreground is in the INI.
    EXPECT_EQ(lexer.CommentAttri(), (HighlighterAttribute{clNone, clGreen, fsItalic}));
    EXPECT_EQ(lexer.KeyAttri(), (HighlighterAttribute{clNone, clPurple, fsBold | fsItalic}));
    // Space's foreground stays clNone, since only its background is given.
    EXPECT_EQ(lexer.Attribute(TokenKind::Space), (HighlighterAttribute{clInfoBk, clNone, 0}));
    EXPECT_EQ(lexer.StringAttri(), DefaultAttribute(TokenKind::String));
}

TEST(SyntaxHighlighterIni, SaveWritesEverySectionInOrder)
{
    SyntaxHighlighter lexer;
    // Underline and strike-out are both saved as given.
    lexer.SetStyle(TokenKind::Symbol, fsUnderline | fsStrikeOut);
    FakeIni ini;
    lexer.SaveAttributes(ini);

    std::vector<std::string> expected;
    for (const char* section :
         {"Comment", "Identifier", "Number", "Preprocessor", "Reserved Word", "Space", "String", "Symbol"})
        for (const char* key : {"Background", "Foreground", "Style"})
            expected.push_back(std::string(section) + "/" + key);
    // Each section gets its three keys in a fixed order, and the sections come in the order of the
    // kinds.
    EXPECT_EQ(ini.Order, expected);
    EXPECT_EQ((ini.Values[{"Comment", "Foreground"}]), clOlive);
    EXPECT_EQ((ini.Values[{"Comment", "Background"}]), clNone);
    EXPECT_EQ((ini.Values[{"Comment", "Style"}]), fsItalic);
    EXPECT_EQ((ini.Values[{"Symbol", "Style"}]), fsUnderline | fsStrikeOut);
}

TEST(SyntaxHighlighterIni, SyntaxFileRoundTripKeepsTheKeywords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("syntax.ini")).toStdString();
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A hexadecimal foreground, and a Style that is no number.
        file.write("[Keywords]\r\nK1=dim,if\r\n[Number]\r\nForeground=0x0000FF\r\nStyle=junk\r\n");
    }

    SyntaxHighlighter lexer;
    lexer.LoadFromFile(path);
    // "0x0000FF" reads as 255, which is red. The junk Style leaves the number style at 0 and
    // raises no exception.
    EXPECT_EQ(lexer.NumberAttri(), (HighlighterAttribute{clNone, clRed, 0}));

    lexer.SetBackground(TokenKind::Preprocessor, clInfoBk);
    lexer.SetStyle(TokenKind::String, fsBold | fsStrikeOut);
    lexer.SaveToFile(path);

    TIniFile ini(path);
    // Saving rewrites the attribute sections and leaves the Keywords section as it was.
    EXPECT_EQ(ini.ReadString("Keywords", "K1", ""), "dim,if");
    // clInfoBk is saved as its signed system-colour number, and clNone as 536870911.
    EXPECT_EQ(ini.ReadString("Preprocessor", "Background", ""), "-2147483624");
    EXPECT_EQ(ini.ReadString("Identifier", "Foreground", ""), "536870911");

    SyntaxHighlighter reread;
    reread.LoadFromFile(path);
    // Every kind's attributes survive a save followed by a load.
    for (int i = 0; i < TokenKindCount; ++i) {
        const auto kind = static_cast<TokenKind>(i);
        SCOPED_TRACE(AttributeName(kind));
        EXPECT_EQ(reread.Attribute(kind), lexer.Attribute(kind));
    }
}

TEST(SyntaxHighlighterIni, UnwritableFileRaises)
{
    SyntaxHighlighter lexer;
    // A folder that does not exist, so the file cannot be created.
    const std::string path = "/nonexistent-folder/syntax.ini";
    try {
        lexer.SaveToFile(path);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + path);
    }
}

}  // namespace
}  // namespace ulmar
