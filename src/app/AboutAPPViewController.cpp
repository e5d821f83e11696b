/*
 * Builds the About page as one vertical column: the version label at the top, a stretch, and the
 * licences button centred at the bottom. loadView makes the widgets and sends a click of the
 * button into the terms segue. viewDidLoad fills in the title and the version text, so it needs
 * the label that loadView made. viewDidLayoutSubviews sets the column's margins, and
 * viewWillAppear shows the navigation bar again.
 */
#include "app/AboutAPPViewController.h"

#include <QVBoxLayout>

#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"

namespace app {

AboutAPPViewController::AboutAPPViewController() = default;

void AboutAPPViewController::loadView() {
    auto* v = new QWidget;
    setView(v);
    auto* col = new QVBoxLayout(v);
    col->setSpacing(16);
    labelVersion = new platform::Label(v);
    labelVersion->setObjectName(QStringLiteral("labelVersion"));
    labelVersion->setAlignment(Qt::AlignCenter);
    labelVersion->setFontSize(20);
    col->addWidget(labelVersion);
    col->addStretch();
    buttonLicences = new platform::Button(QStringLiteral("服务条款"), v);
    buttonLicences->setObjectName(QStringLiteral("buttonLicences"));
    buttonLicences->setTitleColor(QColor(0, 122, 255));
    buttonLicences->setFontSize(15);
    buttonLicences->setFocusPolicy(Qt::StrongFocus);
    col->addWidget(buttonLicences, 0, Qt::AlignHCenter);
    // The storyboard's way to the terms page; clicked also follows Space and the
    // accessibility press.
    connect(buttonLicences.data(), &platform::Button::clicked, this,
            [this] { performSegue(QStringLiteral("showTerms"), buttonLicences); });
}

void AboutAPPViewController::viewDidLayoutSubviews() {
    // QMargins addition adds side by side. With a top layout length of 64, the top margin is 124
    // plus the column's own top margin.
    view()->layout()->setContentsMargins(QMargins(20, topLayoutLength() + 60, 20, 40) +
                                         columnMargins());
}

void AboutAPPViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("关于Talvor"));
    labelVersion->setText(QStringLiteral("Talvor V%1").arg(platform::Bundle::shortVersionString()));
    connect(buttonLicences.data(), &platform::Button::touchUpInside, this,
            &AboutAPPViewController::showLicences);
}

void AboutAPPViewController::showLicences() {}

void AboutAPPViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // GuideViewController hides the bar in its own viewWillAppear, so a page pushed after it has
    // to show the bar again.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

}  // namespace app
