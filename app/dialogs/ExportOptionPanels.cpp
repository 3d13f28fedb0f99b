/*
 * Builds the export window's option panels and the toolbar's clip button. The base constructor
 * makes each panel's output button, whose title is the only record of the chosen output. Except
 * for FBX, it also makes a resolution field that starts at 512. Each subclass stores that same
 * button under its own field name and lays it out with its extra fields. chooseOutput runs a
 * folder or save panel through the alert service, puts the result in the button title and then
 * calls the handler the export window installed, so Record can be re-evaluated.
 */
#include "app/dialogs/ExportOptionPanels.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "app/dialogs/ExportWindowSupport.h"
#include "app/shell/MainWindowController.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"
#include "platform/ui/windowController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

// An empty type makes a folder chooser, which only the PNG frames panel uses. The FBX panel gets
// no resolution field, so resolutionTextField stays null and resolution() returns nothing for it.
ExportOptionPanel::ExportOptionPanel(const QString& definitionName, const QString& type) : type_(type) {
    setObjectName(definitionName);
    outputBtn = new QPushButton(kUnsetTitle);
    outputBtn->setObjectName(type.isEmpty() ? "folderBtn" : "filenameBtn");
    QObject::connect(outputBtn, &QPushButton::clicked, this, [this] { chooseOutput(); });
    if (type != "fbx") {
        resolutionTextField = new QLineEdit("512");
        resolutionTextField->setObjectName("resolutionTextField");
    }
}

void ExportOptionPanel::resetUI() {
    // Putting back the unset title is what clears the output, because outputPath reads this title
    // back. The panel's other fields keep their values.
    outputBtn->setText(kUnsetTitle);
}

std::string ExportOptionPanel::outputPath() const {
    const QString title = outputBtn->text();
    // The title doubles as the path. The sentinel title maps to an empty string, which hasOutput
    // treats as nothing chosen.
    return title == kUnsetTitle ? std::string() : title.toStdString();
}

std::optional<int> ExportOptionPanel::resolution() const {
    if (resolutionTextField == nullptr) {
        return std::nullopt;
    }
    bool ok = false;
    // The text is trimmed before parsing, so " 512 " gives 512, while "0", "-4" and "12px" give
    // nothing.
    const int value = resolutionTextField->text().trimmed().toInt(&ok);
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return value;
}

void ExportOptionPanel::chooseOutput() {
    WindowController* exportWindow = utilityWindowOf("getExportVideoWindowController");
    QString chosen;
    FilePanelRequest request;
    // The panel sheets on the export window when that window can be found, and on this panel's own
    // window otherwise.
    request.sheetParent = exportWindow != nullptr ? exportWindow->window() : window();
    if (type_.isEmpty()) {
        request.canChooseFiles = false;
        request.canChooseDirectories = true;
        const QStringList folders = alertService().runOpenPanel(request);
        // The open panel returns a list, and only its first entry is used. An empty list leaves
        // chosen empty.
        chosen = folders.isEmpty() ? QString() : folders.front();
    } else {
        request.allowedTypes = {type_};
        chosen = alertService().runSavePanel(request);
        // A save panel may return a name without the extension. When pathHasAllowedType rejects
        // it, the type is appended, e.g. type "gif" turns "/out/run" into "/out/run.gif".
        if (!chosen.isEmpty() && !pathHasAllowedType(chosen, request.allowedTypes)) {
            chosen += "." + type_;
        }
    }
    // A dismissed panel keeps the earlier output and does not call the handler.
    if (chosen.isEmpty()) {
        return;
    }
    outputBtn->setText(chosen);
    if (chosen_) {
        chosen_();
    }
}

namespace {

// Creates a line edit with an object name and default text. The form it is added to reparents it.
QLineEdit* field(const char* name, const char* value) {
    auto* edit = new QLineEdit(value);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* check(const char* name, const char* title, bool on) {
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

} // namespace

ExportPNGFramesViewController::ExportPNGFramesViewController()
    : ExportOptionPanel("ExportPNGFramesViewController", QString()) {
    // folderBtn is the same widget as outputBtn, not a second button. The other subclasses do the
    // same with filenameBtn.
    folderBtn = outputBtn;
    auto* form = new QFormLayout(this);
    form->addRow("Folder:", folderBtn);
    form->addRow("Resolution:", resolutionTextField);
}

ExportPNGSheetViewController::ExportPNGSheetViewController() : ExportOptionPanel("ExportPNGSheetViewController", "png") {
    filenameBtn = outputBtn;
    powersTwoBtn = check("powersTwoBtn", "Power of two size", false);
    maxPerRowTextField = field("maxPerRowTextField", "8");
    paddingTextField = field("paddingTextField", "0");
    auto* form = new QFormLayout(this);
    form->addRow("File:", filenameBtn);
    form->addRow("Resolution:", resolutionTextField);
    form->addRow("Frames per row:", maxPerRowTextField);
    form->addRow("Padding:", paddingTextField);
    form->addRow(powersTwoBtn);
}

ExportGifViewController::ExportGifViewController() : ExportOptionPanel("ExportGifViewController", "gif") {
    filenameBtn = outputBtn;
    ditherBtn = check("ditherBtn", "Dither", false);
    auto* form = new QFormLayout(this);
    form->addRow("File:", filenameBtn);
    form->addRow("Resolution:", resolutionTextField);
    form->addRow(ditherBtn);
}

ExportQTViewController::ExportQTViewController() : ExportOptionPanel("ExportQTViewController", "mov") {
    filenameBtn = outputBtn;
    auto* form = new QFormLayout(this);
    form->addRow("File:", filenameBtn);
    form->addRow("Resolution:", resolutionTextField);
}

ExportFbxViewController::ExportFbxViewController() : ExportOptionPanel("ExportFbxViewController", "fbx") {
    filenameBtn = outputBtn;
    asciiBtn = check("asciiBtn", "ASCII file", false);
    zDeltaText = field("zDeltaText", "0.1");
    scaleText = field("scaleText", "1.0");
    embedTextureBtn = check("embedTextureBtn", "Embed texture", true);
    flipOrderCheck = check("flipOrderCheck", "Flip triangle order", false);
    auto* form = new QFormLayout(this);
    form->addRow("File:", filenameBtn);
    form->addRow("Depth step:", zDeltaText);
    form->addRow("Scale:", scaleText);
    form->addRow(asciiBtn);
    form->addRow(embedTextureBtn);
    form->addRow(flipOrderCheck);
}

AnimClipViewController::AnimClipViewController(QWidget* parent) : QWidget(parent) {
    setObjectName("AnimClipViewController");
    clipBtn = new QPushButton(this);
    clipBtn->setObjectName("clipBtn");
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(clipBtn);
    QObject::connect(clipBtn, &QPushButton::clicked, this, [this] { clipClick(); });
    // The observer is keyed on this widget and removed in the destructor, so the callback never
    // reaches a destroyed button.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_CLIP_CHANGE,
                                    [this](const NotificationCenter::Notification&) { updateUI(); });
    // With no clips, the button stays untitled until the first clip-change notification.
    if (!EngineAppUtilities::getAnimClips().empty()) {
        updateUI();
    }
}

AnimClipViewController::~AnimClipViewController() {
    NotificationCenter::removeObservers(this);
}

void AnimClipViewController::updateUI() {
    clipBtn->setText(QString::fromStdString(EngineAppUtilities::getCurrentClipName()));
}

void AnimClipViewController::clipClick() {
    // The post-process view is hidden before the clip manager is shown. Either step is skipped
    // when its window is not found.
    if (MainWindowController* main = getMainWindowController()) {
        main->showVideoPostProcess(false);
    }
    if (WindowController* clips = utilityWindowOf("getAnimClipManagerWindowController")) {
        clips->showWindow();
    }
}
