/*
 * Adds the lens and storage calculator scenes, the destinations of the Tools tab's "showLens" and
 * "showStorage" segues.
 */
#include "calculators/CalculatorScenes.h"

#include "calculators/LensSimulationViewController.h"
#include "calculators/StorageViewController.h"
#include "platform/ui/Storyboard.h"

namespace calculators {

void registerScenes(platform::Storyboard& board) {
    board.registerScene("LensSimulation", [] { return new LensSimulationViewController; });
    board.registerScene("Storage", [] { return new StorageViewController; });
}

}  // namespace calculators
