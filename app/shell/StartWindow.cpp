/*
 * Builds two sheet windows. The create-project sheet collects a save path and a PNG picture, or
 * the blank choice, on flat path buttons whose title doubles as the chosen value, with kEmptyTitle
 * meaning none. Each choice reruns updateUI, which gates Create. createClick asks the main window
 * to make the project, then records it, closes the sheet and dismisses the splash. The start
 * window lays out the six start choices and a dismiss button whose label and visibility follow
 * dismissCnt_, and it quits through an exit function that can be replaced.
 */
#include "app/shell/StartWindow.h"

#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/SplashScreen.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/sheetDialog.h"
#include "platform/ui/userDefaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A path button: flat, its border shown only while the pointer is over it.
QPushButton* makePathButton(const char* objectName) {
    // Starts on kEmptyTitle, the text that updateUI reads as nothing chosen.
    auto* button = new QPushButton(CreateProjectWindowController::kEmptyTitle);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setStyleSheet("QPushButton { border: 1px solid transparent; padding: 4px; text-align: left; }"
                          "QPushButton:hover { border-color: palette(mid); }");
    return button;
}

} // namespace

// ---- Create-project sheet -------------------------------------------------------------------

QWidget* CreateProjectWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Create New Project");
    auto* layout = new QVBoxLayout(sheet);
    auto* grid = new QGridLayout;
    projDirBtn_ = makePathButton("projDirBtn");
    projImgBtn_ = makePathButton("projImgBtn");
    blankProjCheckbox_ = new QCheckBox("Start with a blank project (no character picture)");
    blankProjCheckbox_->setObjectName("blankProjCheckbox");
    grid->addWidget(new QLabel("Project location:"), 0, 0);
    grid->addWidget(projDirBtn_, 0, 1);
    grid->addWidget(new QLabel("Character picture:"), 1, 0);
    grid->addWidget(projImgBtn_, 1, 1);
    grid->addWidget(blankProjCheckbox_, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    cancelBtn_ = new QPushButton("Cancel");
    cancelBtn_->setObjectName("cancelBtn");
    createBtn_ = new QPushButton("Create");
    createBtn_->setObjectName("createBtn");
    // Create starts disabled yet is the default button, so Enter triggers it only once updateUI
    // has enabled it.
    createBtn_->setEnabled(false);
    createBtn_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(createBtn_);
    layout->addLayout(buttons);
    sheet->resize(520, 170);

    // Each connection uses the controller as its context, so Qt drops it when the controller is
    // destroyed. The toggle handler ignores the new state and simply reruns updateUI.
    QObject::connect(projDirBtn_, &QPushButton::clicked, this, [this] { projDirClick(); });
    QObject::connect(projImgBtn_, &QPushButton::clicked, this, [this] { projImgClick(); });
    QObject::connect(blankProjCheckbox_, &QCheckBox::toggled, this, [this] { blankProjCheck(); });
    QObject::connect(createBtn_, &QPushButton::clicked, this, [this] { createClick(); });
    QObject::connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelClick(); });
    return sheet;
}

void CreateProjectWindowController::initUI() {
    // Does nothing before loadWindow has made the buttons. The blank box keeps its check state.
    if (createBtn_) {
        createBtn_->setEnabled(false);
        projDirBtn_->setText(kEmptyTitle);
        projImgBtn_->setText(kEmptyTitle);
    }
}

void CreateProjectWindowController::beginSheet(QWidget* parent) {
    static_cast<SheetDialog*>(window())->beginSheet(parent, nullptr);
}

void CreateProjectWindowController::endSheet(int code) {
    // Ends the sheet only if its window was built.
    if (isWindowLoaded()) {
        static_cast<SheetDialog*>(window())->endSheet(code);
    }
}

void CreateProjectWindowController::updateUI() {
    if (!createBtn_) {
        return;
    }
    // A path button shows its choice, or the empty title while it has none.
    const bool folderSet = projDirBtn_->text() != kEmptyTitle;
    const bool imgSet = projImgBtn_->text() != kEmptyTitle;
    // For example, a path chosen, the picture still empty and the blank box checked enables
    // Create; unchecking the box disables it again.
    createBtn_->setEnabled(folderSet && (imgSet || blankProjCheckbox_->isChecked()));
}

void CreateProjectWindowController::projDirClick() {
    FilePanelRequest request;
    request.title = "Pick file where project should save to";
    request.prompt = "Save to File";
    request.allowedTypes = QStringList{"vlxProj"};
    request.proposedName = "default.vlxProj";
    request.sheetParent = window();
    QString chosen = alertService().runSavePanel(request);
    // An empty result means nothing was chosen, and the earlier title stays.
    if (chosen.isEmpty()) {
        return;
    }
    // The panel gives the project its folder kind when the name lacks it.
    if (!pathHasAllowedType(chosen, request.allowedTypes)) {
        // For example, a chosen "/work/Hero" becomes "/work/Hero.vlxProj".
        chosen += ".vlxProj";
    }
    projDirBtn_->setText(chosen);
    updateUI();
}

void CreateProjectWindowController::projImgClick() {
    FilePanelRequest request;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.allowedTypes = QStringList{"png"};
    request.sheetParent = window();
    // The request allows a single PNG file, so only the first path is used.
    const QStringList chosen = alertService().runOpenPanel(request);
    if (chosen.isEmpty()) {
        return;
    }
    projImgBtn_->setText(chosen.first());
    updateUI();
}

void CreateProjectWindowController::blankProjCheck() {
    updateUI();
}

void CreateProjectWindowController::createClick() {
    // Checked again because createClick can be called directly, not only from the enabled button.
    if (!createBtn_ || !createBtn_->isEnabled()) {
        return;
    }
    const std::string folder = projDirBtn_->text().toStdString();
    // A checked blank box sends an empty picture path even when a picture was chosen.
    const std::string image = blankProjCheckbox_->isChecked() ? std::string() : projImgBtn_->text().toStdString();
    MainWindowController* mainWindow = getMainWindowController();
    // A project that could not be made (the main window said why) leaves the
    // sheet and the start screen up, to try another place.
    if (mainWindow == nullptr || !mainWindow->createProjectFromPath(folder, image)) {
        return;
    }
    // Reached only after the main window reports success. The sheet closes with confirm, and then
    // the splash window, if the delegate has one, is dismissed.
    RecentDocuments::noteNewRecentDocument(folder);
    endSheet(kSheetConfirm);
    ShellAppDelegate* delegate = shellAppDelegate();
    if (SplashScreenGLController* splash = delegate ? delegate->getSplashScreenWindow() : nullptr) {
        splash->dismissAfterProjectOpened();
    }
}

void CreateProjectWindowController::cancelClick() {
    endSheet(kSheetCancel);
}

// ---- Start window ---------------------------------------------------------------------------

StartScreenWindowController::StartScreenWindowController()
    : WindowController("StartScreenWindowController"), exit_([](int status) { QCoreApplication::exit(status); }) {}

QWidget* StartScreenWindowController::loadWindow() {
    auto* sheet = new SheetDialog(definitionName());
    sheet->setWindowTitle("Vellix");
    auto* layout = new QVBoxLayout(sheet);
    auto* title = new QLabel("<h2>Vellix</h2>");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // buttons and labels are parallel arrays in which entry i of each describes one button, so
    // both must be reordered together. The order here puts Tutorials and Documentation before
    // Samples, unlike the start screen module.
    const std::pair<const char*, void (StartScreenWindowController::*)()> buttons[] = {
        {"createBtn", &StartScreenWindowController::createClick},
        {"openBtn", &StartScreenWindowController::openClick},
        {"runtimeBtn", &StartScreenWindowController::runtimeClick},
        {"tutorialBtn", &StartScreenWindowController::tutorialClick},
        {"docBtn", &StartScreenWindowController::docClick},
        {"samplesBtn", &StartScreenWindowController::samplesClick},
    };
    const char* const labels[] = {"New Project", "Open Project", "Runtimes", "Tutorials", "Documentation", "Samples"};
    auto* row = new QHBoxLayout;
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new QPushButton(labels[i]);
        button->setObjectName(buttons[i].first);
        const auto action = buttons[i].second;
        // The member pointer is captured by value, so each lambda calls its own handler.
        QObject::connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    // Starts as Quit. windowDidLoad then calls updateDismissTitle, which sets the final text and
    // hides the button while the count is 0 or less.
    dismissBtn_ = new QPushButton("Quit");
    dismissBtn_->setObjectName("dismissBtn");
    QObject::connect(dismissBtn_, &QPushButton::clicked, this, [this] { dismissClick(); });
    layout->addWidget(dismissBtn_, 0, Qt::AlignRight);
    return sheet;
}

void StartScreenWindowController::windowDidLoad() {
    QPalette palette = window()->palette();
    // The palette colour fills the background only because autoFillBackground is set next.
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.45f, 0.45f, 0.5f, 1.f));
    window()->setPalette(palette);
    window()->setAutoFillBackground(true);
    updateDismissTitle();
}

void StartScreenWindowController::updateDismissTitle() {
    // Before loadWindow there is no button, and the call does nothing.
    if (!dismissBtn_) {
        return;
    }
    const bool dismissible = dismissCnt_ > 0;
    dismissBtn_->setText(dismissible ? "Dismiss" : "Quit");
    dismissBtn_->setVisible(dismissible);
}

void StartScreenWindowController::dismissClick() {
    // Because the button is hidden at a count of 0 or less, the quit branch is reached only by
    // calling dismissClick directly. It calls exit_, which defaults to QCoreApplication::exit
    // unless setExitFunction replaced it.
    if (dismissCnt_ > 0) {
        doDismiss();
    } else {
        exit_(SplashScreenGLController::kQuitStatus);
    }
}

void StartScreenWindowController::doDismiss() {
    // Menus are re-enabled before the sheet closes; with no main window, only the sheet is ended.
    if (MainWindowController* mainWindow = getMainWindowController()) {
        mainWindow->setAllowMenus(true);
    }
    endSheet(kSheetConfirm);
}

void StartScreenWindowController::endSheet(int code) {
    if (isWindowLoaded()) {
        static_cast<SheetDialog*>(window())->endSheet(code);
    }
}

void StartScreenWindowController::createClick() {
    // Deferred through MainQueue with the controller as context, instead of running inside the
    // click.
    MainQueue::async(this, [this] { StartScreenActions::tryNewProject(window()); });
}

void StartScreenWindowController::openClick() {
    MainQueue::async(this, [this] {
        // tryOpenProject is handed a callback that closes this sheet with confirm.
        StartScreenActions::tryOpenProject(window(), [this] { endSheet(kSheetConfirm); });
    });
}

// Each page button calls openPage directly, without deferral and without closing the sheet.
void StartScreenWindowController::runtimeClick() { StartScreenActions::openPage(StartScreenPages::runtimes); }
void StartScreenWindowController::tutorialClick() { StartScreenActions::openPage(StartScreenPages::tutorials); }
void StartScreenWindowController::docClick() { StartScreenActions::openPage(StartScreenPages::docs); }
void StartScreenWindowController::samplesClick() { StartScreenActions::openPage(StartScreenPages::samples); }

// These getters return null before loadWindow, and QPointer also makes them null once Qt has
// deleted the widget.
QPushButton* CreateProjectWindowController::getProjDirBtn() const { return projDirBtn_; }
QPushButton* CreateProjectWindowController::getProjImgBtn() const { return projImgBtn_; }
QCheckBox* CreateProjectWindowController::getBlankProjCheckbox() const { return blankProjCheckbox_; }
QPushButton* CreateProjectWindowController::getCreateBtn() const { return createBtn_; }
QPushButton* CreateProjectWindowController::getCancelBtn() const { return cancelBtn_; }
QPushButton* StartScreenWindowController::getDismissBtn() const { return dismissBtn_; }
