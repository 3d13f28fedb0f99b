#include "app/dialogs/registerDialogWindows.h"

#include "app/dialogs/RemeshWindowController.h"
#include "app/shell/UtilityWindowFactories.h"

void registerDialogWindows() {
    UtilityWindowFactories::registerFactory("RemeshWindowController",
                                            [] { return std::make_unique<RemeshWindowController>(); });
}
