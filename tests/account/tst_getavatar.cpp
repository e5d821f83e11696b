/*
 * Tests the avatar loader against a peer forum service: the path built from a uid and a size, the
 * fallback GIF path, the requests a load sends and the picture it returns. avatarPath and
 * fallbackPath are static and are checked directly. Loads go through loadOffMainThread, which runs
 * getImageWithUID on a std::thread and joins it. Each load test starts its own AccountPeers and
 * then reads that forum's list of avatar requests.
 */
#include <QImageReader>
#include <QtTest>
#include <thread>

#include "account/GetAvatar.h"
#include "platform/foundation/Settings.h"
#include "support/AccountPeers.h"
#include "support/ScreenFixture.h"

using account::GetAvatar;
using Uid = std::optional<QString>;
// Registers std::optional<QString> as a metatype so rows can hold an absent uid.
Q_DECLARE_METATYPE(Uid)

namespace {

// Every avatar path starts here, followed by three directories and a file name cut from the uid.
const QString kAvatarRoot = QStringLiteral("/forum/uc_server/data/avatar/");

// Runs the loader on a thread of its own, as its callers do.
QImage loadOffMainThread(const Uid& uid, const QString& size) {
    QImage image;
    // The lambda captures image by reference, and join() returns only after the load has finished,
    // so the image is complete when it is returned.
    std::thread([&] { image = GetAvatar().getImageWithUID(uid, size); }).join();
    return image;
}

// Converts the forum's std::string paths to QStrings in request order, so they compare directly
// with a QStringList row.
QStringList requestsOf(const testsupport::AccountPeers& peers) {
    QStringList out;
    for (const auto& p : peers.forum.avatarRequests()) out << QString::fromStdString(p);
    return out;
}

}  // namespace

class TestGetAvatar : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths' writable locations to test-only directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The loads below decode JPEG avatars and GIF fallbacks, so both image formats must be
    // supported.
    void decodesJpegAndGif() {
        const auto formats = QImageReader::supportedImageFormats();
        QVERIFY(formats.contains("jpeg"));
        QVERIFY(formats.contains("gif"));
    }

    // The uid is left-padded with zeros to nine characters and cut 3/2/2/2. For example, "123"
    // becomes 000000123, giving 000/00/01 and the file 23_avatar_big.jpg. An absent or empty uid,
    // or one longer than six characters, gives no path, and the size goes into the file name as
    // given.
    void paths_data() {
        QTest::addColumn<Uid>("uid");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("path");
        QTest::newRow("absent") << Uid() << "big" << QString();
        QTest::newRow("empty") << Uid(QString("")) << "big" << QString();
        QTest::newRow("1: a") << Uid("a") << "big" << kAvatarRoot + "000/00/00/0a_avatar_big.jpg";
        QTest::newRow("1: 5") << Uid("5") << "big" << kAvatarRoot + "000/00/00/05_avatar_big.jpg";
        QTest::newRow("2: ab") << Uid("ab") << "big" << kAvatarRoot + "000/00/00/ab_avatar_big.jpg";
        QTest::newRow("3: 123") << Uid("123") << "big"
                                << kAvatarRoot + "000/00/01/23_avatar_big.jpg";
        QTest::newRow("4: abcd") << Uid("abcd") << "middle"
                                 << kAvatarRoot + "000/00/ab/cd_avatar_middle.jpg";
        QTest::newRow("5: abcde") << Uid("abcde") << "middle"
                                  << kAvatarRoot + "000/0a/bc/de_avatar_middle.jpg";
        QTest::newRow("6: abcdef")
            << Uid("abcdef") << "middle" << kAvatarRoot + "000/ab/cd/ef_avatar_middle.jpg";
        QTest::newRow("7: abcdefg") << Uid("abcdefg") << "big" << QString();
        // Length in UTF-16 units: U+1F600 counts twice, and is cut through as it stands.
        QTest::newRow("5 units") << Uid(QStringLiteral("abc\U0001F600")) << "big"
                                 << kAvatarRoot +
                                        QStringLiteral("000/0a/bc/\U0001F600_avatar_big.jpg");
        QTest::newRow("size passed through")
            << Uid("5") << "tiny" << kAvatarRoot + "000/00/00/05_avatar_tiny.jpg";
    }
    void paths() {
        QFETCH(Uid, uid);
        QFETCH(QString, size);
        QFETCH(QString, path);
        // The fallback path depends on the size alone.
        QCOMPARE(GetAvatar::avatarPath(uid, size), path);
        QCOMPARE(GetAvatar::fallbackPath(size),
                 "/forum/uc_server/images/noavatar_" + size + ".gif");
    }

    // The requests that go out and the picture that comes back: the avatar when the forum
    // has one, else (error page or no path) the noavatar GIF of the size.
    void loads_data() {
        // A uid with a path is requested first. When the forum has no avatar, its error page leads
        // on to the size's fallback GIF, making two requests. A uid with no path requests only the
        // GIF, even when the forum holds an avatar for it. side is the expected width, and colour
        // is the expected centre pixel.
        QTest::addColumn<Uid>("uid");
        QTest::addColumn<bool>("hasAvatar");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QColor>("colour");  // invalid: no picture
        QTest::addColumn<int>("side");
        const QString big = "/forum/uc_server/images/noavatar_big.gif";
        const QString middle = "/forum/uc_server/images/noavatar_middle.gif";
        QTest::newRow("5 with an avatar, JPEG")
            << Uid("5") << true << "big" << QStringList{kAvatarRoot + "000/00/00/05_avatar_big.jpg"}
            << peers::Forum::avatarColor("000000005") << 120;
        QTest::newRow("123 without: error page, then GIF")
            << Uid("123") << false << "big"
            << QStringList{kAvatarRoot + "000/00/01/23_avatar_big.jpg", big}
            << QColor(0xC0, 0xC0, 0xC0) << 1;
        QTest::newRow("abcde without, middle")
            << Uid("abcde") << false << "middle"
            << QStringList{kAvatarRoot + "000/0a/bc/de_avatar_middle.jpg", middle}
            << QColor(0x80, 0x80, 0x80) << 1;
        QTest::newRow("abcdef with an avatar, middle")
            << Uid("abcdef") << true << "middle"
            << QStringList{kAvatarRoot + "000/ab/cd/ef_avatar_middle.jpg"}
            << peers::Forum::avatarColor("000abcdef") << 48;
        QTest::newRow("7 characters: fallback only")
            << Uid("1234567") << true << "big" << QStringList{big} << QColor(0xC0, 0xC0, 0xC0) << 1;
        QTest::newRow("absent: fallback only")
            << Uid() << false << "big" << QStringList{big} << QColor(0xC0, 0xC0, 0xC0) << 1;
        QTest::newRow("empty: fallback only")
            << Uid(QString("")) << false << "middle" << QStringList{middle}
            << QColor(0x80, 0x80, 0x80) << 1;
        QTest::newRow("no fallback either")
            << Uid("5") << false << "tiny"
            << QStringList{kAvatarRoot + "000/00/00/05_avatar_tiny.jpg",
                           "/forum/uc_server/images/noavatar_tiny.gif"}
            << QColor() << 0;
    }
    void loads() {
        QFETCH(Uid, uid);
        QFETCH(bool, hasAvatar);
        QFETCH(QString, size);
        QFETCH(QStringList, requests);
        QFETCH(QColor, colour);
        QFETCH(int, side);
        testsupport::AccountPeers peers;
        QVERIFY(peers.ok());
        // An avatar is added only for rows that have one and a uid, so the absent-uid row adds
        // none.
        if (hasAvatar && uid) peers.forum.addAvatar(uid->toStdString());
        const QImage image = loadOffMainThread(uid, size);
        QCOMPARE(requestsOf(peers), requests);
        // An invalid colour marks the row where neither request gives a picture, as no tiny
        // fallback exists.
        if (!colour.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), side);
        // For the fallback GIFs with a side of 1, the centre pixel is (0, 0).
        const QColor got = image.pixelColor(side / 2, side / 2);
        // JPEG is lossy: close is enough.
        QVERIFY2(qAbs(got.red() - colour.red()) < 12 && qAbs(got.green() - colour.green()) < 12 &&
                     qAbs(got.blue() - colour.blue()) < 12,
                 qPrintable(got.name() + " vs " + colour.name()));
    }

    // With the forum port closed, no request arrives, and both an avatar load and a fallback-only
    // load give null images.
    void noNetworkGivesNoPicture() {
        testsupport::AccountPeers peers;
        peers.forum.addAvatar("5");
        platform::settings().forumPort = testsupport::closedPort();
        QVERIFY(loadOffMainThread(Uid("5"), "big").isNull());
        QVERIFY(loadOffMainThread(Uid(), "big").isNull());
        QVERIFY(peers.forum.avatarRequests().empty());
    }

    // Nothing is kept between calls: a second call downloads again.
    void noCache() {
        testsupport::AccountPeers peers;
        peers.forum.addAvatar("5");
        QVERIFY(!loadOffMainThread(Uid("5"), "big").isNull());
        QVERIFY(!loadOffMainThread(Uid("5"), "big").isNull());
        // Two loads make two requests, so the second load is not served from the first one's
        // result.
        QCOMPARE(peers.forum.avatarRequests().size(), size_t(2));
    }
};

QTEST_MAIN(TestGetAvatar)
#include "tst_getavatar.moc"
