#pragma once

#include <QPointer>

#include "platform/ui/Controls.h"
#include "platform/ui/ViewController.h"

namespace app {

// The About page: the product's name with the app's version, and the licences button (the
// storyboard leads from it to the terms page).
class AboutAPPViewController : public platform::ViewController {
    Q_OBJECT
public:
    AboutAPPViewController();

    QPointer<platform::Label> labelVersion;
    QPointer<platform::Button> buttonLicences;

    void showLicences();

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

}  // namespace app
