#pragma once
// The utility window controllers the application delegate creates at launch,
// and the few the shell itself drives (layer order, checkpoints; the start
// screens have files of their own). Every controller's window is built on first use from the
// definition named after its class.

#include "app/shell/SplashScreen.h"
#include "platform/ui/windowController.h"

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QListWidget;
class QPushButton;

// Creation order of the utility windows; the accessors of the delegate index it.
struct UtilityWindowEntry {
    const char* accessor;
    const char* className;
};
const std::vector<UtilityWindowEntry>& utilityWindowTable();

class AnimLayerOrderWindowController : public WindowController {
public:
    AnimLayerOrderWindowController() : WindowController("AnimLayerOrderWindowController") {}
    // Starts or stops the window's drawing.
    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }
    void reloadData() { ++reloads_; }
    int reloadCount() const { return reloads_; }

private:
    bool active_ = false;
    int reloads_ = 0;
};

// The checkpoint window: the dates of the changes recorded in a project's
// change archive, shown as a sheet. Restore (after a confirmation) hands the
// archive and the chosen row to the restore handler; Remove deletes the whole
// archive (after a confirmation) and leaves the sheet open on the empty list.
// Both are enabled exactly while a row is selected.
class RestorePreviousWindowController : public WindowController {
public:
    using RestoreHandler = std::function<void(const std::string& archivePath, int index)>;

    RestorePreviousWindowController() : WindowController("RestorePreviousWindowController") {}
    // Lists the archive's change dates in archive order (oldest first); a
    // missing or unreadable archive lists nothing and answers false.
    bool loadChangeList(const std::string& archivePath);
    const std::vector<std::string>& changeDates() const { return changeDates_; }
    const std::string& archiveFilename() const { return archivePath_; }
    void setRestoreHandler(RestoreHandler handler) { restoreHandler_ = std::move(handler); }
    // Shows the window as a sheet of the parent.
    void presentSheet(QWidget* parent);
    // The Restore button: asks "Restore to selected Checkpoint?", then confirmRestore.
    void restoreClick();
    // Ends the sheet restoring the change at the row.
    void confirmRestore(int row);
    // The Remove button: with changes listed, asks "Remove all backups to
    // save disk space?", then deletes the archive file and lists it again.
    void compactClick();
    void cancelClick();
    // -1 when no row is selected.
    int selectedRow() const;
    void selectRow(int row);
    QPushButton* restoreButton() const { return restoreBtn; }
    QPushButton* compactButton() const { return compactBtn; }

protected:
    QWidget* loadWindow() override;

private:
    void fillList();
    void tableViewSelectionDidChange();

    std::string archivePath_;
    std::vector<std::string> changeDates_;
    RestoreHandler restoreHandler_;
    QListWidget* changeListView = nullptr;
    QPushButton* restoreBtn = nullptr;
    QPushButton* compactBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
};

// The optional stand-alone window listing the mesh regions, made only when
// first shown; its chosen row is outlined in the texture grid window's view.
class TextureRegionsWindowController : public WindowController {
public:
    TextureRegionsWindowController() : WindowController("TextureRegionsWindowController") {}
    // Lists the mesh grid's regions by name (nothing without a grid).
    void reloadData();
    // Outlines the row's region alone in the texture grid window's view.
    void selectRow(int row);
    QListWidget* getRegionsListView();

protected:
    QWidget* loadWindow() override;

private:
    void tableViewSelectionDidChange();

    QListWidget* regionsListView = nullptr;
};
