// The parts of the main window's form that a layout file cannot hold: image lists, pop-up menus,
// status-bar panels, timers, named separators, radio groups, linked tool buttons and the event
// bindings.
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTreeWidget>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "platform/Text.h"
#include "workbench/FindDialogs.h"
#include "workbench/LineNumberColumn.h"
#include "workbench/Main.h"
#include "workbench/StatusDisplay.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {

namespace {

const char* const kToolBarImages[] = {":/images/00-new.xpm",     ":/images/01-open.xpm",        ":/images/02-save.xpm",
                                      ":/images/03-undo.xpm",    ":/images/04-compile.xpm",     ":/images/05-download.xpm",
                                      ":/images/06-halt.xpm",    ":/images/07-run.xpm",         ":/images/08-port-closed.xpm",
                                      ":/images/09-port-open.xpm", ":/images/10-erase.xpm",     ":/images/11-help.xpm"};
const char* const kGutterImages[] = {":/images/gutter-0-execline.xpm", ":/images/gutter-1-breakpoint.xpm"};

QAction* NamedSeparator(QObject* owner, const char* name)
{
    auto* separator = new QAction(owner);
    separator->setSeparator(true);
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

}  // namespace

void TMain::CompleteFormLayout()
{
    BuildImageLists();
    BuildPopupMenus();
    BuildStatusBar();

    N8 = NamedSeparator(this, "N8");
    Compile1->addAction(N8);
    N3 = NamedSeparator(this, "N3");
    Help1->addAction(N3);

    LinkGroup = new QActionGroup(this);
    LinkGroup->addAction(Serial1);
    LinkGroup->addAction(TCPIP1);
    CompilerGroup = new QActionGroup(this);

    BuildLinkComponents();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));

    FindDialog1 = new TFindDialog(this, false);
    ReplaceDialog1 = new TFindDialog(this, true);
    Syntax = new SyntaxHighlighter(this);
    Syntax->setObjectName(QStringLiteral("Syntax"));
    SetUpEditor();

    LinkToolButton(ToolButton1, New1);
    LinkToolButton(ToolButton2, Open1);
    LinkToolButton(ToolButton3, Save1);
    LinkToolButton(ToolButton5, Undo1);
    LinkToolButton(ToolButton12, Connect1);
    StyleProgressBar();
    BindFormEvents();
}

// The bar is repainted a few dozen times a second while the meter is busy. Drawn by the default
// style it costs most of a millisecond each time, enough to hold up the link on a fast line; as
// two plain rectangles in the desktop's colours it costs a few hundredths.
void TMain::StyleProgressBar()
{
    ProgressBar1->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid palette(mid); border-radius: 2px; background: palette(base);"
        " text-align: center; }"
        " QProgressBar::chunk { background: palette(highlight); }"));
}

// The editor: Courier New, a gutter of line numbers and the two gutter pictures, tabs typed as
// blanks.
void TMain::SetUpEditor()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    // With a highlighter set, the editor takes its font and colours from it.
    SynEdit->setLexer(Syntax);
    Syntax->SetEditorFont(font);
    SynEdit->setUtf8(true);
    SynEdit->setEolMode(QsciScintilla::EolUnix);
    SynEdit->setMarginType(0, QsciScintilla::NumberMargin);
    KeepLineNumberColumnFitted(SynEdit);
    // The execution line keeps its colour while the user looks at the watches or steps the macro
    // from the tool bar: the caret's line is coloured whether or not the editor has the focus.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
    SynEdit->setAutoIndent(true);
    SynEdit->setIndentationsUseTabs(false);
    SynEdit->setTabIndents(true);
    SynEdit->setBackspaceUnindents(true);
    // The caret may stand past the end of a line; typing there fills the gap with blanks.
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                           QsciScintillaBase::SCVS_RECTANGULARSELECTION | QsciScintillaBase::SCVS_USERACCESSIBLE);
    // Each gutter picture has a margin of its own right of the line numbers, so that a breakpoint
    // on the execution line hides neither mark: the breakpoint's dot, then the execution line's
    // triangle pointing at the text. A click anywhere in the gutter is a click on its line.
    const int pictureMargins[] = {2, 1};  // the margin of ImageList2[i]
    for (size_t i = 0; i < ImageList2.size(); ++i) {
        const int margin = pictureMargins[i];
        SynEdit->markerDefine(ImageList2[i].pixmap(24, 24), static_cast<int>(i));
        SynEdit->setMarginType(margin, QsciScintilla::SymbolMargin);
        SynEdit->setMarginWidth(margin, 24);
        SynEdit->setMarginMarkerMask(margin, 1 << i);
    }
    for (int margin = 0; margin <= 2; ++margin) SynEdit->setMarginSensitivity(margin, true);
}

void TMain::BuildImageLists()
{
    for (const char* path : kToolBarImages) ImageList1.emplace_back(QString::fromLatin1(path));
    for (const char* path : kGutterImages) ImageList2.emplace_back(QString::fromLatin1(path));
    // Menu items show the tool bar's pictures where they share a command.
    New1->setIcon(ImageList1[0]);
    Open1->setIcon(ImageList1[1]);
    Save1->setIcon(ImageList1[2]);
    Undo1->setIcon(ImageList1[3]);
}

void TMain::BuildPopupMenus()
{
    WatchPopupMenu = new QMenu(this);
    WatchPopupMenu->setObjectName(QStringLiteral("WatchPopupMenu"));
    WatchPopupMenu->addAction(WatchOnOff1);
    WatchPopupMenu->addAction(Delete1);
    WatchPopupMenu->addAction(NamedSeparator(this, "N2"));
    AllOn1->setProperty("Tag", 1);
    AllOff1->setProperty("Tag", 0);
    WatchPopupMenu->addAction(AllOn1);
    WatchPopupMenu->addAction(AllOff1);
    WatchPopupMenu->addAction(NamedSeparator(this, "N7"));
    for (QAction* format : {Text1, Binary1, Octal1, Decimal1}) WatchPopupMenu->addAction(format);

    RegisterListPopupMenu = new QMenu(this);
    RegisterListPopupMenu->setObjectName(QStringLiteral("RegisterListPopupMenu"));
    RegisterListPopupMenu->addAction(WhatsThis1);

    PopupMenuTemplates = new QMenu(this);
    PopupMenuTemplates->setObjectName(QStringLiteral("PopupMenuTemplates"));
}

void TMain::BuildStatusBar()
{
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setTextFormat(Qt::PlainText);
        StatusBar1->addWidget(StatusPanels[i], i == 0 ? 1 : 2);
    }
    Status = new StatusDisplay(StatusPanels[0], StatusPanels[1], ProgressBar1, this);
}

// A tool button linked to a menu item takes the item's caption, enabled state and visibility when
// it is linked, and a click on it performs the item's command. Later changes are made to both by
// the code that changes them.
void TMain::LinkToolButton(QToolButton* button, QAction* item)
{
    button->setText(item->text());
    button->setEnabled(item->isEnabled());
    button->setVisible(item->isVisible());
    connect(button, &QToolButton::clicked, item, [item] { item->trigger(); });
}

void TMain::BindFormEvents()
{
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(New1, &QAction::triggered, this, [this] { NewFile(); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ButtonDown(ToolButton1); });
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(Save1, &QAction::triggered, this, [this] { SaveClick(); });
    connect(SaveAs1, &QAction::triggered, this, [this] { SaveAsClick(); });
    connect(Options1, &QAction::triggered, this, [this] { GUISetup(); });
    connect(About1, &QAction::triggered, this, [this] { About(); });
    connect(Compile2, &QAction::triggered, this, [this] { Compile1Click(); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { Compile1Click(); });
    connect(SynEdit, &QsciScintilla::textChanged, this, [this] { SourceChange(); });
    connect(Timer2, &QTimer::timeout, this, [this] { HideHint(); });
    connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
    connect(Cut1, &QAction::triggered, this, [this] { Cut1Click(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(Paste1, &QAction::triggered, this, [this] { MemoPaste(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { FollowClipboard(); });
    connect(Find1, &QAction::triggered, this, [this] { Find1Click(); });
    connect(Replace1, &QAction::triggered, this, [this] { Replace1Click(); });
    connect(Print1, &QAction::triggered, this, [this] { Print(); });
    connect(PrintSetup1, &QAction::triggered, this, [this] { PrintSetup(); });
    connect(PopupMenuTemplates, &QMenu::triggered, this, [this](QAction* item) { OnClickInsertTemplate(item); });
    connect(SynEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { PopupMenuTemplates->popup(SynEdit->mapToGlobal(position)); });
    for (QTreeWidget* tree : {TreeView1, TreeView2})
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree] { TreeView1DblClick(tree); });
    Memo1->viewport()->installEventFilter(this);
    FindDialog1->OnFind = [this] { FindDialog1Find(); };
    ReplaceDialog1->OnFind = [this] { ReplaceDialog1Find(); };
    ReplaceDialog1->OnReplace = [this] { ReplaceDialog1Replace(); };
    connect(WhatsThis1, &QAction::triggered, this, [this] { WhatsThis1Click(); });
    for (QTreeWidget* tree : {TreeView1, TreeView2})
        connect(tree, &QWidget::customContextMenuRequested, this,
                [this, tree](const QPoint& position) { TreeView1ContextPopup(tree, position); });
    connect(PageControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        PopupComponent = PageControl1;
        RegisterListPopupMenu->popup(PageControl1->mapToGlobal(position));
    });
    BindLinkEvents();
    BindMacroEvents();
}

// The message pane's double click (a plain text pane reports it only as a mouse event).
bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const bool handled = QMainWindow::eventFilter(watched, event);
        DoubleClickErrorLine();
        return handled;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    OnResize();
}

void TMain::SetImageIndex(QAbstractButton* button, int index)
{
    button->setProperty("ImageIndex", index);
    auto* main = qobject_cast<TMain*>(button->window());
    if (index >= 0 && main && index < static_cast<int>(main->ImageList1.size()))
        button->setIcon(main->ImageList1[static_cast<size_t>(index)]);
    else
        button->setIcon(QIcon());
}

int TMain::ImageIndex(const QAbstractButton* button)
{
    const QVariant index = button->property("ImageIndex");
    return index.isValid() ? index.toInt() : -1;
}

// Shown at once, whatever the link has waiting to be shown.
void TMain::SetStatusText(int panel, const std::string& text)
{
    Status->SetText(panel, text);
    Status->Show();
}

std::string TMain::StatusText(int panel) const
{
    return FromQ(StatusPanels[panel]->text());
}

QString TMain::StatusShown(int panel) const
{
    return StatusPanels[panel]->text();
}

QList<QAction*> TMain::CompilerItems() const
{
    return CompilerGroup->actions();
}

}  // namespace ulmar
