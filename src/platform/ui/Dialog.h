#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/ui/ViewController.h"

class QVBoxLayout;

namespace platform {

class Button;
class TextField;

// Keyboard handling of a dialog's full-window view: while it shows it holds the keyboard
// focus (on `first`, or on the view itself), Tab stays inside it, Return and Enter run
// `onReturn`, Escape runs `onEscape` (either may be empty). Return on a focused button is
// that button's own. The focus goes back where it was when the dialog goes.
class DialogKeys : public QObject {
    Q_OBJECT
public:
    DialogKeys(QWidget* dialog, std::function<void()> onReturn, std::function<void()> onEscape);
    ~DialogKeys() override;
    void takeFocus(QWidget* first = nullptr);
    void giveFocusBack();
    // The focus goes back into the dialog, to the control that had it last (a field the user
    // was typing in before a notice about it came up), else to the dialog itself.
    void focusAgain();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void keepFocus(QWidget* old, QWidget* now);
    QWidget* m_dialog;
    bool m_active = false;
    std::function<void()> m_onReturn, m_onEscape;
    QPointer<QWidget> m_previous;
    QPointer<QWidget> m_lastInside;
};

// A modal dialog presented over the whole window, the one way the app asks or tells: a dimmed
// view over all the window shows, which takes every click and wheel meant for what lies
// under it, and a box centred in it (the view scrolls where the window is lower than the
// box). While it shows it holds the keyboard: on its first text field, else on its default
// button; Tab keeps to it, Return runs returnPressed() and Escape escapePressed(). The
// focus goes back where it was as it goes.
class DialogController : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;
    ~DialogController() override;

    QList<TextField*> textFields() const;
    // The box in the dimmed view; nullptr before the view loads.
    QWidget* box() const { return m_box; }

    // The dialogs on screen now, oldest first.
    static QList<DialogController*> visibleDialogs();
    // Those of one kind.
    template <typename T>
    static QList<T*> visible() {
        QList<T*> out;
        for (auto* d : visibleDialogs())
            if (auto* t = qobject_cast<T*>(d)) out << t;
        return out;
    }

protected:
    // A text field for the box, below its texts and above its buttons, in the order made.
    // Made before the view, so that the caller can fill it at once.
    TextField* makeTextField();
    // What the box shows above the fields, and below them; `box` is the parent of what is
    // added to `column`.
    virtual void addTexts(QWidget* box, QVBoxLayout* column) = 0;
    virtual void addButtons(QWidget* box, QVBoxLayout* column) = 0;
    // The button that has the keyboard when the dialog opens without fields; nullptr: none.
    virtual Button* defaultButton() const = 0;
    virtual void returnPressed() = 0;
    virtual void escapePressed() = 0;
    // Gives the keyboard back to the dialog where it was last (after a wait for a check).
    void focusAgain();

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QWidget> m_box;
    QList<QPointer<TextField>> m_fields;
    QWidget* m_fieldHolder = nullptr;  // the fields until the view is made
    DialogKeys* m_keys = nullptr;
};

}  // namespace platform
