/*
 * Keeps a QStackedWidget of motor panels and a parallel vector of type strings, one entry per
 * page, so index i means the same page in both. addHolderView appends to both and removeHolderView
 * erases from both. Every index-taking method checks the index against the stack's count before
 * using either. Pages whose type is one of the base names get two rules: selecting one calls its
 * placeUI, and removal refuses it. The "top" methods act on the last page pushed, and on an empty
 * stack they do nothing.
 */
#include "app/panels/MotorEditHolderView.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Matched by exact string comparison in isBaseType. Any type not listed here is an editing page:
// it can be removed and is not laid out again when selected.
constexpr const char* kBaseTypes[] = {"BonesTab", "DeformTab", "PathTab", "GuideTab", "WarpTab", "FieldTab"};

} // namespace

MotorEditHolderView::MotorEditHolderView(QWidget* parent) : QWidget(parent), tab_view(new QStackedWidget) {
    setObjectName("MotorEditHolderView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_view);
    setMinimumSize(40, 40);
}

MotorEditHolderView::~MotorEditHolderView() = default;

bool MotorEditHolderView::isBaseType(const std::string& type) {
    for (const char* base : kBaseTypes) {
        if (type == base) {
            return true;
        }
    }
    return false;
}

void MotorEditHolderView::addHolderView(QWidget* panel, const std::string& type) {
    if (panel == nullptr) {
        return;
    }
    panel->setProperty("holderType", QString::fromStdString(type));
    tab_view->addWidget(panel);
    types_.push_back(type);
}

void MotorEditHolderView::setTab(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    tab_view->setCurrentIndex(index);
    if (isBaseType(types_[static_cast<size_t>(index)])) {
        // The cast yields null for a page that does not implement MotorPanelInterface, and the
        // page is then shown without a new layout.
        if (auto* panel = dynamic_cast<MotorPanelInterface*>(tab_view->widget(index))) {
            panel->placeUI();
        }
    }
}

// On an empty stack count() - 1 is -1, which setTab rejects.
void MotorEditHolderView::setTopTab() { setTab(count() - 1); }

QWidget* MotorEditHolderView::getTabSubview(int index) const {
    return index < 0 || index >= count() ? nullptr : tab_view->widget(index);
}

QWidget* MotorEditHolderView::getTopTabSubview() const { return getTabSubview(count() - 1); }

void MotorEditHolderView::removeHolderView(int index) {
    if (index < 0 || index >= count() || isBaseType(types_[static_cast<size_t>(index)])) {
        return;
    }
    QWidget* page = tab_view->widget(index);
    // removeWidget only detaches the page from the stack; the page object still exists until
    // deleteLater runs.
    tab_view->removeWidget(page);
    types_.erase(types_.begin() + index);
    // Its own "Finished Editing" click may be what removes it.
    page->hide();
    // Destruction waits for the event loop, so a handler running on this page finishes before the
    // page is destroyed.
    page->deleteLater();
}

void MotorEditHolderView::removeTopHolderView() { removeHolderView(count() - 1); }

void MotorEditHolderView::enableView(bool enable) { tab_view->setVisible(enable); }

int MotorEditHolderView::count() const { return tab_view->count(); }

int MotorEditHolderView::currentIndex() const { return tab_view->currentIndex(); }

std::string MotorEditHolderView::typeOf(int index) const {
    return index < 0 || index >= count() ? std::string() : types_[static_cast<size_t>(index)];
}
