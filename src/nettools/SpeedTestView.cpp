/*
 * Runs the speed-test page: it lays out a gauge with latency, download and upload columns and a
 * start/stop button, and paints the gauge from the speed text it is given. Pressing start makes a
 * numbered SpeedTestRun and publishes its number in a counter shared with worker threads. Server
 * selection runs on a detached thread and hands its values back on the main thread. A ping to the
 * chosen host follows, then a detached download test. Every late callback checks that its run is
 * still the current one, so a newer run or a stop makes older work drop its results.
 */
#include "nettools/SpeedTestView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace nettools {

namespace {

// Shared by all views. Each run copies this value when it starts, so a change affects only runs
// started after it.
std::atomic<qint64> gPhaseMs{SpeedTestView::kPhaseMilliseconds};
// Raised when a selection thread starts and lowered on the main thread once its result has been
// delivered, whether or not the run is still current.
std::atomic<int> gSelections{0};

const QString kStartTitle = QStringLiteral("开始测试");
const QString kStopTitle = QStringLiteral("停止测试");

// Frames are kept in points; widgets sit on whole pixels.
void setFrame(QWidget* w, const QRectF& f) {
    // The edges are rounded rather than the width, so frames that touch in points still touch in
    // pixels: left 10.4 and right 20.6 give x 10 and width 21 − 10 = 11.
    const int left = int(std::lround(f.left())), top = int(std::lround(f.top()));
    w->setGeometry(left, top, int(std::lround(f.right())) - left,
                   int(std::lround(f.bottom())) - top);
    // Keeps the unrounded frame on the widget.
    w->setProperty("frame", f);
}

// An image scaled to fit its view, keeping its aspect.
QPixmap aspectFitImage(const QString& resource, const QSize& size) {
    QPixmap out(size);
    out.fill(Qt::transparent);
    QSvgRenderer svg(resource);
    // An invalid resource or an empty target yields the transparent pixmap of the requested size.
    if (!svg.isValid() || size.isEmpty()) return out;
    QSizeF s = svg.defaultSize();
    // Example: a 24×24 image drawn into 100×20 scales to 20×20 and is drawn at x 40, y 0, centred
    // on both axes.
    s.scale(QSizeF(size), Qt::KeepAspectRatio);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2,
                          s.width(), s.height()));
    return out;
}

QFont boldFont(const QFont& base, double size) {
    QFont f = base;
    f.setBold(true);
    // The size is rounded to whole pixels and clamped to at least 1, so a tiny gauge still yields
    // a usable font.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

}  // namespace

void SpeedTestView::setPhaseMilliseconds(qint64 ms) {
    gPhaseMs = ms;
}
qint64 SpeedTestView::phaseMilliseconds() {
    return gPhaseMs;
}
int SpeedTestView::runningSelections() {
    return gSelections;
}

SpeedTestView::SpeedTestView(const QRectF& frame, QWidget* parent)
    : QWidget(parent), m_currentRun(std::make_shared<std::atomic<quint64>>(0)) {
    setFrame(this, frame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gauge::groupTableBackground());
    setPalette(pal);

    platform::Label* result = nullptr;
    // Each column hands back its result label through the out-parameter, which is reused for all
    // three columns.
    m_viewdelay = makeColumn(QStringLiteral("延迟"), QStringLiteral(":/images/delay.svg"), &result);
    m_labelDelay = result;
    m_viewDownload =
        makeColumn(QStringLiteral("下载"), QStringLiteral(":/images/download.svg"), &result);
    m_labelDownload = result;
    m_viewUpload =
        makeColumn(QStringLiteral("上传"), QStringLiteral(":/images/upload.svg"), &result);
    m_labelUpload = result;

    auto* button = new platform::Button(this);
    button->setBackgroundColor(platform::colors::blue());
    button->setTitle(kStartTitle, platform::ControlState::Normal);
    // A custom button's titles are white unless told otherwise.
    button->setTitleColor(platform::colors::white(), platform::ControlState::Normal);
    button->setTitleColor(platform::colors::lightGray(), platform::ControlState::Highlighted);
    connect(button, &platform::Button::touchUpInside, this,
            [this, button] { buttonAction(button); });
    m_button = button;

    // Lays everything out from the starting size, then shows the speed text "0" with the needle at
    // its start.
    layoutSubviews();
    handleSpeed(QStringLiteral("0"));
}

void SpeedTestView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutIfNeeded();
}

void SpeedTestView::layoutIfNeeded() {
    // The page changes size with the window: the gauge is laid out again from it. A page that
    // keeps its size (the phone's) keeps the geometry it was made with.
    if (size() != m_laidOutSize) layoutSubviews();
}

float SpeedTestView::halfZeroHeight(double fontSize) const {
    const QFontMetricsF fm(boldFont(font(), fontSize));
    const QRectF limit(0, 0, width(), height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Half the height of "0" in the bold scale font, measured the way drawRect measures its scale
    // labels. Geometry::forPage receives this as a callback so it can place text at any font size.
    return float(fm.boundingRect(limit, flags, QStringLiteral("0")).height() / 2.0);
}

void SpeedTestView::layoutSubviews() {
    // Recorded first, so that layoutIfNeeded skips re-laying-out until the widget's size changes
    // again.
    m_laidOutSize = size();
    m_g = gauge::Geometry::forPage(float(m_laidOutSize.width()), float(m_laidOutSize.height()),
                                   float(platform::Window::kWidth),
                                   [this](float fontSize) { return halfZeroHeight(fontSize); });
    const double left = m_g.left, cw = m_g.columnWidth;
    // The three columns split columnWidth into thirds at y 16, each 60 high. With left 10 and
    // columnWidth 300, they start at x 10, 110 and 210.
    placeColumn(m_viewdelay, QRectF(left, 16, cw / 3, 60));
    placeColumn(m_viewDownload, QRectF(left + cw / 3, 16, cw / 3, 60));
    placeColumn(m_viewUpload, QRectF(left + 2 * cw / 3, 16, cw / 3, 60));
    // The button is centred on the gauge's x and sits buttonGap below the bottom of the circle.
    setFrame(m_button,
             QRectF(double(m_g.x) - gauge::kButtonWidth / 2, double(m_g.y) + m_g.r + m_g.buttonGap,
                    gauge::kButtonWidth, gauge::kButtonHeight));
    update();
}

SpeedTestView::~SpeedTestView() {
    // Whatever of a run is still under way finds its run gone.
    m_currentRun->store(0);
    if (m_run) {
        m_run->cancel = true;
        m_run->counters.totalTime = run::stoppedTime(m_run->phaseMs);
    }
    cancelPing();
}

QWidget* SpeedTestView::makeColumn(const QString& caption, const QString& icon,
                                   platform::Label** result) {
    // The column's direct children are created in the order caption, icon, result; placeColumn
    // stacks them in that order.
    auto* column = new QWidget(this);
    auto label = [column](const QString& text) {
        auto* l = new platform::Label(text, column);
        l->setAlignment(Qt::AlignCenter);
        l->setTextColor(platform::colors::blue());
        l->setFontSize(12, true);
        return l;
    };
    label(caption);
    auto* image = new platform::ImageView(column);
    image->setProperty("resource", icon);
    *result = label(QString());
    return column;
}

void SpeedTestView::placeColumn(QWidget* column, const QRectF& frame) {
    if (!column) return;
    setFrame(column, frame);
    const double cw = frame.width();
    // Caption, icon and result line, 20 points each.
    const QList<QWidget*> rows = column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < rows.size(); ++i) {
        const QSize before = rows[i]->size();
        setFrame(rows[i], QRectF(0, 20.0 * i, cw, 20));
        auto* image = qobject_cast<platform::ImageView*>(rows[i]);
        // The SVG is re-rendered only when the icon's size has changed or it has no image yet, so
        // a re-layout at the same size reuses the pixmap.
        if (image && (image->size() != before || image->image().isNull()))
            image->setImage(aspectFitImage(image->property("resource").toString(), image->size()));
    }
}

// Display

void SpeedTestView::handleSpeed(const QString& speed) {
    setSpeed(speed);
    // The text is displayed as given, and its numeric value drives the needle and the value arc.
    m_floatSpeed = gauge::speedForText(speed);
    update();
}

void SpeedTestView::stopTodo() {
    removeAllAnimations(m_viewdelay);
    removeAllAnimations(m_viewDownload);
    removeAllAnimations(m_viewUpload);
    handleSpeed(QStringLiteral("0"));
    // Restoring the start title makes the next button press start a new run.
    m_button->setTitle(kStartTitle, platform::ControlState::Normal);
}

void SpeedTestView::showDownloadSpeed() {
    removeAllAnimations(m_viewDownload);
    // Shows whatever m_downloadSpeed holds, in KB/s, and stops the column's blinking.
    m_labelDownload->setText(QStringLiteral("%1 KB/s").arg(m_downloadSpeed));
}

void SpeedTestView::showUploadSpeed() {
    removeAllAnimations(m_viewUpload);
    m_labelUpload->setText(QStringLiteral("%1 KB/s").arg(m_uploadSpeed));
}

void SpeedTestView::showUploadAnimation() {
    addAnimation(m_viewUpload);
}

void SpeedTestView::addAnimation(QWidget* column) {
    if (column) platform::addRepeatingOpacityAnimation(column, 1.0, 0.2, 1.5, true);
}

void SpeedTestView::removeAllAnimations(QWidget* column) {
    if (column) platform::removeRepeatingOpacityAnimation(column);
}

bool SpeedTestView::isBlinking(QWidget* column) {
    return column && platform::hasRepeatingOpacityAnimation(column);
}

void SpeedTestView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawRect(p);
}

void SpeedTestView::drawRect(QPainter& p) {
    const gauge::Geometry& g = m_g;
    const QPointF centre(g.x, g.y);
    const QRectF circle(g.x - g.r, g.y - g.r, 2.0 * g.r, 2.0 * g.r);
    const QColor grey = platform::colors::lightGray();
    // Angles grow clockwise on screen; Qt's arcs count the other way, in degrees.
    auto arc = [&](double from, double sweep) {
        QPainterPath path;
        // Angles are radians measured clockwise, while Qt uses counter-clockwise degrees, hence
        // the negation. For example, π/2 (straight down) becomes −90°, which Qt also draws
        // straight down.
        path.arcMoveTo(circle, -qRadiansToDegrees(from));
        path.arcTo(circle, -qRadiansToDegrees(from), -qRadiansToDegrees(sweep));
        return path;
    };

    // Track: 270 degrees over the top.
    p.setPen(QPen(grey, g.gaugeWidth / 50.0, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // The track is a fixed 3π/2 sweep from kStartAngle. The pen width is gaugeWidth/50, and the
    // value arc below uses the same width.
    p.drawPath(arc(gauge::kStartAngle, 3.0 * M_PI / 2.0));

    // Scale labels, all placed by half the height of "0".
    const QFont scaleFont = boldFont(font(), g.gaugeWidth / 25.0);
    const QFontMetricsF fm(scaleFont);
    const QRectF limit(0, 0, width(), height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const float hh = float(fm.boundingRect(limit, flags, QStringLiteral("0")).height() / 2.0);
    p.setFont(scaleFont);
    p.setPen(grey);
    for (int i = 0; i < gauge::kLabelCount; ++i) {
        // m_text is overwritten for each label, so after painting it holds the last label's text,
        // which the text() accessor returns.
        m_text = gauge::scaleLabelText(i);
        const QSizeF box = fm.boundingRect(limit, flags, m_text).size();
        const QPointF origin = gauge::scaleLabelOrigin(g, i, float(box.width()), hh);
        p.drawText(QRectF(origin, box), flags, m_text);
    }

    // Ticks.
    p.setPen(QPen(grey, 0.5));
    p.setBrush(grey);
    for (int i = 0; i < gauge::kTickCount; ++i) {
        const auto corners = gauge::tickCorners(g, i);
        p.drawPolygon(corners.data(), int(corners.size()));
    }

    // Needle.
    const gauge::Needle n = gauge::needle(g, m_floatSpeed);
    p.setPen(QPen(platform::colors::red(), 0.5));
    p.setBrush(platform::colors::red());
    p.drawPolygon(n.polygon.data(), int(n.polygon.size()));

    // Value arc.
    const double sweep = gauge::valueArcSweep(n.theta);
    // A zero sweep draws no value arc, so at speed 0 only the grey track shows.
    if (sweep > 0) {
        p.setPen(QPen(platform::colors::blue(), g.gaugeWidth / 50.0, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc(gauge::kStartAngle, sweep));
    }

    // Value text, centred.
    const QFont valueFont = boldFont(font(), g.gaugeWidth / 15.0);
    const QSizeF box = QFontMetricsF(valueFont).boundingRect(limit, flags, m_speed).size();
    p.setFont(valueFont);
    p.setPen(platform::colors::blue());
    // The box is centred on the gauge centre, so the speed text sits in the middle of the dial.
    p.drawText(QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box), flags, m_speed);
}

// The run

QUrl SpeedTestView::configUrl() const {
    return QUrl(platform::settings().speedtestConfigUrl());
}

QUrl SpeedTestView::serversUrl() const {
    return QUrl(platform::settings().accountBase() + QStringLiteral("download/servers.xml"));
}

void SpeedTestView::buttonAction(platform::Button* sender) {
    // The choice follows the button's current title: the start title starts a run, and any other
    // title, or a null sender, stops.
    if (sender && sender->currentTitle() == kStartTitle) {
        start();
    } else {
        stop();
    }
}

void SpeedTestView::start() {
    auto r = std::make_shared<SpeedTestRun>();
    r->number = ++m_runCounter;
    r->view = this;
    r->currentNumber = m_currentRun;
    r->phaseMs = gPhaseMs;
    // From here on, late work of the run before finds that it is no longer current.
    m_currentRun->store(r->number);
    m_run = r;
    cancelPing();  // a ping an older run left running; its report is dropped

    m_labelDelay->setText(QString());
    m_labelDownload->setText(QString());
    m_labelUpload->setText(QString());
    addAnimation(m_viewdelay);

    const SelectionValues seed = m_selection;
    const QUrl config = configUrl(), servers = serversUrl();
    ++gSelections;
    // The thread receives copies of the seed values and both URLs plus the shared run, and touches
    // the view only through the main-thread callback.
    platform::detachNewThread([r, seed, config, servers] {
        ServerSelection selection(seed);
        const bool handedOver = selection.speedTest(config, servers);
        const SelectionValues values = selection.values();
        platform::performOnMainThread([r, values, handedOver] {
            --gSelections;  // counted down once what it found has been handed over
            // Values from a run that is no longer current are dropped, and the ping starts only
            // when the selection reports that it handed a server over.
            if (r->view && r->isCurrent()) {
                r->view->m_selection = values;
                if (handedOver) r->view->pingTest();
            }
        });
    });

    m_button->setTitle(kStopTitle, platform::ControlState::Normal);
}

void SpeedTestView::stop() {
    if (m_run) {
        m_run->cancel = true;
        // The run is flagged before the ping is cancelled, so the Finished report that cancelling
        // produces stops at the cancel check in latencyFinished.
        m_run->counters.totalTime = run::stoppedTime(m_run->phaseMs);
    }
    cancelPing();
    stopTodo();
}

void SpeedTestView::pingTest() {
    auto r = m_run;
    if (!r) return;
    r->urlServer = m_selection.urlServer;
    // Takes the server chosen by the last delivered selection.
    const QString host = run::hostForUrl(r->urlServer);
    r->latency.reset();
    if (host.isEmpty()) {
        // No server was ever chosen: nothing to ping or load; the run ends here.
        stopTodo();
        return;
    }
    std::weak_ptr<SpeedTestRun> weak = r;
    QPointer<SpeedTestView> self(this);
    // The callback holds a weak run and a guarded view, so reports that arrive after the view is
    // destroyed or the run is released do nothing.
    m_pingServices = QVDPingServices::startPingAddress(
        host, [self, weak](const QVDPingItem& item, const std::optional<QList<QVDPingItem>>&) {
            auto run = weak.lock();
            if (self && run) self->latencyReport(run, int(item.status), item.timeMilliseconds);
        });
}

void SpeedTestView::latencyReport(const std::shared_ptr<SpeedTestRun>& r, int status,
                                  double timeMilliseconds) {
    // Only reports for the run in m_run are counted.
    if (r != m_run) return;  // a report of an older run's ping
    switch (status) {
        case QVDPingItemStatusStarted:
            r->latency.reset();
            break;
        case QVDPingItemStatusReplied:
            r->latency.addReply(timeMilliseconds);
            break;
        case QVDPingItemStatusFinished:
            latencyFinished(r);
            break;
        default:  // send failures, stray packets, time-outs and errors are not counted
            break;
    }
}

void SpeedTestView::latencyFinished(const std::shared_ptr<SpeedTestRun>& r) {
    m_labelDelay->setText(r->latency.finish());
    // Released with deleteLater because this code runs from inside the ping's own report.
    if (auto* ping = m_pingServices.data()) {
        m_pingServices = nullptr;
        ping->deleteLater();
    }
    removeAllAnimations(m_viewdelay);
    // A cancelled run still shows its latency but does not go on to the download.
    if (r->cancel) return;
    // The download starts with zeroed counters; flag 1 and markPending are set before the worker
    // thread starts and reads the shared run.
    r->counters.totalTime = 0;
    r->counters.totalSize = 0;
    r->markPending = true;
    r->flag = 1;
    addAnimation(m_viewDownload);
    platform::detachNewThread([r] { SpeedTestTransfer::downloadtest(r); });
}

void SpeedTestView::cancelPing() {
    // Cancelling may deliver Finished synchronously, and latencyFinished can then clear
    // m_pingServices. That is why the pointer is read again before being released.
    if (auto* ping = m_pingServices.data())
        ping->cancel();  // its Finished report comes from within
    if (auto* ping = m_pingServices.data()) {
        m_pingServices = nullptr;
        ping->deleteLater();
    }
}

}  // namespace nettools
