/*
 * Runs the IP-camera tester screen: it builds its layout in code, reads the WiFi SSID to tell
 * whether the phone is on the tester's network, and sends the tester text commands, each over a
 * fresh stream pair opened by connectServer. A typed command stores its expected reply kind in
 * intType; stream_handleEvent reads the reply and handleReply dispatches on that kind, and the end
 * of a login connection chains an Info request. Voltage and current travel the other way:
 * startVIThread starts a detached thread that binds a report port, has the screen send StartVC
 * once it listens, accepts only the tester's address and posts each ASCII report to showVI on the
 * main thread. The ReportListener it shares with that thread, a mutex plus a stop counter, lets
 * Stop or leaving the screen close the socket without racing a thread that is still opening it or
 * waking from accept.
 */
#include "ipctester/IPCViewController.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>
#include <thread>

#include "ipctester/TesterProtocol.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Wifi.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StyledAlertView.h"
#include "platform/ui/Window.h"

using platform::Button;
using platform::Label;

namespace ipctester {

namespace {
// Alert texts passed to creatAlertWithMessage: the first when login is tapped off the tester's
// network, the second before other commands off it, the third when a command needs a login first,
// the fourth when the report thread cannot bind its port.
const char* const kAlertJoinTesterToLogin =
    "请先打开系统WiFi设置界面，然后连接到测试仪，再回到这里点击登录IPC！";
const char* const kAlertJoinTester = "请先打开系统WiFi设置界面，然后连接到测试仪！";
const char* const kAlertLoginFirst = "请先登录IPC！";
const char* const kAlertBindFailed = "端口绑定失败，无法获取信息！";
// Backlog for listen on the report socket, and the size of one recv; a report longer than 1024
// bytes arrives as several chunks, each handled on its own.
constexpr int kReportBacklog = 20;
constexpr int kReportSize = 1024;
const QColor kPanelBlue(0, 122, 255);

Label* makeLabel(QWidget* parent, const QString& text, double size = 13) {
    auto* l = new Label(text, parent);
    l->setFontSize(size);
    return l;
}

// Shared look of every action button; the object name lets a button be found by name in the widget
// tree.
Button* makeButton(QWidget* parent, const QString& title, const QString& name) {
    auto* b = new Button(title, parent);
    b->setObjectName(name);
    b->setFontSize(14);
    b->setTitleColor(Qt::white);
    b->setTitleColor(QColor(200, 220, 255), platform::ControlState::Highlighted);
    b->setBackgroundColor(kPanelBlue);
    b->setCornerRadius(4);
    b->setFixedHeight(34);
    return b;
}
}  // namespace

IPCViewController::IPCViewController(QObject* parent) : ViewController(parent) {
    setTitle(QStringLiteral("网络摄像机测试"));
}

// Stopping the listener here wakes a report thread still blocked in accept and keeps any thread
// started earlier from opening a socket after the screen is gone.
IPCViewController::~IPCViewController() {
    closeListeningSocket();
}

void IPCViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    m_layout = new QVBoxLayout(v);
    m_layout->setSpacing(6);

    // The tester's name on a raised panel.
    auto* panel = new QWidget(v);
    panel->setObjectName(QStringLiteral("shadowView"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#shadowView{background:white;}"));
    panel->setFixedHeight(36);
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(12, 0, 12, 0);
    panelRow->addWidget(makeLabel(panel, QStringLiteral("测试仪："), 15));
    labelTesterName = makeLabel(panel, QStringLiteral("未连接设备"), 15);
    labelTesterName->setObjectName(QStringLiteral("labelTesterName"));
    panelRow->addWidget(labelTesterName, 1);
    // viewDidLoad attaches the drop shadow to shadowView, so it must be set before that call.
    shadowView = panel;
    m_layout->addWidget(panel);

    // The stream surface, with the spinner over its middle.
    auto* play = new QWidget(v);
    play->setObjectName(QStringLiteral("viewPlay"));
    play->setAttribute(Qt::WA_StyledBackground);
    play->setStyleSheet(QStringLiteral("#viewPlay{background:black;}"));
    play->setFixedHeight(200);
    auto* playLayout = new QVBoxLayout(play);
    // Hidden in viewDidLoad; requestStream shows it and stop() hides it again.
    aiv = new platform::ActivityIndicator(play);
    aiv->setColor(Qt::white);
    aiv->setFixedSize(37, 37);
    playLayout->addWidget(aiv, 0, Qt::AlignCenter);
    viewPlay = play;
    m_layout->addWidget(play);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttonSearch = makeButton(v, QStringLiteral("登录IPC"), QStringLiteral("buttonSearch"));
    buttonSubstream = makeButton(v, QStringLiteral("辅码流"), QStringLiteral("buttonSubstream"));
    buttonMainstream = makeButton(v, QStringLiteral("主码流"), QStringLiteral("buttonMainstream"));
    buttonScreenshot = makeButton(v, QStringLiteral("截图"), QStringLiteral("buttonScreenshot"));
    for (auto* b : {buttonSearch.data(), buttonSubstream.data(), buttonMainstream.data(),
                    buttonScreenshot.data()})
        buttons->addWidget(b);
    m_layout->addLayout(buttons);

    // Pan and tilt pad on the left, the report buttons and readings on the right.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 0, 8, 0);
    auto* pad = new QGridLayout;
    pad->setSpacing(4);
    auto arrow = [&](const char* glyph, const char* name) {
        auto* b = makeButton(v, QString::fromUtf8(glyph), QString::fromLatin1(name));
        b->setFixedSize(40, 34);
        return b;
    };
    buttonUp = arrow("▲", "buttonUp");
    buttonLeft = arrow("◀", "buttonLeft");
    buttonRight = arrow("▶", "buttonRight");
    buttonDown = arrow("▼", "buttonDown");
    // The grid forms a cross: up at row 0 column 1, left and right on row 1 at columns 0 and 2,
    // down at row 2 column 1, leaving the centre empty.
    pad->addWidget(buttonUp, 0, 1);
    pad->addWidget(buttonLeft, 1, 0);
    pad->addWidget(buttonRight, 1, 2);
    pad->addWidget(buttonDown, 2, 1);
    middle->addLayout(pad);
    middle->addSpacing(12);
    auto* right = new QVBoxLayout;
    auto* reportButtons = new QHBoxLayout;
    buttonVI = makeButton(v, QStringLiteral("电压电流"), QStringLiteral("buttonVI"));
    buttonStop = makeButton(v, QStringLiteral("停止"), QStringLiteral("buttonStop"));
    reportButtons->addWidget(buttonVI);
    reportButtons->addWidget(buttonStop);
    right->addLayout(reportButtons);
    labelVoltage = makeLabel(v, QStringLiteral("设备当前电压："));
    labelElectricity = makeLabel(v, QStringLiteral("设备当前电流："));
    right->addWidget(labelVoltage);
    right->addWidget(labelElectricity);
    right->addStretch();
    middle->addLayout(right, 1);
    m_layout->addLayout(middle);

    // The stream and the camera's data, two to a row.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    labelStream = makeLabel(v, QStringLiteral("码流："));
    labelResolution = makeLabel(v, QStringLiteral("分辨率："));
    // Precondition: deviceFields() lists its captions in this same order and has no more entries
    // than this array, since entry i of it fills label i here.
    QPointer<Label>* device[] = {&labelDHCP,     &labelIP,       &labelGateway,
                                 &labelMask,     &labelMAC,      &labelModel,
                                 &labelFirmware, &labelHardware, &labelSerialNumber};
    // Stream and resolution come first, so they fill row 0; e.g. labelDHCP is cell 2 and lands at
    // row 1 column 0, labelSerialNumber is cell 10 and lands at row 5 column 0.
    QList<Label*> cells = {labelStream, labelResolution};
    const auto& fields = deviceFields();
    for (int i = 0; i < fields.size(); ++i) {
        *device[i] = makeLabel(v, QString::fromUtf8(fields[i].caption));
        cells << *device[i];
    }
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setMinimumWidth(0);
        grid->addWidget(cells[i], i / 2, i % 2);
    }
    // Equal stretch gives both columns half the width whatever their text.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_layout->addLayout(grid);
    // The trailing stretch keeps the rows packed at the top when the window is tall.
    m_layout->addStretch();
}

void IPCViewController::viewDidLayoutSubviews() {
    // Between the bars, in a phone's column centred in a wider window; a shorter window
    // scrolls the screen rather than squeezing its rows over the picture.
    m_layout->setContentsMargins(QMargins(0, topLayoutLength(), 0, bottomLayoutLength()) +
                                 columnMargins());
}

// Runs after loadView, so every outlet exists; everything below relies on them.
void IPCViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    aiv->hide();

    auto* shadow = new QGraphicsDropShadowEffect(shadowView);
    shadow->setColor(platform::colors::rgb(0.5, 0.5, 0.5, 0.5));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(2 * 2);  // a layer's radius is about half the blur's extent
    shadowView->setGraphicsEffect(shadow);

    // Host and port are read from settings once here; every command connection and the report
    // thread's tester filter use these copies.
    host = platform::settings().testerHost;
    port = platform::settings().testerPort;
    isLogin = false;
    // isClosed is a reference to listener->isClosed; together with isStopVC it must be true for
    // startVIThread to start a report thread.
    isClosed = true;
    isStopVC = true;

    // Shared pointer, because play() hands the player to detached threads that may outlive this
    // call.
    mediaplayer = std::make_shared<platform::MediaPlayer>();
    mediaplayer->setDrawable(viewPlay);

    connect(buttonSearch, &Button::touchUpInside, this, &IPCViewController::loginIPC);
    connect(buttonSubstream, &Button::touchUpInside, this, &IPCViewController::playSubStream);
    connect(buttonMainstream, &Button::touchUpInside, this, &IPCViewController::playMainStream);
    connect(buttonVI, &Button::touchUpInside, this, &IPCViewController::startVIThread);
    connect(buttonStop, &Button::touchUpInside, this, &IPCViewController::stop);
    // Arrows send a move on touch down and Stop on release inside, so the camera turns only while
    // an arrow is held.
    connect(buttonLeft, &Button::touchDown, this, &IPCViewController::controlLeft);
    connect(buttonUp, &Button::touchDown, this, &IPCViewController::controlUp);
    connect(buttonRight, &Button::touchDown, this, &IPCViewController::controlRight);
    connect(buttonDown, &Button::touchDown, this, &IPCViewController::controlDown);
    for (auto* b : {buttonLeft.data(), buttonUp.data(), buttonRight.data(), buttonDown.data()})
        connect(b, &Button::touchUpInside, this, &IPCViewController::controlStop);

    // The SSID is refreshed only on activation, so every isOnTesterNetwork check reads the value
    // cached then.
    connect(platform::Application::shared(), &platform::Application::didBecomeActive, this,
            &IPCViewController::didBecomeActive);
}

void IPCViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Swipe-back is off while this screen shows; viewWillDisappear turns it back on.
    if (auto* nav = navigationController()) nav->setInteractivePopGestureEnabled(false);
}

void IPCViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Leaving the screen closes the report socket and refuses any report thread started before
    // now.
    closeListeningSocket();
    if (auto* nav = navigationController()) nav->setInteractivePopGestureEnabled(true);
}

void IPCViewController::didReceiveMemoryWarning() {
    ViewController::didReceiveMemoryWarning();
}

// ---- Tester detection

bool IPCViewController::isOnTesterNetwork() const {
    // Judged from the SSID cached by getConnectSSID, not a live query.
    return isTesterNetwork(ssid);
}

// Off the tester's network the tester name and every reading go back to their bare captions.
void IPCViewController::didBecomeActive() {
    getConnectSSID();
    if (isOnTesterNetwork()) {
        labelTesterName->setText(*ssid);
    } else {
        labelTesterName->setText(QStringLiteral("未连接设备"));
        initData();
    }
}

void IPCViewController::getConnectSSID() {
    // One entry per WiFi interface; decideSsid chooses from them, given the previous SSID as well.
    QList<InterfaceSsid> interfaces;
    for (const QString& name : platform::wifi::supportedInterfaces())
        interfaces << InterfaceSsid{name, platform::wifi::currentSsid(name)};
    ssid = decideSsid(interfaces, ssid);
}

// Puts back the captions with no values, as set in loadView.
void IPCViewController::initData() {
    labelVoltage->setText(QStringLiteral("设备当前电压："));
    labelElectricity->setText(QStringLiteral("设备当前电流："));
    labelStream->setText(QStringLiteral("码流："));
    labelResolution->setText(QStringLiteral("分辨率："));
    const QPointer<Label>* device[] = {&labelDHCP,     &labelIP,       &labelGateway,
                                       &labelMask,     &labelMAC,      &labelModel,
                                       &labelFirmware, &labelHardware, &labelSerialNumber};
    const auto& fields = deviceFields();
    for (int i = 0; i < fields.size(); ++i)
        (*device[i])->setText(QString::fromUtf8(fields[i].caption));
}

void IPCViewController::creatAlertWithMessage(const QString& message) {
    presentViewController(platform::makeNoticeAlert(message), true);
}

// ---- Actions

void IPCViewController::loginIPC() {
    // Without the tester's network there is no host to log in to, so only an alert is shown.
    if (!isOnTesterNetwork()) {
        creatAlertWithMessage(QString::fromUtf8(kAlertJoinTesterToLogin));
        return;
    }
    auto* alert = new platform::StyledAlertView;
    alert->setHorizontalButtons(true);
    auto* user = alert->addTextField(QStringLiteral("用户名"));
    user->setText(platform::settings().cameraUser);
    auto* password = alert->addTextField(QStringLiteral("密码"));
    password->setText(platform::settings().cameraPassword);
    for (auto* field : {user, password}) {
        field->setSecureTextEntry(true);
        field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    }
    // The OK action can run after the screen or its text fields are gone; the guarded pointers
    // turn it into a no-op then.
    QPointer<IPCViewController> self(this);
    QPointer<platform::TextField> userField(user), passwordField(password);
    alert->addButton(QStringLiteral("确定"), [self, userField, passwordField] {
        if (!self || !userField || !passwordField) return;
        // isLogin stays false until handleReply sees a LoggedIn outcome; sendTyped sets intType to
        // kReplyLogin, which also makes the end of this connection chain an Info request.
        self->isLogin = false;
        self->sendTyped(kReplyLogin, loginCommand(userField->text(), passwordField->text()));
    });
    alert->setCustomViewColor(platform::colors::blue());
    alert->showEdit(this, QStringLiteral("登录IPC"), QString(), QStringLiteral("取消"), 0);
}

void IPCViewController::controlLeft() {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    if (!isLogin) return creatAlertWithMessage(QString::fromUtf8(kAlertLoginFirst));
    // sendCommand leaves intType as it was, so any reply to a move is dispatched as the kind of
    // the last typed command.
    sendCommand(QStringLiteral("Left/Speed=3"));
}

void IPCViewController::controlUp() {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    if (!isLogin) return creatAlertWithMessage(QString::fromUtf8(kAlertLoginFirst));
    sendCommand(QStringLiteral("Up/Speed=3"));
}

void IPCViewController::controlRight() {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    if (!isLogin) return creatAlertWithMessage(QString::fromUtf8(kAlertLoginFirst));
    sendCommand(QStringLiteral("Right/Speed=3"));
}

void IPCViewController::controlDown() {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    if (!isLogin) return creatAlertWithMessage(QString::fromUtf8(kAlertLoginFirst));
    sendCommand(QStringLiteral("Down/Speed=3"));
}

void IPCViewController::controlStop() {
    // No alert here: Stop fires on every release, including after a tap that already showed one.
    if (!isOnTesterNetwork() || !isLogin) return;
    sendCommand(QStringLiteral("Stop"));
}

void IPCViewController::playSubStream() {
    requestStream(kReplySubStream, QStringLiteral("SubStream"));
}

void IPCViewController::playMainStream() {
    requestStream(kReplyMainStream, QStringLiteral("MainStream"));
}

// Shared by both stream buttons; the reply kind tells handleReply which stream label to show.
void IPCViewController::requestStream(qint64 type, const QString& command) {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    if (!isLogin) return creatAlertWithMessage(QString::fromUtf8(kAlertLoginFirst));
    // Stops the current picture first, since both streams draw into the one player.
    if (mediaplayer->isPlaying()) mediaplayer->stop();
    aiv->show();
    aiv->startAnimating();
    sendTyped(type, command);
}

// Starts voltage and current reporting on a detached thread.
void IPCViewController::startVIThread() {
    if (!isOnTesterNetwork()) return creatAlertWithMessage(QString::fromUtf8(kAlertJoinTester));
    // An open report socket (isClosed false) or a running tester report (isStopVC false) means a
    // thread is already at work, so a second tap does nothing.
    if (!isClosed || !isStopVC) return;
    // Everything the thread needs is copied now, including the stop count: a Stop or leaving the
    // screen after this read makes the thread's open() refuse.
    platform::detachNewThread([l = listener, self = QPointer<IPCViewController>(this),
                               address = reportBindAddress,
                               reportPort = platform::settings().reportPort, testerHost = host,
                               stops = listener->stopCount()] {
        initServer(l, self, address, reportPort, testerHost, stops);
    });
}

namespace {
// The IPv4 addresses of the tester host, numeric or by name.
QList<in_addr_t> testerAddresses(const QString& host) {
    QList<in_addr_t> out;
    in_addr numeric{};
    const QByteArray name = host.toUtf8();
    if (::inet_pton(AF_INET, name.constData(), &numeric) == 1) return {numeric.s_addr};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &list) != 0) return out;
    for (addrinfo* a = list; a; a = a->ai_next)
        out << reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(list);
    return out;
}
}  // namespace

// Static and run on a detached thread: it reaches the screen only through the QPointer, and only
// on the main thread.
void IPCViewController::initServer(std::shared_ptr<ReportListener> listener,
                                   QPointer<IPCViewController> screen, QString bindAddress,
                                   int port, QString testerHost, unsigned stopsAtStart) {
    // Closes any socket a previous report thread left open before this one binds the same port.
    listener->close();

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool bound = false;
    if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        // A bind address that is not a dotted IPv4 literal fails like a bind error.
        bound = ::inet_pton(AF_INET, bindAddress.toLatin1().constData(), &addr.sin_addr) == 1 &&
                ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    if (!bound) {
        if (fd >= 0) ::close(fd);
        platform::performOnMainThread(
            [screen] {
                if (screen) screen->creatAlertWithMessage(QString::fromUtf8(kAlertBindFailed));
            },
            true);
        return;
    }
    if (beforeReportSocketOpens) beforeReportSocketOpens();
    // The main thread closes its own duplicate; this thread keeps `fd` until it is done with it.
    const int shared = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // 0 when the duplicate could not be made, or when a stop came after stopsAtStart was read.
    const unsigned opening = shared < 0 ? 0 : listener->open(shared, stopsAtStart);
    if (opening == 0) {
        // Stopped while the socket was being made: it never listens.
        if (shared >= 0) ::close(shared);
        ::close(fd);
        return;
    }
    ::listen(fd, kReportBacklog);
    // The tester is told to StartVC only once the port is listening for its reports.
    platform::performOnMainThread([screen] {
        if (screen) screen->startVC();
    });

    // Only the tester may report: a connection from any other address is closed at once and
    // the socket goes on listening.
    const QList<in_addr_t> tester = testerAddresses(testerHost);
    int client = -1;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        // Accept fails once a Stop shuts the socket down, or on any other error; either way no
        // client.
        if (client < 0) break;
        if (peer.sin_family == AF_INET && tester.contains(peer.sin_addr.s_addr)) break;
        ::close(client);
        client = -1;
        // A stop that came while rejecting a stranger ends the wait.
        if (listener->isClosed) break;
    }
    if (afterReportAccept) afterReportAccept();
    // A Stop and a new tap may have come while this thread was waking: the socket open now
    // can be the next thread's.
    listener->closeOwn(opening);
    ::close(fd);
    // No tester connection: the thread ends without a report.
    if (client < 0) return;

    char buffer[kReportSize];
    for (;;) {
        // strnlen below is capped at n, so a report ends at its first NUL byte: e.g. 12 bytes with
        // a NUL at offset 5 give a 5-character text.
        std::memset(buffer, 0, sizeof buffer);
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        const size_t length = strnlen(buffer, size_t(n));
        bool ascii = true;
        // A chunk with any byte of 0x80 or above is not shown, but is still checked for the end
        // mark.
        for (size_t i = 0; i < length && ascii; ++i) ascii = (unsigned char)buffer[i] < 0x80;
        if (ascii) {
            platform::performOnMainThread(
                [screen, text = QString::fromLatin1(buffer, qsizetype(length))] {
                    if (screen) screen->showVI(text);
                });
        }
        // A chunk starting with '-' ends the session after it has been shown.
        if (buffer[0] == '-') break;
    }
    ::close(client);
}

// Anything that is not a JSON object is dropped, leaving the previous readings on screen.
void IPCViewController::showVI(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject json = doc.object();
    labelVoltage->setText(
        QStringLiteral("设备当前电压：%1 V").arg(valueText(json, QStringLiteral("Voltage"))));
    labelElectricity->setText(
        QStringLiteral("设备当前电流：%1 A").arg(valueText(json, QStringLiteral("Current"))));
}

// The spinner stops even off the tester's network; everything else needs the tester.
void IPCViewController::stop() {
    aiv->stopAnimating();
    aiv->hide();
    if (!isOnTesterNetwork()) return;
    if (mediaplayer->isPlaying()) mediaplayer->stop();
    // Order: close the report socket first, waking the report thread, then tell the tester StopVC;
    // its reply sets isStopVC, which lets startVIThread run again.
    closeListeningSocket();
    stopVC();
    initData();
}

void IPCViewController::startVC() {
    sendTyped(kReplyStartVC, QStringLiteral("StartVC"));
}

void IPCViewController::stopVC() {
    sendTyped(kReplyStopVC, QStringLiteral("StopVC"));
}

void IPCViewController::closeListeningSocket() {
    listener->stop();
}

// The counter rises under the same mutex as open(), so a thread that read the old count is refused
// even if its open() comes right after.
void IPCViewController::ReportListener::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    ++stops;
    closeLocked();
}

unsigned IPCViewController::ReportListener::open(int fd, unsigned stopsAtStart) {
    std::lock_guard<std::mutex> lock(mutex);
    // Refused: a stop came since this thread's start, so the caller must close fd itself.
    if (stops.load() != stopsAtStart) return 0;
    // Closes any socket still marked open before taking on the new one.
    closeLocked();
    server_socket = fd;
    isClosed = false;
    // The number skips 0 on wrap, e.g. UINT_MAX plus one gives 1, so 0 always means refused.
    if (++openings == 0) ++openings;
    return openings;
}

void IPCViewController::ReportListener::close() {
    std::lock_guard<std::mutex> lock(mutex);
    closeLocked();
}

void IPCViewController::ReportListener::closeOwn(unsigned opening) {
    std::lock_guard<std::mutex> lock(mutex);
    // E.g. thread A opened number 3, then a Stop and thread B opened number 4; A, waking from
    // accept, compares 3 with 4 and leaves B's socket alone.
    if (opening == openings) closeLocked();
}

void IPCViewController::ReportListener::closeLocked() {
    // Whoever flips isClosed closes the descriptor, so it is never closed twice.
    if (isClosed.exchange(true)) return;
    // Taking the descriptor and setting -1 in one step means no other caller can reach it.
    const int fd = server_socket.exchange(-1);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);  // wakes a thread blocked in accept
    ::close(fd);
}

void IPCViewController::play(const QString& url) {
    // The thread holds the player, not the screen: it never touches the views.
    platform::detachNewThread([player = mediaplayer, url, delay = playDelayMs] {
        // playDelayMs waits after the stream reply before playback starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const QList<QPair<QString, QString>> options = {
            {QStringLiteral("network-caching"), QString::fromLatin1(kNetworkCaching)}};
        auto media = platform::Media::mediaWithURL(url);
        if (!media) return;
        // Parsed and given its options before it reaches the player, all on this thread.
        media->parse();
        media->addOptions(options);
        player->setMedia(media);
        player->play();
    });
}

// ---- Command channel

void IPCViewController::sendCommand(const QString& text) {
    connectServer();
    sendData(text);
}

void IPCViewController::sendTyped(qint64 type, const QString& text) {
    intType = type;
    sendCommand(text);
}

// Replaces the previous streams; only these shared pointers hold the new pair here.
void IPCViewController::connectServer() {
    std::shared_ptr<platform::InputStream> in;
    std::shared_ptr<platform::OutputStream> out;
    platform::getStreamsToHost(host, port, &in, &out);
    inputStream = in;
    outputStream = out;
    // Both streams report to this screen on the main run loop, so stream_handleEvent runs on the
    // main thread.
    for (platform::Stream* s :
         {static_cast<platform::Stream*>(in.get()), static_cast<platform::Stream*>(out.get())}) {
        s->setDelegate(this);
        s->scheduleInRunLoop(platform::RunLoop::main(), platform::RunLoopMode::Default);
    }
    in->open();
    out->open();
}

// Does nothing before the first connectServer.
void IPCViewController::sendData(const QString& text) {
    if (!outputStream) return;
    const QByteArray bytes = text.toUtf8();
    outputStream->write(bytes.constData(), bytes.size());
}

void IPCViewController::readData(platform::InputStream* stream) {
    char buffer[1024];
    // One read of at most 1024 bytes; data is replaced, not appended, so a longer reply reaches
    // handleReply in pieces.
    const qint64 n = stream->read(buffer, sizeof buffer);
    data = n > 0 ? QByteArray(buffer, n) : QByteArray();
}

void IPCViewController::stream_handleEvent(platform::Stream* stream, platform::StreamEvent event) {
    using platform::StreamEvent;
    switch (event) {
        // The tester ends each command's connection; both halves are closed and taken off the run
        // loop.
        case StreamEvent::EndEncountered: {
            auto other = stream->partner();
            stream->close();
            stream->removeFromRunLoop(platform::RunLoop::main(), platform::RunLoopMode::Default);
            if (other) {
                other->close();
                other->removeFromRunLoop(platform::RunLoop::main(), platform::RunLoopMode::Default);
            }
            // The end of a login connection chains an Info request on a new connection, whatever
            // the login outcome.
            if (intType == kReplyLogin) {
                intType = kReplyInfo;
                connectServer();
                sendData(QStringLiteral("Info"));
            }
            break;
        }
        case StreamEvent::HasBytesAvailable:
            // Only the input half carries replies; an empty or failed read is ignored.
            if (!stream->isInput()) break;
            readData(static_cast<platform::InputStream*>(stream));
            if (data.isEmpty()) break;
            handleReply();
            break;
        default:
            break;
    }
}

// Dispatches on the kind set by the last sendTyped or the Info chain.
void IPCViewController::handleReply() {
    switch (intType) {
        case kReplyLogin: {
            result = decodeUtf8(data);
            const LoginOutcome outcome = loginOutcome(result);
            if (outcome == LoginOutcome::LoggedIn) {
                isLogin = true;
            } else if (const QString text = loginAlertText(outcome); !text.isEmpty()) {
                creatAlertWithMessage(text);
            }
            break;
        }
        case kReplyInfo: {
            // Without the envelope the labels keep their last text.
            const auto json = cutEnvelope(data, kInfoLeading);
            if (!json) break;
            QPointer<Label>* device[] = {&labelDHCP,     &labelIP,       &labelGateway,
                                         &labelMask,     &labelMAC,      &labelModel,
                                         &labelFirmware, &labelHardware, &labelSerialNumber};
            const auto& fields = deviceFields();
            // Each label gets its caption followed by the value under that field's key.
            for (int i = 0; i < fields.size(); ++i)
                (*device[i])
                    ->setText(QString::fromUtf8(fields[i].caption) +
                              valueText(*json, QString::fromLatin1(fields[i].key)));
            break;
        }
        case kReplySubStream:
        case kReplyMainStream: {
            const auto json = cutEnvelope(data, kStreamLeading);
            if (!json) break;
            labelStream->setText(intType == kReplySubStream ? QStringLiteral("码流：辅码流")
                                                            : QStringLiteral("码流：主码流"));
            labelResolution->setText(QStringLiteral("分辨率：") +
                                     valueText(*json, QStringLiteral("Resolution")));
            // Playback starts only when a stream URL can be built from the reply.
            if (const auto url = streamUrl(*json)) play(*url);
            break;
        }
        // StartVC and StopVC replies flip isStopVC, which startVIThread checks before starting a
        // report thread.
        case kReplyStartVC:
            isStopVC = false;
            break;
        case kReplyStopVC:
            isStopVC = true;
            break;
        default:
            break;
    }
}

}  // namespace ipctester
