// talvor-peers: the stand-ins of Talvor's outside peers, on loopback, for demos.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "peers/AccountService.h"
#include "peers/CameraStream.h"
#include "peers/Forum.h"
#include "peers/HttpStandIn.h"
#include "peers/RtspCamera.h"
#include "peers/SpeedTestDirectory.h"
#include "peers/SpeedTestServer.h"
#include "peers/TesterDevice.h"

// Each failure to listen returns 1 and each unknown script, stream or login name returns 2. The
// peers start in this order: the camera stream first, then the tester that points at it, then the
// speed-test server with its directory, then the account service and the forum. Qt's event loop
// then serves them until the application quits.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins of Talvor's peers, on loopback."));
    parser.addHelpOption();
    // Every listener except the speed-test server binds to this address; the speed-test server
    // takes --speedtest-address instead.
    QCommandLineOption bind({"b", "bind"}, "Address to listen on (loopback).", "address",
                            "127.0.0.1");
    parser.addOption(bind);
    // The app's environment settings serve as defaults, so both sides agree on ports and logins.
    QCommandLineOption accountPort("account-port",
                                   "Port of the account service and the test-server list.", "port",
                                   qEnvironmentVariable("TALVOR_ACCOUNT_PORT", "8080"));
    QCommandLineOption forumPort("forum-port", "Forum port.", "port",
                                 qEnvironmentVariable("TALVOR_FORUM_PORT", "80"));
    parser.addOption(accountPort);
    parser.addOption(forumPort);
    QCommandLineOption termsDelay(
        "terms-delay", "Pause between the pieces of the forum's terms page (ms).", "ms", "400");
    parser.addOption(termsDelay);
    QCommandLineOption testerPort("tester-port", "Tester device command port.", "port",
                                  qEnvironmentVariable("TALVOR_TESTER_PORT", "12345"));
    parser.addOption(testerPort);
    QCommandLineOption testerReportPort(
        "tester-report-port", "App's report port the tester dials back on StartVC (loopback).",
        "port", qEnvironmentVariable("TALVOR_REPORT_PORT", "12346"));
    parser.addOption(testerReportPort);
    // This option has no default, so parser.values() returns nothing unless it is given. When it
    // is given several times, the names are applied in the order given.
    QCommandLineOption testerScript(
        "tester-script",
        "Scripted tester reply: info-too-short, info-not-utf8, info-array, info-1500, "
        "login-ok-201 (repeatable).",
        "name");
    parser.addOption(testerScript);
    QCommandLineOption cameraUser(
        "camera-user", "Camera login the tester (and with --camera-auth the camera) accepts: user.",
        "user", qEnvironmentVariable("TALVOR_CAMERA_USER", "admin"));
    parser.addOption(cameraUser);
    QCommandLineOption cameraPassword(
        "camera-password",
        "Camera login the tester (and with --camera-auth the camera) accepts: password.",
        "password", qEnvironmentVariable("TALVOR_CAMERA_PASSWORD", "80697"));
    parser.addOption(cameraPassword);
    QCommandLineOption cameraPort("camera-port", "Camera stream port (a free one if taken).",
                                  "port", "8554");
    parser.addOption(cameraPort);
    QCommandLineOption cameraStream(
        "camera-stream",
        "What the tester's main and sub streams are: h264, h265, mjpeg, h264-pcma (with G.711 "
        "audio), h264-aac (with AAC audio), all over RTSP; or http (Motion JPEG over HTTP).",
        "stream", "h264");
    parser.addOption(cameraStream);
    QCommandLineOption cameraAuth(
        "camera-auth",
        "RTSP login the camera asks for: none, basic or digest, with the camera login above; the "
        "tester's stream addresses then carry it.",
        "scheme", "none");
    parser.addOption(cameraAuth);
    QCommandLineOption cameraTcpOnly("camera-tcp-only",
                                     "The camera serves RTSP over TCP only, refusing UDP.");
    parser.addOption(cameraTcpOnly);
    // Port 80 keeps the server's url free of a port, so that its host can be pinged.
    QCommandLineOption speedtestAddress("speedtest-address",
                                        "Address of the speed-test server (loopback).", "address",
                                        "127.0.0.2");
    QCommandLineOption speedtestPort(
        "speedtest-port", "Port of the speed-test server (a free one if taken).", "port", "80");
    QCommandLineOption speedtestRate("speedtest-rate",
                                     "Download and upload rate of the speed-test server in KB/s "
                                     "(0: unshaped).",
                                     "KB/s", "2000");
    QCommandLineOption speedtestIsp("speedtest-isp", "Provider the configuration names.", "isp",
                                    "China Telecom");
    parser.addOption(speedtestAddress);
    parser.addOption(speedtestPort);
    parser.addOption(speedtestRate);
    parser.addOption(speedtestIsp);
    parser.process(app);
    const std::string address = parser.value(bind).toStdString();

    // The tester device.
    peers::TesterDevice tester;
    // With logging on, every command the tester receives goes to stdout with the password left
    // out, next to the startup lines printed below.
    tester.setLogging(true);
    // QString::toInt yields 0 for text that is not a number, so a bad --tester-report-port value
    // becomes port 0 without any error.
    tester.setReportPort(parser.value(testerReportPort).toInt());
    tester.setCredentials(parser.value(cameraUser).toStdString(),
                          parser.value(cameraPassword).toStdString());
    // The scripts are checked before anything starts listening. An unknown name therefore exits
    // with 2 before any port is taken.
    for (const QString& name : parser.values(testerScript)) {
        if (!tester.applyScript(name.toStdString())) {
            std::fprintf(stderr, "talvor-peers: unknown tester script %s\n", qPrintable(name));
            return 2;
        }
    }
    // The camera stream the tester's stream replies point at.
    const std::string streamName = parser.value(cameraStream).toStdString();
    // An empty result means the name is not an RTSP stream. In that case "http" selects the Motion
    // JPEG camera below, and any other name is rejected at the check that follows.
    const auto rtspStream = peers::RtspCamera::streamNamed(streamName);
    const QString authName = parser.value(cameraAuth);
    // Only "basic" and "digest" map to a scheme; every other text maps to None. The check below
    // tells a real "none" apart from a typo. For example, "Digest" maps to None, and because it is
    // not "none" the program exits with 2.
    const auto auth = authName == "basic"    ? peers::RtspCamera::Auth::Basic
                      : authName == "digest" ? peers::RtspCamera::Auth::Digest
                                             : peers::RtspCamera::Auth::None;
    if ((!rtspStream && streamName != "http") ||
        (auth == peers::RtspCamera::Auth::None && authName != "none")) {
        std::fprintf(stderr, "talvor-peers: unknown camera stream %s or login %s\n",
                     streamName.c_str(), qPrintable(authName));
        return 2;
    }
    const int wantedCameraPort = parser.value(cameraPort).toInt();
    peers::CameraStream httpCamera;
    peers::RtspCamera rtspCamera;
    if (rtspStream) {
        // The sizes the tester's replies name.
        rtspCamera.setTesterStreams(*rtspStream, {1920, 1080}, {640, 360});
        rtspCamera.setSize({640, 360});
        rtspCamera.setAuth(auth, parser.value(cameraUser).toStdString(),
                           parser.value(cameraPassword).toStdString());
        rtspCamera.setTcpOnly(parser.isSet(cameraTcpOnly));
        // The second start(…, 0) runs only when the wanted port fails, because && short-circuits.
        // This gives the "a free one if taken" fallback, so the camera may end up on a port other
        // than 8554.
        if (rtspCamera.start(address, wantedCameraPort) < 0 && rtspCamera.start(address, 0) < 0) {
            std::fprintf(stderr, "talvor-peers: the camera stream cannot listen on %s\n",
                         address.c_str());
            return 1;
        }
        // This runs after start, so the base carries the port the camera actually bound to. url()
        // is handed to the tester, while the printed line below uses baseUrl().
        tester.setStreamUrlBase(rtspCamera.url());
        // The login stays off the console.
        std::printf(
            "talvor-peers: camera stream on %s/sub and /main (%s%s%s); also /h264, "
            "/h265, /mjpeg, /h264-pcma, /h264-aac\n",
            rtspCamera.baseUrl().c_str(), streamName.c_str(),
            auth == peers::RtspCamera::Auth::None    ? ""
            : auth == peers::RtspCamera::Auth::Basic ? ", Basic login as the camera login"
                                                     : ", Digest login as the camera login",
            parser.isSet(cameraTcpOnly) ? ", TCP only" : "");
    } else {
        // The same fallback applies to the HTTP camera: it tries the wanted port, then any free
        // one.
        if (httpCamera.start(address, wantedCameraPort) < 0 && httpCamera.start(address, 0) < 0) {
            std::fprintf(stderr, "talvor-peers: the camera stream cannot listen on %s\n",
                         address.c_str());
            return 1;
        }
        tester.setStreamUrlBase(httpCamera.baseUrl());
        std::printf("talvor-peers: camera stream on %s/sub and /main (Motion JPEG over HTTP)\n",
                    httpCamera.baseUrl().c_str());
    }
    // The tester starts only after its stream base is set, so even its first stream reply names
    // the camera's real port. Unlike the camera and the speed-test server, the tester has no
    // fallback port: failing to bind its port ends the program with 1.
    if (tester.start(address, parser.value(testerPort).toInt()) < 0) {
        std::fprintf(stderr, "talvor-peers: tester device cannot listen on port %s\n",
                     qPrintable(parser.value(testerPort)));
        return 1;
    }
    std::printf("talvor-peers: tester device on port %d\n", tester.port());

    // The speed-test server, on an address of its own.
    peers::SpeedTestServer testServer;
    // A rate of 0 leaves the transfers unshaped.
    testServer.setRateKBps(parser.value(speedtestRate).toInt());
    const std::string testAddress = parser.value(speedtestAddress).toStdString();
    if (testServer.start(testAddress, parser.value(speedtestPort).toInt()) < 0 &&
        testServer.start(testAddress, 0) < 0) {
        std::fprintf(stderr, "talvor-peers: the speed-test server cannot listen on %s\n",
                     testAddress.c_str());
        return 1;
    }
    peers::SpeedTestDirectory directory;
    // The client's location is given here as two fixed coordinate strings.
    directory.setClient(parser.value(speedtestIsp).toStdString(), "121.4737", "31.2304");
    std::string uploadUrl = testServer.uploadUrl();
    if (testServer.port() == 80) uploadUrl = "http://" + testAddress + "/speedtest/upload.php";
    directory.setDefaultServers(uploadUrl);

    // The account service with the test-server list and configuration document on its port,
    // and the forum; the forum shares that listener when given the same port.
    peers::AccountService accounts;
    peers::Forum forum(accounts);
    forum.terms().setPieceDelay(parser.value(termsDelay).toInt());
    peers::HttpStandIn accountHttp;
    peers::HttpStandIn forumHttp;
    // The account routes and the speed-test list share the account listener, and both are mounted
    // before it starts.
    accounts.mount(accountHttp.server());
    directory.mount(accountHttp.server());
    const int aPort = parser.value(accountPort).toInt();
    const int fPort = parser.value(forumPort).toInt();
    // When the ports match, the forum is mounted before accountHttp.start. The shared listener
    // then has the forum routes from its first request on, and forumHttp is never started.
    if (fPort == aPort) forum.mount(accountHttp.server());
    if (accountHttp.start(address, aPort) < 0) {
        std::fprintf(stderr, "talvor-peers: cannot listen on %s:%d (account service)\n",
                     address.c_str(), aPort);
        return 1;
    }
    std::printf("talvor-peers: account service on %s; demo account %s / %s\n",
                accountHttp.baseUrl().c_str(), peers::AccountService::kDemoUser,
                peers::AccountService::kDemoPassword);
    // Only when the ports differ does the forum get a listener of its own. It has no fallback
    // port, so port 80 may need --forum-port.
    if (fPort != aPort) {
        forum.mount(forumHttp.server());
        if (forumHttp.start(address, fPort) < 0) {
            std::fprintf(stderr, "talvor-peers: cannot listen on %s:%d (forum); try --forum-port\n",
                         address.c_str(), fPort);
            return 1;
        }
    }
    // When the listener is shared, fPort equals the account port, so this line is correct in both
    // cases.
    std::printf("talvor-peers: forum on http://%s:%d/forum/\n", address.c_str(), fPort);
    std::printf("talvor-peers: speed-test list on port %d, test server %s at %d KB/s\n",
                accountHttp.port(), uploadUrl.c_str(), testServer.rateKBps());
    // The output is flushed so that the startup lines appear at once even when stdout is a pipe.
    std::fflush(stdout);

    // The event loop runs until the application quits. The two calls after it run before any of
    // the peers declared on this stack are destroyed on return.
    const int status = app.exec();
    accounts.releaseDelays();
    forum.holdLoginPage(false);
    return status;
}
