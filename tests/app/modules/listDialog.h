#pragma once
// A small module's widgets: one modal dialog holding a list box of a fixed
// size with some rows, one of them selected.
#include "app/modules/GeneralDialog.h"
#include "app/modules/ListBox.h"

#include <string>
#include <utility>
#include <vector>

namespace vxtest {

class ListDialog : public nanogui::GeneralDialog {
public:
    ListDialog(nanogui::Widget* parent, nanogui::Vector2i boxSize, int selectedRow,
               std::vector<std::string> rowTexts = {"head", "torso", "left arm", "right arm"})
        : GeneralDialog(parent, "Regions"), size(boxSize), selected(selectedRow), rows(std::move(rowTexts)) {}
    nanogui::ListBox* list = nullptr;

protected:
    void createCustomGui() override {
        list = new nanogui::ListBox(this, "regions");
        list->setFixedSize(size);
        for (const std::string& row : rows) {
            list->addItem(row);
        }
        list->setSelected(selected);
    }

private:
    nanogui::Vector2i size;
    int selected;
    std::vector<std::string> rows;
};

} // namespace vxtest
