#pragma once
// One item model for every name-keyed part list (bones, regions, paths,
// guides, warps, force fields and the rig-mode lists). A source adapter per
// kind builds the rows from the document and answers the cells; the model
// keeps the rows, a name-to-row map made at each rebuild and the queued
// rebuild that follows an edit. Rows hold plain pointers into the document:
// they are valid only until the next rebuild, which is always a model reset.

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One part of the document as a row: its name (the key), the engine object
// (not owned), the parent row (-1 for the top level) and its child rows in order.
struct PartRow {
    std::string name;
    void* object = nullptr;
    int parent = -1;
    std::vector<int> children;
};

// What a cell of a part list is.
enum class PartColumn { Visible, MainName, MotorName, MotorType };

// The rename rule every list shares: the typed text is trimmed first, then it
// must not be empty, must differ from the current name and must not be taken
// by another part of the kind. The accepted (trimmed) name, or nothing.
std::optional<std::string> acceptedRename(const std::string& typed, const std::string& currentName,
                                          const std::function<bool(const std::string&)>& isTaken);

// The kind-specific half of a list.
class PartListSource {
public:
    virtual ~PartListSource() = default;
    // The rows in document order; rows[i].children index into the same list.
    // Empty without a source (no rig, no character, no manager).
    virtual std::vector<PartRow> buildRows() = 0;
    // The columns in order, with their header titles.
    virtual std::vector<std::pair<PartColumn, QString>> columns() const = 0;
    // The visibility group of the document's item visibility.
    virtual std::string visibilityGroup() const = 0;
    // A text cell ("mainData" is the row's name; the motor columns come from here).
    virtual QString motorName(const PartRow&) const { return {}; }
    virtual QString motorType(const PartRow&) const { return {}; }
    // Renames; true when something changed (the list is then rebuilt).
    virtual bool renamePart(const PartRow& row, const std::string& typed) = 0;
    virtual bool renameMotor(const PartRow&, const std::string&) { return false; }
    // After a visibility edit (a notification, a call to the animate view).
    virtual void visibilityChanged() {}
};

class PartListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit PartListModel(std::unique_ptr<PartListSource> source, QObject* parent = nullptr);
    ~PartListModel() override;

    // Rebuilds every row from the document (a model reset).
    void reloadData();
    // Edits never rebuild while the view is inside them: the rebuild runs
    // from the event loop, once however many edits asked for it.
    void queueReload();
    bool reloadQueued() const { return reloadQueued_; }

    // The first row of the name, or -1 (the name-to-row map of the last rebuild).
    int rowOfName(const std::string& name) const;
    const std::vector<PartRow>& rows() const { return rows_; }
    const PartRow* rowAt(const QModelIndex& index) const;
    QModelIndex indexOfRow(int row, int column = 0) const;
    PartListSource* source() const { return source_.get(); }
    int columnOf(PartColumn kind) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<int>& childrenOf(const QModelIndex& parent) const;
    int positionInParent(int row) const;

    std::unique_ptr<PartListSource> source_;
    std::vector<std::pair<PartColumn, QString>> columns_;
    std::vector<PartRow> rows_;
    std::vector<int> topLevel_;
    std::unordered_map<std::string, int> rowOfName_;
    bool reloadQueued_ = false;
};
