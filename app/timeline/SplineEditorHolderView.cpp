#include "app/timeline/SplineEditorHolderView.h"

#include "EngineCore/document/keyClipboards.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

SplineEditorHolderView::SplineEditorHolderView(QWidget* parent) : QWidget(parent), motorList_(new QListWidget) {
    setObjectName("SplineEditorHolderView");
    motorList_->setObjectName("motorList");
    motorList_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(motorList_);
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_CLEAR_INTERPS,
                                    [this](const NotificationCenter::Notification&) { clearInterpolateManagers(); });
}

SplineEditorHolderView::~SplineEditorHolderView() {
    NotificationCenter::removeObservers(this);
}

bool SplineEditorHolderView::addInterpolateManager(interpolatorManager* motor) {
    if (motor == nullptr ||
        std::find(interpolate_managers.begin(), interpolate_managers.end(), motor) != interpolate_managers.end()) {
        return false;
    }
    interpolate_managers.push_back(motor);
    // Read while the motor is surely alive; the list never reads it again.
    motorNames_.push_back(EngineAppUtilities::getKnotHolderName(motor));
    return true;
}

void SplineEditorHolderView::createEditorViews() {
    motorList_->clear();
    for (const std::string& name : motorNames_) {
        motorList_->addItem(QString::fromStdString(name));
    }
    refreshEditorViews();
}

void SplineEditorHolderView::highlightSelectedMotor(const std::string& motorName) {
    highlighted_ = motorName;
    refreshEditorViews();
}

void SplineEditorHolderView::refreshEditorViews() {
    for (int i = 0; i < motorList_->count(); ++i) {
        QListWidgetItem* item = motorList_->item(i);
        QFont font = item->font();
        font.setBold(!highlighted_.empty() && item->text().toStdString() == highlighted_);
        item->setFont(font);
    }
}

void SplineEditorHolderView::clearInterpolateManagers() {
    interpolate_managers.clear();
    motorNames_.clear();
    motorList_->clear();
}

void SplineEditorHolderView::disableView(bool disable) {
    setEnabled(!disable);
}
