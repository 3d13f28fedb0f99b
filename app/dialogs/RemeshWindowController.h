#pragma once
// The remesh sheet: the grid resolution and the background colour with which
// the mesh view cuts the character image into triangles and regions, for the
// whole image ("Remesh Texture") or for the selected region ("Remesh
// Region"). After the image packer's hand-over, a whole-image remesh also
// names the new regions after the packed pictures.

#include "app/shell/DialogInterfaces.h"
#include "platform/ui/windowController.h"

#include <QColor>

#include <functional>
#include <string>

class MeshViewInterface;
class QLabel;
class QLineEdit;
class QPushButton;

class RemeshWindowController : public WindowController, public RemeshSheetInterface {
public:
    // A finer grid is refused: its points and triangles grow with the square
    // of the resolution, and regions, outlines and undo snapshots with them.
    static constexpr int kMinResolution = 3;
    static constexpr int kMaxResolution = 256;

    RemeshWindowController();

    void setGlobalRemesh(bool global) override;
    bool getGlobalRemesh() const override { return global_remesh; }
    void setUseLoadLayoutJson(const std::string& path) override { loadLayoutJson = path; }
    const std::string& getLoadLayoutJson() const { return loadLayoutJson; }
    void beginRemeshSheet(QWidget* parent) override;

    void setTitleLabel();
    // Reads the fields, ends the sheet, then remeshes on the main queue.
    void okClick();
    void cancelClick();
    // Names the regions after the layout's pictures and forgets the layout.
    void runRenameAndReassignment();

    // A typed resolution as the remesh takes it: kMinResolution to kMaxResolution.
    static int clampResolution(int value);
    // Where the remesh goes; the main window's mesh view unless replaced.
    void setMeshViewProvider(std::function<MeshViewInterface*()> provider) { meshView_ = std::move(provider); }

    QLabel* titleLabel = nullptr;
    QLineEdit* xResTextField = nullptr;
    QLineEdit* yResTextField = nullptr;
    QPushButton* bgColorWell = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    QWidget* loadWindow() override;
    void windowDidLoad() override { setTitleLabel(); }

private:
    void showColour();

    bool global_remesh = true;
    std::string loadLayoutJson;
    QColor bgColour_{0, 0, 0, 40};
    std::function<MeshViewInterface*()> meshView_;
};
