/*
 * Checks, over real HTTP against the forum server that AccountPeers starts, that each forum page
 * answers 200 with the expected text and login banner, and that avatar pictures decode as the
 * expected format and square size. Every row starts its own AccountPeers, so rows share no state.
 * Logged-in rows first fetch the demo user's cookie through the login URL, then send it back in a
 * Cookie header. A target may hold UID, which is replaced with the demo user's uid before the
 * request.
 */
#include <QImage>
#include <QtTest>

#include "support/AccountPeers.h"

using testsupport::AccountPeers;

namespace {

// The login cookie of the demo user, as the forum's login page sets it.
std::string demoCookie(httplib::Client& c) {
    // The login is a single GET with the credentials in the query; only the Set-Cookie header of
    // its reply is used.
    auto r = c.Get(
        "/forum/member.php?mod=logging&action=login&loginsubmit=yes&loginfield=username"
        "&username=demo&password=demo123&quickforward=yes");
    // With no reply at all the cookie is empty, so the page is then fetched as a guest and the
    // logged-in banner check fails.
    if (!r) return {};
    const std::string set = r->get_header_value("Set-Cookie");
    // Keeps only the name=value pair before the first ';' and drops attributes such as path or
    // expiry. With no ';' find gives npos and the whole header is kept; a missing header gives an
    // empty string.
    return set.substr(0, set.find(';'));
}

}  // namespace

// The forum stand-in's own pages and pictures, as a browser sees them.
class TestForumPages : public QObject {
    Q_OBJECT
private slots:
    void pages_data() {
        QTest::addColumn<QString>("target");  // "UID": the demo user's uid
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("shows");
        QTest::newRow("thread, 10-character title")
            << "/forum/forum.php?mod=viewthread&tid=101&mobile=2" << false
            << "<title>网络摄像机调试经验谈</title>";
        QTest::newRow("thread links to its next page")
            << "/forum/forum.php?mod=viewthread&tid=102&mobile=2" << false
            << "mod=viewthread&amp;tid=102&amp;page=2";
        QTest::newRow("page 3") << "/forum/forum.php?mod=viewthread&tid=102&page=3" << false
                                << "第 3 页";
        QTest::newRow("own threads need a login")
            << "/forum/home.php?mod=space&do=thread&view=me&mobile=2" << false << "请先登录";
        QTest::newRow("own threads")
            << "/forum/home.php?mod=space&do=thread&view=me&mobile=2" << true << "tid=101";
        QTest::newRow("favourites")
            << "/forum/home.php?mod=space&do=favorite&view=me&type=thread&mobile=2" << true
            << "tid=103";
        QTest::newRow("replies") << "/forum/forum.php?mod=guide&view=my&type=replay&mobile=2"
                                 << true << "tid=103";
        QTest::newRow("blacklist of the user")
            << "/forum/home.php?mod=space&uid=UID&do=friend&view=blacklist&quickforward=1&start="
               "&mobile=2"
            << true << "spammer";
        QTest::newRow("blacklist of another uid")
            << "/forum/home.php?mod=space&uid=1&do=friend&view=blacklist&quickforward=1&start="
               "&mobile=2"
            << true << "无权查看";
        // A uid with no picture still gets status 200, but with an HTML error page, so this row
        // goes through the text check and not the picture check.
        QTest::newRow("missing avatar: error page")
            << "/forum/uc_server/data/avatar/000/00/00/07_avatar_big.jpg" << false << "头像不存在";
    }
    void pages() {
        QFETCH(QString, target);
        QFETCH(bool, loggedIn);
        QFETCH(QString, shows);
        AccountPeers p;
        QVERIFY(p.ok());
        httplib::Client c("127.0.0.1", p.forumHttp.port());
        httplib::Headers headers;
        // The login goes over the same client before the page request, so a failed login sends an
        // empty Cookie header.
        if (loggedIn) headers.emplace("Cookie", demoCookie(c));
        // uidOf is dereferenced without a check, so the demo account must exist. Rows without UID
        // pass through replace unchanged.
        target.replace("UID", QString::number(*p.accounts.uidOf("demo")));
        auto r = c.Get(target.toStdString(), headers);
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QString body = QString::fromStdString(r->body);
        // The whole body is printed on failure, so a mismatch shows what the page actually held.
        QVERIFY2(body.contains(shows), qPrintable(body));
        // Every page, error pages included, must carry the banner that matches the row's login
        // state.
        QVERIFY(body.contains(loggedIn ? "当前用户：demo" : "您还未登录"));
    }

    void pictures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("side");
        // A path without a leading slash names a size, and pictures() builds demo's avatar URL
        // from it.
        QTest::newRow("demo's avatar, big") << "big" << QByteArray("jpeg") << 120;
        QTest::newRow("demo's avatar, middle") << "middle" << QByteArray("jpeg") << 48;
        QTest::newRow("noavatar big")
            << "/forum/uc_server/images/noavatar_big.gif" << QByteArray("gif") << 1;
        QTest::newRow("noavatar middle")
            << "/forum/uc_server/images/noavatar_middle.gif" << QByteArray("gif") << 1;
    }
    void pictures() {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QFETCH(int, side);
        AccountPeers p;
        if (!path.startsWith('/')) {
            // The uid is zero-padded to nine digits and split 3/2/2/2 into three directories and a
            // file prefix. For example, uid 7 becomes 000000007 and
            // /forum/uc_server/data/avatar/000/00/00/07_avatar_big.jpg, the same shape as the
            // missing-avatar row.
            const QString uid = QString::number(*p.accounts.uidOf("demo")).rightJustified(9, '0');
            path = "/forum/uc_server/data/avatar/" + uid.left(3) + "/" + uid.mid(3, 2) + "/" +
                   uid.mid(5, 2) + "/" + uid.mid(7, 2) + "_avatar_" + path + ".jpg";
        }
        httplib::Client c("127.0.0.1", p.forumHttp.port());
        auto r = c.Get(path.toStdString());
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        const QByteArray data = QByteArray::fromStdString(r->body);
        // Decoding with the row's format requires the bytes to really be JPEG or GIF, not just
        // served under that name; a null image fails the next check.
        const QImage image = QImage::fromData(data, format.constData());
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), side);
        QCOMPARE(image.height(), side);
    }
};

QTEST_GUILESS_MAIN(TestForumPages)
#include "tst_forumpages.moc"
