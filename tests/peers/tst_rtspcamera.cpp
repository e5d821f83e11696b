/*
 * Drives an RtspCamera over a real local TCP socket with a small RTSP client and checks what a
 * player would see. It covers the SDP for each stream path, 404 for unknown paths, Basic and
 * Digest challenges, TCP-only transport, stalling, restarting and port conflicts. RtspSession
 * keeps one socket and one byte buffer shared by receive and readPackets, so replies and
 * interleaved RTP packets are taken from the stream in the order they arrive. Each test builds its
 * own camera and calls start() before connecting a session to the returned port or port().
 */
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include "peers/RtspCamera.h"

using peers::RtspCamera;

namespace {

// One parsed RTSP response. headers holds the status line and header lines, without the blank line
// that ends them.
struct Reply {
    int status = 0;  // 0: none came
    QByteArray headers;
    QByteArray body;
    // Matches the header name case-insensitively when followed by ':' and returns the first match
    // trimmed. Trimming also strips the '\r' left over from splitting on '\n'. A missing header
    // gives an empty array.
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : headers.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ":"))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// Just enough of an RTSP client to ask the camera what a player asks, over a real socket.
class RtspSession {
public:
    // Waits up to five seconds. A failed connection is not reported here; it shows through
    // connected() and through replies with status 0.
    explicit RtspSession(int port) {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        m_socket.waitForConnected(5000);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket& socket() { return m_socket; }

    // One request, one reply: the caller blocks for the answer before anything else is sent.
    Reply request(const QByteArray& method, const QByteArray& url,
                  const QList<QByteArray>& headers = {}) {
        send(method, url, headers);
        return receive();
    }
    void send(const QByteArray& method, const QByteArray& url,
              const QList<QByteArray>& headers = {}) {
        // Each request carries a CSeq one higher than the last, starting at 1. Extra headers
        // follow verbatim, and the appended "\r\n" supplies the empty line that ends the request.
        QByteArray text = method + " " + url +
                          " RTSP/1.0\r\nCSeq: " + QByteArray::number(++m_cseq) +
                          "\r\nUser-Agent: tst_rtspcamera\r\n";
        for (const QByteArray& h : headers) text += h + "\r\n";
        m_socket.write(text + "\r\n");
        m_socket.flush();
    }
    Reply receive() {
        Reply reply;
        // Waits until the buffer holds a whole header block. -1 means five seconds passed with no
        // new bytes, and the reply keeps status 0.
        const int end = readUntil("\r\n\r\n");
        if (end < 0) return reply;
        reply.headers = m_buffer.left(end);
        // Removes the headers and the four-byte blank line, so the buffer now starts at the body
        // or at the next message.
        m_buffer.remove(0, end + 4);
        const QList<QByteArray> status = reply.headers.left(reply.headers.indexOf('\r')).split(' ');
        // If the first line is not an RTSP status line, status stays 0 and any body is left in the
        // buffer.
        if (status.size() < 2 || status[0] != "RTSP/1.0") return reply;
        // A missing or unparsable Content-Length reads as 0, so the reply then has no body.
        const qsizetype length = reply.header("Content-Length").toInt();
        // Reads until the whole body is buffered or five seconds pass. Bytes past the body stay
        // buffered for the next receive or readPackets.
        while (m_buffer.size() < length && m_socket.waitForReadyRead(5000))
            m_buffer += m_socket.readAll();
        reply.body = m_buffer.left(length);
        m_buffer.remove(0, length);
        // The status is set only after the status line has proved to be RTSP/1.0, so status 0
        // always means no usable reply.
        reply.status = status[1].toInt();
        return reply;
    }

    // DESCRIBE, SETUP of the first track over interleaved TCP, PLAY: the session's id, or
    // empty when one step failed.
    QByteArray play(const QByteArray& url) {
        // Each step ends the chain on failure, so an empty id never comes back together with a
        // playing stream.
        if (request("DESCRIBE", url).status != 200) return {};
        const Reply setup =
            request("SETUP", url + "/stream=0", {"Transport: RTP/AVP/TCP;unicast;interleaved=0-1"});
        // The Session header may carry a ';timeout=' part; only the id before it is sent back in
        // PLAY.
        const QByteArray id = setup.header("Session").split(';').first();
        if (setup.status != 200 || id.isEmpty()) return {};
        return request("PLAY", url, {"Session: " + id}).status == 200 ? id : QByteArray();
    }

    // Interleaved packets on the given channel, read until `count` have come, or none came
    // for `quietMs`.
    int readPackets(int channel, int count, int quietMs = 5000) {
        int seen = 0;
        while (seen < count) {
            // An interleaved frame is '$', a channel byte and a 16-bit big-endian length, followed
            // by the payload. For example, the bytes 24 00 05 DC frame 1500 bytes on channel 0.
            while (seen < count && m_buffer.size() >= 4 && m_buffer[0] == '$') {
                const int size = (uchar(m_buffer[2]) << 8) | uchar(m_buffer[3]);
                // A partial frame stays in the buffer until more bytes arrive.
                if (m_buffer.size() < 4 + size) break;
                // Frames on other channels, such as RTCP on 1, are consumed without being counted,
                // so they never stall the loop.
                if (m_buffer[1] == channel) ++seen;
                m_buffer.remove(0, 4 + size);
            }
            if (seen >= count) break;
            // quietMs bounds each wait, not the whole call, so a steady trickle of packets keeps
            // it reading.
            if (!m_socket.waitForReadyRead(quietMs)) break;
            m_buffer += m_socket.readAll();
        }
        return seen;
    }

private:
    // Returns the marker's offset in the buffer, searching from the start each time, or -1 after
    // five seconds with no new bytes.
    int readUntil(const QByteArray& marker) {
        for (;;) {
            const int at = int(m_buffer.indexOf(marker));
            if (at >= 0) return at;
            if (!m_socket.waitForReadyRead(5000)) return -1;
            m_buffer += m_socket.readAll();
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    int m_cseq = 0;
};

QByteArray basic(const QByteArray& user, const QByteArray& password) {
    // The credentials are user:password in base64 with no escaping, so a space in the password is
    // sent as it is.
    return "Authorization: Basic " + (user + ":" + password).toBase64();
}

QByteArray md5(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The answer to a Digest challenge (RFC 2617 without qop), as a player computes it.
QByteArray digest(const QByteArray& challenge, const QByteArray& method, const QByteArray& uri,
                  const QByteArray& user, const QByteArray& password) {
    const auto param = [&](const char* name) {
        // Takes the first quoted value of the named parameter; if the parameter is absent, the
        // result is an empty array.
        const QRegularExpression re(QString(name) + "=\"([^\"]*)\"");
        return re.match(QString::fromLatin1(challenge)).captured(1).toLatin1();
    };
    const QByteArray realm = param("realm");
    const QByteArray nonce = param("nonce");
    // HA1 = md5(user:realm:password), HA2 = md5(method:uri), and response = md5(HA1:nonce:HA2),
    // each as lowercase hex.
    const QByteArray response =
        md5(md5(user + ":" + realm + ":" + password) + ":" + nonce + ":" + md5(method + ":" + uri));
    return "Authorization: Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" +
           nonce + "\", uri=\"" + uri + "\", response=\"" + response + "\"";
}

int entriesIn(const char* directory) {
    // Counts the entries other than . and ..; on /proc/self/task and /proc/self/fd this gives the
    // process's thread and descriptor counts.
    return int(QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

QByteArray url(const RtspCamera& camera, const std::string& path) {
    // baseUrl plus a path is the request URL; for Digest it is also the uri that goes into the
    // answer.
    return QByteArray::fromStdString(camera.baseUrl() + path);
}

}  // namespace

class TestRtspCamera : public QObject {
    Q_OBJECT
private slots:
    // Row paths come from RtspCamera::path, so they follow whatever paths the camera defines. The
    // /main and /sub rows rely on the setTesterStreams call in the test.
    void describeNamesEachPathsCodec_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("rtpmaps");
        const auto row = [](RtspCamera::Stream stream, const QStringList& rtpmaps) {
            const QString path = QString::fromStdString(RtspCamera::path(stream));
            QTest::newRow(qPrintable(path)) << path << rtpmaps;
        };
        row(RtspCamera::Stream::H264, {"96 H264/90000"});
        row(RtspCamera::Stream::H265, {"96 H265/90000"});
        row(RtspCamera::Stream::Mjpeg, {"26 JPEG/90000"});
        row(RtspCamera::Stream::H264Pcma, {"96 H264/90000", "8 PCMA/8000"});
        row(RtspCamera::Stream::H264Aac, {"96 H264/90000", "97 MPEG4-GENERIC/16000"});
        // The tester's streams serve what they are set to.
        QTest::newRow("/main") << "/main" << QStringList{"96 H265/90000"};
        QTest::newRow("/sub") << "/sub" << QStringList{"96 H265/90000"};
    }
    void describeNamesEachPathsCodec() {
        QFETCH(QString, path);
        QFETCH(QStringList, rtpmaps);
        RtspCamera camera;
        // Sets /main and /sub to H265, which their rows expect; the sizes given are not checked
        // here.
        camera.setTesterStreams(RtspCamera::Stream::H265, {320, 240}, {160, 120});
        QVERIFY(camera.start() > 0);
        RtspSession session(camera.port());
        const Reply reply = session.request("DESCRIBE", url(camera, path.toStdString()),
                                            {"Accept: application/sdp"});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/sdp"));
        const QString sdp = QString::fromLatin1(reply.body);
        // One m= section per expected rtpmap, so H264Pcma and H264Aac must each describe both
        // video and audio.
        QCOMPARE(sdp.count(QRegularExpression("^m=", QRegularExpression::MultilineOption)),
                 rtpmaps.size());
        for (const QString& rtpmap : rtpmaps)
            QVERIFY2(sdp.contains("a=rtpmap:" + rtpmap, Qt::CaseInsensitive), qPrintable(sdp));
    }

    void unknownPathIsNotFound() {
        RtspCamera camera;
        QVERIFY(camera.start() > 0);
        RtspSession session(camera.port());
        QCOMPARE(session.request("DESCRIBE", url(camera, "/nothing")).status, 404);
    }

    void loginIsAskedForWithItsScheme_data() {
        QTest::addColumn<RtspCamera::Auth>("auth");
        QTest::addColumn<QByteArray>("scheme");
        QTest::newRow("basic") << RtspCamera::Auth::Basic << QByteArray("Basic");
        QTest::newRow("digest") << RtspCamera::Auth::Digest << QByteArray("Digest");
    }
    void loginIsAskedForWithItsScheme() {
        QFETCH(RtspCamera::Auth, auth);
        QFETCH(QByteArray, scheme);
        RtspCamera camera;
        // The password holds a space, which url() must percent-encode and the Basic and Digest
        // answers carry unchanged.
        camera.setAuth(auth, "admin", "80 697");
        QVERIFY(camera.start() > 0);
        QCOMPARE(QString::fromStdString(camera.url("/h264")),
                 QString::fromStdString(camera.baseUrl()).insert(7, "admin:80%20697@") + "/h264");
        const QByteArray path = url(camera, "/h264");
        RtspSession session(camera.port());
        const Reply challenge = session.request("DESCRIBE", path);
        QCOMPARE(challenge.status, 401);
        const QByteArray offered = challenge.header("WWW-Authenticate");
        QVERIFY2(offered.startsWith(scheme + " "), offered.constData());
        QVERIFY(offered.contains("realm=\""));

        const auto answer = [&](const QByteArray& password) {
            return auth == RtspCamera::Auth::Basic
                       ? basic("admin", password)
                       : digest(offered, "DESCRIBE", path, "admin", password);
        };
        // The same password without its space must be refused, which shows the space is really
        // part of the check.
        QCOMPARE(session.request("DESCRIBE", path, {answer("80697")}).status, 401);
        const Reply described = session.request("DESCRIBE", path, {answer("80 697")});
        QCOMPARE(described.status, 200);
        QVERIFY(described.body.contains("H264/90000"));
    }

    // A TCP-only camera refuses UDP; over TCP it streams until it is stopped, and the stop
    // ends the connection, frees the port and leaves no pipeline, thread or descriptor behind.
    void tcpOnlyStreamsUntilStopped() {
        // Counts are taken before the camera exists, to compare with what is left after stop.
        const int threads = entriesIn("/proc/self/task");
        const int descriptors = entriesIn("/proc/self/fd");
        RtspCamera camera;
        camera.setTcpOnly(true);
        const int port = camera.start();
        QVERIFY(port > 0);
        const QByteArray path = url(camera, "/h264");
        RtspSession session(port);
        QCOMPARE(session.request("DESCRIBE", path).status, 200);
        // 461 is Unsupported Transport: a UDP client_port request is refused by a TCP-only camera.
        QCOMPARE(session
                     .request("SETUP", path + "/stream=0",
                              {"Transport: RTP/AVP;unicast;client_port=5000-5001"})
                     .status,
                 461);
        QVERIFY(!session.play(path).isEmpty());
        // Polled because the camera may count the PLAY only after its reply has already reached
        // the client.
        QTRY_COMPARE(camera.playRequests(), 1);
        // Two seconds of frames, each in one or more packets.
        QCOMPARE(session.readPackets(0, 50), 50);
        QCOMPARE(camera.openClients(), 1);
        QCOMPARE(camera.pipelines(), 1);

        camera.stop();
        QCOMPARE(camera.pipelines(), 0);
        QCOMPARE(camera.openClients(), 0);
        // clientsConnected keeps the number of connections made since start, while openClients
        // drops to 0 on stop.
        QCOMPARE(camera.clientsConnected(), 1);
        // Whatever was on the way drains, then the connection ends.
        QTRY_COMPARE_WITH_TIMEOUT(session.socket().state(), QAbstractSocket::UnconnectedState,
                                  10000);
        // Those of an earlier test may still be ending, hence no more than before.
        QTRY_VERIFY_WITH_TIMEOUT(entriesIn("/proc/self/task") <= threads, 10000);
        QVERIFY(entriesIn("/proc/self/fd") <= descriptors);
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, quint16(port));
        // The listening port must be closed after stop, so the connection is refused rather than
        // left pending.
        QVERIFY(!again.waitForConnected(5000));
        QCOMPARE(again.error(), QAbstractSocket::ConnectionRefusedError);
    }

    // A camera that hangs keeps its connections but answers nothing and sends nothing until
    // it goes on, or is stopped.
    void stalledCameraAnswersNothing() {
        RtspCamera camera;
        const int port = camera.start();
        QVERIFY(port > 0);
        const QByteArray path = url(camera, "/h264");
        RtspSession playing(port);
        QVERIFY(!playing.play(path).isEmpty());
        QCOMPARE(camera.sessions(), 1);
        QCOMPARE(playing.readPackets(0, 10), 10);

        camera.setStalled(true);
        QVERIFY(camera.stalled());
        // Drains packets sent before the stall took effect; how many arrive does not matter.
        playing.readPackets(0, 1000, 500);  // what was on its way
        // Then 400 ms without a single packet shows that the stall holds.
        QCOMPARE(playing.readPackets(0, 1, 400), 0);
        RtspSession waiting(port);
        QVERIFY(waiting.connected());
        // A new connection is still accepted while stalled, but its request gets no answer.
        waiting.send("OPTIONS", path);
        QVERIFY(!waiting.socket().waitForReadyRead(400));

        camera.setStalled(false);
        // The pending OPTIONS reply arrives once the camera goes on.
        QCOMPARE(waiting.receive().status, 200);
        QCOMPARE(playing.readPackets(0, 10), 10);

        // Stopping a stalled camera clears the stall and closes both sessions, not only the
        // playing one.
        camera.setStalled(true);
        camera.stop();
        QVERIFY(!camera.stalled());
        QCOMPARE(camera.pipelines(), 0);
        for (RtspSession* s : {&playing, &waiting})
            QTRY_COMPARE_WITH_TIMEOUT(s->socket().state(), QAbstractSocket::UnconnectedState,
                                      10000);
    }

    // A camera started again serves anew, on a port of its own, and counts from zero.
    void startsAgainAfterStop() {
        RtspCamera camera;
        QVERIFY(camera.start() > 0);
        {
            // Scoped so that its socket closes before openClients is awaited.
            RtspSession session(camera.port());
            QCOMPARE(session.request("DESCRIBE", url(camera, "/mjpeg")).status, 200);
        }
        QTRY_COMPARE(camera.openClients(), 0);
        camera.stop();
        // A stopped camera reports port -1.
        QCOMPARE(camera.port(), -1);
        QVERIFY(camera.start() > 0);
        // The counters start again from zero after a restart.
        QCOMPARE(camera.clientsConnected(), 0);
        RtspSession session(camera.port());
        QCOMPARE(session.request("OPTIONS", url(camera, "/mjpeg")).status, 200);
        QCOMPARE(camera.clientsConnected(), 1);
    }

    void startOnTakenPortFails() {
        RtspCamera first;
        const int port = first.start();
        QVERIFY(port > 0);
        RtspCamera second;
        // Binding a port already in use makes start return -1 and leaves the camera not running.
        QCOMPARE(second.start("127.0.0.1", port), -1);
        QVERIFY(!second.running());
    }
};

QTEST_GUILESS_MAIN(TestRtspCamera)
#include "tst_rtspcamera.moc"
