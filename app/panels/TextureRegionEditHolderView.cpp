/*
 * Builds the three region tool panels of the texture mesh mode and the holder that shows one of
 * them at a time in a stacked widget with no tab bar. Each panel keeps a const reference to the
 * holder's MeshPanelHost and turns clicks into calls on the mesh view or into host callbacks,
 * after a prompt where one is needed. The host_ member is set before the panels are built in the
 * holder's constructor, so their references are valid when they are made. The region tools panel
 * enables its buttons from the region-list selection, which it learns through a NotificationCenter
 * observer.
 */
#include "app/panels/TextureRegionEditHolderView.h"

#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The panel buttons get one fixed 180 by 50 size so the columns line up; the button has no parent
// until a layout adds it and takes ownership.
QPushButton* makePanelButton(const char* title, const char* tip, const char* objectName) {
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setFixedSize(180, 50);
    return button;
}

// An empty sheetParent callback gives a null parent instead of throwing std::bad_function_call,
// and the prompt then opens without a sheet window.
QWidget* parentFor(const MeshPanelHost& host) { return host.sheetParent ? host.sheetParent() : nullptr; }

MeshViewInterface* meshViewOf(const MeshPanelHost& host) { return host.meshView ? host.meshView() : nullptr; }

// Host callbacks may be left empty; the step is then skipped rather than throwing.
void call(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

} // namespace

// ---- Region tools ---------------------------------------------------------------

TextureRegionEditView::TextureRegionEditView(const MeshPanelHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName("TextureRegionEditView");
    growBtn = makePanelButton("Grow", "Grows the region outwards.", "growBtn");
    subdivideBtn = makePanelButton("Subdivide", "Subdivide the mesh for more resolution.", "subdivideBtn");
    sculptBtn = makePanelButton("Sculpt", "Add or remove triangles from mesh.", "sculptBtn");
    localRemeshBtn = makePanelButton("Region Remesh", "Remesh the selected region.", "localRemeshBtn");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // The buttons start disabled and are only enabled by regionSelectionChange once a row is
    // selected.
    for (QPushButton* button : {growBtn, subdivideBtn, sculptBtn, localRemeshBtn}) {
        button->setEnabled(false);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    connect(growBtn, &QPushButton::clicked, this, [this] { growClick(); });
    connect(subdivideBtn, &QPushButton::clicked, this, [this] { subdivideClick(); });
    connect(sculptBtn, &QPushButton::clicked, this, [this] { sculptClick(); });
    connect(localRemeshBtn, &QPushButton::clicked, this, [this] { localRemeshClick(); });
    // The lambda captures this, so the destructor must remove the observer before the panel goes
    // away.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_TEXTURE_REGION_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) { regionSelectionChange(); });
}

TextureRegionEditView::~TextureRegionEditView() {
    NotificationCenter::removeObservers(this);
}

// Activating the layout at once gives the buttons their geometry right after the holder switches
// to this page, without waiting for the next event loop pass.
void TextureRegionEditView::placeUI() {
    if (layout() != nullptr) {
        layout()->activate();
    }
}

void TextureRegionEditView::regionSelectionChange() {
    // The list is missing both when the callback is empty and when it returns null; either case
    // counts as no selection and disables every button.
    TextureRegionsViewInterface* list = host_.regionList ? host_.regionList() : nullptr;
    const bool selected = list != nullptr && list->selectedRow() >= 0;
    for (QPushButton* button : {growBtn, subdivideBtn, sculptBtn, localRemeshBtn}) {
        button->setEnabled(selected);
    }
}

int TextureRegionEditView::parseGrowCount(const QString& text) {
    bool ok = false;
    // Parsing as qlonglong lets a large count such as "5000000000" still parse and be clamped to
    // kMaxGrowSteps. A number past the qlonglong range, or text such as "1.5", fails and gives 0.
    const qlonglong count = text.trimmed().toLongLong(&ok);
    if (!ok || count < 1) {
        return 0;
    }
    // Examples: " 12 " gives 12, "-3" and "abc" give 0, "250" gives 100.
    return count > kMaxGrowSteps ? kMaxGrowSteps : static_cast<int>(count);
}

void TextureRegionEditView::growClick() {
    ValuePromptRequest request;
    request.messageText = "Grow the selected region";
    request.informativeText = QString("Number of growth steps (1 to %1):").arg(kMaxGrowSteps);
    request.proposedValue = "1";
    request.sheetParent = parentFor(host_);
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Only button 0 (the prompt's confirm button) goes on; any other button leaves the grid
    // untouched.
    if (result.button != 0) {
        return;
    }
    const int count = parseGrowCount(result.value);
    MeshViewInterface* view = meshViewOf(host_);
    // Nothing to grow records no checkpoint: the view is not asked at all.
    if (count == 0 || view == nullptr) {
        return;
    }
    view->growSelectedRegion(count);
    // The reload runs only after a real grow, so the Triangles column of the region list shows the
    // new count.
    call(host_.reloadRegionsDisplayTables);
}

void TextureRegionEditView::subdivideClick() {
    AlertRequest request;
    request.messageText = "Subdivide the selected region?";
    request.informativeText = "Every triangle of the region is split in four.";
    request.buttons = {"OK", "Cancel"};
    request.sheetParent = parentFor(host_);
    // Button 0 is "OK"; "Cancel" or any other result returns without subdividing.
    if (alertService().runAlert(request) != 0) {
        return;
    }
    // Without a mesh view, nothing is subdivided and the tables are not reloaded.
    if (MeshViewInterface* view = meshViewOf(host_)) {
        view->subdivideSelectedRegion();
        call(host_.reloadRegionsDisplayTables);
    }
}

// The host switches the mesh mode; this panel changes no state itself.
void TextureRegionEditView::sculptClick() { call(host_.switchTextureSculptMeshMode); }

void TextureRegionEditView::localRemeshClick() { call(host_.openRegionRemeshSheet); }

// ---- Boundary remesh ------------------------------------------------------------

TextureBoundaryRemeshView::TextureBoundaryRemeshView(const MeshPanelHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName("TextureBoundaryRemeshView");
    instructLabel = new QLabel("Click and drag to draw out boundary regions for remeshing.");
    instructLabel->setObjectName("instructLabel");
    instructLabel->setWordWrap(true);
    remeshBtn = makePanelButton("Remesh", "Remesh the texture.", "remeshBtn");
    cancelBtn = makePanelButton("Cancel", "Cancel this operation.", "cancelBtn");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(instructLabel);
    layout->addWidget(remeshBtn);
    layout->addWidget(cancelBtn);
    layout->addStretch(1);
    connect(remeshBtn, &QPushButton::clicked, this, [this] { remeshClick(); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelClick(); });
}

// The normal mode is restored even when there is no mesh view, so the panel can be left either
// way.
void TextureBoundaryRemeshView::remeshClick() {
    if (MeshViewInterface* view = meshViewOf(host_)) {
        view->remeshWithSelectedRegionTris();
    }
    call(host_.restoreNormalTextureMeshMode);
}

// Cancel only restores the normal mode and leaves the drawn boundary regions to the mesh view.
void TextureBoundaryRemeshView::cancelClick() { call(host_.restoreNormalTextureMeshMode); }

// ---- Sculpt -----------------------------------------------------------------------

TextureRegionSculptView::TextureRegionSculptView(const MeshPanelHost& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName("TextureRegionSculptView");
    radiusLabel = new QLabel("Radius:");
    radiusSlider = new QSlider(Qt::Horizontal);
    radiusSlider->setObjectName("radiusSlider");
    // With kRadiusScale, slider 30 gives 0.3 x 0.025 = 0.0075 and slider 100 gives 0.025.
    radiusSlider->setRange(30, 100);
    // Set before the valueChanged connection below, so building the panel sends no radius to the
    // mesh view.
    radiusSlider->setValue(30);
    radiusSlider->setFixedWidth(150);
    sculptModeControl = new QButtonGroup(this);
    // Exclusive, so exactly one of Add (id 0) and Remove (id 1) stays checked; the ids are what
    // sculptModeClick receives.
    sculptModeControl->setExclusive(true);
    auto* segments = new QWidget;
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const char* titles[2] = {"Add", "Remove"};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QToolButton;
        segment->setText(titles[i]);
        segment->setCheckable(true);
        segment->setChecked(i == 0);
        segment->setFixedWidth(96);
        sculptModeControl->addButton(segment, i);
        row->addWidget(segment);
    }
    doneBtn = new QPushButton("Finished Sculpting");
    doneBtn->setObjectName("doneBtn");
    doneBtn->setFixedSize(156, 45);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // The casts give the initializer list one element type, QWidget*, since its entries have
    // different types.
    for (QWidget* control : {static_cast<QWidget*>(radiusLabel), static_cast<QWidget*>(radiusSlider), segments,
                             static_cast<QWidget*>(doneBtn)}) {
        layout->addWidget(control, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    connect(radiusSlider, &QSlider::valueChanged, this, [this](int value) { radiusValueChanged(value); });
    // idClicked fires only on user clicks and not on setChecked, so doneBtnClick's reset does not
    // reach sculptModeClick.
    connect(sculptModeControl, &QButtonGroup::idClicked, this, [this](int id) { sculptModeClick(id); });
    connect(doneBtn, &QPushButton::clicked, this, [this] { doneBtnClick(); });
}

void TextureRegionSculptView::radiusValueChanged(int value) {
    // Example: slider 50 gives 0.5 x 0.025 = 0.0125.
    if (MeshViewInterface* view = meshViewOf(host_)) {
        view->setTrackCircleRadius(radiusForSliderValue(value));
    }
}

void TextureRegionSculptView::sculptModeClick(int segment) {
    MeshViewInterface* view = meshViewOf(host_);
    // Ids other than 0 and 1 are ignored, as are clicks made while there is no mesh view.
    if (view == nullptr || (segment != 0 && segment != 1)) {
        return;
    }
    view->setMeshMode(segment == 0 ? 2 : 3);
}

void TextureRegionSculptView::doneBtnClick() {
    // The Add segment is reset for the next session without telling the mesh view, because
    // setChecked emits no idClicked. The host then restores the normal mode.
    sculptModeControl->button(0)->setChecked(true);
    call(host_.restoreNormalTextureMeshMode);
}

// ---- Holder -------------------------------------------------------------------------

TextureRegionEditHolderView::TextureRegionEditHolderView(MeshPanelHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), tab_view(new QStackedWidget) {
    setObjectName("TextureRegionEditHolderView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stack has no tab bar; pages are switched only through setTab.
    layout->addWidget(tab_view);
    setMinimumSize(40, 40);
    // The panels are created without a parent; adding them to the stack reparents them, so the
    // holder owns them.
    editView_ = new TextureRegionEditView(host_);
    boundaryView_ = new TextureBoundaryRemeshView(host_);
    sculptView_ = new TextureRegionSculptView(host_);
    // The order of these calls fixes the tab indices: 0 region tools, 1 boundary remesh, 2 sculpt.
    addHolderView(editView_, "texture_region_edit_view");
    addHolderView(boundaryView_, "texture_boundary_remesh_view");
    addHolderView(sculptView_, "texture_region_sculpt_view");
    tab_view->setCurrentIndex(0);
}

void TextureRegionEditHolderView::addHolderView(QWidget* view, const QString& type) {
    // Stored as a dynamic Qt property, readable later with property("holderType").
    view->setProperty("holderType", type);
    tab_view->addWidget(view);
}

void TextureRegionEditHolderView::setTab(int index) {
    // Out-of-range indices are ignored; with three pages, 3 or -1 leaves the current page showing.
    if (index < 0 || index >= tab_view->count()) {
        return;
    }
    tab_view->setCurrentIndex(index);
    placeUI();
}

int TextureRegionEditHolderView::currentTab() const { return tab_view->currentIndex(); }

void TextureRegionEditHolderView::placeUI() {
    // Only the region tools page does any layout work in its placeUI, so the other pages are not
    // asked.
    if (tab_view->currentWidget() == editView_) {
        editView_->placeUI();
    }
}
