#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>

#include "platform/ui/ViewController.h"

namespace forum {

class SlideTabview;

// The 论坛 tab: the forum's three sections under a header of the page's own. Thread links
// and the new-thread button open the post viewer ("ViewPosts"), the avatar the personal
// centre ("PersonalCenter").
class ForumViewController : public platform::ViewController {
    Q_OBJECT
public:
    static constexpr int kTabCount = 3;

    explicit ForumViewController(QObject* parent = nullptr);

    void initSlideTabView(qint64 count);
    void prepareForSegue(platform::StoryboardSegue& segue, QObject* sender) override;

    QPointer<SlideTabview> slideTabView;
    // The address the next "ViewPosts" segue hands to the post viewer.
    QString nsUrl;

private:
    // The main screen's bounds above the tab bar.
    QRectF tabViewFrame() const;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
};

}  // namespace forum
