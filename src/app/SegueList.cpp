/*
 * Turns title and segue pairs into a column of 44-point buttons on a screen's view; a click
 * performs the row's segue on that screen, with the button as sender.
 */
#include "app/SegueList.h"

#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"

namespace app {

void addSegueRows(platform::ViewController* screen, QWidget* view,
                  std::initializer_list<SegueRow> rows) {
    // The column becomes the view's layout, which the screens' viewDidLayoutSubviews later reach
    // through view()->layout(); the view must have no layout yet.
    auto* col = new QVBoxLayout(view);
    col->setSpacing(0);
    for (const SegueRow& row : rows) {
        auto* b = new platform::Button(QString::fromUtf8(row.title), view);
        b->setObjectName(QString::fromLatin1(row.segue));
        b->setTitleColor(Qt::black);
        b->setFontSize(17);
        b->setFixedHeight(44);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setStyleSheet(QStringLiteral("border-bottom:1px solid #dcdcdc;"));
        const QString segue = QString::fromLatin1(row.segue);
        // clicked: a tap, Space on the focused row and the accessibility press all end in it.
        QObject::connect(b, &platform::Button::clicked, screen,
                         [screen, segue, b] { screen->performSegue(segue, b); });
        col->addWidget(b);
    }
    // The stretch packs the fixed-height rows at the top.
    col->addStretch();
}

}  // namespace app
