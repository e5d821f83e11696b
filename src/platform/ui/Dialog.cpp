#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"

namespace platform {

namespace {
// Dialogs holding the keyboard, oldest first: only the newest keeps the focus inside.
QList<QPointer<DialogKeys>>& activeDialogs() {
    static QList<QPointer<DialogKeys>> list;
    return list;
}

constexpr int kBoxWidth = 270;
}  // namespace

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

DialogController::~DialogController() {
    delete m_fieldHolder;
}

TextField* DialogController::makeTextField() {
    if (!m_fieldHolder) {
        m_fieldHolder = new QWidget;
        m_fieldHolder->hide();
    }
    auto* field = new TextField(m_fieldHolder);
    m_fields << field;
    return field;
}

QList<TextField*> DialogController::textFields() const {
    QList<TextField*> out;
    for (const auto& f : m_fields)
        if (f) out << f.data();
    return out;
}

void DialogController::loadView() {
    auto* dim = new QWidget;
    dim->setAttribute(Qt::WA_StyledBackground);
    dim->setObjectName(QStringLiteral("dialogDim"));
    // Scoped by name so the dimming does not cascade into the box's children.
    dim->setStyleSheet(QStringLiteral("#dialogDim{background: rgba(0,0,0,0.4);}"));
    setView(dim);

    auto* box = new QWidget(dim);
    m_box = box;
    box->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(box);
    addTexts(box, column);
    for (TextField* f : textFields()) {
        f->setParent(box);
        f->show();
        column->addWidget(f);
    }
    delete m_fieldHolder;
    m_fieldHolder = nullptr;
    addButtons(box, column);
    box->setFixedWidth(kBoxWidth);
    box->adjustSize();

    // Centred; the view's layout also tells the screen how high the box needs it to be.
    auto* centre = new QVBoxLayout(dim);
    centre->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(box);
    row->addStretch();
    centre->addLayout(row);
    centre->addStretch();

    // Tab keeps to the dialog's buttons, as a modal dialog should.
    for (auto* b : box->findChildren<Button*>()) b->setFocusPolicy(Qt::StrongFocus);
    m_keys = new DialogKeys(
        dim, [this] { returnPressed(); }, [this] { escapePressed(); });
}

void DialogController::viewDidAppear(bool) {
    const QList<TextField*> fields = textFields();
    QWidget* first = fields.isEmpty() ? static_cast<QWidget*>(defaultButton()) : fields.first();
    if (m_keys) m_keys->takeFocus(first);
}

void DialogController::viewWillDisappear(bool) {
    // Before the view hides, which would hand the focus to whatever comes next.
    if (m_keys) m_keys->giveFocusBack();
}

void DialogController::focusAgain() {
    if (m_keys) m_keys->focusAgain();
}

QList<DialogController*> DialogController::visibleDialogs() {
    QList<DialogController*> out;
    for (ViewController* vc : presentedScreens())
        if (auto* d = qobject_cast<DialogController*>(vc); d && d->isVisible()) out << d;
    return out;
}

}  // namespace platform
