#include <sys/inotify.h>
#include <unistd.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "account/AccountClient.h"
#include "account/LoginStore.h"
#include "account/PersonalCenterViewController.h"
#include "forum/ViewPostController.h"
#include "ipctester/IPCViewController.h"
#include "peers/TesterDevice.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/StyledAlertView.h"
#include "support/FreePort.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

// Text from peers on the screens that show it: texts that look like markup come out as the
// characters sent, nothing is read from disk for them, and the window keeps answering.
using testsupport::ScreenFixture;

namespace {

// Says whether a file has been opened or read since the last look (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            m_ok = inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                     IN_OPEN | IN_ACCESS) >= 0;
    }
    ~OpenWatch() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    bool touched() {
        bool any = false;
        char events[4096];
        while (::read(m_fd, events, sizeof events) > 0) any = true;
        return any;
    }

private:
    int m_fd;
    bool m_ok = false;
};

// The window paints everything it shows now, and its event loop still turns afterwards.
bool answers(QWidget* window) {
    (void)window->grab();
    QObject context;
    bool ran = false;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, 5000);
}

// A label that shows `text` as plain text, each character as sent.
bool showsLiterally(const QLabel* label, const QString& text) {
    return label && label->textFormat() == Qt::PlainText && label->text() == text;
}

// The navigation bar's title label.
const QLabel* barTitle(platform::NavigationController* nav) {
    for (const QLabel* l : nav->navigationBar()->findChildren<QLabel*>())
        if (l->text() == nav->navigationBar()->titleText()) return l;
    return nullptr;
}

QString demoUid(const ScreenFixture& f) {
    return QString::number(*f.peers.accounts.uidOf(peers::AccountService::kDemoUser));
}

}  // namespace

class TestPeerText : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_picture;  // a picture on disk that one of the texts points at
    std::unique_ptr<OpenWatch> m_watch;
    peers::TesterDevice m_device;

    // The one table of texts every screen below is given.
    void texts() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("image of /dev/zero") << R"(<img src="/dev/zero">)";
        QTest::newRow("image of /dev/zero, bold") << R"(<img src="/dev/zero"><b>42</b>)";
        QTest::newRow("image of a file") << QStringLiteral(R"(<img src="%1">)").arg(m_picture);
        QTest::newRow("entity") << "&amp;";
        QTest::newRow("lone <") << "<";
        QTest::newRow("tags inside text") << "1 < 2 <i>3</i> &lt;";
    }

    // Nothing was read for the picture, and the window answers.
    void checkNothingReadAndAnswering(QWidget* window) {
        QVERIFY(answers(window));
        QVERIFY2(!m_watch->touched(), "a text made the app read a file");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath("picture.png");
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_picture));
        m_watch = std::make_unique<OpenWatch>(m_picture);
        QVERIFY(m_watch->ok());
        // The watch sees a read when there is one.
        QVERIFY(!QImage(m_picture).isNull());
        QVERIFY(m_watch->touched());
        QVERIFY(!m_watch->touched());

        platform::settings().testerHost = "127.0.0.1";
        const int port = m_device.start("127.0.0.1", 0);
        QVERIFY(port > 0);
        platform::settings().testerPort = port;
        ipctester::IPCViewController::reportBindAddress = "127.0.0.1";
        platform::settings().reportPort = testsupport::freeLoopbackPort();
        m_device.setReports(std::nullopt);
    }
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() {
        testsupport::clearStoredLogin();
        platform::settings().wifiSsid.reset();
    }

    // The personal centre: the user name the login reply gave and the credit reply's body.
    void personalCentre_data() { texts(); }
    void personalCentre() {
        QFETCH(QString, text);
        ScreenFixture f;
        auto& d = platform::UserDefaults::standard();
        d.setObject(account::store::kUid, demoUid(f));
        d.setObject(account::store::kUsername, text);
        f.peers.accounts.scriptReply("getGold", {text.toStdString(), 0});
        auto* centre =
            static_cast<account::PersonalCenterViewController*>(f.show("PersonalCenter"));
        QTRY_COMPARE_WITH_TIMEOUT(centre->userDataLoads(), 1, 15000);
        QVERIFY(showsLiterally(centre->labelID, text));
        QVERIFY(showsLiterally(centre->labelGold, text));
        checkNothingReadAndAnswering(&f.window);
    }

    // The terms page's title, from the forum page's document.title, in the bar.
    void termsTitle_data() { texts(); }
    void termsTitle() {
        QFETCH(QString, text);
        ScreenFixture f;
        f.peers.forum.setPageTitle(text.toStdString());
        f.show("About");
        f.nav->topViewController()->performSegue("showTerms", nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->navigationBar()->titleText(), text, 20000);
        QVERIFY(showsLiterally(barTitle(f.nav), text));
        checkNothingReadAndAnswering(&f.window);
    }

    // The post viewer's title, shortened from the thread page's title.
    void postTitle_data() { texts(); }
    void postTitle() {
        QFETCH(QString, text);
        ScreenFixture f;
        f.peers.forum.setPageTitle(text.toStdString());
        f.show("More");
        auto* post = static_cast<forum::ViewPostController*>(
            f.board->instantiateViewControllerWithIdentifier("ViewPost"));
        post->nsUrl = account::forumServerRoot() + "/forum/forum.php?mod=viewthread&tid=1";
        f.nav->pushViewController(post, false);
        QTRY_VERIFY_WITH_TIMEOUT(post->titlesSet() >= 1, 20000);
        const QString shown = forum::postTitle(text);
        QCOMPARE(f.nav->navigationBar()->titleText(), shown);
        QVERIFY(showsLiterally(barTitle(f.nav), shown));
        checkNothingReadAndAnswering(&f.window);
    }

    // The tester screen: the WiFi network's name and the device data the tester sends.
    void tester_data() { texts(); }
    void tester() {
        QFETCH(QString, text);
        ScreenFixture f;
        f.show("Tools");
        auto* vc = new ipctester::IPCViewController;
        f.nav->pushViewController(vc, false);
        const QString ssid = QStringLiteral("KVT-IPCTEST ") + text;
        platform::settings().wifiSsid = ssid;
        platform::Application::shared()->postDidBecomeActive();
        QTRY_VERIFY(showsLiterally(vc->labelTesterName, ssid));
        const QJsonObject info{{"DHCP", text}, {"Model", text}, {"SN", text}};
        m_device.setReply("Info",
                          peers::TesterDevice::Reply{{peers::TesterDevice::infoEnvelope(
                              QJsonDocument(info).toJson(QJsonDocument::Compact).toStdString())}});
        vc->buttonSearch->tap();
        auto alerts = platform::StyledAlertView::visibleAlerts();
        QVERIFY(!alerts.isEmpty());
        QVERIFY(alerts.last()->tapButton("确定"));
        QTRY_VERIFY_WITH_TIMEOUT(showsLiterally(vc->labelModel, "型号：" + text), 10000);
        QVERIFY(showsLiterally(vc->labelDHCP, "DHCP：" + text));
        QVERIFY(showsLiterally(vc->labelSerialNumber, "序列号：" + text));
        checkNothingReadAndAnswering(&f.window);
        m_device.setReply("Info", std::nullopt);
    }

    // A credit body of megabytes (the whole of it under the size cap) is kept whole and shown
    // cut; a page title of the same kind is cut in the bar. The window answers all along.
    void longTexts() {
        ScreenFixture f;
        QString body;
        const QString piece = QStringLiteral(R"(<img src="/dev/zero"><b>42</b>)");
        const qsizetype pieces = (platform::UrlSession::kMaxBodyBytes - 1024) / piece.size();
        body.reserve(pieces * piece.size());
        for (qsizetype i = 0; i < pieces; ++i) body += piece;
        auto& d = platform::UserDefaults::standard();
        d.setObject(account::store::kUid, demoUid(f));
        f.peers.accounts.scriptReply("getGold", {body.toStdString(), 0});
        auto* centre =
            static_cast<account::PersonalCenterViewController*>(f.show("PersonalCenter"));
        QTRY_COMPARE_WITH_TIMEOUT(centre->userDataLoads(), 1, 30000);
        QCOMPARE(centre->labelGold->text(), body);
        QCOMPARE(centre->labelGold->textFormat(), Qt::PlainText);
        const QString shown = centre->labelGold->shownText();
        QCOMPARE(shown.size(), platform::kMaxShownCharacters);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(body.startsWith(shown.chopped(1)));
        checkNothingReadAndAnswering(&f.window);

        const QString title = QString(200000, u'題');
        f.peers.forum.setPageTitle(title.toStdString());
        auto* terms = f.board->instantiateViewControllerWithIdentifier("Terms");
        f.nav->pushViewController(terms, false);
        QTRY_VERIFY_WITH_TIMEOUT(terms->title() == title, 20000);
        QCOMPARE(f.nav->navigationBar()->titleText(), platform::shownText(title));
        QCOMPARE(f.nav->navigationBar()->titleText().size(), platform::kMaxShownCharacters);
        checkNothingReadAndAnswering(&f.window);
    }
};

TALVOR_WEB_TEST_MAIN(TestPeerText)
#include "tst_peertext.moc"
