#include "app/dialogs/registerDialogWindows.h"

#include "app/dialogs/AddRegionWindowController.h"
#include "app/dialogs/RemeshWindowController.h"
#include "app/dialogs/TransformDialog.h"
#include "app/shell/UtilityWindowFactories.h"

void registerDialogWindows() {
    UtilityWindowFactories::registerFactory("RemeshWindowController",
                                            [] { return std::make_unique<RemeshWindowController>(); });
    UtilityWindowFactories::registerFactory("AddRegionWindowController",
                                            [] { return std::make_unique<AddRegionWindowController>(); });
    UtilityWindowFactories::registerFactory("TransformDialog", [] { return std::make_unique<TransformDialog>(); });
}
