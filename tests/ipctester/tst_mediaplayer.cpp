#include <QWidget>
#include <QtTest>
#include <memory>

#include "peers/CameraStream.h"
#include "platform/media/MediaPlayer.h"
#include "support/TestApp.h"

using platform::Media;
using platform::MediaPlayer;

class TestMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        testsupport::isolatePaths();
        QVERIFY(m_camera.start("127.0.0.1", 0) > 0);
    }
    void cleanupTestCase() { m_camera.stop(); }

    void optionsJoinNameAndValue() {
        auto media = Media::mediaWithURL(QString::fromStdString(m_camera.baseUrl() + "/sub"));
        QVERIFY(media);
        media->addOptions({{"network-caching", "800"}});
        QCOMPARE(media->options(), QStringList{"network-caching=800"});
    }

    void framesArriveAndStopStops() {
        QWidget view;
        view.resize(320, 200);
        view.show();
        MediaPlayer player;
        player.setDrawable(&view);
        QVERIFY(!player.isPlaying());

        auto media = Media::mediaWithURL(QString::fromStdString(m_camera.baseUrl() + "/main"));
        QVERIFY(media);
        media->parse();
        media->addOptions({{"network-caching", "800"}});
        player.setMedia(media);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 2, 8000);
        QVERIFY(player.isPlaying());
        QVERIFY(player.hasPicture());

        QElapsedTimer returned;
        returned.start();
        player.stop();
        QVERIFY(returned.elapsed() < 200);  // stop is carried out off the caller's thread
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QTRY_VERIFY(!player.hasPicture());  // a stopped player shows no picture
        const quint64 frames = player.frameCount();
        QTest::qWait(300);
        QCOMPARE(player.frameCount(), frames);
    }

    void unreachableAddressPlaysNothing() {
        MediaPlayer player;
        auto media = Media::mediaWithURL("http://127.0.0.1:1/none");
        QVERIFY(media);
        player.setMedia(media);
        player.play();
        QTest::qWait(300);
        QCOMPARE(player.frameCount(), quint64(0));
    }

private:
    peers::CameraStream m_camera;
};

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
