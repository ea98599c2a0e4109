// The about box on a real main window (its values, links and failures) and the splash window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <QtTest/QTest>

#include <functional>

#include "Workbench.h"
#include "app/WinMain.h"
#include "platform/Application.h"
#include "platform/FileVersion.h"
#include "platform/OpenUrl.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MsgAbout.h"
#include "workbench/MsgSplashKelmora.h"

namespace ulmar {
namespace {

const std::vector<std::string> kContactLines = {
    "\"URL\"=\"www.example.com\"",       "\"CompanyName\"=\"Ulmar Instruments\"", "\"Address1\"=\"1 Mill Lane\"",
    "\"Address2\"=\"mailto:desk@example.com\"", "\"Address3\"=\"Tel 555 0100\"",    "\"Address4\"=\"Fax 555 0101\"",
    "\"Address5\"=\"http://example.com/help\""};

class AboutBox : public ::testing::Test {
protected:
    AboutBox()
    {
        SetShellOpener([this](const std::string& target) { Opened.push_back(target); });
        fixture.InstallCompiler();
        fixture.Install.WriteFile("config/symbols.txt", "3.25\r\n");
    }
    ~AboutBox() override
    {
        SetShellOpener(nullptr);
        SetModalRunner<TfAbout>(nullptr);
    }

    // The settings key with the release text and the given contact values.
    std::unique_ptr<TMain> Start(const std::vector<std::string>& contacts)
    {
        std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
        settings.push_back("\"Installation\"=\"Release 7\"");
        settings.insert(settings.end(), contacts.begin(), contacts.end());
        fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                    test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
        return std::make_unique<TMain>();
    }

    // Runs About from the Help menu; `look` sees the box while it is shown.
    void Run(TMain& window, const std::function<void(TfAbout&)>& look)
    {
        SetModalRunner<TfAbout>([&look](TfAbout& box) {
            EXPECT_EQ(fAbout, &box);
            box.show();
            look(box);
            return static_cast<int>(mrOk);
        });
        window.About1->trigger();
        EXPECT_EQ(fAbout, nullptr);
    }

    static std::vector<std::string> Texts(TfAbout& box)
    {
        std::vector<std::string> texts;
        for (QLabel* label : {box.Label5, box.Label6, box.Label7, box.Label10, box.Label8, box.Label11, box.Label12,
                              box.Label13, box.Label14, box.Label15, box.Label16})
            texts.push_back(FromQ(label->text()));
        return texts;
    }

    test::WorkbenchFixture fixture;
    std::vector<std::string> Opened;
};

TEST_F(AboutBox, ShowsTheVersionsAndTheSettingsKeysContactValues)
{
    const std::string version = ProgramVersion();
    const struct {
        std::vector<std::string> contacts;
        std::vector<std::string> shown;
    } cases[] = {
        {kContactLines,
         {version, "2.1.0.7", "3.25", "Release 7", "www.example.com", "Ulmar Instruments", "1 Mill Lane",
          "mailto:desk@example.com", "Tel 555 0100", "Fax 555 0101", "http://example.com/help"}},
        {{}, {version, "2.1.0.7", "3.25", "Release 7", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contacts.size());
        auto window = Start(c.contacts);
        Run(*window, [&](TfAbout& box) {
            EXPECT_EQ(Texts(box), c.shown);
            EXPECT_FALSE(box.Label1->isVisible());
            EXPECT_EQ(box.windowTitle(), QStringLiteral("About...."));
            EXPECT_EQ(box.size(), QSize(256, 214));
        });
        EXPECT_TRUE(fixture.Boxes.Texts().empty());
    }
}

TEST_F(AboutBox, EachCaptionIsShownWholeBesideItsValue)
{
    auto window = Start(kContactLines);
    Run(*window, [](TfAbout& box) {
        const struct { QLabel* caption; QLabel* value; } rows[] = {
            {box.Label2, box.Label5}, {box.Label3, box.Label6}, {box.Label4, box.Label7}, {box.Label9, box.Label10}};
        for (const auto& row : rows) {
            SCOPED_TRACE(FromQ(row.caption->text()));
            EXPECT_GE(row.caption->width(), row.caption->sizeHint().width());
            EXPECT_GE(row.value->width(), row.value->sizeHint().width());
            EXPECT_LT(row.caption->geometry().right(), row.value->geometry().left());
            EXPECT_EQ(row.caption->y(), row.value->y());
            EXPECT_LE(row.value->geometry().right(), box.width());
        }
        // The values stand in one column.
        EXPECT_EQ(box.Label5->x(), box.Label6->x());
        EXPECT_EQ(box.Label5->x(), box.Label10->x());
    });
}

// The lines keep the margin the system's windows give their controls (8 pixels) from the box's
// left and right edges, the long contact lines included.
TEST_F(AboutBox, EveryLineKeepsTheMarginFromTheEdges)
{
    std::vector<std::string> contacts = kContactLines;
    contacts[2] = "\"Address1\"=\"Unit 12, Long Industrial Estate Road, Greater Example Town\"";
    auto window = Start(contacts);
    Run(*window, [](TfAbout& box) {
        for (const QLabel* label : box.findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            SCOPED_TRACE(FromQ(label->text()));
            EXPECT_GE(label->x(), 8);
            EXPECT_LE(label->geometry().right() + 1 + 8, box.width());
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    });
}

TEST_F(AboutBox, LinksOpenTheirTextAndCloseTheBoxOtherLabelsDoNothing)
{
    auto window = Start(kContactLines);
    const struct {
        QLabel* TfAbout::*label;
        bool link;
    } labels[] = {{&TfAbout::Label8, true},   {&TfAbout::Label13, true},  {&TfAbout::Label14, true},
                  {&TfAbout::Label15, true},  {&TfAbout::Label16, true},  {&TfAbout::Label11, false},
                  {&TfAbout::Label12, false}, {&TfAbout::Label5, false},  {&TfAbout::Label3, false}};
    for (const auto& entry : labels) {
        TfAbout box(nullptr);
        box.show();
        QLabel* label = box.*entry.label;
        SCOPED_TRACE(label->objectName().toStdString());
        Opened.clear();
        EXPECT_EQ(label->cursor().shape(), entry.link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(Opened, entry.link ? std::vector<std::string>{FromQ(label->text())} : std::vector<std::string>{});
        EXPECT_EQ(box.result(), entry.link ? mrOk : 0);
        EXPECT_EQ(box.isVisible(), !entry.link);
    }
    TfAbout box(nullptr);
    EXPECT_TRUE(box.Label8->font().underline());
    EXPECT_EQ(box.Label8->font().pointSize(), 9);
    EXPECT_EQ(box.Label8->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(box.Label13->font().underline());

    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(250, 5));
    EXPECT_EQ(box.result(), mrOk);
    EXPECT_TRUE(Opened.empty());
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
}

TEST_F(AboutBox, AValueThatIsNoTextIsReportedAndTheBoxStillShows)
{
    std::vector<std::string> contacts = kContactLines;
    contacts[3] = "\"Address2\"=dword:00000001";
    auto window = Start(contacts);
    Run(*window, [](TfAbout& box) {
        EXPECT_EQ(FromQ(box.Label12->text()), "1 Mill Lane");
        EXPECT_EQ(FromQ(box.Label7->text()), "3.25");
        // The lines from the failing value on keep the form's blanks.
        EXPECT_TRUE(box.Label13->text().trimmed().isEmpty());
        EXPECT_FALSE(box.Label13->text().isEmpty());
        EXPECT_TRUE(box.Label16->text().trimmed().isEmpty());
    });
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"TAbout: Error collecting About info."}));
    // The main window's registry object is left with no key open: a read now finds nothing.
    EXPECT_EQ(window->Registry->ReadString("Installation"), "");
}

TEST_F(AboutBox, ALinkThatFailsIsReportedAndTheBoxStaysOpen)
{
    auto window = Start(kContactLines);
    SetShellOpener([](const std::string&) { throw Exception("no desktop"); });
    TfAbout box(nullptr);
    box.show();
    QTest::mouseClick(box.Label8, Qt::LeftButton);
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"TAbout: Error accessing Internet."}));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.result(), 0);
}

TEST_F(AboutBox, AfterAChangeOfCompilerItShowsTheNewSymbolsVersion)
{
    fixture.Install.WriteFile("config/other.txt", "4.02\r\n");
    std::string other = test::WorkbenchFixture::DefaultCompilerKey();
    other.replace(other.find("symbols.txt"), 11, "other.txt");
    fixture.Install.WriteSettings(fixture.Install.DefaultSettings("Test"),
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Other]\r\n" + other +
                                      "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
    TMain window;
    Run(window, [](TfAbout& box) { EXPECT_EQ(FromQ(box.Label7->text()), "3.25"); });
    for (QAction* item : window.CompilerItems())
        if (item->text() == QStringLiteral("Other")) item->trigger();
    Run(window, [](TfAbout& box) {
        EXPECT_EQ(FromQ(box.Label7->text()), "4.02");
        EXPECT_EQ(FromQ(box.Label6->text()), "2.1.0.7");
    });
}

TEST(SplashWindow, IsABareCentredPictureOf800By567InA568HighWindow)
{
    TSplash splash;
    EXPECT_EQ(splash.size(), QSize(800, 568));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("SplashScreen"));
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 800, 568));
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(800, 567));
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_LE((splash.geometry().center() - screen->geometry().center()).manhattanLength(), 1);
}

TEST(SplashWindow, TheMainWindowClosesItOnceItHasStarted)
{
    test::WorkbenchFixture fixture;
    Splash = new TSplash();
    Splash->show();
    QPointer<TSplash> splash(Splash);
    auto window = fixture.Start();
    EXPECT_TRUE(window->isVisible());
    ASSERT_FALSE(splash.isNull());
    EXPECT_FALSE(splash->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());  // a closed splash window frees itself
    Splash = nullptr;
}

// The mean brightness of a picture, 0 for black (or for nothing at all) to 1 for white.
double MeanBrightness(const QImage& picture)
{
    if (picture.isNull()) return 0;
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) sum += qGray(picture.pixel(x, y));
    return sum / 255.0 / (static_cast<double>(picture.width()) * picture.height());
}

// The real start-up with a symbols file, watched from outside: what the screen holds of the splash
// window when the main window, built, closes it; and whether the splash, once painted, is painted
// again when the window system asks for it (as it does for a window uncovered) while the main
// window is still being built. The window system's first expose of the splash comes through the
// event queue after show returns, as an X server sends it (the offscreen platform would hand it
// over inside show).
class SplashAtStartUp : public QObject {
public:
    SplashAtStartUp()
    {
        std::string symbols = "Symbols V2.10\r\n";
        for (int i = 0; i < 20000; ++i)
            symbols += std::to_string(i) + " I_RW Level_" + std::to_string(i) + " [Group" + std::to_string(i % 40) +
                       ".Sub" + std::to_string(i % 97) + "] a register\r\n";
        fixture.Install.WriteFile("config/symbols.txt", symbols);
        fixture.Install.WriteSettings(fixture.Install.DefaultSettings("Test"),
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                          test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
        SetCommandLine({});
        qApp->installEventFilter(this);
        // A ceiling for a start-up that never ends, far above any machine's pace.
        QTimer ceiling;
        ceiling.setSingleShot(true);
        QObject::connect(&ceiling, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        ceiling.start(120000);
        EXPECT_EQ(RunWorkbench(), 0);
        qApp->removeEventFilter(this);
    }

    test::WorkbenchFixture fixture;
    bool Closed = false;       // the main window closed the splash
    bool MainVisible = false;  // the main window was on screen then
    double OnScreen = 0;       // the mean brightness of the splash's pixels on screen then
    double Picture = 0;        // that of its picture
    int PaintsAsked = 0;       // the splash's paints after it was asked again, up to its close

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !ExposeHeld && Splash && object == Splash->windowHandle()) {
            ExposeHeld = true;
            QCoreApplication::postEvent(object, new QExposeEvent(static_cast<QExposeEvent*>(event)->region()));
            return true;
        }
        auto* splash = qobject_cast<TSplash*>(object);
        if (!splash || Closed) return false;
        if (event->type() == QEvent::Paint) {
            if (Asked) ++PaintsAsked;
            else if (!AskPosted) {  // asked once this first paint is done
                AskPosted = true;
                QMetaObject::invokeMethod(splash, [this, splash] {
                    Asked = true;
                    splash->update();
                }, Qt::QueuedConnection);
            }
        }
        if (event->type() == QEvent::Close) {
            Closed = true;
            MainVisible = Main && Main->isVisible();
            OnScreen = MeanBrightness(splash->screen()->grabWindow(splash->winId()).toImage());
            Picture = MeanBrightness(splash->Image1->pixmap().toImage());
            // The main window goes once the message loop runs: the start-up is over.
            QTimer::singleShot(0, qApp, [] {
                if (Main) Main->close();
            });
        }
        return false;
    }

private:
    bool ExposeHeld = false;
    bool AskPosted = false;
    bool Asked = false;
};

TEST(SplashWindow, ItsPictureIsOnScreenWhileTheMainWindowIsBuilt)
{
    SplashAtStartUp startUp;
    ASSERT_TRUE(startUp.Closed);
    EXPECT_TRUE(startUp.MainVisible);
    EXPECT_GT(startUp.Picture, 0.1);
    EXPECT_NEAR(startUp.OnScreen, startUp.Picture, 0.01) << "the splash is not painted on screen";
}

TEST(SplashWindow, IsPaintedAgainWhenAskedWhileTheMainWindowLoads)
{
    SplashAtStartUp startUp;
    ASSERT_TRUE(startUp.Closed);
    EXPECT_GE(startUp.PaintsAsked, 1);
}

}  // namespace
}  // namespace ulmar
