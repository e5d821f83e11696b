#include "nettools/WIFIViewController.h"

#include <QEvent>
#include <cmath>

#include "nettools/SpeedTestView.h"
#include "nettools/WifiMonitorView.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace nettools {

namespace {
QRect pixelRect(const QRectF& f) {
    const int left = int(std::lround(f.left())), top = int(std::lround(f.top()));
    return QRect(left, top, int(std::lround(f.right())) - left, int(std::lround(f.bottom())) - top);
}
}  // namespace

WIFIViewController::WIFIViewController(QObject* parent) : ViewController(parent) {}

void WIFIViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The page's own header sits where the navigation bar would be.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void WIFIViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    QWidget* root = view();
    // The page's own background (the header shows it): the bar blue, with white titles.
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, platform::colors::blue());
    root->setPalette(pal);

    const char* titles[2] = {"信道监测", "宽带测试"};
    for (int tag = 0; tag < 2; ++tag) {
        auto* b = new platform::Button(root);
        b->setTitle(QString::fromUtf8(titles[tag]), platform::ControlState::Normal);
        // A button made from its frame alone: the platform's custom button, white titles.
        b->setTitleColor(platform::colors::white(), platform::ControlState::Normal);
        b->setProperty("tag", tag);
        connect(b, &platform::Button::touchUpInside, this, [this, b] { tabButton(b); });
        m_tabs[tag] = b;
    }

    auto* bar = new QWidget(root);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, platform::colors::white());
    bar->setPalette(barPal);
    m_topBarView = bar;

    auto* scroll = new platform::PagingScrollView(root);
    scroll->setBackgroundColor(platform::colors::white());
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    m_scrollView = scroll;
    setViewFollowsFrame(scroll);  // the paging area: the screen less the fixed header and bar

    // The pages are made from their frames: `w` and `h` first.
    const QSizeF size = pageSize();
    m_w = float(size.width());
    m_h = float(size.height());
    const double w = m_w, h = m_h;
    m_monitor = new WifiMonitorView(QRectF(0, 0, w, h), scroll->contentView());
    m_speedTest = new SpeedTestView(QRectF(w, 0, w, h), scroll->contentView());
    layoutPage(false);
    scroll->setDelegate(this);
}

QSizeF WIFIViewController::pageSize() {
    // The page's own view fills the screen.
    const QSizeF screen = platform::Window::mainScreenBounds().size();
    return {screen.width(), screen.height() - kHeaderBottom - kTabBarSpace};
}

void WIFIViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!m_scrollView) return;  // still loading
    const QSizeF size = pageSize();
    if (float(size.width()) == m_w && float(size.height()) == m_h) return;
    // The page on show stays on show; the indicator goes with it.
    const bool second = m_w > 0 && m_scrollView->contentOffset().x() > m_w / 2;
    m_w = float(size.width());
    m_h = float(size.height());
    layoutPage(second);
}

void WIFIViewController::layoutPage(bool second) {
    // The header takes the whole width, as the bars of the other screens do; the indicator
    // then follows the paging area's offset by its one formula at every width.
    const double w = m_w, h = m_h;
    for (int tag = 0; tag < 2; ++tag) {
        const QRectF frame(w * 0.5 * tag, 20, w * 0.5, 44);
        m_tabs[tag]->setGeometry(pixelRect(frame));
        m_tabs[tag]->setProperty("frame", frame);
    }
    setTopBarFrame(QRectF(second ? w * 0.5 : 0, 62, w * 0.5, 2));
    m_scrollView->setGeometry(pixelRect(QRectF(0, 64, w, h)));
    m_scrollView->setContentSize(QSizeF(2 * w, h));
    m_monitor->setGeometry(pixelRect(QRectF(0, 0, w, h)));
    m_speedTest->setGeometry(pixelRect(QRectF(w, 0, w, h)));
    m_speedTest->layoutIfNeeded();
    m_scrollView->setContentOffset(QPointF(second ? w : 0, 0), false);
}

platform::Button* WIFIViewController::tabButtonAt(int tag) const {
    return tag >= 0 && tag < 2 ? m_tabs[tag].data() : nullptr;
}

void WIFIViewController::tabButton(platform::Button* sender) {
    if (!sender || !m_scrollView) return;
    const int tag = sender->property("tag").toInt();
    m_scrollView->setContentOffset(QPointF(tag * double(m_w), 0), true);
}

void WIFIViewController::scrollViewDidScroll(platform::ScrollView* scrollView) {
    const float x = float(scrollView->contentOffset().x());
    if (x < 0 || x > m_w) return;  // bouncing past either end
    QRectF f = m_topBarFrame;
    f.moveLeft(double(m_w * (x / m_w) * 0.5f));
    setTopBarFrame(f);
}

void WIFIViewController::setTopBarFrame(const QRectF& frame) {
    m_topBarFrame = frame;
    if (m_topBarView) m_topBarView->setGeometry(pixelRect(frame));
}

}  // namespace nettools
