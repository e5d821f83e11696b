#include "platform/ui/Alert.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"

namespace platform {

namespace {
QList<QPointer<AlertController>>& visible() {
    static QList<QPointer<AlertController>> list;
    return list;
}
}  // namespace

AlertController::AlertController(const QString& title, const QString& message, QObject* parent)
    : ViewController(parent), m_title(title), m_message(message) {}

void AlertController::addAction(const AlertAction& action) { m_actions << action; }

void AlertController::loadView() {
    auto* dim = new QWidget;
    dim->setAttribute(Qt::WA_StyledBackground);
    dim->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.4);"));
    setView(dim);

    auto* box = new QWidget(dim);
    box->setObjectName(QStringLiteral("alertBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#alertBox{background:#f8f8f8;border-radius:13px;}"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 18, 16, 8);
    col->setSpacing(6);
    auto* title = new Label(m_title, box);
    title->setObjectName(QStringLiteral("alertTitle"));
    title->setFontSize(17, true);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* msg = new Label(m_message, box);
    msg->setObjectName(QStringLiteral("alertMessage"));
    msg->setNumberOfLines(0);
    msg->setFontSize(13);
    msg->setAlignment(Qt::AlignCenter);
    msg->setStyleSheet(QStringLiteral("background:transparent;"));
    col->addWidget(title);
    if (!m_message.isEmpty()) col->addWidget(msg);
    auto* row = new QHBoxLayout;
    for (const AlertAction& a : m_actions) {
        auto* b = new Button(a.title, box);
        b->setFontSize(17);
        b->setMinimumHeight(44);
        if (a.style == AlertActionStyle::Destructive) b->setTitleColor(QColor(255, 59, 48));
        const QString t = a.title;
        connect(b, &Button::touchUpInside, this, [this, t] { tapAction(t); });
        row->addWidget(b);
    }
    col->addLayout(row);
    box->setFixedWidth(270);
    box->adjustSize();
    centerInOverlay(dim, box);
}

void centerInOverlay(QWidget* overlay, QWidget* box) {
    auto* center = new QVBoxLayout(overlay);
    center->addStretch();
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(box);
    h->addStretch();
    center->addLayout(h);
    center->addStretch();
}

bool AlertController::tapAction(const QString& title) {
    for (const AlertAction& a : m_actions) {
        if (a.title != title) continue;
        auto handler = a.handler;
        dismissViewController(true);
        if (handler) handler();
        return true;
    }
    return false;
}

void AlertController::viewDidAppear(bool) { visible() << this; }

void AlertController::viewDidDisappear(bool) { visible().removeAll(this); }

QList<AlertController*> AlertController::visibleAlerts() {
    QList<AlertController*> out;
    for (const auto& a : visible())
        if (a) out << a.data();
    return out;
}

AlertController* makeNoticeAlert(const QString& message) {
    auto* alert = new AlertController(QStringLiteral("提示"), message);
    alert->addAction({QStringLiteral("确定"), AlertActionStyle::Default, {}});
    return alert;
}

}  // namespace platform
