#pragma once
// The editor's highlighter `Syntax`: it cuts each line of the macro source into tokens of eight
// kinds and gives each kind its own look (an attribute: foreground, background, style bits).
//
// Tokens, line by line:
//   - a "'" or a "//" starts a comment that runs to the end of the line;
//   - a "/*" starts a comment that runs, across lines, to the next "*/";
//   - a "#" as the first character of a line that is not blank (only blanks and tabs before it)
//     starts a preprocessor line, to the end of the line;
//   - a double quote starts a string that runs to the next double quote or the end of the line;
//   - a digit starts a number: digits, ".", hexadecimal letters, "x" and "X";
//   - any other identifier character starts an identifier, which runs over identifier
//     characters; an identifier on the keyword list (compared without regard to case) is a
//     reserved word;
//   - characters with codes 0 to 32 are space; everything else is a symbol.
//
// The scanner is plain logic; SyntaxHighlighter puts it behind QScintilla's custom-lexer hooks.

#include "platform/Colors.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ulmar {

// The eight token kinds, in the order the syntax file lists their sections.
enum class TokenKind : int { Comment, Identifier, Number, Preprocessor, ReservedWord, Space, String, Symbol };
constexpr int TokenKindCount = 8;

// The attribute's name, which is also its section in the syntax file ("Reserved Word", ...).
const char* AttributeName(TokenKind kind);

// Style bits of an attribute, as the syntax file stores them; other bits are ignored.
enum FontStyleBits : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
constexpr int FontStyleMask = fsBold | fsItalic | fsUnderline | fsStrikeOut;

struct HighlighterAttribute {
    TColor Background = clNone;  // clNone: the editor's colour
    TColor Foreground = clNone;  // clNone: the editor font's colour
    int Style = 0;               // FontStyleBits

    bool operator==(const HighlighterAttribute& other) const
    {
        return Background == other.Background && Foreground == other.Foreground && Style == other.Style;
    }
    bool operator!=(const HighlighterAttribute& other) const { return !(*this == other); }
};

// The look of each kind before any syntax file is read.
HighlighterAttribute DefaultAttribute(TokenKind kind);

// "#&.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"
extern const char IdentifierChars[];
bool IsIdentifierChar(unsigned char c);

// Keywords compared without regard to case; a word added twice counts once.
class KeywordSet {
public:
    void Clear() { Words.clear(); }
    void Add(const std::string& word) { Words.insert(word); }
    bool Contains(std::string_view token) const { return Words.find(token) != Words.end(); }
    size_t Count() const { return Words.size(); }
    // The words in case-blind order, each as it was first added.
    std::vector<std::string> List() const { return {Words.begin(), Words.end()}; }

private:
    struct CaseBlindLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::set<std::string, CaseBlindLess> Words;
};

// Splits a keyword list as a comma-separated list: items are separated by commas and by
// characters with codes 1 to 32; an item that starts with a double quote runs to the closing
// double quote (two double quotes inside stand for one) and may hold blanks and commas; an empty
// item between two commas, or after a final comma, is an empty word. A NUL ends the list.
std::vector<std::string> SplitKeywordList(std::string_view text);

// Where a line ends: inside a "/* */" comment or not. Kept per line by the editor.
enum class LineState : int { Normal = 0, InCComment = 1 };

struct TokenRun {
    TokenKind Kind;
    size_t Start;
    size_t Length;
};

// Cuts one line (without its line break) into runs of token kinds, appended to `runs`; adjacent
// tokens of one kind share a run. `state` is how the line before ended; the result is how this
// line ends.
LineState ScanLine(std::string_view line, LineState state, const KeywordSet& keywords,
                   std::vector<TokenRun>& runs);

class SyntaxHighlighter : public QsciLexerCustom {
    Q_OBJECT

public:
    // The indicator that draws strike-out, which Scintilla styles cannot show.
    static constexpr int StrikeOutIndicator = 20;

    explicit SyntaxHighlighter(QObject* parent = nullptr);

    // The QScintilla style number of a token kind (style 0 is the unstyled default).
    static int StyleOf(TokenKind kind) { return static_cast<int>(kind) + 1; }

    // Attributes.
    const HighlighterAttribute& Attribute(TokenKind kind) const { return Attributes[Index(kind)]; }
    const HighlighterAttribute& CommentAttri() const { return Attribute(TokenKind::Comment); }
    const HighlighterAttribute& KeyAttri() const { return Attribute(TokenKind::ReservedWord); }
    const HighlighterAttribute& NumberAttri() const { return Attribute(TokenKind::Number); }
    const HighlighterAttribute& StringAttri() const { return Attribute(TokenKind::String); }
    void SetAttribute(TokenKind kind, const HighlighterAttribute& attribute);
    void SetForeground(TokenKind kind, TColor color);
    void SetBackground(TokenKind kind, TColor color);
    void SetStyle(TokenKind kind, int style);

    // The editor's own look, which QScintilla takes from the lexer once one is set: the colour
    // behind the text, the colour of text whose attribute has no foreground, and the font whose
    // name and size every style uses (a token's bold, italic, underline and strike-out come
    // from its attribute alone; the font's own style is kept only for those who ask for it).
    TColor EditorColor() const { return EditorBackground; }
    void SetEditorColor(TColor color);
    TColor FontColor() const { return EditorFontColor; }
    void SetFontColor(TColor color);
    const QFont& EditorFont() const { return BaseFont; }
    void SetEditorFont(const QFont& font);

    // The keyword list.
    const KeywordSet& KeyWords() const { return Keywords; }
    void ClearKeyWords();
    void AddKeyWords(const std::vector<std::string>& words);

    // The attribute sections of the syntax file, through any object with
    // ReadInteger(section, key, default) and WriteInteger(section, key, value).
    // A key that is missing, or holds no number, leaves its property as it is.
    template <class Ini>
    void LoadAttributes(Ini& ini);
    template <class Ini>
    void SaveAttributes(Ini& ini) const;
    // The same on the syntax file at `path` (bytes, as the system's texts are). A failed write
    // raises "Unable to write to <path>".
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    // QsciLexer.
    const char* language() const override;
    QString description(int style) const override;
    const char* wordCharacters() const override;
    bool caseSensitive() const override { return false; }
    using QsciLexer::defaultColor;
    using QsciLexer::defaultFont;
    using QsciLexer::defaultPaper;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

private:
    static size_t Index(TokenKind kind) { return static_cast<size_t>(kind); }
    QColor ResolvedForeground(TokenKind kind) const;
    QColor ResolvedBackground(TokenKind kind) const;
    QFont StyleFont(int styleBits) const;
    bool AnyStrikeOut() const;
    void ApplyStyle(TokenKind kind);
    void ApplyAllStyles();
    void ApplyEditorDefaults();
    void SetUpStrikeOutIndicator();
    void Restyle();
    int LineStateBefore(int line) const;
    void MarkStrikeOut(int start, const std::vector<TokenRun>& runs);
    void StyleLines(int line, int rangeStart, int rangeEnd);
    LineState StyleLine(size_t pos, size_t eol, size_t next, LineState state);

    std::array<HighlighterAttribute, TokenKindCount> Attributes;
    TColor EditorBackground = clWindow;
    TColor EditorFontColor = clWindowText;
    QFont BaseFont;
    KeywordSet Keywords;
    bool StrikeOutMarked = false;
    std::string TextBuffer;
    std::vector<char> StyleBuffer;
    std::vector<TokenRun> Runs;
};

template <class Ini>
void SyntaxHighlighter::LoadAttributes(Ini& ini)
{
    for (int i = 0; i < TokenKindCount; ++i) {
        const auto kind = static_cast<TokenKind>(i);
        const std::string section = AttributeName(kind);
        HighlighterAttribute attribute = Attribute(kind);
        attribute.Background = static_cast<TColor>(ini.ReadInteger(section, "Background", attribute.Background));
        attribute.Foreground = static_cast<TColor>(ini.ReadInteger(section, "Foreground", attribute.Foreground));
        attribute.Style = static_cast<int>(ini.ReadInteger(section, "Style", attribute.Style)) & FontStyleMask;
        SetAttribute(kind, attribute);
    }
}

template <class Ini>
void SyntaxHighlighter::SaveAttributes(Ini& ini) const
{
    for (int i = 0; i < TokenKindCount; ++i) {
        const auto kind = static_cast<TokenKind>(i);
        const std::string section = AttributeName(kind);
        const HighlighterAttribute& attribute = Attribute(kind);
        ini.WriteInteger(section, "Background", attribute.Background);
        ini.WriteInteger(section, "Foreground", attribute.Foreground);
        ini.WriteInteger(section, "Style", attribute.Style & FontStyleMask);
    }
}

}  // namespace ulmar
