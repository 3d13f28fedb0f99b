#include "app/dialogs/registerDialogWindows.h"

#include "app/dialogs/VideoPostProcessWindowController.h"
#include "app/shell/UtilityWindowFactories.h"

void registerDialogWindows() {
    UtilityWindowFactories::registerFactory("VideoPostProcessWindowController",
                                            [] { return std::make_unique<VideoPostProcessWindowController>(); });
}
