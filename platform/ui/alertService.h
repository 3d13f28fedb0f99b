#pragma once
// Alerts, value prompts, open and save panels and URL opening, all through
// one replaceable service so tests never block on a modal window.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <memory>
#include <vector>

class QWidget;

struct AlertRequest {
    QString messageText;
    QString informativeText;
    // First button first; the default service makes the first the default
    // button and a button titled "Cancel" the Escape button.
    QStringList buttons{"OK"};
    // Shown as a sheet (window-modal) of this window; null runs application-modal.
    QWidget* sheetParent = nullptr;
};

struct ValuePromptRequest {
    QString messageText;
    QString informativeText;
    QStringList buttons{"OK", "Cancel"};
    QString proposedValue;
    QWidget* sheetParent = nullptr;
};

struct ValuePromptResult {
    int button = -1;
    QString value;
};

struct FilePanelRequest {
    QString title;
    QString prompt;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Extensions without the dot, matched in either letter case. For folder
    // kinds ("vlxProj", "VlxExport") the panel picks directories.
    QStringList allowedTypes;
    QString directory;
    QString proposedName;
    QWidget* sheetParent = nullptr;
};

class AlertService {
public:
    virtual ~AlertService() = default;
    // The index of the pressed button (0 is the first), -1 when dismissed
    // without a button.
    virtual int runAlert(const AlertRequest& request) = 0;
    virtual ValuePromptResult runValuePrompt(const ValuePromptRequest& request) = 0;
    // The chosen paths; empty when cancelled. A folder chosen for a folder
    // kind is returned whatever its name: the caller checks the kind.
    virtual QStringList runOpenPanel(const FilePanelRequest& request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString runSavePanel(const FilePanelRequest& request) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

// QMessageBox, a small input dialog, QFileDialog and QDesktopServices.
class DialogAlertService : public AlertService {
public:
    int runAlert(const AlertRequest& request) override;
    ValuePromptResult runValuePrompt(const ValuePromptRequest& request) override;
    QStringList runOpenPanel(const FilePanelRequest& request) override;
    QString runSavePanel(const FilePanelRequest& request) override;
    bool openUrl(const QUrl& url) override;
};

// Records every request and answers from queued replies; an alert without a
// queued reply answers its first button, a panel without one is cancelled.
class ScriptedAlertService : public AlertService {
public:
    int runAlert(const AlertRequest& request) override;
    ValuePromptResult runValuePrompt(const ValuePromptRequest& request) override;
    QStringList runOpenPanel(const FilePanelRequest& request) override;
    QString runSavePanel(const FilePanelRequest& request) override;
    bool openUrl(const QUrl& url) override;

    std::deque<int> alertReplies;
    std::deque<ValuePromptResult> promptReplies;
    std::deque<QStringList> openPanelReplies;
    std::deque<QString> savePanelReplies;

    std::vector<AlertRequest> alerts;
    std::vector<ValuePromptRequest> prompts;
    std::vector<FilePanelRequest> openPanels;
    std::vector<FilePanelRequest> savePanels;
    std::vector<QUrl> openedUrls;
};

AlertService& alertService();
// Installs a service and returns the previous one (null: the dialog service).
std::unique_ptr<AlertService> setAlertService(std::unique_ptr<AlertService> service);

// Installs a scripted service for a scope and puts the previous one back.
class ScopedScriptedAlerts {
public:
    ScopedScriptedAlerts();
    ~ScopedScriptedAlerts();
    ScopedScriptedAlerts(const ScopedScriptedAlerts&) = delete;
    ScopedScriptedAlerts& operator=(const ScopedScriptedAlerts&) = delete;
    ScriptedAlertService& operator*() { return *scripted_; }
    ScriptedAlertService* operator->() { return scripted_; }

private:
    ScriptedAlertService* scripted_;
    std::unique_ptr<AlertService> previous_;
};

// True when the path's last component ends in ".<type>" for one of the
// types, in either letter case.
bool pathHasAllowedType(const QString& path, const QStringList& types);
// The folder kinds of this program, chosen as directories by the panels.
bool isFolderType(const QString& type);
