/*
 * Runs the Add Regions sheet: a list of the texture mesh grid's region names beside an optional
 * render preview that reads and changes the list selection through callbacks. OK and Cancel stop
 * preview drawing and end the sheet with a confirm or cancel code. Each handled selection change
 * posts a notification and rebuilds ret_strings, the selected names in row order.
 */
#include "app/dialogs/AddRegionWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "app/dialogs/SheetButtons.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellViewFactories.h"
#include "app/shell/ShellViewInterfaces.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/sheetDialog.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

#include <algorithm>

AddRegionWindowController::AddRegionWindowController() : WindowController("AddRegionWindowController") {}

QWidget* AddRegionWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Add Regions");
    auto* layout = new QVBoxLayout(sheet);
    auto* row = new QHBoxLayout;
    MainWindowController* window = getMainWindowController();
    // The preview exists only when a main window and a factory of that name are both present;
    // otherwise the sheet works with the list alone.
    if (window != nullptr && ShellViewFactories::hasFactory("AddRegionRenderView")) {
        QWidget* preview = ShellViewFactories::create("AddRegionRenderView", *window);
        regionRenderView = dynamic_cast<AddRegionViewInterface*>(preview);
        // A created widget that does not implement AddRegionViewInterface is deleted at once,
        // leaving regionRenderView null.
        if (regionRenderView == nullptr) {
            delete preview;
        } else {
            preview->setMinimumSize(750, 620);
            row->addWidget(preview, 1);
            regionRenderView->setDrawActive(false);
            MeshRegionListAccess access;
            // The callbacks capture this so the preview can query and set the list selection;
            // deselectAll passes row -1, which clears the selection.
            access.selectedRows = [this] { return selectedRows(); };
            access.selectRow = [this](int picked, bool extend) { selectRegionRow(picked, extend); };
            access.deselectAll = [this] { selectRegionRow(-1, false); };
            regionRenderView->setRegionListAccess(access);
        }
    }
    regionListView = new QListWidget;
    regionListView->setObjectName("regionListView");
    regionListView->setSelectionMode(QAbstractItemView::MultiSelection);
    regionListView->setMinimumWidth(200);
    row->addWidget(regionListView);
    layout->addLayout(row, 1);
    std::tie(okBtn, cancelBtn) =
        addOkCancelButtons(layout, this, [this] { okClick(); }, [this] { cancelClick(); }, true);
    QObject::connect(regionListView, &QListWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    return sheet;
}

void AddRegionWindowController::reloadRegionList() {
    window();
    // The selection survives between openings, by row, as far as the rows go.
    std::vector<int> selected;
    for (QListWidgetItem* item : regionListView->selectedItems()) {
        selected.push_back(regionListView->row(item));
    }
    // With signals blocked, clearing and reselecting do not run tableViewSelectionDidChange, so
    // ret_strings is not refreshed here.
    const QSignalBlocker blocker(regionListView);
    regionListView->clear();
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        for (const meshGridEntity& region : grid->getEntities()) {
            regionListView->addItem(QString::fromStdString(region.getName()));
        }
    }
    for (int row : selected) {
        // Rows past the new end are dropped: with rows 1 and 4 selected and three regions now
        // listed, only row 1 is reselected.
        if (row < regionListView->count()) {
            regionListView->item(row)->setSelected(true);
        }
    }
}

void AddRegionWindowController::startRender(bool flag) {
    reloadRegionList();
    if (regionRenderView != nullptr) {
        regionRenderView->setDrawActive(flag);
        if (flag) {
            regionRenderView->setRefreshBaseRender(true);
            regionRenderView->resetCamera();
        }
    }
}

std::vector<int> AddRegionWindowController::selectedRows() const {
    std::vector<int> rows;
    if (regionListView != nullptr) {
        for (QListWidgetItem* item : regionListView->selectedItems()) {
            rows.push_back(regionListView->row(item));
        }
    }
    // selectedItems need not come in row order, so sorting gives ascending rows and makes
    // ret_strings follow the list order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void AddRegionWindowController::beginAddRegionSheet(QWidget* parent, std::function<void(int)> completion) {
    static_cast<SheetDialog*>(window())->beginSheet(parent, std::move(completion));
}

void AddRegionWindowController::selectRegionRow(int row, bool extend) {
    window();
    // An out-of-range row clears the selection with signals on, so the change handler runs only
    // through the list's signal, if anything was selected.
    if (row < 0 || row >= regionListView->count()) {
        regionListView->clearSelection();
        return;
    }
    {
        // Blocking here keeps the clear-then-select pair from running the handler twice; it runs
        // once, explicitly, after the blocker leaves scope.
        const QSignalBlocker blocker(regionListView);
        if (!extend) {
            regionListView->clearSelection();
        }
        regionListView->item(row)->setSelected(true);
    }
    tableViewSelectionDidChange();
}

void AddRegionWindowController::tableViewSelectionDidChange() {
    NotificationCenter::post(MAIN_NOTIFY_ADD_TEXTURE_REGION_SELECTION_CHANGE, this);
    // ret_strings is rebuilt in ascending row order: rows 2 and 0 selected give row 0's name, then
    // row 2's.
    ret_strings.clear();
    for (int row : selectedRows()) {
        ret_strings.push_back(regionListView->item(row)->text().toStdString());
    }
}

void AddRegionWindowController::okClick() {
    // startRender(false) reloads the list and stops preview drawing before the sheet ends with the
    // confirm code.
    startRender(false);
    static_cast<SheetDialog*>(window())->endSheet(kSheetConfirm);
}

void AddRegionWindowController::cancelClick() {
    startRender(false);
    static_cast<SheetDialog*>(window())->endSheet(kSheetCancel);
}
