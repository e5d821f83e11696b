/*
 * Builds a modal alert on DialogController. Actions are collected with addAction, then addTexts
 * and addButtons lay out the title, the optional message and one button per action in a row.
 * Buttons, Return and Escape all go through tapAction, which finds the action by its title,
 * dismisses the alert and then runs the action's handler. cancelActionTitle and defaultActionTitle
 * choose which action each key taps, and defaultButton maps the default title back to its button
 * widget.
 */
#include "platform/ui/Alert.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"

namespace platform {

AlertController::AlertController(const QString& title, const QString& message, QObject* parent)
    : DialogController(parent), m_title(title), m_message(message) {}

void AlertController::addAction(const AlertAction& action) {
    m_actions << action;
}

// The field is not stored here; textField() later reads it back as the first of textFields().
void AlertController::addTextField(const QString& text) {
    TextField* field = makeTextField();
    field->setObjectName(QStringLiteral("alertTextField"));
    field->setText(text);
    field->setMinimumHeight(30);
}

void AlertController::addTexts(QWidget* box, QVBoxLayout* column) {
    box->setObjectName(QStringLiteral("alertBox"));
    box->setStyleSheet(QStringLiteral("#alertBox{background:#f8f8f8;border-radius:13px;}"));
    column->setContentsMargins(16, 18, 16, 8);
    column->setSpacing(6);
    auto* title = new Label(m_title, box);
    title->setObjectName(QStringLiteral("alertTitle"));
    title->setFontSize(17, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    if (!m_message.isEmpty()) {
        auto* msg = new Label(m_message, box);
        msg->setObjectName(QStringLiteral("alertMessage"));
        msg->setNumberOfLines(0);
        msg->setFontSize(13);
        msg->setAlignment(Qt::AlignCenter);
        column->addWidget(msg);
    }
}

void AlertController::addButtons(QWidget* box, QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    // Buttons go into the row in the order of m_actions. They are kept as QPointers, so
    // defaultButton skips any button that has been destroyed.
    for (const AlertAction& a : m_actions) {
        auto* b = new Button(a.title, box);
        b->setFontSize(17);
        b->setMinimumHeight(44);
        if (a.style == AlertActionStyle::Destructive) b->setTitleColor(QColor(255, 59, 48));
        // The lambda captures the title, not the action, so each tap looks the action up again; if
        // two actions share a title, the first one runs.
        const QString t = a.title;
        connect(b, &Button::touchUpInside, this, [this, t] { tapAction(t); });
        row->addWidget(b);
        m_buttonWidgets << b;
    }
    column->addLayout(row);
}

Button* AlertController::defaultButton() const {
    const QString t = defaultActionTitle();
    for (const auto& b : m_buttonWidgets)
        if (b && !t.isNull() && b->currentTitle() == t) return b;
    return nullptr;
}

void AlertController::returnPressed() {
    const QString t = defaultActionTitle();
    if (!t.isNull()) tapAction(t);
}

void AlertController::escapePressed() {
    const QString t = cancelActionTitle();
    if (!t.isNull()) tapAction(t);
}

// The checks run in order: a Cancel-style action first, then any action titled 取消, then a lone
// action. With only [确定 Default], both Escape and Return tap 确定.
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
    // Scanning from the end makes the last Default-style action win, and the action Escape would
    // tap is skipped. For [取消 Default, 确定 Default], cancel is 取消, so the result is 确定. For [A
    // Cancel, B Destructive], the result is null.
    for (int i = m_actions.size() - 1; i >= 0; --i)
        if (m_actions[i].style == AlertActionStyle::Default && m_actions[i].title != cancel)
            return m_actions[i].title;
    return {};
}

bool AlertController::tapAction(const QString& title) {
    for (const AlertAction& a : m_actions) {
        if (a.title != title) continue;
        // The handler is copied into a local before dismissing, so it runs from its own copy after
        // the alert has closed.
        auto handler = a.handler;
        dismissViewController(true);
        if (handler) handler();
        return true;
    }
    return false;
}

AlertController* makeNoticeAlert(const QString& message) {
    // Its single Default action has no handler, so it is both the default and the cancel action,
    // and Return or Escape just closes the alert.
    auto* alert = new AlertController(QStringLiteral("提示"), message);
    alert->addAction({QStringLiteral("确定"), AlertActionStyle::Default, {}});
    return alert;
}

}  // namespace platform
