#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/StreamPair.h"
#include "platform/ui/ViewController.h"

class QVBoxLayout;

namespace platform {
class MediaPlayer;
class Label;
class Button;
class ActivityIndicator;
}  // namespace platform

namespace ipctester {

// The IP-camera tester: finds the tester by the WiFi network's name, logs in to the camera
// behind it and sends it commands, one TCP connection per command.
class IPCViewController : public platform::ViewController, public platform::StreamDelegate {
    Q_OBJECT
public:
    explicit IPCViewController(QObject* parent = nullptr);
    ~IPCViewController() override;

    // Outlets.
    QPointer<QWidget> viewPlay;
    QPointer<QWidget> shadowView;
    QPointer<platform::Label> labelTesterName;
    QPointer<platform::Button> buttonSearch;
    QPointer<platform::Button> buttonLeft, buttonUp, buttonRight, buttonDown;
    QPointer<platform::Button> buttonScreenshot;
    QPointer<platform::Button> buttonSubstream;
    QPointer<platform::Button> buttonMainstream;
    QPointer<platform::Button> buttonVI;
    QPointer<platform::Button> buttonStop;
    QPointer<platform::Label> labelVoltage, labelElectricity;
    QPointer<platform::Label> labelStream, labelResolution;
    QPointer<platform::Label> labelDHCP, labelIP, labelGateway, labelMask, labelMAC, labelModel,
        labelFirmware, labelHardware, labelSerialNumber;
    QPointer<platform::ActivityIndicator> aiv;

    // State.
    std::optional<QString> ssid;
    QString host;
    int port = 0;
    std::shared_ptr<platform::InputStream> inputStream;
    std::shared_ptr<platform::OutputStream> outputStream;
    QByteArray data;
    std::optional<QString> result;
    qint64 intType = 0;
    // The listening socket and its flag outlive the screen in a shared block: the detached
    // report thread may still be waking from accept when the screen is gone.
    struct ReportListener {
        // The main thread's handle on the listening socket: a duplicate of the report
        // thread's own descriptor, so closing it never frees a number the thread still uses.
        std::atomic<int> server_socket{-1};
        std::atomic<bool> isClosed{true};
        // Test-and-set: only the side that flips isClosed closes the descriptor.
        void close();
        // A report thread's close once it is out of accept: only the socket that thread
        // opened (`opening`, from open()), never one a later thread has opened since.
        void closeOwn(unsigned opening);
        // A Stop, or leaving the screen: closes an open socket and keeps every report thread
        // started before it from opening one later.
        void stop();
        // Marks `fd` open unless a stop came after `stopsAtStart` was read. Returns the
        // opening's number (never 0), or 0 when refused.
        unsigned open(int fd, unsigned stopsAtStart);
        unsigned stopCount() const { return stops.load(); }

    private:
        void closeLocked();
        std::mutex mutex;
        std::atomic<unsigned> stops{0};
        unsigned openings = 0;
    };
    std::shared_ptr<ReportListener> listener = std::make_shared<ReportListener>();
    std::atomic<int>& server_socket = listener->server_socket;
    bool isLogin = false;
    std::atomic<bool>& isClosed = listener->isClosed;
    bool isStopVC = true;

    // The one player of both streams, drawing into viewPlay; shared with the playback threads.
    std::shared_ptr<platform::MediaPlayer> mediaplayer;
    // The wait between the stream reply and the start of playback; tests shorten it.
    static inline int playDelayMs = 2000;
    // Media options of every playback: libVLC's network buffering in milliseconds.
    static constexpr const char* kNetworkCaching = "800";

    // Address the report port is bound to: any of the phone's addresses; tests use loopback.
    static inline QString reportBindAddress = QStringLiteral("0.0.0.0");
    // Runs on the report thread once its socket is bound, just before it is marked open;
    // tests stop the screen there.
    static inline std::function<void()> beforeReportSocketOpens;
    // Runs on the report thread once it is out of accept, before it closes its socket; tests
    // hold a stale thread there.
    static inline std::function<void()> afterReportAccept;

    // Actions.
    void loginIPC();
    void controlLeft();
    void controlUp();
    void controlRight();
    void controlDown();
    void controlStop();
    void playSubStream();
    void playMainStream();
    void startVIThread();
    void stop();
    void startVC();
    void stopVC();
    void showVI(const QString& text);

    void didBecomeActive();
    void getConnectSSID();
    void initData();
    void creatAlertWithMessage(const QString& message);

    // Command channel.
    void connectServer();
    void sendData(const QString& text);
    void readData(platform::InputStream* stream);
    void stream_handleEvent(platform::Stream* stream, platform::StreamEvent event) override;

    bool isOnTesterNetwork() const;

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

private:
    void sendCommand(const QString& text);
    void sendTyped(qint64 type, const QString& text);
    void handleReply();
    void requestStream(qint64 type, const QString& command);
    void play(const QString& url);
    void closeListeningSocket();
    static void initServer(std::shared_ptr<ReportListener> listener,
                           QPointer<IPCViewController> screen, QString bindAddress, int port,
                           QString testerHost, unsigned stopsAtStart);

    QVBoxLayout* m_layout = nullptr;
};

}  // namespace ipctester
