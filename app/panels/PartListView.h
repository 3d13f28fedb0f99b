#pragma once
// The outline of a part list, its scrolling holder and the two lists of this
// folder: the bone tree and the region list of the animate mode.

#include "app/panels/MotorPanes.h"
#include "app/panels/PartListModel.h"

#include <QTreeView>
#include <QWidget>

#include <string>
#include <vector>

class PanelAnimateView;

// An outline over a PartListModel. Across a rebuild the rows selected before
// are selected again by name; restoring writes nothing to the document.
class PartListView : public QTreeView {
    Q_OBJECT
public:
    PartListView(std::unique_ptr<PartListSource> source, bool multipleSelection, QWidget* parent = nullptr);
    ~PartListView() override;

    virtual void reloadData() { model_->reloadData(); }
    // The first row of the name, or null.
    const PartRow* getData(const std::string& name) const;
    PartListModel* partModel() const { return model_; }
    // Expands every row and selects exactly the rows of the names (the
    // selection mirror); the document is not written.
    void selectNames(const std::vector<std::string>& names);
    std::vector<std::string> selectedNames() const;

protected:
    // The user changed the selection: the rows in ascending order.
    virtual void rowsSelected(const std::vector<const PartRow*>&) {}
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // A click below the rows chooses no row.
    void mousePressEvent(QMouseEvent* event) override;
    // Around every rebuild (a model reset): by default the rows selected
    // before are selected again by name, writing nothing to the document.
    virtual void beforeReset() { namesBeforeReset_ = selectedNames(); }
    virtual void afterReset();

private:
    PartListModel* model_;
    std::vector<std::string> namesBeforeReset_;
    bool mirroring_ = false;
};

// The bone tree ("Bones" tab): selecting rows selects their visible bones.
class RigPartsView : public PartListView {
    Q_OBJECT
public:
    explicit RigPartsView(PanelAnimateView* animateView, TimelineAccess timeline = {}, QWidget* parent = nullptr);
    ~RigPartsView() override;
    void reloadData() override;
    // Reads the document's selected bones back into the rows.
    void updateBonesSelection();
    // Derives the selected bone motor and hands the motors of the selected
    // bones to the key and curve panes.
    void doMotorSelection();

protected:
    void rowsSelected(const std::vector<const PartRow*>& rows) override;

private:
    PanelAnimateView* animateView_;
    TimelineAccess timeline_;
};

// The regions of the posed character ("Regions" tab); one row at most is selected.
class RegionPartsView : public PartListView {
    Q_OBJECT
public:
    explicit RegionPartsView(PanelAnimateView* animateView, TimelineAccess timeline = {}, QWidget* parent = nullptr);
    ~RegionPartsView() override;
    void updateRegionSelection();
    // Hands the selected region's motors (deform, image swap, opacity) to
    // the key and curve panes.
    void doMotorSelection();

protected:
    void rowsSelected(const std::vector<const PartRow*>& rows) override;

private:
    PanelAnimateView* animateView_;
    TimelineAccess timeline_;
};

// A scroll area around one list; the list fills the lower nine tenths.
class PartsHolderView : public QWidget {
public:
    PartsHolderView(const QString& className, PartListView* list);
    PartListView* list() const { return list_; }
    void reloadData();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PartListView* list_;
};
