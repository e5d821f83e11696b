#pragma once

#include <QPointer>
#include <QRectF>

#include "nettools/SpeedTestView.h"
#include "nettools/WifiMonitorView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/ViewController.h"

namespace nettools {

// The network page (网络): two tab buttons with a sliding indicator over a paging area that
// holds the channel monitor and the speed test.
class WIFIViewController : public platform::ViewController, public platform::ScrollViewDelegate {
    Q_OBJECT
public:
    // Fixed: the header ends 64 points down, and 48 are left for the tab bar.
    static constexpr float kHeaderBottom = 64;
    static constexpr float kTabBarSpace = 48;

    explicit WIFIViewController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override { ViewController::didReceiveMemoryWarning(); }

    void tabButton(platform::Button* sender);
    void scrollViewDidScroll(platform::ScrollView* scrollView) override;

    float w() const { return m_w; }
    float h() const { return m_h; }
    platform::PagingScrollView* scrollView() const { return m_scrollView; }
    QWidget* topBarView() const { return m_topBarView; }
    // The indicator's frame in points (the widget itself sits on whole pixels).
    QRectF topBarFrame() const { return m_topBarFrame; }
    platform::Button* tabButtonAt(int tag) const;
    WifiMonitorView* monitorView() const { return m_monitor; }
    SpeedTestView* speedTestView() const { return m_speedTest; }

protected:
    // A window that changes its size: `w` and `h` from the screen again, and the page laid
    // out from them as when it loaded.
    void viewDidLayoutSubviews() override;

private:
    void setTopBarFrame(const QRectF& frame);
    // The screen's width, and its height less the header and the tab bar.
    static QSizeF pageSize();
    // Every frame of the page from `w` and `h`, on its first or second page.
    void layoutPage(bool second);

    QPointer<platform::PagingScrollView> m_scrollView;
    QPointer<QWidget> m_topBarView;
    QRectF m_topBarFrame;
    float m_w = 0;
    float m_h = 0;
    QPointer<platform::Button> m_tabs[2];
    QPointer<WifiMonitorView> m_monitor;
    QPointer<SpeedTestView> m_speedTest;
};

}  // namespace nettools
