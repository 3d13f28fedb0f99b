/*
 * Keeps a start and end frame for each clip and edits them through a three-column table in a modal
 * dialog. reloadData adds entries for new clips, pulls stored frames back into each clip's range
 * and rebuilds the table. Cell edits come back through itemChanged into setObjectValue, which
 * stores the typed number and schedules a rebuild. The filling_ flag keeps the rebuild's own
 * setItem calls from being taken as edits.
 */
#include "app/dialogs/AnimFrameRangeWindowController.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/ui/mainQueue.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

AnimFrameRangeWindowController::AnimFrameRangeWindowController() : WindowController("AnimFrameRangeWindowController") {}

QWidget* AnimFrameRangeWindowController::loadWindow() {
    auto* dialog = new QDialog;
    dialog->setObjectName(definitionName());
    dialog->setWindowTitle("Animation Frame Ranges");
    auto* layout = new QVBoxLayout(dialog);
    animList = new QTableWidget(0, 3);
    animList->setObjectName("animList");
    animList->setHorizontalHeaderLabels({"Clip", "Start Frame", "End Frame"});
    animList->horizontalHeader()->setStretchLastSection(true);
    animList->verticalHeader()->hide();
    layout->addWidget(animList);
    auto* row = new QHBoxLayout;
    closeButton = new QPushButton("Close");
    closeButton->setObjectName("closeBtn");
    row->addStretch(1);
    row->addWidget(closeButton);
    layout->addLayout(row);
    QObject::connect(closeButton, &QPushButton::clicked, this, [this] { closeBtn(); });
    // itemChanged also fires for every item that reloadTable sets. Those calls are skipped while
    // filling_ is on.
    QObject::connect(animList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) {
            setObjectValue(item->text(), item->column(), item->row());
        }
    });
    return dialog;
}

void AnimFrameRangeWindowController::reloadData() {
    for (const meshAnimClip& clip : EngineAppUtilities::getAnimClips()) {
        const int cs = clip.start_time;
        const int ce = clip.end_time;
        auto found = frame_range_map.find(clip.name);
        // A clip seen for the first time gets its own start and end.
        if (found == frame_range_map.end()) {
            frame_range_map[clip.name] = {cs, ce};
            continue;
        }
        auto& [start, end] = found->second;
        // Each end is clamped on its own. For a clip spanning 10 to 50, a stored (5, 60) becomes
        // (10, 50) and (20, 30) stays. A stored start later than the end, such as (40, 20), is
        // left as it is.
        if (start < cs || start > ce) {
            start = cs;
        }
        if (end < cs || end > ce) {
            end = ce;
        }
    }
    reloadTable();
}

int AnimFrameRangeWindowController::numberOfRows() const {
    return static_cast<int>(EngineAppUtilities::getAnimClips().size());
}

QString AnimFrameRangeWindowController::objectValue(int column, int row) const {
    const std::vector<meshAnimClip>& clips = EngineAppUtilities::getAnimClips();
    if (row < 0 || row >= static_cast<int>(clips.size())) {
        return {};
    }
    const meshAnimClip& clip = clips[static_cast<size_t>(row)];
    const auto found = frame_range_map.find(clip.name);
    switch (column) {
    case kNameColumn:
        return QString::fromStdString(clip.name);
    case kStartColumn:
        // Falls back to the clip's own frames when the map has no entry.
        return QString::number(found != frame_range_map.end() ? found->second.first : clip.start_time);
    case kEndColumn:
        return QString::number(found != frame_range_map.end() ? found->second.second : clip.end_time);
    default:
        return {};
    }
}

void AnimFrameRangeWindowController::setObjectValue(const QString& text, int column, int row) {
    const std::vector<meshAnimClip>& clips = EngineAppUtilities::getAnimClips();
    if ((column != kStartColumn && column != kEndColumn) || row < 0 || row >= static_cast<int>(clips.size())) {
        return;
    }
    const meshAnimClip& clip = clips[static_cast<size_t>(row)];
    auto found = frame_range_map.find(clip.name);
    std::pair<int, int> range =
        found != frame_range_map.end() ? found->second : std::pair<int, int>(clip.start_time, clip.end_time);
    // No clamping here. Typing 999 for a clip spanning 0 to 50 stores 999 until the next
    // reloadData.
    const int frame = stringToInt(text.toStdString());
    (column == kStartColumn ? range.first : range.second) = frame;
    frame_range_map[clip.name] = range;
    // Not from inside the table's own edit.
    MainQueue::async(this, [this] { reloadTable(); });
}

void AnimFrameRangeWindowController::reloadTable() {
    if (animList == nullptr) {
        return;
    }
    // Setting items fires itemChanged; the flag makes the connected handler ignore those calls.
    filling_ = true;
    const int rows = numberOfRows();
    animList->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = kNameColumn; column <= kEndColumn; ++column) {
            // Fresh items on each fill. The name cell is made read-only so only the frame cells
            // can be edited.
            auto* item = new QTableWidgetItem(objectValue(column, row));
            if (column == kNameColumn) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            }
            animList->setItem(row, column, item);
        }
    }
    filling_ = false;
}

void AnimFrameRangeWindowController::runModal() {
    auto* dialog = static_cast<QDialog*>(window());
    // Refills from the map without calling reloadData, so the stored frames are shown unclamped.
    reloadTable();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
}

void AnimFrameRangeWindowController::closeBtn() {
    closeOutWindow();
}

void AnimFrameRangeWindowController::closeOutWindow() {
    // Close ends exec with Rejected; the map already holds every edit, so nothing more is saved.
    static_cast<QDialog*>(window())->done(QDialog::Rejected);
}
