#pragma once
// The add-region sheet of the rig mode: the mesh grid's regions listed by
// name beside a preview of the character image; the regions picked (in the
// list or by clicking the preview) become rig regions on OK.

#include "app/shell/DialogInterfaces.h"
#include "platform/ui/windowController.h"

#include <string>
#include <vector>

class AddRegionViewInterface;
class QListWidget;
class QPushButton;

class AddRegionWindowController : public WindowController, public AddRegionSheetInterface {
public:
    AddRegionWindowController();

    // Reloads the list; the preview draws only while the flag is on.
    void startRender(bool flag) override;
    std::vector<std::string> getSelectedMeshes() const override { return ret_strings; }
    void beginAddRegionSheet(QWidget* parent, std::function<void(int)> completion) override;
    void selectRegionRow(int row, bool extend) override;
    // The selected rows, ascending.
    std::vector<int> selectedRows() const;

    void okClick();
    void cancelClick();
    QListWidget* getRegionListView() { return regionListView; }

protected:
    QWidget* loadWindow() override;

private:
    void reloadRegionList();
    void tableViewSelectionDidChange();

    // The preview, when the program has one (the "AddRegionRenderView" view).
    AddRegionViewInterface* regionRenderView = nullptr;
    std::vector<std::string> ret_strings;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QListWidget* regionListView = nullptr;
};
