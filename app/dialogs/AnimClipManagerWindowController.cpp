/*
 * Builds the clip manager sheet and carries out its four clip operations on the document's clips.
 * Each button first asks the user through the alert service, with a name prompt or an OK/Cancel
 * confirmation, and then calls the matching DidEnd method. Each DidEnd method runs its engine
 * change inside underStoppedDrawing, which halts the renders through the hooks and resumes the
 * animate view afterwards. A change that succeeds finishes in commonTail: the clip becomes
 * current, undo and redo are emptied, the main window refreshes and rewinds, the sheet closes and
 * the change notifications go out.
 */
#include "app/dialogs/AnimClipManagerWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/dialogs/SheetButtons.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/sheetDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Each hook looks up the main window when it runs, not when it is built. With no main window,
// stopAllRenders reports success so the change still goes ahead, and the other hooks do nothing.
AnimClipManagerWindowController::MainWindowHooks runningMainWindowHooks() {
    auto window = [] { return getMainWindowController(); };
    AnimClipManagerWindowController::MainWindowHooks hooks;
    hooks.stopAllRenders = [window] {
        MainWindowController* main = window();
        return main == nullptr || main->stopAllRenders();
    };
    hooks.hideLayerOrderWindow = [window] {
        if (MainWindowController* main = window()) {
            main->showAnimLayerOrderDialog(false);
        }
    };
    hooks.refreshRigRenderView = [window] {
        if (MainWindowController* main = window()) {
            main->refreshRigRenderView();
        }
    };
    hooks.setPlaybackToStartTime = [window] {
        if (MainWindowController* main = window()) {
            main->setPlaybackToStartTime();
        }
    };
    hooks.resumeAnimateDrawing = [window] {
        MainWindowController* main = window();
        // A missing main window or a missing rig render view skips the resume instead of
        // dereferencing null.
        if (AnimateViewInterface* view = main != nullptr ? main->getRigRenderView() : nullptr) {
            view->setDrawActive(true);
        }
    };
    return hooks;
}

// The typed name of a clip; none when cancelled or left empty.
std::optional<std::string> promptForClipName(const QString& message, QWidget* sheetParent) {
    ValuePromptRequest request;
    request.messageText = message;
    // The field is pre-filled with a name from the engine's unique-name helper, so the user can
    // simply accept it.
    request.proposedValue = QString::fromStdString(EngineAppUtilities::makeUniqueClipName());
    request.sheetParent = sheetParent;
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Button 0 accepts. Any other button, or text that is blank after trimming (for example three
    // spaces), gives no name. Otherwise the untrimmed text is returned, so any leading or trailing
    // spaces stay in the name.
    if (result.button != 0 || result.value.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return result.value.toStdString();
}

bool confirm(const QString& message, QWidget* sheetParent) {
    AlertRequest request;
    request.messageText = message;
    request.buttons = {"OK", "Cancel"};
    request.sheetParent = sheetParent;
    // True only for index 0, the OK button; Cancel (index 1) gives false.
    return alertService().runAlert(request) == 0;
}

} // namespace

AnimClipManagerWindowController::AnimClipManagerWindowController()
    : WindowController("AnimClipManagerWindowController"), hooks_(runningMainWindowHooks()) {}

// Builds the widgets and wires each button and the list's selection signal to its handler.
QWidget* AnimClipManagerWindowController::loadWindow() {
    // Escape and the close box end the sheet as its Cancel button does.
    auto* sheet = new CancelOnReject<SheetDialog>(definitionName());
    sheet->setWindowTitle("Animation Clips");
    sheet->onReject = [this] { cancelClick(); };
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel("Animation Clips:"));
    clipListView = new QListWidget;
    clipListView->setObjectName("clipListView");
    // One row at most, so selectedRow can read the first selected item as the selection.
    clipListView->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(clipListView);
    auto* row = new QHBoxLayout;
    auto makeButton = [row](const char* title, const char* name) {
        auto* button = new QPushButton(title);
        button->setObjectName(name);
        // Not auto-default, so no button becomes the default when it takes focus and Return cannot
        // fire Delete or Load by accident.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    createBtn = makeButton("Create", "createBtn");
    duplicateBtn = makeButton("Duplicate", "duplicateBtn");
    deleteBtn = makeButton("Delete", "deleteBtn");
    loadBtn = makeButton("Load", "loadBtn");
    row->addStretch(1);
    cancelBtn = makeButton("Cancel", "cancelBtn");
    layout->addLayout(row);
    QObject::connect(createBtn, &QPushButton::clicked, this, [this] { createClick(); });
    QObject::connect(duplicateBtn, &QPushButton::clicked, this, [this] { duplicateClick(); });
    QObject::connect(deleteBtn, &QPushButton::clicked, this, [this] { deleteClick(); });
    QObject::connect(loadBtn, &QPushButton::clicked, this, [this] { loadClick(); });
    QObject::connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
    QObject::connect(clipListView, &QListWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    return sheet;
}

void AnimClipManagerWindowController::windowDidLoad() {
    // The row-dependent buttons start off; reloadData then sets them again from the (empty)
    // selection.
    deleteBtn->setEnabled(false);
    duplicateBtn->setEnabled(false);
    loadBtn->setEnabled(false);
    reloadData();
}

void AnimClipManagerWindowController::reloadData() {
    if (clipListView == nullptr) {
        return;
    }
    // Signals are blocked while the list refills so that clear and addItem do not call the handler
    // for every change. The handler runs once at the end, against the emptied selection, which
    // turns the three buttons off.
    const QSignalBlocker blocker(clipListView);
    clipListView->clear();
    for (const meshAnimClip& clip : EngineAppUtilities::getAnimClips()) {
        clipListView->addItem(QString::fromStdString(clip.name));
    }
    tableViewSelectionDidChange();
}

void AnimClipManagerWindowController::beginClipManagerSheet(QWidget* parent) {
    // Loads the window first. Without it, reloadData would return early on a null list.
    window();
    reloadData();
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

bool AnimClipManagerWindowController::isSheetRunning() {
    // Checks isWindowLoaded first so that asking the question never builds the window.
    return isWindowLoaded() && static_cast<SheetDialog*>(window())->isSheetRunning();
}

void AnimClipManagerWindowController::tableViewSelectionDidChange() {
    const bool selected = selectedRow() >= 0;
    duplicateBtn->setEnabled(selected);
    loadBtn->setEnabled(selected);
    // Delete stays off while only one clip exists. For example, with one clip selected, Duplicate
    // and Load are on and Delete is off, so a deletion always leaves a clip for deleteDidEnd to
    // show.
    deleteBtn->setEnabled(selected && EngineAppUtilities::getAnimClips().size() > 1);
}

void AnimClipManagerWindowController::resetUI() {
    // Ensures the buttons and the list exist before they are touched.
    window();
    deleteBtn->setEnabled(false);
    duplicateBtn->setEnabled(false);
    loadBtn->setEnabled(false);
    // Blocked so that clearing the selection does not rerun the handler, which could turn buttons
    // back on.
    const QSignalBlocker blocker(clipListView);
    clipListView->clearSelection();
}

int AnimClipManagerWindowController::selectedRow() const {
    if (clipListView == nullptr) {
        return -1;
    }
    const QList<QListWidgetItem*> items = clipListView->selectedItems();
    return items.isEmpty() ? -1 : clipListView->row(items.first());
}

void AnimClipManagerWindowController::selectRow(int row) {
    window();
    // Any out-of-range row, such as -1, clears the selection instead of selecting.
    if (row < 0 || row >= clipListView->count()) {
        clipListView->clearSelection();
        return;
    }
    clipListView->setCurrentRow(row);
}

std::string AnimClipManagerWindowController::selectedClipName() const {
    const int row = selectedRow();
    const std::vector<meshAnimClip>& clips = EngineAppUtilities::getAnimClips();
    // The list row indexes getAnimClips directly, which relies on reloadData having filled the
    // list in clip order. No selection, or a row past the end, gives an empty name, and the
    // callers treat that as nothing to do.
    return row >= 0 && row < static_cast<int>(clips.size()) ? clips[static_cast<size_t>(row)].name : std::string();
}

void AnimClipManagerWindowController::createClick() {
    if (const std::optional<std::string> name = promptForClipName("Enter name of new animation clip:", window())) {
        createDidEnd(*name);
    }
}

void AnimClipManagerWindowController::duplicateClick() {
    if (const std::optional<std::string> name =
            promptForClipName("Enter name of duplicated animation clip:", window())) {
        duplicateDidEnd(*name);
    }
}

void AnimClipManagerWindowController::deleteClick() {
    if (confirm("Delete this animation clip?", window())) {
        deleteDidEnd();
    }
}

void AnimClipManagerWindowController::loadClick() {
    if (confirm("Load this animation clip?", window())) {
        loadDidEnd();
    }
}

void AnimClipManagerWindowController::cancelClick() {
    resetUI();
    // Uses the same code as a successful change.
    endSheet(kSheetConfirm);
}

void AnimClipManagerWindowController::endSheet(int code) {
    static_cast<SheetDialog*>(window())->endSheet(code);
}

bool AnimClipManagerWindowController::underStoppedDrawing(const std::function<bool()>& change) {
    // A missing stop hook counts as stopped.
    const bool stopped = !hooks_.stopAllRenders || hooks_.stopAllRenders();
    // The layer order window is hidden even when the stop failed.
    if (hooks_.hideLayerOrderWindow) {
        hooks_.hideLayerOrderWindow();
    }
    // A view still inside a frame (a bake that would not stop) may read the
    // motor managers: they are not replaced under it.
    const bool changed = stopped && change();
    // Runs after both a refused and a failed change, so drawing never stays off.
    if (hooks_.resumeAnimateDrawing) {
        hooks_.resumeAnimateDrawing();
    }
    return changed;
}

void AnimClipManagerWindowController::commonTail(const std::string& clipName) {
    // The clip is made current before the refresh and the rewind, so both act on the new clip. The
    // sheet is ended before the notifications are posted.
    EngineAppUtilities::setCurrentClip(clipName);
    EngineAppUtilities::clearUndoStacks();
    EngineAppUtilities::clearRedoStacks();
    if (hooks_.refreshRigRenderView) {
        hooks_.refreshRigRenderView();
    }
    if (hooks_.setPlaybackToStartTime) {
        hooks_.setPlaybackToStartTime();
    }
    endSheet(kSheetConfirm);
    resetUI();
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
    NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
    NotificationCenter::post(MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE, this);
}

bool AnimClipManagerWindowController::loadDidEnd() {
    // Empty when no row is selected, so nothing is stopped or switched.
    const std::string name = selectedClipName();
    if (name.empty()) {
        return false;
    }
    return underStoppedDrawing([&] {
        // Here the property views drop their data before the switch. In create and duplicate it
        // happens only once the engine call has succeeded.
        NotificationCenter::post(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
        if (!EngineAppUtilities::switchAnimClip(name, true)) {
            return false;
        }
        commonTail(name);
        return true;
    });
}

bool AnimClipManagerWindowController::createDidEnd(const std::string& name) {
    // Only an empty name is refused here; any other refusal comes from createAnimClip's result.
    if (name.empty()) {
        return false;
    }
    return underStoppedDrawing([&] {
        if (!EngineAppUtilities::createAnimClip(name)) {
            return false;
        }
        NotificationCenter::post(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
        commonTail(name);
        return true;
    });
}

bool AnimClipManagerWindowController::duplicateDidEnd(const std::string& name) {
    const std::string source = selectedClipName();
    // A name in use is refused before anything switches: switching first
    // would replace the motors the editors show and then tell them nothing.
    if (name.empty() || source.empty() || EngineAppUtilities::hasAnimClip(name)) {
        return false;
    }
    return underStoppedDrawing([&] {
        // The selected clip is switched in and made current before duplicateAnimClip runs, because
        // that call receives only the new name.
        if (!EngineAppUtilities::switchAnimClip(source, true)) {
            return false;
        }
        EngineAppUtilities::setCurrentClip(source);
        if (!EngineAppUtilities::duplicateAnimClip(name)) {
            // The source clip's motors replaced the ones the editors showed.
            NotificationCenter::post(MAIN_NOTIFY_ANIM_CLIP_CHANGE, this);
            NotificationCenter::post(MAIN_NOTIFY_ANIM_CLEAR_INTERPS, this);
            return false;
        }
        NotificationCenter::post(MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, this);
        commonTail(name);
        return true;
    });
}

bool AnimClipManagerWindowController::deleteDidEnd() {
    const std::string name = selectedClipName();
    if (name.empty()) {
        return false;
    }
    // Captured before the delete, while the current clip's name is still readable.
    const std::string previous = EngineAppUtilities::getCurrentClipName();
    return underStoppedDrawing([&] {
        if (!EngineAppUtilities::deleteAnimClip(name)) {
            return false;
        }
        // When the deleted clip was current, the first remaining clip is shown; otherwise the
        // previous clip stays. For example, with clips A, B and C and B current, deleting B shows
        // A and deleting C keeps B.
        const std::string shown = name == previous ? EngineAppUtilities::getAnimClips().front().name : previous;
        // The deleted clip's motors are not written back.
        EngineAppUtilities::switchAnimClip(shown, false);
        commonTail(shown);
        return true;
    });
}
