/*
 * Registers eleven dialog controllers with the shell's factory table, each under a key equal to
 * its class name. Every factory builds a new controller each time it is called, and hands it to
 * the caller as a unique_ptr. Registration only stores these factories; no controller or window is
 * created here, so the cost of building a dialog is paid only when the shell calls its factory.
 * Adding a dialog means adding its header and one entry under a key that none of the others uses.
 */
#include "app/dialogs/registerDialogWindows.h"

#include "app/dialogs/VideoPostProcessWindowController.h"
#include "app/dialogs/AnimClipManagerWindowController.h"
#include "app/dialogs/AnimFrameRangeWindowController.h"
#include "app/dialogs/RangeInputWindowController.h"
#include "app/dialogs/DataInputWindowController.h"
#include "app/dialogs/ExpressionWindowController.h"
#include "app/dialogs/ExportJSONWindowController.h"
#include "app/dialogs/ExportVideoWindowController.h"
#include "app/dialogs/AddRegionWindowController.h"
#include "app/dialogs/RemeshWindowController.h"
#include "app/dialogs/TransformDialog.h"
#include "app/shell/UtilityWindowFactories.h"

#include <memory>

void registerDialogWindows() {
    UtilityWindowFactories::registerFactory("VideoPostProcessWindowController",
                                            [] { return std::make_unique<VideoPostProcessWindowController>(); });
    UtilityWindowFactories::registerFactory("ExpressionWindowController",
                                            [] { return std::make_unique<ExpressionWindowController>(); });
    UtilityWindowFactories::registerFactory("DataInputWindowController",
                                            [] { return std::make_unique<DataInputWindowController>(); });
    UtilityWindowFactories::registerFactory("RemeshWindowController",
                                            [] { return std::make_unique<RemeshWindowController>(); });
    UtilityWindowFactories::registerFactory("AddRegionWindowController",
                                            [] { return std::make_unique<AddRegionWindowController>(); });
    UtilityWindowFactories::registerFactory("TransformDialog", [] { return std::make_unique<TransformDialog>(); });
    UtilityWindowFactories::registerFactory("AnimClipManagerWindowController",
                                            [] { return std::make_unique<AnimClipManagerWindowController>(); });
    UtilityWindowFactories::registerFactory("AnimFrameRangeWindowController",
                                            [] { return std::make_unique<AnimFrameRangeWindowController>(); });
    UtilityWindowFactories::registerFactory("RangeInputWindowController",
                                            [] { return std::make_unique<RangeInputWindowController>(); });
    UtilityWindowFactories::registerFactory("ExportVideoWindowController",
                                            [] { return std::make_unique<ExportVideoWindowController>(); });
    UtilityWindowFactories::registerFactory("ExportJSONWindowController",
                                            [] { return std::make_unique<ExportJSONWindowController>(); });
}
