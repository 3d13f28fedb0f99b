#pragma once
// The frame-range window: per clip the start and end frame the runtime
// export writes, typed into a table. The entries live until the next project
// load; reloadData brings each clip's entry into the clip's own range.

#include "app/shell/DialogInterfaces.h"
#include "platform/ui/windowController.h"

#include <map>
#include <string>
#include <utility>

class QPushButton;
class QTableWidget;

class AnimFrameRangeWindowController : public WindowController, public FrameRangeWindowInterface {
public:
    // Table columns.
    static constexpr int kNameColumn = 0;
    static constexpr int kStartColumn = 1;
    static constexpr int kEndColumn = 2;

    AnimFrameRangeWindowController();

    void reloadData() override;
    std::map<std::string, std::pair<int, int>> getFrameRangeMap() const override { return frame_range_map; }
    void clearRangeMap() override { frame_range_map.clear(); }
    void runModal() override;

    int numberOfRows() const;
    // What a cell shows: the clip's name, or the stored frame (the clip's
    // own frame while nothing is stored).
    QString objectValue(int column, int row) const;
    // A typed start or end frame (0 for text that is no number); other columns change nothing.
    void setObjectValue(const QString& text, int column, int row);
    void closeBtn();

    QTableWidget* animList = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    QWidget* loadWindow() override;

private:
    // Refills the table from the map, without clamping.
    void reloadTable();
    void closeOutWindow();

    std::map<std::string, std::pair<int, int>> frame_range_map;
    bool filling_ = false;
};
