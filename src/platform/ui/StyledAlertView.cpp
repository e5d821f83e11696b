#include "platform/ui/StyledAlertView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Controls.h"

namespace platform {

namespace {
QList<QPointer<StyledAlertView>>& visible() {
    static QList<QPointer<StyledAlertView>> list;
    return list;
}
}  // namespace

StyledAlertView::StyledAlertView(QObject* parent) : ViewController(parent) {
    m_fieldHolder = new QWidget;
    m_fieldHolder->hide();
}

StyledAlertView::~StyledAlertView() {
    delete m_fieldHolder;
}

TextField* StyledAlertView::addTextField(const QString& placeholder) {
    if (!m_fieldHolder) {
        m_fieldHolder = new QWidget;
        m_fieldHolder->hide();
    }
    auto* field = new TextField(m_fieldHolder);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(32);
    m_fields << field;
    return field;
}

QList<TextField*> StyledAlertView::textFields() const {
    QList<TextField*> out;
    for (const auto& f : m_fields)
        if (f) out << f.data();
    return out;
}

void StyledAlertView::addButton(const QString& title, std::function<void()> action,
                                std::function<bool()> validation) {
    m_buttons << ButtonSpec{title, std::move(action), std::move(validation), {}};
}

void StyledAlertView::addButtonWithCheck(const QString& title, std::function<void()> action,
                                         std::function<void(CheckAnswer)> check) {
    m_buttons << ButtonSpec{title, std::move(action), {}, std::move(check)};
}

void StyledAlertView::setWaiting(bool waiting) {
    m_waiting = waiting;
    if (m_box) m_box->setEnabled(!waiting);
    // Taking the fields out of use dropped the focus: it goes back where the user was typing,
    // unless a notice that came up meanwhile holds it (that one gives it back as it closes).
    QWidget* focus = QApplication::focusWidget();
    if (!waiting && m_keys && isViewLoaded() && view()->isVisible() && (!focus || focus == view()))
        m_keys->focusAgain();
}

QStringList StyledAlertView::buttonTitles() const {
    QStringList out;
    for (const auto& b : m_buttons) out << b.title;
    if (!m_closeTitle.isEmpty()) out << m_closeTitle;
    return out;
}

void StyledAlertView::showEdit(ViewController* over, const QString& title, const QString& subTitle,
                               const QString& closeButtonTitle, double duration) {
    m_title = title;
    m_subTitle = subTitle;
    m_closeTitle = closeButtonTitle;
    if (!over) return;
    over->presentViewController(this, true);
    if (duration > 0) {
        QPointer<StyledAlertView> self(this);
        performAfterDelay(this, duration, [self] {
            if (self && self->presentingViewController()) self->dismissViewController(true);
        });
    }
}

bool StyledAlertView::tapButton(const QString& title) {
    if (!presentingViewController() || m_waiting) return false;
    for (const ButtonSpec& b : m_buttons) {
        if (b.title != title) continue;
        if (b.validation && !b.validation()) return true;
        if (b.check) {
            QPointer<StyledAlertView> self(this);
            const auto action = b.action;
            setWaiting(true);
            b.check([self, action](bool yes) {
                if (!self || !self->m_waiting) return;
                self->setWaiting(false);
                if (!yes) return;
                if (action) action();
                if (self && self->presentingViewController()) self->dismissViewController(true);
            });
            return true;
        }
        const auto action = b.action;
        QPointer<StyledAlertView> self(this);
        if (action) action();
        if (self && self->presentingViewController()) self->dismissViewController(true);
        return true;
    }
    if (!m_closeTitle.isEmpty() && title == m_closeTitle) {
        dismissViewController(true);
        return true;
    }
    return false;
}

void StyledAlertView::loadView() {
    auto* dim = new QWidget;
    dim->setAttribute(Qt::WA_StyledBackground);
    dim->setObjectName(QStringLiteral("styledAlertDim"));
    // Scoped by name so the dimming does not cascade into the box's children.
    dim->setStyleSheet(QStringLiteral("#styledAlertDim{background: rgba(0,0,0,0.4);}"));
    setView(dim);

    const QString accent = m_accent.name();
    auto* box = new QWidget(dim);
    m_box = box;
    box->setObjectName(QStringLiteral("styledAlertBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#styledAlertBox{background:white;border-radius:6px;}"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);

    // The text-entry style's header: a disc in the accent colour with a pen.
    auto* badge = new Label(QStringLiteral("✎"), box);
    badge->setObjectName(QStringLiteral("styledAlertBadge"));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFontSize(22, true);
    badge->setTextColor(Qt::white);
    badge->setBackgroundColor(m_accent);
    badge->setCornerRadius(22);
    col->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = new Label(m_title, box);
    title->setObjectName(QStringLiteral("styledAlertTitle"));
    title->setFontSize(18, true);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    if (!m_subTitle.isEmpty()) {
        auto* sub = new Label(m_subTitle, box);
        sub->setNumberOfLines(0);
        sub->setFontSize(14);
        sub->setAlignment(Qt::AlignCenter);
        col->addWidget(sub);
    }
    for (const auto& f : m_fields) {
        if (!f) continue;
        f->setParent(box);
        f->setStyleSheet(
            QStringLiteral("QLineEdit{border:1px solid #cccccc;border-radius:3px;padding:2px 6px;}"
                           "QLineEdit:focus{border-color:%1;}")
                .arg(accent));
        f->show();
        col->addWidget(f);
    }

    QBoxLayout* row = m_horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                   : static_cast<QBoxLayout*>(new QVBoxLayout);
    row->setSpacing(8);
    auto addButtonWidget = [&](const QString& t) {
        auto* b = new Button(t, box);
        b->setFontSize(16);
        b->setMinimumHeight(38);
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(m_accent);
        b->setCornerRadius(3);
        connect(b, &Button::touchUpInside, this, [this, t] { tapButton(t); });
        row->addWidget(b);
    };
    for (const ButtonSpec& b : m_buttons) addButtonWidget(b.title);
    if (!m_closeTitle.isEmpty()) addButtonWidget(m_closeTitle);
    col->addLayout(row);
    box->setFixedWidth(270);
    box->adjustSize();
    centerInOverlay(dim, box);
    for (auto* b : box->findChildren<Button*>()) b->setFocusPolicy(Qt::StrongFocus);
    m_keys = new DialogKeys(
        dim,
        [this] {
            if (!m_buttons.isEmpty()) tapButton(m_buttons.first().title);
        },
        [this] {
            // Like the close button: a dialog waiting for its answer stays until it comes.
            if (presentingViewController() && !m_waiting) dismissViewController(true);
        });

    delete m_fieldHolder;
    m_fieldHolder = nullptr;
}

void StyledAlertView::viewDidAppear(bool) {
    visible() << this;
    const QList<TextField*> fields = textFields();
    if (m_keys) m_keys->takeFocus(fields.isEmpty() ? nullptr : fields.first());
}

void StyledAlertView::viewDidDisappear(bool) {
    visible().removeAll(this);
}

void StyledAlertView::viewWillDisappear(bool) {
    // Before the view hides, which would hand the focus to whatever comes next.
    if (m_keys) m_keys->giveFocusBack();
}

QList<StyledAlertView*> StyledAlertView::visibleAlerts() {
    QList<StyledAlertView*> out;
    for (const auto& a : visible())
        if (a) out << a.data();
    return out;
}

}  // namespace platform
