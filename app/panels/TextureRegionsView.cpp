/*
 * Shows the regions of the document's texture mesh grid in a two-column table and lets the user
 * rename them and drag one out. The model caches only the row count, set when it is built and on
 * each reloadData, and reads names and triangle counts from the grid on every data call. The view
 * reloads through a model reset and then reselects the previous row number. Selection changes are
 * posted as MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE; during a reload, a change is posted only
 * when the selection is lost. Every name edit queues a reload on the main queue.
 */
#include "app/panels/TextureRegionsView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QHeaderView>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

// This may return null; every reader here checks for it and treats it as no regions.
meshGrid* documentGrid() { return EngineAppUtilities::getTextureMeshGrid(); }

int regionCount() {
    meshGrid* grid = documentGrid();
    return grid == nullptr ? 0 : static_cast<int>(grid->getEntities().size());
}

} // namespace

// rows_ starts from the grid as it is now; later changes to the grid show only after reloadData.
TextureRegionsModel::TextureRegionsModel(QObject* parent) : QAbstractTableModel(parent), rows_(regionCount()) {}

int TextureRegionsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no child rows.
    return parent.isValid() ? 0 : rows_;
}

int TextureRegionsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TextureRegionsModel::data(const QModelIndex& index, int role) const {
    meshGrid* grid = documentGrid();
    // The grid may have lost regions since the last reload (a remesh queues one).
    if (grid == nullptr || !index.isValid() || index.row() >= static_cast<int>(grid->getEntities().size())) {
        return {};
    }
    const meshGridEntity& region = grid->getEntities()[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == kNameColumn) {
            return QString::fromStdString(region.getName());
        }
        // Any column other than the name shows the triangle count, read fresh from the region.
        return static_cast<int>(region.getTris().size());
    }
    return {};
}

QVariant TextureRegionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section == kNameColumn ? QStringLiteral("Meshes") : QStringLiteral("Triangles");
    }
    if (orientation == Qt::Horizontal && role == Qt::UserRole) {
        return section == kNameColumn ? QStringLiteral("mainData") : QStringLiteral("numTrianglesData");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Every cell can be selected and dragged; only the name cell can be edited.
Qt::ItemFlags TextureRegionsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == kNameColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool TextureRegionsModel::renameRegion(int row, const QString& text) {
    meshGrid* grid = documentGrid();
    // The bounds are checked against the grid itself, not against rows_, since the grid can change
    // between reloads.
    if (grid == nullptr || row < 0 || row >= static_cast<int>(grid->getEntities().size())) {
        return false;
    }
    // Example: "  Arm " is trimmed to "Arm", and if another region is already named "Arm" the
    // rename is refused.
    const std::string name = text.trimmed().toStdString();
    meshGridEntity& region = grid->getEntities()[static_cast<size_t>(row)];
    // Leaving the editor with the name as it was is no edit.
    if (name.empty() || name == region.getName() || grid->countEntitiesWithName(name) > 0) {
        return false;
    }
    // All the refusals are checked before this call, so only an accepted name records a
    // checkpoint.
    EngineAppUtilities::addUndoCheckpoint(0, false, true);
    region.setName(name);
    return true;
}

bool TextureRegionsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != kNameColumn) {
        return false;
    }
    const bool renamed = renameRegion(index.row(), value.toString());
    // A refused name shows the old one again once the rows are rebuilt.
    MainQueue::async(this, [this] { emit reloadRequested(); });
    return renamed;
}

QStringList TextureRegionsModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* TextureRegionsModel::mimeData(const QModelIndexList& indexes) const {
    meshGrid* grid = documentGrid();
    if (grid == nullptr || indexes.isEmpty()) {
        return nullptr;
    }
    const int row = indexes.first().row();
    // With row selection, a drag gives both cells of one row; this passes, while indexes from two
    // rows give no data.
    for (const QModelIndex& index : indexes) {
        if (index.row() != row) {
            return nullptr;
        }
    }
    if (row < 0 || row >= static_cast<int>(grid->getEntities().size())) {
        return nullptr;
    }
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(grid->getEntities()[static_cast<size_t>(row)].getName()));
    return mime;
}

void TextureRegionsModel::reloadData() {
    // The reset brackets the change to rows_, so attached views drop every index and ask again for
    // the count and the cells.
    beginResetModel();
    rows_ = regionCount();
    endResetModel();
}

TextureRegionsView::TextureRegionsView(QWidget* parent) : QTableView(parent), model_(new TextureRegionsModel(this)) {
    setObjectName("TextureRegionsView");
    setModel(model_);
    connect(model_, &TextureRegionsModel::reloadRequested, this, [this] { reloadData(); });
    // Row selection in single mode keeps at most one selected row, which is all that selectedRow
    // reports.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(50);
    horizontalHeader()->setSectionResizeMode(TextureRegionsModel::kNameColumn, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(TextureRegionsModel::kTrianglesColumn, QHeaderView::ResizeToContents);
}

void TextureRegionsView::reloadData() {
    // The row number is kept, not the region, so after the reset the same index is selected again
    // even if a different region now sits there.
    const int kept = selectedRow();
    // The flag silences selectionChanged while the reset clears the selection and the row is
    // reselected, so those steps post nothing.
    reloading_ = true;
    model_->reloadData();
    if (kept >= 0 && kept < model_->rowCount()) {
        QTableView::selectRow(kept);
    }
    reloading_ = false;
    // The selected region is gone (a remesh made fewer regions): say so.
    if (kept >= 0 && selectedRow() < 0) {
        NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE, this);
    }
}

int TextureRegionsView::selectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The first selected row, or -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TextureRegionsView::selectRow(int row) {
    // An out-of-range row clears the selection, which posts a change through selectionChanged when
    // a row had been selected.
    if (row < 0 || row >= model_->rowCount()) {
        clearSelection();
        return;
    }
    QTableView::selectRow(row);
}

void TextureRegionsView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The base call runs first so the view updates its selection painting before observers ask for
    // selectedRow.
    QTableView::selectionChanged(selected, deselected);
    if (!reloading_) {
        NotificationCenter::post(MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE, this);
    }
}

TextureRegionsHolderView::TextureRegionsHolderView(QWidget* parent)
    : QWidget(parent), regionsView(new TextureRegionsView) {
    setObjectName("TextureRegionsHolderView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(regionsView);
    setMinimumSize(40, 40);
}
