#pragma once

#include <QRectF>
#include <QWidget>

namespace nettools {

// The channel-monitor page: only a notice that the function is not open yet.
class WifiMonitorView : public QWidget {
    Q_OBJECT
public:
    explicit WifiMonitorView(const QRectF& frame, QWidget* parent = nullptr);

protected:
    // The notice fills the page whatever its size.
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* m_label;
};

}  // namespace nettools
