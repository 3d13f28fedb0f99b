/*
 * Helpers that bracket a clip-switching export job. beginDocumentJob stops the main window's
 * renders and returns the animate view's draw lock for the job's worker to hold. endDocumentJob
 * runs after the job: it rebuilds the rig view, resumes drawing and posts the clear-interpolators
 * notification. utilityWindowOf finds a utility window through the app delegate.
 */
#include "app/dialogs/ExportWindowSupport.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

WindowController* utilityWindowOf(const char* accessor) {
    ShellAppDelegate* delegate = shellAppDelegate();
    return delegate == nullptr ? nullptr : delegate->utilityWindow(accessor);
}

std::timed_mutex* beginDocumentJob() {
    MainWindowController* main = getMainWindowController();
    if (main == nullptr) {
        return nullptr;
    }
    // Renders stop before the lock is handed back, so the worker is not competing with a view that
    // is still drawing.
    main->stopAllRenders();
    AnimateViewInterface* view = main->getRigRenderView();
    return view != nullptr ? view->getDrawLock() : nullptr;
}

void endDocumentJob(QObject* sender) {
    if (MainWindowController* main = getMainWindowController()) {
        // The job switched clips: the managers the character stepped are new.
        main->refreshRigRenderView();
        main->resumeModeDrawing();
    }
    // This is posted even when there is no main window, so listeners still drop interpolators from
    // the old clip.
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, sender);
}
