/*
 * Shows the channel-monitor page: a notice centred in a label that fills the page over the
 * group-table background, and resizeEvent keeps the label covering the whole widget.
 */
#include "nettools/WifiMonitorView.h"

#include "nettools/SpeedGauge.h"
#include "platform/ui/Controls.h"

namespace nettools {

WifiMonitorView::WifiMonitorView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    // toRect rounds the point frame to whole pixels.
    setGeometry(frame.toRect());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, gauge::groupTableBackground());
    setPalette(pal);
    auto* label = new platform::Label(QStringLiteral("该功能暂未开放"), this);
    label->setGeometry(0, 0, int(frame.width()), int(frame.height()));
    label->setAlignment(Qt::AlignCenter);
    m_label = label;
}

void WifiMonitorView::resizeEvent(QResizeEvent*) {
    m_label->setGeometry(rect());
}

}  // namespace nettools
