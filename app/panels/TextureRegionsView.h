#pragma once
// The mesh region list of main mode 0: the regions of the document's mesh
// grid with their triangle counts. Row i is region i of the grid, read afresh
// on every reload; the list keeps no region state of its own. Its selection
// is the selected mesh region of the mode: the mesh view outlines it and the
// region tools act on it. A name is edited in place; one row drags out as
// plain text (the region's name).

#include "app/shell/ShellViewInterfaces.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

class meshGrid;

// Columns "mainData" ("Meshes", the name, editable) and "numTrianglesData"
// ("Triangles", not editable).
class TextureRegionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kNameColumn = 0;
    static constexpr int kTrianglesColumn = 1;

    explicit TextureRegionsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A rename of the edited row's region (see renameRegion); the rows are
    // rebuilt afterwards on the main queue, never inside the edit.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    // One row only: its region's name as plain text; null for several rows.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    // Renames region row to the text without its leading and trailing white
    // space. Refused (false, no undo checkpoint) without a grid or row, for an
    // empty name and for a name another region bears; a name equal to the
    // current one changes nothing and records nothing. An accepted name
    // records one checkpoint of main mode 0 first.
    static bool renameRegion(int row, const QString& text);

    void reloadData();

signals:
    // Sent on the main queue after an edit: the list rebuilds its rows.
    void reloadRequested();

private:
    // The region count as last announced to the views.
    int rows_ = 0;
};

class TextureRegionsView : public QTableView {
    Q_OBJECT
public:
    explicit TextureRegionsView(QWidget* parent = nullptr);
    TextureRegionsModel* regionsModel() const { return model_; }
    void reloadData();
    int selectedRow() const;
    void selectRow(int row);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    TextureRegionsModel* model_;
    bool reloading_ = false;
};

// The list in its scrolling holder, as the main window places it above the
// region tool panels.
class TextureRegionsHolderView : public QWidget, public TextureRegionsViewInterface {
    Q_OBJECT
public:
    explicit TextureRegionsHolderView(QWidget* parent = nullptr);
    TextureRegionsView* getRegionsView() { return regionsView; }

    QWidget* viewWidget() override { return this; }
    void reloadData() override { regionsView->reloadData(); }
    int selectedRow() const override { return regionsView->selectedRow(); }
    void selectRow(int row) override { regionsView->selectRow(row); }
    void setListEnabled(bool enable) override { regionsView->setEnabled(enable); }

private:
    TextureRegionsView* regionsView;
};
