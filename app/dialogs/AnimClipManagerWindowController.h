#pragma once
// The clip manager sheet: lists the document's animation clips and loads
// (switches to), creates, duplicates and deletes them. Every change stops
// the views' drawing first, cannot be undone (the undo and redo stacks are
// emptied), and tells every editor to drop the motors it shows.

#include "app/shell/DialogInterfaces.h"
#include "platform/ui/windowController.h"

#include <functional>
#include <string>

class QListWidget;
class QPushButton;

class AnimClipManagerWindowController : public WindowController, public AnimClipManagerWindowInterface {
public:
    // What a clip change does to the main window; the running main window's
    // operations unless replaced (tests).
    struct MainWindowHooks {
        // False when a view kept drawing past the wait: nothing is changed then.
        std::function<bool()> stopAllRenders;
        std::function<void()> hideLayerOrderWindow;
        std::function<void()> refreshRigRenderView;
        std::function<void()> setPlaybackToStartTime;
        std::function<void()> resumeAnimateDrawing;
    };

    AnimClipManagerWindowController();
    void setMainWindowHooks(MainWindowHooks hooks) { hooks_ = std::move(hooks); }

    void reloadData() override;
    void beginClipManagerSheet(QWidget* parent) override;
    bool isSheetRunning();
    // Delete, Duplicate and Load off, no row selected.
    void resetUI();
    int selectedRow() const;
    void selectRow(int row);

    // The buttons: each asks first (a name, or a confirmation).
    void createClick();
    void duplicateClick();
    void deleteClick();
    void loadClick();
    // Also Escape and the close box.
    void cancelClick();

    // The work behind the confirmations; false when nothing changed.
    bool createDidEnd(const std::string& name);
    bool duplicateDidEnd(const std::string& name);
    bool deleteDidEnd();
    bool loadDidEnd();

    QListWidget* clipListView = nullptr;
    QPushButton* createBtn = nullptr;
    QPushButton* duplicateBtn = nullptr;
    QPushButton* deleteBtn = nullptr;
    QPushButton* loadBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override;

private:
    void tableViewSelectionDidChange();
    std::string selectedClipName() const;
    // Stops the drawing and runs the change; the animate view draws again
    // afterwards whatever the outcome.
    bool underStoppedDrawing(const std::function<bool()>& change);
    // After a change that succeeded: the clip becomes current, the stacks
    // empty, the editors are told, the sheet ends.
    void commonTail(const std::string& clipName);
    void endSheet(int code);

    MainWindowHooks hooks_;
};
