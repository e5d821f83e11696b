#pragma once

#include <QList>
#include <QPointer>

#include "platform/ui/ViewController.h"

class QToolButton;

namespace platform {

// Screens side by side behind a 49-point tab bar at the bottom.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 49;
    explicit TabBarController(QObject* parent = nullptr);

    void setViewControllers(const QList<ViewController*>& vcs);
    QList<ViewController*> viewControllers() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    QWidget* tabBar() const { return m_bar; }
    QList<QToolButton*> tabButtons() const { return m_buttons; }

protected:
    void loadView() override;
    // The tabs' screens take its whole frame, over the bar.
    void viewDidLayoutSubviews() override { layoutChildren(); }
    void viewWillAppear(bool animated) override;
    QList<ViewController*> appearanceChildren() const override;
    bool scrollsWhenTaller() const override { return false; }

private:
    // The navigation bar as the selected screen leaves it: shown, with its title and items.
    // A screen that wants it otherwise changes it in its viewWillAppear.
    void adoptBarState(ViewController* child);
    void followWithFocus(ViewController* left);
    void rebuildBar();
    void layoutChildren();
    QList<QPointer<ViewController>> m_vcs;
    QWidget* m_bar = nullptr;
    QList<QToolButton*> m_buttons;
    int m_selected = 0;
};

}  // namespace platform
