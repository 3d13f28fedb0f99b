/*
 * Implements the alert service in three parts: a dialog-backed service built on Qt widgets, a
 * scripted service that records each request and answers from queued replies, and one process-wide
 * slot holding whichever service is installed. alertService() fills an empty slot with a dialog
 * service on first use, and setAlertService swaps in a new service and hands back the old one.
 * ScopedScriptedAlerts uses that swap in its constructor and reverses it in its destructor, so
 * nested scopes restore in reverse order. Both file panels share applyCommon for title, prompt,
 * start directory and modality, and choosesFolders decides between directory mode and file mode.
 */
#include "platform/ui/alertService.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the slot exists from first use; it stays empty until alertService()
// or setAlertService() fills it.
std::unique_ptr<AlertService>& installedService() {
    static std::unique_ptr<AlertService> service;
    return service;
}

QString nameFilter(const QStringList& types) {
    if (types.isEmpty()) {
        return QString();
    }
    QStringList patterns;
    for (const QString& type : types) {
        patterns << "*." + type.toLower() << "*." + type.toUpper();
        // A mixed-case type such as "PnG" is also listed in its own spelling, beyond the all-lower
        // and all-upper forms.
        if (type != type.toLower() && type != type.toUpper()) {
            patterns << "*." + type;
        }
    }
    return QString("(%1)").arg(patterns.join(' '));
}

// Directory mode is used when directories are explicitly allowed or when any allowed type is a
// folder kind; an empty type list without canChooseDirectories gives false.
bool choosesFolders(const FilePanelRequest& request) {
    if (request.canChooseDirectories) {
        return true;
    }
    for (const QString& type : request.allowedTypes) {
        if (isFolderType(type)) {
            return true;
        }
    }
    return false;
}

// An empty prompt keeps the dialog's own accept label, and an empty directory leaves the starting
// folder to Qt; a sheet parent makes the panel window-modal.
void applyCommon(QFileDialog& dialog, const FilePanelRequest& request) {
    dialog.setWindowTitle(request.title);
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
    if (!request.directory.isEmpty()) {
        dialog.setDirectory(request.directory);
    }
    if (request.sheetParent != nullptr) {
        dialog.setWindowModality(Qt::WindowModal);
    }
}

} // namespace

// Compares case-insensitively, so "VLXPROJ" counts as a folder kind as well.
bool isFolderType(const QString& type) {
    return type.compare("vlxProj", Qt::CaseInsensitive) == 0 || type.compare("VlxExport", Qt::CaseInsensitive) == 0;
}

// With an empty types list nothing matches and the result is false.
bool pathHasAllowedType(const QString& path, const QStringList& types) {
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty()) {
        // A path ending in a separator has an empty file name, so the containing folder's name is
        // used: "/a/b.vlxProj/" is checked as "b.vlxProj".
        name = QFileInfo(QFileInfo(path).path()).fileName();
    }
    for (const QString& type : types) {
        if (name.endsWith("." + type, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Each button is added with ActionRole and its pointer is kept in order, so the clicked button
// maps back to its request index; a click on no listed button gives -1.
int DialogAlertService::runAlert(const AlertRequest& request) {
    QMessageBox box(request.sheetParent);
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    if (request.sheetParent != nullptr) {
        box.setWindowModality(Qt::WindowModal);
    }
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* button = box.addButton(request.buttons[i], QMessageBox::ActionRole);
        buttons.push_back(button);
        if (i == 0) {
            box.setDefaultButton(button);
        }
        if (request.buttons[i].compare("Cancel", Qt::CaseInsensitive) == 0) {
            // When several buttons are titled Cancel, the last one becomes the Escape button
            // because each match replaces the earlier one.
            box.setEscapeButton(button);
        }
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Builds a small dialog holding the labels, a line edit with the proposed value, and the buttons;
// the widgets are owned by the dialog through its layout.
ValuePromptResult DialogAlertService::runValuePrompt(const ValuePromptRequest& request) {
    QDialog dialog(request.sheetParent);
    if (request.sheetParent != nullptr) {
        dialog.setWindowModality(Qt::WindowModal);
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(request.messageText));
    if (!request.informativeText.isEmpty()) {
        layout->addWidget(new QLabel(request.informativeText));
    }
    auto* field = new QLineEdit(request.proposedValue);
    layout->addWidget(field);
    auto* box = new QDialogButtonBox;
    layout->addWidget(box);
    ValuePromptResult result;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QPushButton* button = box->addButton(request.buttons[i], QDialogButtonBox::ActionRole);
        if (i == 0) {
            button->setDefault(true);
        }
        // The lambda captures the dialog and result by reference; this is only valid because
        // exec() blocks until the dialog closes inside this function.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &result, i]() {
            result.button = i;
            dialog.accept();
        });
    }
    dialog.exec();
    // The text is read whatever ends the dialog, so a cancel or a close returns the edited value
    // too; closing without a button leaves button at its default of -1.
    result.value = field->text();
    return result;
}

// In folder mode the type filter and allowsMultipleSelection are ignored and a single directory is
// chosen; a rejected panel returns an empty list.
QStringList DialogAlertService::runOpenPanel(const FilePanelRequest& request) {
    QFileDialog dialog(request.sheetParent);
    applyCommon(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const bool folders = choosesFolders(request);
    if (folders) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.allowedTypes.isEmpty()) {
            dialog.setNameFilter(nameFilter(request.allowedTypes));
        }
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // A folder of another kind is handed back as chosen: the caller tells the
    // user why it is refused rather than the choice vanishing.
    return dialog.selectedFiles();
}

// The proposed name is preselected, and the type filter is skipped when a folder kind is
// requested; a rejected panel or an empty selection gives an empty string.
QString DialogAlertService::runSavePanel(const FilePanelRequest& request) {
    QFileDialog dialog(request.sheetParent);
    applyCommon(dialog, request);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.proposedName.isEmpty()) {
        dialog.selectFile(request.proposedName);
    }
    if (!choosesFolders(request) && !request.allowedTypes.isEmpty()) {
        dialog.setNameFilter(nameFilter(request.allowedTypes));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().first();
}

bool DialogAlertService::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

namespace {

// The next queued reply, or the fallback when none is queued.
template <class T>
T takeReply(std::deque<T>& replies, T fallback) {
    // Each call consumes only the front reply, so queued replies answer requests in the order the
    // requests arrive.
    if (replies.empty()) {
        return fallback;
    }
    T reply = std::move(replies.front());
    replies.pop_front();
    return reply;
}

} // namespace

// The request is recorded before answering so tests can inspect it even when no reply is queued;
// the fallback is the first button, or -1 when there are no buttons.
int ScriptedAlertService::runAlert(const AlertRequest& request) {
    alerts.push_back(request);
    return takeReply(alertReplies, request.buttons.isEmpty() ? -1 : 0);
}

ValuePromptResult ScriptedAlertService::runValuePrompt(const ValuePromptRequest& request) {
    prompts.push_back(request);
    // Without a queued reply the first button is pressed and the proposed value comes back
    // unchanged.
    return takeReply(promptReplies, ValuePromptResult{0, request.proposedValue});
}

QStringList ScriptedAlertService::runOpenPanel(const FilePanelRequest& request) {
    openPanels.push_back(request);
    return takeReply(openPanelReplies, QStringList());
}

QString ScriptedAlertService::runSavePanel(const FilePanelRequest& request) {
    savePanels.push_back(request);
    return takeReply(savePanelReplies, QString());
}

// Only records the URL and reports success; nothing is opened.
bool ScriptedAlertService::openUrl(const QUrl& url) {
    openedUrls.push_back(url);
    return true;
}

// The returned reference stays valid only until setAlertService() replaces the installed service.
AlertService& alertService() {
    std::unique_ptr<AlertService>& service = installedService();
    if (!service) {
        service = std::make_unique<DialogAlertService>();
    }
    return *service;
}

std::unique_ptr<AlertService> setAlertService(std::unique_ptr<AlertService> service) {
    // Moving out of the slot empties it first; installing null leaves it empty, so the next
    // alertService() call creates a fresh dialog service.
    std::unique_ptr<AlertService> previous = std::move(installedService());
    installedService() = std::move(service);
    return previous;
}

ScopedScriptedAlerts::ScopedScriptedAlerts() {
    auto scripted = std::make_unique<ScriptedAlertService>();
    // The raw pointer is taken before ownership moves into the slot and stays usable only while
    // that service remains installed.
    scripted_ = scripted.get();
    previous_ = setAlertService(std::move(scripted));
}

ScopedScriptedAlerts::~ScopedScriptedAlerts() {
    // Putting the previous service back destroys the scripted one, so references obtained through
    // operator* must not outlive this object.
    setAlertService(std::move(previous_));
}
