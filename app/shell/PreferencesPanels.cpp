/*
 * Builds the two preference panes and the window that switches between them; each control reads
 * its value from EngineAppUtilities when the view is filled and writes it back on change. A pane's
 * view is created on the first view() call, which connects the controls and then fills them
 * through awakeFromNib and updateUI. The window controller owns the panes and, on load, puts each
 * pane's view in a stacked widget behind a checkable toolbar action named by the pane's
 * identifier. selectPane and selectedPane both rely on that name and on the stack being built.
 */
#include "app/shell/PreferencesPanels.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "platform/ui/alertService.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// QCoreApplication::translate returns the key itself when no translation is installed for the
// "Preferences" context.
QString localised(const char* key) {
    return QCoreApplication::translate("Preferences", key);
}

// The prompt both limits use: OK changes, anything else does not. The text
// is taken as an integer, 0 when it is not one.
bool promptForLimit(const QString& message, int current, int& entered) {
    ValuePromptRequest request;
    request.messageText = message;
    request.informativeText = QString();
    request.buttons = QStringList{"OK", "Cancel"};
    // The prompt opens with the present limit as decimal text, e.g. 20 becomes "20".
    request.proposedValue = QString::asprintf("%d", current);
    const ValuePromptResult result = alertService().runValuePrompt(request);
    // Button index 0 is the first listed button, "OK".
    if (result.button != 0) {
        return false;
    }
    entered = result.value.trimmed().toInt();
    return true;
}

// A limit below 1 would leave no undo step or no archived version.
void refuseLimit(const QString& what) {
    AlertRequest request;
    request.messageText = QString("The %1 must be at least 1.").arg(what);
    request.informativeText = QString();
    request.buttons = QStringList{"OK"};
    alertService().runAlert(request);
}

// A rate's position in this list is the stored playback speed: updateUI selects entry
// getPlaybackSpeed(), and fpsBtnClick stores the selected index, so "60fps" is 0 and "30fps" is 1.
const char* const kFrameRates[] = {"60fps", "30fps", "20fps", "15fps", "12fps", "10fps"};

} // namespace

// ---- General pane ---------------------------------------------------------------------------

QString PreferencesGeneralViewController::toolbarItemLabel() const { return localised("General"); }

// The theme icon is used when the desktop theme has one; otherwise the style's standard icon is.
QIcon PreferencesGeneralViewController::toolbarItemImage() const {
    return QIcon::fromTheme("preferences-system", QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

// The view is built once; because view_ is a QPointer, it reads null again and the view is rebuilt
// if the widget has been destroyed.
QWidget* PreferencesGeneralViewController::view() {
    if (view_) {
        return view_;
    }
    view_ = new QWidget;
    view_->setObjectName("PreferencesGeneralViewController");
    auto* form = new QFormLayout(view_);
    fpsBtn_ = new QComboBox;
    fpsBtn_->setObjectName("fpsBtn");
    fastRenderBtn_ = new QCheckBox("Fast rendering");
    fastRenderBtn_->setObjectName("fastRenderBtn");
    boneSizeSlider_ = new QSlider(Qt::Horizontal);
    boneSizeSlider_->setObjectName("boneSizeSlider");
    // Slider units are percent of the stored bone size, so 1 to 500 covers sizes 0.01 to 5.0.
    boneSizeSlider_->setRange(1, 500);
    setUndoLevelsBtn_ = new QPushButton;
    setUndoLevelsBtn_->setObjectName("setUndoLevelsBtn");
    backupLimitBtn_ = new QPushButton;
    backupLimitBtn_->setObjectName("backupLimitBtn");
    form->addRow("Playback rate:", fpsBtn_);
    form->addRow(QString(), fastRenderBtn_);
    form->addRow("Bone size (%):", boneSizeSlider_);
    form->addRow("Undo levels:", setUndoLevelsBtn_);
    form->addRow("Backup versions:", backupLimitBtn_);

    // activated and clicked fire only on user action, but valueChanged also fires on setValue,
    // which is why updateUI blocks the slider's signals.
    QObject::connect(fpsBtn_, QOverload<int>::of(&QComboBox::activated), view_, [this] { fpsBtnClick(); });
    QObject::connect(fastRenderBtn_, &QCheckBox::clicked, view_, [this] { fastRenderClick(); });
    // valueChanged fires at each step of a drag, so every step stores and saves the bone size.
    QObject::connect(boneSizeSlider_, &QSlider::valueChanged, view_, [this] { boneSizeClick(); });
    QObject::connect(setUndoLevelsBtn_, &QPushButton::clicked, view_, [this] { setUndoLevelClick(); });
    QObject::connect(backupLimitBtn_, &QPushButton::clicked, view_, [this] { setBackupLimitClick(); });
    // The controls are filled only after the connections exist, and every call returns this same
    // widget.
    awakeFromNib();
    return view_;
}

void PreferencesGeneralViewController::awakeFromNib() {
    updateUI();
}

void PreferencesGeneralViewController::updateUI() {
    // Before view() has run, every control pointer is null.
    if (!view_) {
        return;
    }
    setUndoLevelsBtn_->setText(QString::asprintf("%d", EngineAppUtilities::getUndoStackLimit()));
    backupLimitBtn_->setText(QString::asprintf("%d", EngineAppUtilities::getBackupLimit()));
    // Truncated in single precision, as stored: a size of 0.53 shows 52.
    const float percent = EngineAppUtilities::getBoneSize() * 100.f;
    {
        // Without the blocker, setValue would call boneSizeClick, which would store the truncated
        // value back and save it.
        const QSignalBlocker blocker(boneSizeSlider_);
        boneSizeSlider_->setValue(static_cast<int>(percent));
    }
    {
        const QSignalBlocker blocker(fpsBtn_);
        // The list is cleared before refilling, so repeated updateUI calls do not add the rates
        // again.
        fpsBtn_->clear();
        for (const char* rate : kFrameRates) {
            fpsBtn_->addItem(rate);
        }
        fpsBtn_->setCurrentIndex(EngineAppUtilities::getPlaybackSpeed());
    }
    fastRenderBtn_->setChecked(EngineAppUtilities::getFastRender());
}

void PreferencesGeneralViewController::fpsBtnClick() {
    // E.g. choosing "20fps" stores 2.
    EngineAppUtilities::setPlaybackSpeed(fpsBtn_->currentIndex());
    EngineAppUtilities::savePreferences();
}

void PreferencesGeneralViewController::fastRenderClick() {
    // Not one of the user defaults: it holds until the program quits.
    EngineAppUtilities::setFastRender(fastRenderBtn_->isChecked());
}

void PreferencesGeneralViewController::boneSizeClick() {
    // E.g. a slider value of 75 stores 0.75.
    EngineAppUtilities::setBoneSize(static_cast<float>(boneSizeSlider_->value()) / 100.f);
    EngineAppUtilities::savePreferences();
}

// The order is: prompt, store the limit, save, clear both stacks, refresh the button label. A
// cancelled prompt or a refused limit returns before anything is saved or cleared.
void PreferencesGeneralViewController::setUndoLevelClick() {
    int limit = 0;
    if (!promptForLimit("Set new undo/redo limit (This will clear current undo/redo stack):",
                        EngineAppUtilities::getUndoStackLimit(), limit)) {
        return;
    }
    // The setter returns false for a limit it refuses; non-numeric text reaches it as 0.
    if (!EngineAppUtilities::setUndoStackLimit(limit)) {
        refuseLimit("undo/redo limit");
        return;
    }
    EngineAppUtilities::savePreferences();
    EngineAppUtilities::clearUndoStacks();
    EngineAppUtilities::clearRedoStacks();
    updateUI();
}

// The same sequence as the undo limit, except that no history is cleared.
void PreferencesGeneralViewController::setBackupLimitClick() {
    int limit = 0;
    if (!promptForLimit("Set the maximum number of versions to backup before the first one gets removed:",
                        EngineAppUtilities::getBackupLimit(), limit)) {
        return;
    }
    if (!EngineAppUtilities::setBackupLimit(limit)) {
        refuseLimit("number of versions to back up");
        return;
    }
    EngineAppUtilities::savePreferences();
    updateUI();
}

// ---- Colors pane ----------------------------------------------------------------------------

QString PreferencesColourViewController::toolbarItemLabel() const { return localised("Colors"); }

QIcon PreferencesColourViewController::toolbarItemImage() const {
    return QIcon::fromTheme("preferences-desktop-color", QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
}

// Built once, like the General pane; the well's colour is read from the engine's clear colour each
// time the view is built.
QWidget* PreferencesColourViewController::view() {
    if (view_) {
        return view_;
    }
    view_ = new QWidget;
    view_->setObjectName("PreferencesColourViewController");
    auto* form = new QFormLayout(view_);
    bgColorWell_ = new QToolButton;
    bgColorWell_->setObjectName("bgColorWell");
    bgColorWell_->setFixedSize(64, 24);
    form->addRow("Background colour:", bgColorWell_);
    // fromRgbF expects each component as a fraction from 0 to 1.
    float red = 0.f, green = 0.f, blue = 0.f, alpha = 0.f;
    EngineAppUtilities::getClearColor(red, green, blue, alpha);
    wellColor_ = QColor::fromRgbF(red, green, blue, alpha);
    showWellColor();
    // The dialog allows alpha; a cancelled dialog returns an invalid colour, which changes
    // nothing.
    QObject::connect(bgColorWell_, &QToolButton::clicked, view_, [this] {
        const QColor chosen = QColorDialog::getColor(wellColor_, view_, "Background colour",
                                                     QColorDialog::ShowAlphaChannel);
        if (chosen.isValid()) {
            colorChanged(chosen);
        }
    });
    return view_;
}

// The colour is kept for the well and the dialog's next start, shown, handed to the engine as
// single-precision fractions, then saved.
void PreferencesColourViewController::colorChanged(const QColor& color) {
    wellColor_ = color;
    showWellColor();
    EngineAppUtilities::setClearColor(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                                      static_cast<float>(color.blueF()), static_cast<float>(color.alphaF()));
    EngineAppUtilities::savePreferences();
}

// The well shows its colour through a style sheet; HexArgb puts alpha first, e.g. opaque red is
// "#ffff0000".
void PreferencesColourViewController::showWellColor() {
    if (bgColorWell_) {
        bgColorWell_->setStyleSheet(QString("background-color: %1;").arg(wellColor_.name(QColor::HexArgb)));
    }
}

// ---- Window ---------------------------------------------------------------------------------

PreferencesWindowController::PreferencesWindowController(std::vector<std::unique_ptr<PreferencesPane>> panes,
                                                         const QString& title)
    : WindowController("PreferencesWindowController"), panes_(std::move(panes)), title_(title) {}

// Linear search returning the first pane with that identifier, or null when none matches.
PreferencesPane* PreferencesWindowController::pane(const QString& identifier) const {
    for (const auto& pane : panes_) {
        if (pane->identifier() == identifier) {
            return pane.get();
        }
    }
    return nullptr;
}

// Each pane's view is built here if it was not already. The action group is exclusive, so checking
// one toolbar item unchecks the rest; the action's object name is the pane identifier, which
// selectPane searches for.
QWidget* PreferencesWindowController::loadWindow() {
    auto* window = new QMainWindow;
    window->setWindowTitle(title_);
    auto* toolbar = new QToolBar;
    toolbar->setObjectName("preferencesToolbar");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(toolbar);
    stack_ = new QStackedWidget;
    window->setCentralWidget(stack_);
    auto* group = new QActionGroup(window);
    for (const auto& pane : panes_) {
        stack_->addWidget(pane->view());
        QAction* item = toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        item->setObjectName(pane->identifier());
        item->setCheckable(true);
        group->addAction(item);
        const QString identifier = pane->identifier();
        // The identifier is captured by value so the slot still names the right pane after this
        // loop ends.
        QObject::connect(item, &QAction::triggered, this, [this, identifier] { selectPane(identifier); });
    }
    // The stack shows its first added widget, so checking the first action keeps toolbar and
    // content in step.
    if (!panes_.empty()) {
        toolbar->actions().first()->setChecked(true);
    }
    window->resize(460, 260);
    return window;
}

bool PreferencesWindowController::selectPane(const QString& identifier) {
    PreferencesPane* chosen = pane(identifier);
    if (chosen == nullptr) {
        return false;
    }
    // stack_ is set only inside loadWindow, so window() is called before stack_ is used.
    window();
    stack_->setCurrentWidget(chosen->view());
    // setChecked does not emit triggered, so this does not call selectPane again.
    for (QAction* item : window()->findChildren<QAction*>(identifier)) {
        item->setChecked(true);
    }
    return true;
}

// Empty before the window is loaded, or when the current widget is no pane's view.
QString PreferencesWindowController::selectedPane() const {
    if (!stack_) {
        return QString();
    }
    for (const auto& pane : panes_) {
        if (pane->view() == stack_->currentWidget()) {
            return pane->identifier();
        }
    }
    return QString();
}

// Each getter returns null until the pane's view() has been called.
QComboBox* PreferencesGeneralViewController::getFpsBtn() const { return fpsBtn_; }
QCheckBox* PreferencesGeneralViewController::getFastRenderBtn() const { return fastRenderBtn_; }
QSlider* PreferencesGeneralViewController::getBoneSizeSlider() const { return boneSizeSlider_; }
QPushButton* PreferencesGeneralViewController::getSetUndoLevelsBtn() const { return setUndoLevelsBtn_; }
QPushButton* PreferencesGeneralViewController::getBackupLimitBtn() const { return backupLimitBtn_; }
QToolButton* PreferencesColourViewController::getBgColorWell() const { return bgColorWell_; }
