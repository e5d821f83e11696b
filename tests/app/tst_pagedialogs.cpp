#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/LoginViewController.h"
#include "forum/ForumViewController.h"
#include "forum/SlideTabview.h"
#include "forum/ViewPostController.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/TabBarController.h"
#include "support/Dialogs.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

// A page's alert(), confirm() and prompt() against the forum stand-in: on a shown page they
// come in the app's own alert, keyboard and all, with the message as sent and no address; the
// hidden forum login answers none and shows nothing, its address carrying the password.
using testsupport::ScreenFixture;

namespace {

// Any window other than the app's own that shows up (the engine's own dialogs would): what
// it said is kept and it is closed again, so a test sees it rather than hangs under it.
class ForeignWindows : public QObject {
public:
    explicit ForeignWindows(QWidget* own) : m_own(own) {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    QStringList seen;  // title, then each text inside, of every such window

private:
    void look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == m_own || !w->isVisible()) continue;
            seen << w->windowTitle();
            for (auto* l : w->findChildren<QLabel*>()) seen << l->text();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    }
    QWidget* m_own;
    QTimer m_timer;
};

// Every text on screen now: labels, buttons, fields and window titles.
QStringList textsOnScreen() {
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        out << top->windowTitle();
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
            if (auto* b = qobject_cast<platform::Button*>(w)) out << b->currentTitle();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
            if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text();
            out << w->toolTip() << w->accessibleName();
        }
    }
    return out;
}

// No text on screen holds any of `secrets`.
bool noneShown(const QStringList& secrets) {
    for (const QString& text : textsOnScreen())
        for (const QString& secret : secrets)
            if (text.contains(secret)) {
                qWarning("shown: \"%s\"", qPrintable(text));
                return false;
            }
    return true;
}

platform::AlertController* lastAlert() {
    const auto alerts = platform::AlertController::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

// The page waits for its answer in an event loop of its own, below which the test cannot
// go on: what a user does with the question is done from in there, as it shows.
class OnAlert : public QObject {
public:
    explicit OnAlert(std::function<void(platform::AlertController*)> act) : m_act(std::move(act)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* alert = lastAlert();
            if (!alert || !alert->view()->isVisible()) return;
            m_timer.stop();
            ++shown;
            m_act(alert);
        });
        m_timer.start();
    }
    int shown = 0;

private:
    std::function<void(platform::AlertController*)> m_act;
    QTimer m_timer;
};

// Checks made from inside the page's event loop, read afterwards.
#define NOTE_UNLESS(cond, failures)                       \
    do {                                                  \
        if (!(cond)) (failures) << QStringLiteral(#cond); \
    } while (false)

QStringList reports(const ScreenFixture& f) {
    QStringList out;
    for (const std::string& r : f.peers.forum.scriptReports()) out << QString::fromStdString(r);
    return out;
}

// A JavaScript string literal of `text`.
std::string jsString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber())
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return (out + u'"').toStdString();
}

const QString kMessage = QStringLiteral("删除这个帖子？<b>不可恢复</b> &amp;\n第二行");

}  // namespace

class TestPageDialogs : public QObject {
    Q_OBJECT

    // Opens a thread page, whose script asks as it loads, and waits for the question.
    forum::ViewPostController* openThread(ScreenFixture& f, const std::string& script) {
        f.peers.forum.setPageScript(script);
        if (!f.nav) f.show("More");
        auto* post = static_cast<forum::ViewPostController*>(
            f.board->instantiateViewControllerWithIdentifier("ViewPost"));
        post->nsUrl = account::forumServerRoot() + "/forum/forum.php?mod=viewthread&tid=1";
        f.nav->pushViewController(post, false);
        return post;
    }

private slots:
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    // The question shows in the app's alert, titled as the app's are, with the page's message
    // as plain text and the buttons of its kind; the key the user presses answers the script.
    void shownPageAsksInTheAppsAlert_data() {
        QTest::addColumn<QString>("call");  // the script's call, `M` standing for the message
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("keys");  // what the user does
        QTest::addColumn<QString>("report");
        QTest::newRow("alert, Return") << "alert(M)" << QStringList{"确定"} << "Return"
                                       << "undefined";
        QTest::newRow("alert, Escape") << "alert(M)" << QStringList{"确定"} << "Escape"
                                       << "undefined";
        QTest::newRow("confirm, Return") << "confirm(M)" << QStringList{"确定", "取消"} << "Return"
                                         << "true";
        QTest::newRow("confirm, Escape") << "confirm(M)" << QStringList{"确定", "取消"} << "Escape"
                                         << "false";
        QTest::newRow("confirm, Tab to 取消 and Space")
            << "confirm(M)" << QStringList{"确定", "取消"} << "Tab 取消"
            << "false";
        QTest::newRow("confirm, Tab to 确定 and Space")
            << "confirm(M)" << QStringList{"确定", "取消"} << "Tab 确定"
            << "true";
        QTest::newRow("prompt, typed and Return")
            << "prompt(M, D)" << QStringList{"确定", "取消"} << "type"
            << "typed ok";
        QTest::newRow("prompt, Escape") << "prompt(M, D)" << QStringList{"确定", "取消"} << "Escape"
                                        << "null";
    }
    void shownPageAsksInTheAppsAlert() {
        QFETCH(QString, call);
        QFETCH(QStringList, buttons);
        QFETCH(QString, keys);
        QFETCH(QString, report);
        ScreenFixture f;
        ForeignWindows foreign(&f.window);
        QStringList failures;
        const QString root = account::forumServerRoot();
        OnAlert user([&](platform::AlertController* alert) {
            NOTE_UNLESS(alert->alertTitle() == QStringLiteral("提示"), failures);
            NOTE_UNLESS(alert->message() == kMessage, failures);
            auto* message = alert->view()->findChild<platform::Label*>("alertMessage");
            NOTE_UNLESS(message && message->isVisible(), failures);
            NOTE_UNLESS(message && message->text() == kMessage, failures);
            NOTE_UNLESS(message && message->textFormat() == Qt::PlainText, failures);
            QStringList titles;
            for (auto* b : alert->view()->findChildren<platform::Button*>())
                if (b->isVisible()) titles << b->currentTitle();
            NOTE_UNLESS(titles == buttons, failures);
            NOTE_UNLESS(noneShown({root, root.mid(7), QStringLiteral("viewthread")}), failures);
            // The keyboard is the alert's.
            QWidget* focus = QApplication::focusWidget();
            const bool ours =
                focus && (focus == alert->view() || alert->view()->isAncestorOf(focus));
            NOTE_UNLESS(ours, failures);
            if (!ours) return;
            if (keys == "Return" || keys == "Escape") {
                QTest::keyClick(focus, keys == "Return" ? Qt::Key_Return : Qt::Key_Escape);
            } else if (keys.startsWith("Tab ")) {
                const QString target = keys.mid(4);
                bool reached = false;
                for (int i = 0; i < 4 && !reached; ++i) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    auto* b = qobject_cast<platform::Button*>(QApplication::focusWidget());
                    reached = b && b->currentTitle() == target;
                    NOTE_UNLESS(alert->view()->isAncestorOf(QApplication::focusWidget()), failures);
                }
                NOTE_UNLESS(reached, failures);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            } else {
                auto* field = alert->textField();
                NOTE_UNLESS(field && field->isVisible(), failures);
                if (!field) return;
                NOTE_UNLESS(QApplication::focusWidget() == field, failures);
                NOTE_UNLESS(field->text() == QStringLiteral("预设"), failures);
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("typed ok"));
                QTest::keyClick(field, Qt::Key_Return);
            }
        });
        openThread(f, "var M = " + jsString(kMessage) +
                          "; var D = " + jsString(QStringLiteral("预设")) + ";\nreport(" +
                          call.toStdString() + ");");
        QTRY_VERIFY_WITH_TIMEOUT(!reports(f).isEmpty() || !foreign.seen.isEmpty(), 20000);
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
        QCOMPARE(user.shown, 1);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(" | ")));
        QCOMPARE(reports(f), QStringList{report});
        QTRY_VERIFY(platform::AlertController::visibleAlerts().isEmpty());
    }

    // A page's question covers the whole window at each size the window takes while it waits,
    // and a click on the bar's way back beside its box reaches nothing under it.
    void questionCoversTheResizedWindow() {
        ScreenFixture f;
        ForeignWindows foreign(&f.window);
        QStringList failures;
        OnAlert user([&](platform::AlertController* alert) {
            for (const QSize& size : {QSize(900, 700), platform::Window::kMinimumSize}) {
                f.window.resize(size);
                const QString why = testsupport::coversTheWindow(alert, f.window);
                if (!why.isEmpty())
                    failures << QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) +
                                    why;
            }
            QPushButton* back = f.nav->navigationBar()->leftButtons().value(0);
            NOTE_UNLESS(back && back->isVisible(), failures);
            if (!back) return;
            const QPoint at = testsupport::inWindow(back, &f.window).center();
            NOTE_UNLESS(alert->view()->isAncestorOf(f.window.childAt(at)), failures);
            QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, at);
            NOTE_UNLESS(f.nav->viewControllers().size() == 2, failures);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        openThread(f, "report(\"asked:\" + confirm(\"z\"));");
        QTRY_VERIFY_WITH_TIMEOUT(!reports(f).isEmpty() || !foreign.seen.isEmpty(), 20000);
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
        QCOMPARE(user.shown, 1);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(" | ")));
        QCOMPARE(reports(f), QStringList{"asked:true"});
    }

    // A screen that goes while its page asks takes the question with it; the script hears
    // "no" and the app goes on.
    void questionGoesWithItsScreen() {
        ScreenFixture f;
        ForeignWindows foreign(&f.window);
        QPointer<forum::ViewPostController> first;
        {
            OnAlert leave(
                [&](platform::AlertController*) { f.nav->popViewControllerAnimated(false); });
            first = openThread(f, "report(\"first:\" + confirm(\"x\"));");
            QTRY_VERIFY_WITH_TIMEOUT(leave.shown == 1 && !first, 20000);
        }
        QTRY_VERIFY(platform::AlertController::visibleAlerts().isEmpty());
        QCOMPARE(f.nav->viewControllers().size(), 1);
        // Another page asks as before.
        OnAlert yes(
            [](platform::AlertController* alert) { alert->tapAction(QStringLiteral("确定")); });
        openThread(f, "report(\"second:\" + confirm(\"y\"));");
        QTRY_VERIFY_WITH_TIMEOUT(reports(f).contains("second:true"), 20000);
        QCOMPARE(yes.shown, 1);
        QVERIFY(!reports(f).contains("first:true"));
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
    }

    // Only the page the user sees asks. A forum page scrolled out of the paging view is still
    // visible to Qt: its question is refused at once, nothing shows over the page in sight.
    void onlyThePageInSightAsks_data() {
        QTest::addColumn<int>("shown");   // the tab the paging view shows
        QTest::addColumn<int>("asking");  // the tab whose page asks
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("heard");  // by the script; an alert shown is answered 确定
        QTest::newRow("提问 confirms behind 分享") << 0 << 1 << "confirm('x')"
                                                   << "false";
        QTest::newRow("宝典 prompts behind 分享") << 0 << 2 << "prompt('x', 'd')"
                                                  << "null";
        QTest::newRow("分享 alerts behind 宝典") << 2 << 0 << "alert('x')"
                                                 << "undefined";
        QTest::newRow("提问 confirms in sight") << 1 << 1 << "confirm('x')"
                                                << "true";
    }
    void onlyThePageInSightAsks() {
        QFETCH(int, shown);
        QFETCH(int, asking);
        QFETCH(QString, call);
        QFETCH(QString, heard);
        ScreenFixture f;
        ForeignWindows foreign(&f.window);
        auto* tabs = qobject_cast<platform::TabBarController*>(f.show("MainView"));
        QVERIFY(tabs);
        auto* forum = qobject_cast<forum::ForumViewController*>(tabs->viewControllers().value(0));
        QVERIFY(forum && forum->slideTabView);
        forum::SlideTabview* tab = forum->slideTabView;
        const auto showTab = [&](int i) {
            QTest::mouseClick(tab->tabButtonAt(i), Qt::LeftButton);
            return QTest::qWaitFor([&] {
                return !tab->slideView->isAnimating() &&
                       tab->slideView->contentOffset() == QPointF(tab->slideView->width() * i, 0);
            });
        };
        // Every page loads once the paging view has passed it.
        QVERIFY(showTab(2));
        platform::WebView* pages[] = {tab->webViewShare, tab->webViewQuestion, tab->webViewCanon};
        for (platform::WebView* page : pages)
            QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy() && !page->url().isEmpty(), 20000);
        QVERIFY(showTab(shown));
        QVERIFY(pages[asking]->isVisible());
        QCOMPARE(platform::isOnScreen(pages[asking]), shown == asking);

        OnAlert user(
            [](platform::AlertController* alert) { alert->tapAction(QStringLiteral("确定")); });
        QVariant result;
        bool done = false;
        pages[asking]->stringByEvaluatingJavaScriptFromString(
            QStringLiteral("String(%1)").arg(call), [&](const QVariant& v) {
                result = v;
                done = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(result.toString(), heard);
        QCOMPARE(user.shown, shown == asking ? 1 : 0);
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
        QTRY_VERIFY(platform::AlertController::visibleAlerts().isEmpty());
    }

    // The hidden forum login, whose address carries the password, answers no dialog: each is
    // refused at once, nothing shows and the login goes through.
    void hiddenLoginViewAnswersNone() {
        ScreenFixture f;
        ForeignWindows foreign(&f.window);
        f.peers.forum.setPageScript(
            "if (location.pathname == \"/forum/member.php\") {"
            " alert(\"a\"); report(\"alert\");"
            " report(\"confirm:\" + confirm(\"c\"));"
            " report(\"prompt:\" + prompt(\"p\", \"d\")); }");
        auto* login = static_cast<account::LoginViewController*>(f.show("Login"));
        login->userNameField->setText(QStringLiteral("demo"));
        login->passwordField->setText(QStringLiteral("demo123"));
        login->loginButton()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(reports(f),
                                  (QStringList{"alert", "confirm:false", "prompt:null"}), 20000);
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
        QVERIFY(platform::AlertController::visibleAlerts().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.topScene(), QStringLiteral("MainView"), 15000);
        QCOMPARE(f.peers.forum.loggedInUsers(), std::vector<std::string>{"demo"});
        QVERIFY(noneShown({QStringLiteral("demo123"), QStringLiteral("member.php")}));
        QVERIFY2(foreign.seen.isEmpty(), qPrintable(foreign.seen.join(" | ")));
    }
};

TALVOR_WEB_TEST_MAIN(TestPageDialogs)
#include "tst_pagedialogs.moc"
