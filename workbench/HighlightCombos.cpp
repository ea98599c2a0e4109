/*
 * Three combo boxes for the highlighting dialog: a colour box, a font box and a size box. The
 * colour box lists standard colours, then any custom colours, then a "Custom..." command that
 * opens a picker. The font box keeps recently chosen fonts above a separator, ahead of the full
 * list. The size box is editable, and typed text never selects an entry. The colour picker and the
 * font list can be replaced through SetColorPicker and SetFontNameSource, and Qt's colour dialog
 * and font database serve while they are unset.
 */
#include "workbench/HighlightCombos.h"

#include <QColorDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>

#include "platform/Text.h"
#include "workbench/SyntaxDialogTexts.h"

namespace ulmar {

namespace {

struct NamedColor {
    TColor Color;
    const char* Name;
};

// The list every colour box starts with: the named colours, then the system colours.
const NamedColor kStandardColors[] = {
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {clOlive, "Olive"},
    {clNavy, "Navy"},
    {clPurple, "Purple"},
    {clTeal, "Teal"},
    {clGray, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {clLime, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {clFuchsia, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
    {clMoneyGreen, "Money Green"},
    {clSkyBlue, "Sky Blue"},
    {clCream, "Cream"},
    {clMedGray, "Medium Gray"},
    {clScrollBar, "Scroll Bar"},
    {clBackground, "Desktop"},
    {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"},
    {clMenu, "Menu"},
    {clWindow, "Window"},
    {clWindowFrame, "Window Frame"},
    {clMenuText, "Menu Text"},
    {clWindowText, "Window Text"},
    {clCaptionText, "Caption Text"},
    {clActiveBorder, "Active Border"},
    {clInactiveBorder, "Inactive Border"},
    {clAppWorkSpace, "Application Workspace"},
    {clHighlight, "Highlight"},
    {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"},
    {clBtnShadow, "Button Shadow"},
    {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"},
    {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"},
    {cl3DDkShadow, "3D Dark Shadow"},
    {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"},
    {clInfoBk, "Info Background"},
    {clHotLight, "Hot Light"},
    {clGradientActiveCaption, "Gradient Active Caption"},
    {clGradientInactiveCaption, "Gradient Inactive Caption"},
    {clMenuHighlight, "Menu Highlight"},
    {clMenuBar, "Menu Bar"},
};

// Function-local static, empty until SetColorPicker sets it.
ColorPicker& Picker()
{
    static ColorPicker picker;
    return picker;
}

bool PickColor(TColor& color, QWidget* parent)
{
    // A set picker replaces the Qt dialog entirely. It edits color in place, and its answer is
    // returned.
    if (Picker()) return Picker()(color);
    const QColor chosen = QColorDialog::getColor(ColorToQColor(color), parent);
    // On Cancel the dialog gives an invalid colour: false is returned and color is left unchanged.
    if (!chosen.isValid()) return false;
    color = QColorToColor(chosen);
    return true;
}

QIcon Swatch(TColor color)
{
    QPixmap pixmap(16, 12);
    const QColor shown = ColorToQColor(color);
    // A colour with no valid QColor is shown as a transparent swatch.
    pixmap.fill(shown.isValid() ? shown : QColor(Qt::transparent));
    return QIcon(pixmap);
}

FontNameSource& FontSource()
{
    static FontNameSource source;
    return source;
}

QStringList InstalledFonts()
{
    QStringList names;
    if (FontSource()) {
        for (const std::string& name : FontSource()()) names << ToQ(name);
        return names;
    }
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) names << family;
    return names;
}

}  // namespace

// --- Colour box ---

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent)
{
    // Each entry's data holds the TColor as an int. The command entry comes last, and the signal
    // is connected only after filling, so filling emits no Change.
    for (const NamedColor& entry : kStandardColors) AddEntry(entry.Color, QString::fromLatin1(entry.Name), count());
    addItem(QString::fromLatin1(texts::ColorChoiceCustom));
    Chosen = currentIndex();
    connect(this, &QComboBox::currentIndexChanged, this, &TColorComboBox::IndexChanged);
}

void TColorComboBox::AddEntry(TColor color, const QString& name, int at)
{
    insertItem(at, Swatch(color), name, QVariant(static_cast<int>(color)));
}

int TColorComboBox::FindColor(TColor color) const
{
    // Only colour entries are searched, not the command, and the first entry whose stored value
    // matches wins.
    for (int i = 0; i < CustomChoiceIndex(); ++i)
        if (itemData(i).toInt() == color) return i;
    return -1;
}

TColor TColorComboBox::ColorValue() const
{
    const int index = currentIndex();
    // While the command entry, or nothing, is current, clBlack is reported.
    return index >= 0 && index < CustomChoiceIndex() ? static_cast<TColor>(itemData(index).toInt()) : clBlack;
}

void TColorComboBox::SetColorValue(TColor color)
{
    int index = FindColor(color);
    if (index < 0) {
        index = CustomChoiceIndex();
        // Each colour not yet listed gets its own entry just before the command. The following
        // setCurrentIndex is not blocked, so IndexChanged emits Change when the entry differs from
        // Chosen.
        AddEntry(color, QString::fromLatin1(texts::ColorEntryCustom), index);
    }
    setCurrentIndex(index);
}

void TColorComboBox::IndexChanged(int index)
{
    if (index == CustomChoiceIndex()) {
        {
            // "Custom..." is a command, not a colour: the old colour stays chosen until a new one comes.
            const QSignalBlocker quiet(this);
            // Blocked, so going back to the old entry emits nothing.
            setCurrentIndex(Chosen);
        }
        AskForColor();
        return;
    }
    // Choosing the entry already chosen emits nothing.
    if (index == Chosen) return;
    Chosen = index;
    emit Change();
}

void TColorComboBox::AskForColor()
{
    TColor color = ColorValue();
    // A cancelled pick leaves everything as it was.
    if (PickColor(color, this)) SetColorValue(color);
}

void SetColorPicker(ColorPicker picker)
{
    Picker() = std::move(picker);
}

// --- Font box ---

TFontComboBox::TFontComboBox(QWidget* parent) : QComboBox(parent)
{
    addItems(InstalledFonts());
    // No font is current at the start, so FontName gives "" until a font is set or chosen.
    setCurrentIndex(-1);
    // activated fires only on a user's choice, so code that sets the index never emits Change.
    connect(this, &QComboBox::activated, this, &TFontComboBox::Chosen);
}

std::string TFontComboBox::FontName() const
{
    return currentIndex() >= 0 ? FromQ(currentText()) : std::string();
}

int TFontComboBox::FindFont(const QString& name) const
{
    const int separator = RecentCount();
    for (int i = 0; i < count(); ++i) {
        // While Recent is not empty, index RecentCount is the separator and is skipped. With two
        // recent fonts, entries 0 and 1 are recent, 2 is the separator and the full list starts at
        // 3. Names match case-insensitively, and the first match, possibly a recent one, wins.
        if (Recent.isEmpty() || i != separator)
            if (QString::compare(itemText(i), name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

void TFontComboBox::SetFontName(const std::string& name)
{
    const int index = FindFont(ToQ(name));
    // An unlisted name leaves the current font unchanged.
    if (index < 0) return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

bool TFontComboBox::ListsFont(const std::string& name) const
{
    return FindFont(ToQ(name)) >= 0;
}

void TFontComboBox::AddFontName(const std::string& name)
{
    const QString font = ToQ(name);
    // The search starts after the recent part and the separator, and the name goes before the
    // first entry that does not sort before it, ignoring case.
    int at = Recent.isEmpty() ? 0 : RecentCount() + 1;
    while (at < count() && QString::compare(itemText(at), font, Qt::CaseInsensitive) < 0) ++at;
    const QSignalBlocker quiet(this);
    insertItem(at, font);
}

int TFontComboBox::RecentCount() const
{
    return static_cast<int>(Recent.size());
}

void TFontComboBox::Chosen(int index)
{
    if (index < 0) return;
    Remember(itemText(index));
    emit Change();
}

// The chosen font moves to the top of the recent part, which then holds it as the choice.
void TFontComboBox::Remember(const QString& name)
{
    const QSignalBlocker quiet(this);
    // The old recent entries plus the separator: with Recent {A, B}, the top three entries are
    // removed.
    const int old = Recent.isEmpty() ? 0 : RecentCount() + 1;
    for (int i = 0; i < old; ++i) removeItem(0);
    // Removing the name first keeps each font in the recent part only once. The list is then cut
    // to RecentLimit.
    Recent.removeAll(name);
    Recent.prepend(name);
    while (Recent.size() > RecentLimit) Recent.removeLast();
    insertItems(0, Recent);
    insertSeparator(RecentCount());
    // Index 0 is the font just chosen.
    setCurrentIndex(0);
}

void SetFontNameSource(FontNameSource source)
{
    FontSource() = std::move(source);
}

// --- Size box ---

TSizeComboBox::TSizeComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Enter never adds the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // Completion would change the typed text behind the typist's back.
    setCompleter(nullptr);
    // The line edit would otherwise select an entry whose text was typed, when Enter is pressed
    // or the box is left: here only a choice from the list selects.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    connect(this, &QComboBox::activated, this, &TSizeComboBox::Chosen);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TSizeComboBox::Typed);
}

void TSizeComboBox::SetItemIndex(int index)
{
    // An index out of range is taken as none. The edit text is then cleared, and the list's
    // current entry is left where it was.
    Selected = index >= 0 && index < count() ? index : -1;
    if (Selected >= 0) setCurrentIndex(Selected);
    setEditText(Selected >= 0 ? itemText(Selected) : QString());
}

std::string TSizeComboBox::Text() const
{
    // For an editable box this is the edit text, so a typed size is returned as typed.
    return FromQ(currentText());
}

void TSizeComboBox::SetText(const std::string& text)
{
    setEditText(ToQ(text));
}

void TSizeComboBox::keyPressEvent(QKeyEvent* event)
{
    // Keys that type a character (Enter and Backspace among them) pass the key-press hook; Esc,
    // Tab and Delete keep their usual work.
    const int key = event->key();
    const bool typing = !event->text().isEmpty() && key != Qt::Key_Escape && key != Qt::Key_Tab &&
                        key != Qt::Key_Backtab && key != Qt::Key_Delete;
    if (typing && OnKeyPress) {
        // Enter reaches the hook as '\r', and any other key as the first byte of its text. The
        // hook may set the byte to 0 to drop the key.
        char typed = key == Qt::Key_Return || key == Qt::Key_Enter ? '\r' : FromQ(event->text().left(1))[0];
        OnKeyPress(typed);
        // A dropped key is accepted here, so the combo box never sees it.
        if (typed == 0) {
            event->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TSizeComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list or leaving the application does not leave the box.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) emit Exit();
}

void TSizeComboBox::Typed()
{
    // Selected -1 marks text that no list entry stands behind.
    Selected = -1;
    emit Change();
}

void TSizeComboBox::Chosen(int index)
{
    Selected = index;
    // Click comes before Change, so a Click handler, such as the dialog's, has updated its state
    // before the Change handlers run.
    emit Click();
    emit Change();
}

}  // namespace ulmar
