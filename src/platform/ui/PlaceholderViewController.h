#pragma once

#include "platform/ui/ViewController.h"

namespace platform {

// A titled empty screen, standing in for a scene that is not built yet.
class PlaceholderViewController : public ViewController {
    Q_OBJECT
public:
    explicit PlaceholderViewController(const QString& title, QObject* parent = nullptr);

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
};

}  // namespace platform
