#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPalette>
#include <QTemporaryFile>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "peers/CameraStream.h"
#include "peers/RtspCamera.h"
#include "platform/media/MediaPlayer.h"
#include "support/TestApp.h"

using peers::RtspCamera;
using platform::Media;
using platform::MediaPlayer;

Q_DECLARE_METATYPE(RtspCamera::Stream)
Q_DECLARE_METATYPE(RtspCamera::Auth)

namespace {

// Entries of a /proc/self directory: the process's threads or its descriptors.
int entries(const char* dir) {
    DIR* d = ::opendir(dir);
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n - (std::string(dir) == "/proc/self/fd" ? 1 : 0);  // less the one opendir holds
}
int threads() {
    return entries("/proc/self/task");
}
int descriptors() {
    return entries("/proc/self/fd");
}

// A view of the tester's 375 x 200, on a background no picture of the stand-ins has.
struct View {
    QWidget widget;
    View() {
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        widget.resize(375, 200);
        widget.show();
    }
    // Columns of the middle row that show picture rather than background.
    int pictureWidth() {
        const QImage image = widget.grab().toImage();
        const int y = image.height() / 2;
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > 60) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }
};

// A camera that takes connections and never answers.
struct SilentCamera {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    SilentCamera() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~SilentCamera() { ::close(fd); }
    bool connectionWaiting() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
};

// What the process writes to its standard error while it lives: where libVLC and FFmpeg
// would log. (Qt's messages go through the test's own handler to its output.)
struct ErrorCapture {
    QTemporaryFile file;
    int saved = -1;
    ErrorCapture() {
        if (!file.open()) return;
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    QByteArray end() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
        file.seek(0);
        return file.readAll();
    }
    ~ErrorCapture() { end(); }
};

}  // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT

    // Starts url on player as the tester screen does.
    static void play(MediaPlayer& player, const std::string& url) {
        auto media = Media::mediaWithURL(QString::fromStdString(url));
        QVERIFY(media);
        media->parse();
        media->addOptions({{"network-caching", "800"}});
        player.setMedia(media);
        player.play();
    }

    // One start and stop of a stream, as the tester screen's buttons do.
    static bool playAndStop(const std::string& url) {
        MediaPlayer player;
        play(player, url);
        if (!QTest::qWaitFor([&] { return player.frameCount() > 0; }, 20000)) return false;
        player.stop();
        return QTest::qWaitFor([&] { return !player.hasPicture(); }, 20000);
    }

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

    // What real cameras serve: each codec over UDP and, from a camera that refuses UDP, over
    // TCP, without a login and with either kind; an audio track beside the picture.
    void rtspFramesKeepArriving_data() {
        QTest::addColumn<RtspCamera::Stream>("stream");
        QTest::addColumn<bool>("tcpOnly");
        QTest::addColumn<RtspCamera::Auth>("auth");
        const std::pair<const char*, RtspCamera::Stream> codecs[] = {
            {"h264", RtspCamera::Stream::H264},
            {"h265", RtspCamera::Stream::H265},
            {"mjpeg", RtspCamera::Stream::Mjpeg}};
        const std::pair<const char*, RtspCamera::Auth> logins[] = {
            {"open", RtspCamera::Auth::None},
            {"basic", RtspCamera::Auth::Basic},
            {"digest", RtspCamera::Auth::Digest}};
        for (const auto& [codec, stream] : codecs)
            for (const bool tcpOnly : {false, true})
                for (const auto& [login, auth] : logins)
                    QTest::addRow("%s %s %s", codec, tcpOnly ? "tcp" : "udp", login)
                        << stream << tcpOnly << auth;
        QTest::newRow("h264 with G.711")
            << RtspCamera::Stream::H264Pcma << false << RtspCamera::Auth::None;
        QTest::newRow("h264 with AAC, tcp")
            << RtspCamera::Stream::H264Aac << true << RtspCamera::Auth::Digest;
    }
    void rtspFramesKeepArriving() {
        QFETCH(RtspCamera::Stream, stream);
        QFETCH(bool, tcpOnly);
        QFETCH(RtspCamera::Auth, auth);
        RtspCamera camera;
        camera.setTcpOnly(tcpOnly);
        camera.setAuth(auth, "admin", "80697");
        QVERIFY(camera.start() > 0);
        View view;
        MediaPlayer player;
        player.setDrawable(&view.widget);
        play(player, camera.url(RtspCamera::path(stream)));
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 2, 20000);
        QVERIFY(player.isPlaying());
        const quint64 frames = player.frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > frames + 10, 20000);
        QVERIFY(player.isPlaying());
        QTRY_VERIFY(view.pictureWidth() > 0);
        QCOMPARE(camera.playRequests(), 1);  // one session: nothing else opened the stream

        player.stop();
        QVERIFY(!player.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 20000);
        QTRY_COMPARE(view.pictureWidth(), 0);
        // The camera hears the session end rather than holding it until its time-out.
        QTRY_COMPARE_WITH_TIMEOUT(camera.sessions(), 0, 20000);
    }

    // The picture has the stream's visible shape, not the decoder's padded frame: in the
    // 375 x 200 view a 4:3 stream is 267 wide, a 16:9 one 356.
    void pictureHasTheStreamsShape_data() {
        QTest::addColumn<QString>("path");  // empty: the Motion JPEG over HTTP
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("http mjpeg 160x120") << QString() << 160 << 120;
        QTest::newRow("rtsp h264 160x120") << "/h264" << 160 << 120;
        QTest::newRow("rtsp h264 640x360") << "/h264" << 640 << 360;
        QTest::newRow("rtsp mjpeg 160x120") << "/mjpeg" << 160 << 120;
    }
    void pictureHasTheStreamsShape() {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        RtspCamera camera;
        camera.setSize({width, height});
        QVERIFY(camera.start() > 0);
        View view;
        MediaPlayer player;
        player.setDrawable(&view.widget);
        play(player, path.isEmpty() ? m_camera.baseUrl() + "/sub" : camera.url(path.toStdString()));
        const int expected = qRound(200.0 * width / height);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(view.pictureWidth() - expected) <= 2, 20000);
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 20000);
    }

    // Stop ends every state at once, and leaves no thread or descriptor behind: while the
    // camera takes the connection but never answers, while it streams, and once it has hung
    // mid-stream, sending nothing and answering nothing.
    void stopLeavesNothingBehind_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("tcpOnly");
        QTest::newRow("connecting to a camera that never answers") << "connecting" << false;
        QTest::newRow("playing") << "playing" << false;
        QTest::newRow("camera hung mid-stream, udp") << "hung" << false;
        QTest::newRow("camera hung mid-stream, tcp") << "hung" << true;
    }
    void stopLeavesNothingBehind() {
        QFETCH(QString, state);
        QFETCH(bool, tcpOnly);
        RtspCamera camera;
        camera.setTcpOnly(tcpOnly);
        QVERIFY(camera.start() > 0);
        QVERIFY(playAndStop(camera.url("/h264")));  // libVLC's threads of its own come first
        camera.stop();
        SilentCamera silent;
        QVERIFY(silent.port > 0);
        const int threadsBefore = threads();
        const int descriptorsBefore = descriptors();
        QVERIFY(camera.start() > 0);
        {
            MediaPlayer player;
            if (state == "connecting") {
                play(player, "rtsp://127.0.0.1:" + std::to_string(silent.port) + "/main");
                QTRY_VERIFY_WITH_TIMEOUT(silent.connectionWaiting(), 20000);
                QVERIFY(player.isPlaying());  // connecting counts: stop must reach it
            } else {
                play(player, camera.url("/h264"));
                QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 2, 20000);
                if (state == "hung") camera.setStalled(true);
            }
            player.stop();
            QVERIFY(!player.isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 20000);
        }
        if (state == "connecting") {
            // The player has closed its connection: the camera reads its end.
            const int client = ::accept4(silent.fd, nullptr, nullptr, SOCK_CLOEXEC);
            QVERIFY(client >= 0);
            auto closed = [client] {
                char byte;
                const ssize_t n = ::recv(client, &byte, 1, MSG_DONTWAIT);
                return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            };
            QTRY_VERIFY_WITH_TIMEOUT(closed(), 20000);
            ::close(client);
        } else if (state == "playing") {
            QTRY_COMPARE_WITH_TIMEOUT(camera.sessions(), 0, 20000);
        }
        camera.stop();
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= threadsBefore, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(descriptors() <= descriptorsBefore, 20000);
    }

    // A camera that goes away mid-stream: the stream ends, nothing hangs, stop is still fine.
    void cameraGoneMidStream_data() {
        QTest::addColumn<bool>("tcpOnly");
        QTest::newRow("udp") << false;
        QTest::newRow("tcp") << true;
    }
    void cameraGoneMidStream() {
        QFETCH(bool, tcpOnly);
        RtspCamera camera;
        camera.setTcpOnly(tcpOnly);
        QVERIFY(camera.start() > 0);
        View view;
        MediaPlayer player;
        player.setDrawable(&view.widget);
        play(player, camera.url("/h264"));
        QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 2, 20000);
        camera.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 20000);
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 20000);
    }

    // Twenty starts and stops, as a user tapping the stream buttons: the process's threads
    // and descriptors are back where they began.
    void startStopCyclesLeaveNothingBehind() {
        RtspCamera camera;
        QVERIFY(camera.start() > 0);
        QVERIFY(playAndStop(camera.url("/h264")));
        camera.stop();
        const int threadsBefore = threads();
        const int descriptorsBefore = descriptors();
        QVERIFY(camera.start() > 0);
        View view;
        MediaPlayer player;
        player.setDrawable(&view.widget);
        for (int i = 0; i < 20; ++i) {
            play(player, camera.url(i % 2 ? "/sub" : "/main"));
            QTRY_VERIFY_WITH_TIMEOUT(player.frameCount() > 0 && player.hasPicture(), 20000);
            player.stop();
            QTRY_VERIFY_WITH_TIMEOUT(!player.hasPicture(), 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(camera.sessions(), 0, 20000);
        camera.stop();
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= threadsBefore, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(descriptors() <= descriptorsBefore, 20000);
    }

    // A wrong password: no picture, no crash, stop still fine, and the password is written
    // nowhere.
    void wrongPasswordPlaysNothing_data() {
        QTest::addColumn<RtspCamera::Auth>("auth");
        QTest::newRow("basic") << RtspCamera::Auth::Basic;
        QTest::newRow("digest") << RtspCamera::Auth::Digest;
    }
    void wrongPasswordPlaysNothing() {
        QFETCH(RtspCamera::Auth, auth);
        RtspCamera camera;
        camera.setAuth(auth, "admin", "80697");
        QVERIFY(camera.start() > 0);
        const std::string url =
            "rtsp://admin:wrong-Pa55word@127.0.0.1:" + std::to_string(camera.port()) + "/h264";
        ErrorCapture console;
        MediaPlayer player;
        play(player, url);
        QTRY_VERIFY_WITH_TIMEOUT(camera.clientsConnected() > 0 && !player.isPlaying(), 20000);
        player.stop();
        QTRY_COMPARE_WITH_TIMEOUT(camera.openClients(), 0, 20000);
        const QByteArray written = console.end();
        QCOMPARE(player.frameCount(), quint64(0));
        QCOMPARE(camera.playRequests(), 0);
        QVERIFY2(!written.contains("Pa55word"), "the password was written out");
    }

private:
    peers::CameraStream m_camera;
};

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
