#include "app/panels/PanelAnimateView.h"

#include "EngineCore/document/EngineAppUtilities.h"

#include <chrono>

PanelDrawLock::PanelDrawLock(PanelAnimateView* view)
    : PanelDrawLock(view == nullptr ? nullptr : view->getDrawLock()) {}

PanelDrawLock::PanelDrawLock(std::timed_mutex* lock) {
    if (lock == nullptr) {
        return;
    }
    lock_ = lock;
    // A bake holds the lock for its whole run; the edit waits as long as the
    // main window's own edits do, then gives up rather than hang the GUI.
    owned_ = lock_->try_lock_for(std::chrono::seconds(2));
}

PanelDrawLock::~PanelDrawLock() { unlock(); }

void PanelDrawLock::unlock() {
    if (lock_ != nullptr && owned_) {
        lock_->unlock();
        owned_ = false;
    }
}

bool editUnderDrawLock(PanelAnimateView* view, bool lightCheckpoint, const std::function<void()>& edit) {
    PanelDrawLock lock(view);
    if (!lock.owns()) {
        return false;
    }
    EngineAppUtilities::addUndoCheckpoint(2, lightCheckpoint, true);
    edit();
    return true;
}
