#pragma once
// What the main window and the panels ask of the utility windows that the
// dialog library builds. The delegate hands a window out typed as one of
// these (ShellAppDelegate::utilityWindowAs), null when the program was built
// without it, so the shell and the panels never include the dialog library.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QWidget;

// The remesh sheet: grid resolution and background colour for a remesh of
// the whole image or of the selected region.
class RemeshSheetInterface {
public:
    virtual ~RemeshSheetInterface() = default;
    // True: the whole image ("Remesh Texture"); false: the selected region.
    virtual void setGlobalRemesh(bool global) = 0;
    virtual bool getGlobalRemesh() const = 0;
    // The image packer's layout, consumed by the next whole-image remesh.
    virtual void setUseLoadLayoutJson(const std::string& path) = 0;
    // Window-modal on the parent; OK remeshes through the main window's mesh view.
    virtual void beginRemeshSheet(QWidget* parent) = 0;
};

// The add-region sheet: mesh regions picked by name for the rig.
class AddRegionSheetInterface {
public:
    virtual ~AddRegionSheetInterface() = default;
    virtual void startRender(bool flag) = 0;
    // The names of the selected rows in ascending row order.
    virtual std::vector<std::string> getSelectedMeshes() const = 0;
    // Window-modal on the parent; the completion gets -1002 (OK) or -1001.
    virtual void beginAddRegionSheet(QWidget* parent, std::function<void(int)> completion) = 0;
    // What a click in the preview does: the row of the region under the
    // point, added to the selection with extend; -1 clears the selection.
    virtual void selectRegionRow(int row, bool extend) = 0;
};

// The transform dialog: position, angle (degrees) and scale of the rig
// view's selected region, typed in.
class TransformDialogInterface {
public:
    virtual ~TransformDialogInterface() = default;
    // Fills the fields from the selected region, then shows the sheet on the parent.
    virtual void beginTransformSheet(QWidget* parent) = 0;
};

// The clip manager sheet ("getAnimClipManagerWindowController"): loads,
// creates, duplicates and deletes the document's animation clips.
class AnimClipManagerWindowInterface {
public:
    virtual ~AnimClipManagerWindowInterface() = default;
    // Lists the document's clips again.
    virtual void reloadData() = 0;
    // Window-modal on the parent, until Cancel or a clip change.
    virtual void beginClipManagerSheet(QWidget* parent) = 0;
};

// The frame-range window ("getFrameRangeWindow"): per clip name the start
// and end frame the runtime export writes, kept while a document is loaded.
class FrameRangeWindowInterface {
public:
    virtual ~FrameRangeWindowInterface() = default;
    // Brings every clip's entry into the clip's own range (adding missing ones).
    virtual void reloadData() = 0;
    virtual std::map<std::string, std::pair<int, int>> getFrameRangeMap() const = 0;
    // Forgets every entry: a project was loaded.
    virtual void clearRangeMap() = 0;
    // Application-modal until its Close button.
    virtual void runModal() = 0;
};
