/*
 * One dialog class serves both the find form and the replace form, and builds its widgets in code.
 * Each button runs the OnFind or OnReplace callback. The owner then reads FindText, ReplaceText
 * and Options from the dialog, and Options packs the checkboxes and the direction into TFindOption
 * bits.
 */
#include "workbench/FindDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Text.h"

namespace ulmar {

TFindDialog::TFindDialog(QWidget* owner, bool replace) : QDialog(owner)
{
    setObjectName(replace ? QStringLiteral("ReplaceDialog1") : QStringLiteral("FindDialog1"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // Modeless: Execute returns at once, and requests arrive only through the callbacks.
    setModal(false);
    auto* fields = new QFormLayout;
    FindEdit = new QLineEdit(this);
    // The same limit as SetFindText's cut, so typed text is held to 255 characters as well.
    FindEdit->setMaxLength(255);
    fields->addRow(QStringLiteral("Fi&nd what:"), FindEdit);
    // In the find form ReplaceEdit stays null, so ReplaceText gives "" and SetReplaceText does
    // nothing.
    if (replace) {
        ReplaceEdit = new QLineEdit(this);
        fields->addRow(QStringLiteral("Re&place with:"), ReplaceEdit);
    }
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    Up = new QRadioButton(QStringLiteral("&Up"), this);
    Down = new QRadioButton(QStringLiteral("&Down"), this);
    Down->setChecked(true);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(Up);
    directionLayout->addWidget(Down);
    // In the replace form the group is hidden, but Down stays checked, so Options still reports
    // frDown.
    direction->setVisible(!replace);

    auto* buttons = new QVBoxLayout;
    auto* findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    buttons->addWidget(findNext);
    // With no OnFind set, the button does nothing.
    connect(findNext, &QPushButton::clicked, this, [this] { if (OnFind) OnFind(); });
    if (replace) {
        auto* replaceOne = new QPushButton(QStringLiteral("&Replace"), this);
        auto* replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
        buttons->addWidget(replaceOne);
        buttons->addWidget(replaceAll);
        connect(replaceOne, &QPushButton::clicked, this, [this] {
            // Cleared first, so a single Replace after SetOptions with frReplaceAll reports no
            // Replace All.
            ReplaceAllRequested = false;
            if (OnReplace) OnReplace();
        });
        connect(replaceAll, &QPushButton::clicked, this, [this] {
            // The flag is set only while OnReplace runs: Options read inside the handler has
            // frReplaceAll, and afterwards it does not.
            ReplaceAllRequested = true;
            if (OnReplace) OnReplace();
            ReplaceAllRequested = false;
        });
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Only hides the dialog, so its text and options are still there at the next Execute.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(MatchCase);
    left->addWidget(WholeWord);
    left->addWidget(direction);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

void TFindDialog::SetFindText(const std::string& text)
{
    FindEdit->setText(ToQ(text.substr(0, 255)));
}

std::string TFindDialog::FindText() const
{
    return FromQ(FindEdit->text());
}

std::string TFindDialog::ReplaceText() const
{
    return ReplaceEdit ? FromQ(ReplaceEdit->text()) : std::string();
}

void TFindDialog::SetReplaceText(const std::string& text)
{
    if (ReplaceEdit) ReplaceEdit->setText(ToQ(text));
}

unsigned TFindDialog::Options() const
{
    unsigned options = 0;
    // For example, Down and Match case checked give 0x01 | 0x04 = 0x05.
    if (Down->isChecked()) options |= frDown;
    if (MatchCase->isChecked()) options |= frMatchCase;
    if (WholeWord->isChecked()) options |= frWholeWord;
    if (ReplaceAllRequested) options |= frReplaceAll;
    return options;
}

void TFindDialog::SetOptions(unsigned options)
{
    Down->setChecked(options & frDown);
    // Up must be checked to clear Down, because Qt ignores setChecked(false) on the checked button
    // of auto-exclusive radio buttons.
    Up->setChecked(!(options & frDown));
    MatchCase->setChecked(options & frMatchCase);
    WholeWord->setChecked(options & frWholeWord);
    ReplaceAllRequested = options & frReplaceAll;
}

// The find text is selected and has the focus: typing replaces it.
void TFindDialog::Execute()
{
    FindEdit->selectAll();
    FindEdit->setFocus();
    show();
    raise();
    activateWindow();
}

}  // namespace ulmar
