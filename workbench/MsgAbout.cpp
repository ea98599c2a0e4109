#include "workbench/MsgAbout.h"

#include <QMouseEvent>

#include <algorithm>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/OpenUrl.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/AboutTexts.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

TfAbout* fAbout = nullptr;

namespace {

// The box's size as laid out, and the margin the system's windows keep around their controls
// (the form's lines start at its very edge).
constexpr int kFormWidth = 256;
constexpr int kFormHeight = 214;
constexpr int kMargin = 8;

}  // namespace

TfAbout::TfAbout(QWidget* owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    for (QLabel* label : findChildren<QLabel*>()) {
        label->installEventFilter(this);
        label->move(label->x() + kMargin, label->y());
    }
    FitCaptions();
    try {
        CreateAbout();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    FitWidth();
}

// The form's size, wider when a line needs it to keep the margin on the right.
void TfAbout::FitWidth()
{
    int width = kFormWidth;
    for (const QLabel* label : findChildren<QLabel*>())
        if (!label->isHidden()) width = std::max(width, label->x() + label->width() + kMargin);
    setFixedSize(width, kFormHeight);
}

void TfAbout::CreateAbout()
{
    try {
        CollectVersions();
        CollectContacts();
    } catch (const std::exception&) {
        throw Exception(texts::AboutCollectFailed);
    }
}

void TfAbout::CollectVersions()
{
    StVersionInfo1.FileName = PathText(ProgramFileName());
    ShowText(Label5, StVersionInfo1.FileVersion());
    if (!ulmar::Main) throw Exception(texts::AboutCollectFailed);
    ShowText(Label6, ulmar::Main->CompilerVersion);
    ShowText(Label7, ulmar::Main->SymbolsVersion);
    ShowSetting(Label10, ulmar::Main->InstallationText);
}

void TfAbout::CollectContacts()
{
    TRegistry& registry = *ulmar::Main->Registry;
    TRegistryKeyScope closer(registry);
    ulmar::Main->OpenSettingsKey();
    QLabel* const lines[] = {Label8, Label11, Label12, Label13, Label14, Label15, Label16};
    for (size_t i = 0; i < std::size(lines); ++i)
        ShowSetting(lines[i], registry.ReadString(texts::AboutContactValues[i]));
}

// Labels grow with their text; the values stand in one column, right of the widest caption.
void TfAbout::FitCaptions()
{
    int column = Label5->x();
    for (QLabel* caption : {Label2, Label3, Label4, Label9}) {
        caption->adjustSize();
        column = std::max(column, caption->x() + caption->width() + 4);
    }
    for (QLabel* value : {Label5, Label6, Label7, Label10}) value->move(column, value->y());
}

// Labels grow with their text.
void TfAbout::ShowText(QLabel* label, const std::string& text)
{
    label->setText(ToQ(text));
    label->adjustSize();
}

// A settings text, every letter as the settings hold it.
void TfAbout::ShowSetting(QLabel* label, const std::string& text)
{
    label->setText(SettingToQ(text));
    label->adjustSize();
}

bool TfAbout::IsLink(const QLabel* label) const
{
    return label == Label8 || label == Label13 || label == Label14 || label == Label15 || label == Label16;
}

// Whether the link opened is not looked at: the box closes either way.
void TfAbout::HyperLink(QLabel* sender)
{
    try {
        ShellOpen(SettingFromQ(sender->text()));
        done(mrOk);
    } catch (const std::exception&) {
        throw Exception(texts::AboutLinkFailed);
    }
}

void TfAbout::CloseAbout()
{
    done(mrOk);
}

// A click on a label belongs to the label: a link opens, any other label does nothing, and
// neither reaches the box's background.
bool TfAbout::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint()) && IsLink(label))
            HyperLink(label);
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void TfAbout::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) CloseAbout();
    else QDialog::mouseReleaseEvent(event);
}

}  // namespace ulmar
