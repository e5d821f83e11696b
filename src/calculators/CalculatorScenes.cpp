#include "calculators/CalculatorScenes.h"

#include "platform/ui/PlaceholderViewController.h"
#include "platform/ui/Storyboard.h"

namespace calculators {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("LensSimulation", [] { return new platform::PlaceholderViewController(QStringLiteral("LensSimulation")); });
    board.registerScene("Storage", [] { return new platform::PlaceholderViewController(QStringLiteral("Storage")); });
}

}  // namespace calculators
