#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <atomic>
#include <memory>

#include "nettools/QVDPingServices.h"
#include "nettools/ServerSelection.h"
#include "nettools/SpeedGauge.h"
#include "nettools/SpeedTestRun.h"
#include "platform/ui/Controls.h"

namespace nettools {

// The speed-test page: the gauge for 0 to 6000 KB/s, the latency, download and upload
// columns, the start/stop button, and the run it drives (server selection, latency,
// download, upload).
class SpeedTestView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPhaseMilliseconds = 15000;
    // Tests shorten the phases; the product keeps 15 s.
    static void setPhaseMilliseconds(qint64 ms);
    static qint64 phaseMilliseconds();
    // Selections not yet handed back to the main thread (tests wait for 0).
    static int runningSelections();

    // initWithFrame: the geometry comes from this frame, and from the view's size again
    // whenever it changes.
    explicit SpeedTestView(const QRectF& frame, QWidget* parent = nullptr);
    ~SpeedTestView() override;

    // Lays the page out again if its size has changed since it was last laid out.
    void layoutIfNeeded();

    // Display
    void handleSpeed(const QString& speed);
    void stopTodo();
    void showDownloadSpeed();
    void showUploadSpeed();
    void showUploadAnimation();
    // The blinking of a running column (opacity 1.0 → 0.2 over 1.5 s, back, endlessly).
    void addAnimation(QWidget* column);
    static void removeAllAnimations(QWidget* column);
    static bool isBlinking(QWidget* column);

    // The run
    void buttonAction(platform::Button* sender);
    void pingTest();

    // The URLs of the two documents the selection reads; from the settings unless set.
    QUrl configUrl() const;
    QUrl serversUrl() const;

    platform::Button* button() const { return m_button; }
    platform::Label* labelDelay() const { return m_labelDelay; }
    platform::Label* labelDownload() const { return m_labelDownload; }
    platform::Label* labelUpload() const { return m_labelUpload; }
    QWidget* viewdelay() const { return m_viewdelay; }
    QWidget* viewDownload() const { return m_viewDownload; }
    QWidget* viewUpload() const { return m_viewUpload; }
    const gauge::Geometry& gaugeGeometry() const { return m_g; }
    QString speed() const { return m_speed; }
    float floatSpeed() const { return m_floatSpeed; }
    QString text() const { return m_text; }
    QString downloadSpeed() const { return m_downloadSpeed; }
    QString uploadSpeed() const { return m_uploadSpeed; }
    const SelectionValues& selection() const { return m_selection; }
    QString isp() const { return m_selection.isp; }
    QString urlServer() const { return m_selection.urlServer; }
    bool isPinging() const { return m_pingServices != nullptr; }
    int flag() const { return m_run ? m_run->flag.load() : 0; }
    bool cancel() const { return m_run ? m_run->cancel.load() : false; }
    qint64 totalTime() const { return m_run ? m_run->counters.totalTime.load() : 0; }
    quint64 runNumber() const { return m_currentRun->load(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class SpeedTestTransfer;
    void setSpeed(const QString& speed) { m_speed = speed; }
    void drawRect(QPainter& p);
    QWidget* makeColumn(const QString& caption, const QString& icon, platform::Label** result);
    void placeColumn(QWidget* column, const QRectF& frame);
    // Every frame of the page and the gauge's geometry, from the page's size now.
    void layoutSubviews();
    float halfZeroHeight(double fontSize) const;
    void start();
    void stop();
    void latencyReport(const std::shared_ptr<SpeedTestRun>& run, int status,
                       double timeMilliseconds);
    void latencyFinished(const std::shared_ptr<SpeedTestRun>& run);
    void cancelPing();

    gauge::Geometry m_g;
    QSize m_laidOutSize;  // in whole pixels, as the widget has it
    QPointer<platform::Button> m_button;
    QPointer<QWidget> m_viewdelay, m_viewDownload, m_viewUpload;
    QPointer<platform::Label> m_labelDelay, m_labelDownload, m_labelUpload;
    QString m_text;
    QString m_speed;
    float m_floatSpeed = 0;

    // Kept from run to run.
    QString m_downloadSpeed, m_uploadSpeed;
    SelectionValues m_selection;

    std::shared_ptr<SpeedTestRun> m_run;
    std::shared_ptr<std::atomic<quint64>> m_currentRun;
    quint64 m_runCounter = 0;
    QPointer<QVDPingServices> m_pingServices;  // the ping that runs
};

}  // namespace nettools
