/*
 * A tree view over a PartListModel that keeps its selection by name across rebuilds: names are
 * saved before each model reset and selected again after it. Restoring is flagged as mirroring, so
 * only user changes reach rowsSelected, in flat row order. PartsHolderView parents a list and
 * sizes it to the lower part of its area.
 */
#include "app/panels/PartListView.h"

#include "app/panels/PanelAnimateView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

PartListView::PartListView(std::unique_ptr<PartListSource> source, bool multipleSelection, QWidget* parent)
    : QTreeView(parent), model_(new PartListModel(std::move(source), this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(multipleSelection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    const int visibleColumn = model_->columnOf(PartColumn::Visible);
    // With no name column, the tree decorations fall back to column 0.
    const int treeColumn = std::max(0, model_->columnOf(PartColumn::MainName));
    if (visibleColumn >= 0) {
        header()->resizeSection(visibleColumn, 50);
    }
    // The tree lines and expanders belong to the name column, not the check box.
    setTreePosition(treeColumn);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beforeReset(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { afterReset(); });
}

void PartListView::afterReset() {
    std::vector<std::string> names;
    // Swapped into a local so namesBeforeReset_ is left empty once it has been restored.
    names.swap(namesBeforeReset_);
    selectNames(names);
}

PartListView::~PartListView() = default;

const PartRow* PartListView::getData(const std::string& name) const {
    const int row = model_->rowOfName(name);
    return row < 0 ? nullptr : &model_->rows()[static_cast<size_t>(row)];
}

void PartListView::selectNames(const std::vector<std::string>& names) {
    // While mirroring_ is set, selectionChanged passes the change to Qt but not to rowsSelected,
    // so restoring never writes the document.
    mirroring_ = true;
    // Expanding first makes every restored row visible, including children of collapsed rows.
    expandAll();
    QItemSelection selection;
    for (const std::string& name : names) {
        // rowOfName gives -1 for a name that vanished; indexOfRow turns that into an invalid
        // index, which is skipped.
        const QModelIndex first = model_->indexOfRow(model_->rowOfName(name), 0);
        if (first.isValid()) {
            selection.select(first, first.siblingAtColumn(model_->columnCount() - 1));
        }
    }
    // ClearAndSelect drops every other selected row, so an empty name list clears the selection.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    mirroring_ = false;
}

std::vector<std::string> PartListView::selectedNames() const {
    std::vector<std::string> names;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (const PartRow* row = model_->rowAt(index)) {
            names.push_back(row->name);
        }
    }
    return names;
}

void PartListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (mirroring_) {
        return;
    }
    // In row order (the order rows are shown in, top to bottom).
    std::vector<std::pair<int, const PartRow*>> ordered;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (const PartRow* row = model_->rowAt(index)) {
            // The flat row number is the pointer's offset into rows(). For example, clicking flat
            // row 5 and then adding flat row 2 reports the rows as 2, 5.
            ordered.emplace_back(static_cast<int>(row - model_->rows().data()), row);
        }
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const PartRow*> rows;
    for (const auto& entry : ordered) {
        rows.push_back(entry.second);
    }
    rowsSelected(rows);
}

void PartListView::mousePressEvent(QMouseEvent* event) {
    // A left click on empty space clears the selection and is not passed on to the tree.
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
        return;
    }
    QTreeView::mousePressEvent(event);
}

PartsHolderView::PartsHolderView(const QString& className, PartListView* list) : list_(list) {
    setObjectName(className);
    if (list_ != nullptr) {
        list_->setParent(this);
    }
}

void PartsHolderView::reloadData() {
    if (list_ != nullptr) {
        list_->reloadData();
    }
}

void PartsHolderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (list_ != nullptr) {
        // Example: a 200-pixel-high holder gives the list 180 pixels, placed at y 20.
        const int listHeight = height() * 9 / 10;
        list_->setGeometry(0, height() - listHeight, width(), listHeight);
    }
}
