#include "platform/ui/Alert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"

namespace platform {

namespace {
QList<QPointer<AlertController>>& visible() {
    static QList<QPointer<AlertController>> list;
    return list;
}
// Dialogs holding the keyboard, oldest first: only the newest keeps the focus inside.
QList<QPointer<DialogKeys>>& activeDialogs() {
    static QList<QPointer<DialogKeys>> list;
    return list;
}
}  // namespace

AlertController::AlertController(const QString& title, const QString& message, QObject* parent)
    : ViewController(parent), m_title(title), m_message(message) {}

void AlertController::addAction(const AlertAction& action) {
    m_actions << action;
}

void AlertController::addTextField(const QString& text) {
    m_hasField = true;
    m_fieldText = text;
}

DialogKeys::DialogKeys(QWidget* dialog, std::function<void()> onReturn,
                       std::function<void()> onEscape)
    : QObject(dialog),
      m_dialog(dialog),
      m_onReturn(std::move(onReturn)),
      m_onEscape(std::move(onEscape)) {
    dialog->setFocusPolicy(Qt::StrongFocus);
    dialog->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &DialogKeys::keepFocus);
}

DialogKeys::~DialogKeys() {
    activeDialogs().removeAll(this);
}

void DialogKeys::takeFocus(QWidget* first) {
    QWidget* now = QApplication::focusWidget();
    if (now && !m_dialog->isAncestorOf(now) && now != m_dialog) m_previous = now;
    m_active = true;
    activeDialogs().removeAll(this);
    activeDialogs() << this;
    (first ? first : m_dialog)->setFocus(Qt::OtherFocusReason);
}

void DialogKeys::keepFocus(QWidget* old, QWidget* now) {
    if (now && now != m_dialog && m_dialog->isAncestorOf(now)) m_lastInside = now;
    if (!m_active || !now || now == m_dialog || m_dialog->isAncestorOf(now)) return;
    if (activeDialogs().isEmpty() || activeDialogs().last() != this) return;
    if (now->window() != m_dialog->window() || !m_dialog->isVisible()) return;
    // Tab left the dialog: round to its other end.
    QList<QWidget*> stops;
    for (QWidget* w : m_dialog->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) stops << w;
    if (stops.isEmpty()) {
        m_dialog->setFocus(Qt::TabFocusReason);
        return;
    }
    // Forward from the last stop goes to the first; back from the first, to the last.
    QWidget* to = old == stops.last() ? stops.first() : stops.last();
    to->setFocus(Qt::TabFocusReason);
}

void DialogKeys::giveFocusBack() {
    m_active = false;
    activeDialogs().removeAll(this);
    QWidget* now = QApplication::focusWidget();
    const bool ours = !now || now == m_dialog || m_dialog->isAncestorOf(now);
    // A dialog that came up over another one while the focus was nowhere (its fields taken
    // out of use while a check ran) hands the keyboard back to the one below.
    DialogKeys* below = activeDialogs().isEmpty() ? nullptr : activeDialogs().last().data();
    if (ours && m_previous && m_previous->isVisible())
        m_previous->setFocus(Qt::OtherFocusReason);
    else if (ours && below && below->m_dialog->isVisible())
        below->focusAgain();
    else if (ours && now)
        now->clearFocus();
    m_previous = nullptr;
}

void DialogKeys::focusAgain() {
    if (m_lastInside && m_lastInside->isVisible() && m_lastInside->isEnabled())
        m_lastInside->setFocus(Qt::OtherFocusReason);
    else
        m_dialog->setFocus(Qt::OtherFocusReason);
}

bool DialogKeys::eventFilter(QObject* o, QEvent* e) {
    if (o != m_dialog) return QObject::eventFilter(o, e);
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        std::function<void()> run;
        if (ke->key() == Qt::Key_Escape)
            run = m_onEscape;
        else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            run = m_onReturn;
        if (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return ||
            ke->key() == Qt::Key_Enter) {
            ke->accept();
            if (run && !ke->isAutoRepeat()) run();  // may end the dialog: nothing after this
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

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
    if (m_hasField) {
        m_field = new TextField(box);
        m_field->setObjectName(QStringLiteral("alertTextField"));
        m_field->setText(m_fieldText);
        m_field->setMinimumHeight(30);
        col->addWidget(m_field);
    }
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
    // Tab keeps to the alert's buttons, as a modal dialog should.
    for (auto* b : box->findChildren<Button*>()) b->setFocusPolicy(Qt::StrongFocus);
    m_keys = new DialogKeys(
        dim,
        [this] {
            const QString t = defaultActionTitle();
            if (!t.isNull()) tapAction(t);
        },
        [this] {
            const QString t = cancelActionTitle();
            if (!t.isNull()) tapAction(t);
        });
}

QString AlertController::cancelActionTitle() const {
    for (const AlertAction& a : m_actions)
        if (a.style == AlertActionStyle::Cancel) return a.title;
    for (const AlertAction& a : m_actions)
        if (a.title == QStringLiteral("取消")) return a.title;
    if (m_actions.size() == 1) return m_actions.first().title;
    return {};
}

QString AlertController::defaultActionTitle() const {
    if (m_actions.size() == 1) return m_actions.first().title;
    const QString cancel = cancelActionTitle();
    for (int i = m_actions.size() - 1; i >= 0; --i)
        if (m_actions[i].style == AlertActionStyle::Default && m_actions[i].title != cancel)
            return m_actions[i].title;
    return {};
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

void AlertController::viewDidAppear(bool) {
    visible() << this;
    if (m_keys) m_keys->takeFocus(m_field);
}

void AlertController::viewDidDisappear(bool) {
    visible().removeAll(this);
}

void AlertController::viewWillDisappear(bool) {
    // Before the view hides, which would hand the focus to whatever comes next.
    if (m_keys) m_keys->giveFocusBack();
}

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
