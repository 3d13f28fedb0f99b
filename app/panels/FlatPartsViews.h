#pragma once
// The flat part lists of the "Paths", "Guides", "Warps" and "Force Fields"
// tabs: one row per part of the kind with its visibility and its name. The
// chosen row becomes the document's selected part of the kind; the edit
// panel and the animate view follow.

#include "app/panels/MotorPanes.h"
#include "app/panels/PartListView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class PanelAnimateView;

// What one kind of flat list reads and writes in the document.
struct FlatPartKind {
    const char* className;
    // The name column's title ("Path").
    const char* title;
    const char* visibilityGroup;
    // The parts in the manager's order, by name; empty without a manager.
    std::function<std::vector<std::pair<std::string, void*>>()> parts;
    // The part of the name in the manager, or null.
    std::function<void*(const std::string&)> find;
    std::function<void(void*, const std::string&)> setName;
    // The document's selected part of the kind (null: none).
    std::function<void(void*)> setSelected;
};

class FlatPartsView : public PartListView {
public:
    FlatPartsView(const FlatPartKind& kind, PanelAnimateView* animateView, QWidget* parent);
    ~FlatPartsView() override;

protected:
    // A row chosen (or none): the document's selection under the draw lock,
    // then the kind's follow-up.
    void rowsSelected(const std::vector<const PartRow*>& rows) override;
    virtual void selectionFollowUp() {}
    // After a visibility edit.
    virtual void visibilityFollowUp() {}
    // Rebuilds that end with no row selected: a row that was selected goes
    // as a selection change of its own.
    void afterResetDeselecting();
    // Enabled by MAIN_NOTIFY_RIG_MODE_SWITCH, disabled by the edit mode's switch.
    void followEditMode(const char* editModeSwitch);
    // The notification rebuilds the list, queued on the main thread.
    void rebuildOn(const char* notification);

    FlatPartKind kind_;
    PanelAnimateView* animateView_;
    bool hadSelection_ = false;
};

class PathPartsView : public FlatPartsView {
public:
    explicit PathPartsView(PanelAnimateView* animateView, QWidget* parent = nullptr);

protected:
    void selectionFollowUp() override;
    void visibilityFollowUp() override;
};

// A rebuild leaves the document without a selected guide.
class GuidePartsView : public FlatPartsView {
public:
    explicit GuidePartsView(PanelAnimateView* animateView, QWidget* parent = nullptr);
    // Reads the document's selected guide back into the rows (none: rows unchanged).
    void updateGuidesSelection();

protected:
    void selectionFollowUp() override;
    void visibilityFollowUp() override;
    void beforeReset() override;
    void afterReset() override;
};

// A rebuild deselects every row.
class WarpPartsView : public FlatPartsView {
public:
    explicit WarpPartsView(PanelAnimateView* animateView, QWidget* parent = nullptr);

protected:
    void selectionFollowUp() override;
    void beforeReset() override { hadSelection_ = !selectedNames().empty(); }
    void afterReset() override { afterResetDeselecting(); }
};

// A rebuild deselects every row; a selection hands the force field to the
// key and curve panes.
class ForcePartsView : public FlatPartsView {
public:
    ForcePartsView(PanelAnimateView* animateView, TimelineAccess timeline = {}, QWidget* parent = nullptr);
    void doMotorSelection();

protected:
    void selectionFollowUp() override { doMotorSelection(); }
    void beforeReset() override { hadSelection_ = !selectedNames().empty(); }
    void afterReset() override { afterResetDeselecting(); }

private:
    TimelineAccess timeline_;
};
