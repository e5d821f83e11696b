/*
 * Captures toast text as each toast appears, by filtering ChildAdded events on the window's root
 * view. Separately, it lists the toasts still on screen by scanning that view's children. A toast
 * is recognised by the object name "UIToast", and its text is read from a child label named
 * "UIToastLabel".
 */
#pragma once

// Records the text of every toast put on the key window's root view.
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/ui/Window.h"

namespace testsupport {

class ToastSpy : public QObject {
public:
    explicit ToastSpy(platform::Window* window) : m_root(window->rootView()) {
        m_root->installEventFilter(this);
    }
    ~ToastSpy() override {
        // The root view may already be gone; the guarded pointer then reads null and no filter is
        // removed.
        if (m_root) m_root->removeEventFilter(this);
    }
    QStringList texts;
    // Toasts on screen now, oldest first.
    QList<QWidget*> visible() const {
        QList<QWidget*> out;
        for (QObject* c : m_root->children())
            if (c->objectName() == QLatin1String("UIToast")) out << static_cast<QWidget*>(c);
        return out;
    }
    static QString textOf(QWidget* toast) {
        auto* label = toast->findChild<QLabel*>(QStringLiteral("UIToastLabel"));
        return label ? label->text() : QString();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_root && e->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (child->objectName() == QLatin1String("UIToast") && child->isWidgetType())
                texts << textOf(static_cast<QWidget*>(child));
        }
        // Returning false lets the root view still receive every event it is sent.
        return false;
    }

private:
    QPointer<QWidget> m_root;
};

}  // namespace testsupport
