#include "app/dialogs/registerDialogWindows.h"

#include "app/dialogs/VideoPostProcessWindowController.h"
#include "app/dialogs/DataInputWindowController.h"
#include "app/dialogs/ExpressionWindowController.h"
#include "app/shell/UtilityWindowFactories.h"

#include <memory>

void registerDialogWindows() {
    UtilityWindowFactories::registerFactory("VideoPostProcessWindowController",
                                            [] { return std::make_unique<VideoPostProcessWindowController>(); });
    UtilityWindowFactories::registerFactory("ExpressionWindowController",
                                            [] { return std::make_unique<ExpressionWindowController>(); });
    UtilityWindowFactories::registerFactory("DataInputWindowController",
                                            [] { return std::make_unique<DataInputWindowController>(); });
}
