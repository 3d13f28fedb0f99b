#include "app/shell/ShellPanels.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

PanelView::PanelView(const QString& className, const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(className);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(label);
    layout->addStretch(1);
    setMinimumSize(40, 40);
}

void PanelView::placeUI() {
    if (layout() != nullptr) {
        layout()->activate();
    }
}

HolderView::HolderView(const QString& className, QWidget* parent) : QWidget(parent), tabs_(new QTabWidget) {
    setObjectName(className);
    // The shell switches the panels itself; no tab row.
    tabs_->tabBar()->hide();
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    setMinimumSize(40, 40);
}

void HolderView::addHolderView(QWidget* view, const QString& type) {
    tabs_->addTab(view, type);
    // addTab appends, so count minus one is the new page, which also carries its type as the
    // holderType property.
    tabs_->widget(tabs_->count() - 1)->setProperty("holderType", type);
}

void HolderView::setTab(int index) {
    // An out-of-range index, such as -1 from an empty holder, leaves the current page unchanged.
    if (index >= 0 && index < tabs_->count()) {
        tabs_->setCurrentIndex(index);
    }
}

int HolderView::currentTab() const {
    return tabs_->currentIndex();
}

QString HolderView::currentType() const {
    // An empty holder has current index -1 and yields an empty string.
    return tabs_->currentIndex() < 0 ? QString() : tabs_->tabText(tabs_->currentIndex());
}

EmptyTextureRegionsView::EmptyTextureRegionsView() {
    setObjectName("TextureRegionsHolderView");
    setMinimumSize(40, 40);
}

EmptyTextureRegionEditHolder::EmptyTextureRegionEditHolder() : HolderView("TextureRegionEditHolderView") {
    for (const char* type :
         {"texture_region_edit_view", "texture_boundary_remesh_view", "texture_region_sculpt_view"}) {
        addHolderView(new QWidget, type);
    }
}

// With no pages, count minus one is -1, which setTab ignores.
void EmptyMotorEditHolderView::setTopTab() { HolderView::setTab(getTabView()->count() - 1); }

void EmptyMotorEditHolderView::removeTopHolderView() { removeHolderView(getTabView()->count() - 1); }

QWidget* EmptyMotorEditHolderView::getTabSubview(int index) const {
    // getTabView is not const, so this const method finds the tab widget as a child instead.
    return findChild<QTabWidget*>()->widget(index);
}

QWidget* EmptyMotorEditHolderView::getTopTabSubview() const {
    return getTabSubview(findChild<QTabWidget*>()->count() - 1);
}

void EmptyMotorEditHolderView::removeHolderView(int index) {
    // The six base pages stay: the main window holds them for its life.
    if (index >= 6 && index < getTabView()->count()) {
        QWidget* page = getTabView()->widget(index);
        getTabView()->removeTab(index);
        // removeTab does not delete the page, so it is deleted once control returns to the event
        // loop.
        page->deleteLater();
    }
}

void EmptyMotorEditHolderView::enableView(bool enable) {
    getTabView()->setVisible(enable);
}

EmptyPartsView::EmptyPartsView() {
    setObjectName("PartsView");
    setMinimumSize(40, 40);
}

int EmptyRigTabHolder::tabCount() const {
    // getTabView is non-const, so the const override casts away constness to reach it.
    return const_cast<EmptyRigTabHolder*>(this)->getTabView()->count();
}

void EmptyRigTabHolder::removeTabsFrom(int index) {
    QTabWidget* tabs = getTabView();
    // Each removal shifts later pages down, so the same index is removed repeatedly; with 5 pages
    // and index 2, three pages go and two remain.
    while (index >= 0 && tabs->count() > index) {
        QWidget* page = tabs->widget(index);
        tabs->removeTab(index);
        page->deleteLater();
    }
}
