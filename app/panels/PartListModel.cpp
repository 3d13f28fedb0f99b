/*
 * Adapts a PartListSource to Qt's tree model. Each rebuild takes the source's flat row list and
 * derives from it the top-level rows and a name-to-row map. Every index carries its flat row
 * number as internal id and its position among its siblings as row, and index and parent convert
 * between the two. Cells come from the row name, the document's item visibility or the source. A
 * rename queues a rebuild through the event loop instead of resetting the model during the edit.
 */
#include "app/panels/PartListModel.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <QTimer>

std::optional<std::string> acceptedRename(const std::string& typed, const std::string& currentName,
                                          const std::function<bool(const std::string&)>& isTaken) {
    // Trimmed before the tests: " bone" must not slip past the duplicate test
    // and then be stored as "bone" beside another "bone".
    std::string name = typed;
    trimString(name);
    // Example: with current name "hip", typing "  hip " trims to "hip" and is refused as
    // unchanged; typing "   " trims to empty and is refused.
    if (name.empty() || name == currentName || isTaken(name)) {
        return std::nullopt;
    }
    return name;
}

PartListModel::PartListModel(std::unique_ptr<PartListSource> source, QObject* parent)
    : QAbstractItemModel(parent), source_(std::move(source)), columns_(source_->columns()) {}

PartListModel::~PartListModel() = default;

void PartListModel::reloadData() {
    // Cleared first so a queued timer that fires after this direct reload finds nothing to do.
    reloadQueued_ = false;
    beginResetModel();
    rows_ = source_->buildRows();
    topLevel_.clear();
    rowOfName_.clear();
    // Child lists are not rebuilt here: buildRows already fills each row's children, and only rows
    // with a negative parent become top level.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        rowOfName_.emplace(rows_[static_cast<size_t>(i)].name, i); // the first row of a name wins
        if (rows_[static_cast<size_t>(i)].parent < 0) {
            topLevel_.push_back(i);
        }
    }
    endResetModel();
}

void PartListModel::queueReload() {
    if (reloadQueued_) {
        return;
    }
    reloadQueued_ = true;
    // The zero-delay shot runs once control is back in the event loop. Qt drops it if the model
    // (the context object) is destroyed first, and the flag check skips it when reloadData already
    // ran.
    QTimer::singleShot(0, this, [this] {
        if (reloadQueued_) {
            reloadData();
        }
    });
}

int PartListModel::rowOfName(const std::string& name) const {
    auto found = rowOfName_.find(name);
    return found == rowOfName_.end() ? -1 : found->second;
}

const PartRow* PartListModel::rowAt(const QModelIndex& index) const {
    // Rejects indexes of other models and stale ids, since an index made before a rebuild that
    // shrank rows_ may hold an id past the end.
    if (!index.isValid() || index.model() != this || index.internalId() >= rows_.size()) {
        return nullptr;
    }
    return &rows_[index.internalId()];
}

int PartListModel::positionInParent(int row) const {
    // Siblings are the parent's children list, or topLevel_ for parent -1; the result is -1 when
    // the row is not in that list.
    const int parentRow = rows_[static_cast<size_t>(row)].parent;
    const std::vector<int>& siblings = parentRow < 0 ? topLevel_ : rows_[static_cast<size_t>(parentRow)].children;
    for (int i = 0; i < static_cast<int>(siblings.size()); ++i) {
        if (siblings[static_cast<size_t>(i)] == row) {
            return i;
        }
    }
    return -1;
}

QModelIndex PartListModel::indexOfRow(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return {};
    }
    const int position = positionInParent(row);
    // Example: flat row 7 that is the third child of its parent becomes row 2 in the given column,
    // with internal id 7.
    return position < 0 ? QModelIndex() : createIndex(position, column, static_cast<quintptr>(row));
}

int PartListModel::columnOf(PartColumn kind) const {
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        if (columns_[static_cast<size_t>(i)].first == kind) {
            return i;
        }
    }
    return -1;
}

const std::vector<int>& PartListModel::childrenOf(const QModelIndex& parent) const {
    const PartRow* row = rowAt(parent);
    return row == nullptr ? topLevel_ : row->children;
}

QModelIndex PartListModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 has children, so a cell in any other column is a leaf.
    if (parent.isValid() && parent.column() != 0) {
        return {};
    }
    const std::vector<int>& children = childrenOf(parent);
    if (row < 0 || row >= static_cast<int>(children.size()) || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex PartListModel::parent(const QModelIndex& child) const {
    const PartRow* row = rowAt(child);
    return row == nullptr ? QModelIndex() : indexOfRow(row->parent);
}

int PartListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(childrenOf(parent).size());
}

int PartListModel::columnCount(const QModelIndex&) const { return static_cast<int>(columns_.size()); }

QVariant PartListModel::data(const QModelIndex& index, int role) const {
    const PartRow* row = rowAt(index);
    if (row == nullptr || index.column() >= columnCount()) {
        return {};
    }
    const PartColumn kind = columns_[static_cast<size_t>(index.column())].first;
    // The visibility column is a check box only: it answers CheckStateRole from the document's
    // item visibility under the source's group, and every other role is empty.
    if (kind == PartColumn::Visible) {
        if (role != Qt::CheckStateRole) {
            return {};
        }
        return EngineAppUtilities::isItemVisible(source_->visibilityGroup(), row->name) ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    switch (kind) {
    case PartColumn::MainName:
        return QString::fromStdString(row->name);
    case PartColumn::MotorName:
        return source_->motorName(*row);
    case PartColumn::MotorType:
        return source_->motorType(*row);
    case PartColumn::Visible:
        break;
    }
    return {};
}

bool PartListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PartRow* row = rowAt(index);
    if (row == nullptr || index.column() >= columnCount()) {
        return false;
    }
    const PartColumn kind = columns_[static_cast<size_t>(index.column())].first;
    if (kind == PartColumn::Visible) {
        if (role != Qt::CheckStateRole) {
            return false;
        }
        const bool visible = value.toInt() == Qt::Checked;
        EngineAppUtilities::setItemVisible(source_->visibilityGroup(), row->name, visible);
        // A visibility change touches only this cell, so it emits dataChanged rather than queueing
        // a rebuild.
        emit dataChanged(index, index, {Qt::CheckStateRole});
        source_->visibilityChanged();
        return true;
    }
    if (role != Qt::EditRole) {
        return false;
    }
    // The source decides whether the typed text is accepted and reports whether the document
    // changed; the type column changes nothing.
    const std::string typed = value.toString().toStdString();
    bool changed = false;
    if (kind == PartColumn::MainName) {
        changed = source_->renamePart(*row, typed);
    } else if (kind == PartColumn::MotorName) {
        changed = source_->renameMotor(*row, typed);
    }
    if (changed) {
        // The delegate still holds this index: the rows must outlive the edit.
        queueReload();
    }
    return changed;
}

Qt::ItemFlags PartListModel::flags(const QModelIndex& index) const {
    if (rowAt(index) == nullptr) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The column is in range here because rowAt accepted an index of this model, and index()
    // bounds the column.
    switch (columns_[static_cast<size_t>(index.column())].first) {
    case PartColumn::Visible:
        return result | Qt::ItemIsUserCheckable;
    case PartColumn::MainName:
    case PartColumn::MotorName:
        return result | Qt::ItemIsEditable;
    case PartColumn::MotorType:
        break;
    }
    return result;
}

QVariant PartListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        return {};
    }
    return columns_[static_cast<size_t>(section)].second;
}
