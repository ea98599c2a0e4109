#pragma once
// The three drop-down boxes of the syntax-highlighting dialog: the colour box, the font-name box
// and the font-size box. Each reports the user's choices through its own signals; what code sets
// is reported only where the box says so.

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

#include "platform/Colors.h"

namespace ulmar {

// A list of the named colours and the system colours, a "Custom" entry for each other colour it
// has been given, and, last, "Custom..." which asks for any colour with the colour dialog.
class TColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget* parent = nullptr);

    TColor ColorValue() const;
    // Chooses the entry of `color`, adding a "Custom" entry when the list lacks it. Change is
    // emitted when the choice moves to another entry.
    void SetColorValue(TColor color);

signals:
    // The choice moved to another colour, by the user or by SetColorValue.
    void Change();

private:
    void AddEntry(TColor color, const QString& name, int at);
    int FindColor(TColor color) const;
    int CustomChoiceIndex() const { return count() - 1; }
    void IndexChanged(int index);
    void AskForColor();

    int Chosen = -1;
};

// Replaces the colour dialog of "Custom..." (tests): the picker gets the current colour and
// returns false when the dialog is cancelled, or true with the colour chosen. An empty function
// restores the dialog.
using ColorPicker = std::function<bool(TColor& color)>;
void SetColorPicker(ColorPicker picker);

// The installed fonts, up to five most recently chosen ones again at the top.
class TFontComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int RecentLimit = 5;

    explicit TFontComboBox(QWidget* parent = nullptr);

    // The chosen entry's text; "" with no choice.
    std::string FontName() const;
    // Chooses the first entry of that name, compared without regard to case; with no such entry
    // the choice stays as it is. Emits nothing.
    void SetFontName(const std::string& name);
    bool ListsFont(const std::string& name) const;
    // Adds a font the platform does not list to the full list, in its alphabetical place.
    void AddFontName(const std::string& name);

signals:
    // The user chose a font, from the recent part or from the full list.
    void Change();

private:
    int FindFont(const QString& name) const;
    int RecentCount() const;
    void Chosen(int index);
    void Remember(const QString& name);

    QStringList Recent;
};

// Replaces the platform's font list (tests). An empty function restores it.
using FontNameSource = std::function<std::vector<std::string>()>;
void SetFontNameSource(FontNameSource source);

// A drop-down box with an editable text whose selected entry is its own notion: choosing an entry
// selects it and puts its text in the box, typing leaves no entry selected.
class TSizeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSizeComboBox(QWidget* parent = nullptr);

    // The selected entry, counted from 0; -1 for none.
    int ItemIndex() const { return Selected; }
    // Selects an entry and puts its text in the box; -1 selects none and empties the box.
    // Emits nothing.
    void SetItemIndex(int index);
    std::string Text() const;
    void SetText(const std::string& text);

    // Called with each character typed, before it reaches the box; setting the key to 0 swallows
    // it. Enter arrives as '\r' and Backspace as '\b'.
    std::function<void(char& key)> OnKeyPress;

signals:
    // An entry was chosen from the list (Change follows).
    void Click();
    // The box's text changed by typing or by a choice from the list.
    void Change();
    // The focus left the box for another control of the window.
    void Exit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Typed();
    void Chosen(int index);

    int Selected = -1;
};

}  // namespace ulmar
