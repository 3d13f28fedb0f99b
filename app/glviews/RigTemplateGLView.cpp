/*
 * Hosts the rig template module in a view that draws straight into itself and wires the module's
 * requests back to this view. Before the module's initGL, beforeInitGL hands it a callbacks object
 * pointing at this view, the parent's tri packages, a texture reload flag and the document rig's
 * root bone. Each request handler is queued on the main queue, runs its file panel without the
 * draw lock, and takes the lock only around the module call. A failed load or save is reported
 * through an alert after the lock is released.
 */
#include "app/glviews/RigTemplateGLView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <mutex>

namespace {

BaseOpenGLRenderView::HostSettings rigTemplateSettings() {
    BaseOpenGLRenderView::HostSettings settings;
    // No off-screen target: the module draws straight into the view.
    settings.initWidth = -1;
    settings.initHeight = -1;
    settings.widgetWheelScale = 55.f;
    settings.rightDragTracksWorldPoint = false;
    settings.additiveOnLeftPress = true;
    return settings;
}

// The panel request shared by load and export: one file of type vlxRig, no folders and no multiple
// selection; export adds its title, prompt and proposed name.
FilePanelRequest templatePanel() {
    FilePanelRequest request;
    request.allowedTypes = QStringList{"vlxRig"};
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    return request;
}

} // namespace

RigTemplateGLView::RigTemplateGLView(QWidget* parentWidget, ModuleFactory factory)
    : BaseOpenGLRenderView("RigTemplateGLView", std::move(factory), rigTemplateSettings(), parentWidget) {}

void RigTemplateGLView::stopDrawing() { setActive(false); }

RigTemplateModuleInterface* RigTemplateGLView::rigTemplate() {
    return dynamic_cast<RigTemplateModuleInterface*>(getStartModule());
}

// Only a rig template module gets set up; any other hosted module is left alone. The view keeps
// its own reference to the callbacks object as well as handing it to the module. The tri packages
// are empty when the parent supplies no link, and the root bone is null when the document has no
// bone composition.
void RigTemplateGLView::beforeInitGL(HostedModule& target) {
    auto* module = dynamic_cast<RigTemplateModuleInterface*>(&target);
    if (!module) {
        return;
    }
    templateCallbacks = std::make_shared<WinRigTemplateCallbacks>(this);
    module->setTemplateCallbacks(templateCallbacks);
    module->setTriPackages(parentLinks.triPackages ? parentLinks.triPackages() : std::vector<AppSideUtil::triPacketData>());
    module->setReloadTexture(true);
    meshBoneComposition* rig = EngineAppUtilities::getBoneComposition();
    module->setRootBone(rig ? rig->getRootBone() : nullptr);
}

void RigTemplateGLView::reportFileFailure(const QString& message, const QString& path) {
    AlertRequest request;
    request.messageText = message;
    request.informativeText = path;
    request.sheetParent = window();
    alertService().runAlert(request);
}

// The open panel runs before the lock is taken, so choosing a file does not hold up drawing.
// loaded stays false when no module is hosted, so that case is also reported as a failure.
void RigTemplateGLView::fileLoad() {
    MainQueue::async(this, [this] {
        const QStringList chosen = alertService().runOpenPanel(templatePanel());
        if (chosen.isEmpty()) {
            return;
        }
        bool loaded = false;
        {
            std::lock_guard<std::timed_mutex> held(*drawLock());
            if (RigTemplateModuleInterface* module = rigTemplate()) {
                loaded = module->loadTemplate(chosen.front().toStdString());
                // A redraw is requested whether or not the load succeeded.
                getStartModule()->requestRedraw();
            }
        }
        if (!loaded) {
            reportFileFailure("The rig template could not be read.", chosen.front());
        }
    });
}

// The same order as loading: the save panel runs outside the lock, and a missing module leaves
// saved false, which is then reported.
void RigTemplateGLView::fileExport() {
    MainQueue::async(this, [this] {
        FilePanelRequest request = templatePanel();
        request.title = "Pick file where Vellix Rig Template should save to";
        request.prompt = "Save to File";
        request.proposedName = "default.vlxRig";
        const QString path = alertService().runSavePanel(request);
        if (path.isEmpty()) {
            return;
        }
        bool saved = false;
        {
            std::lock_guard<std::timed_mutex> held(*drawLock());
            if (RigTemplateModuleInterface* module = rigTemplate()) {
                saved = module->saveTemplate(path.toStdString());
            }
        }
        if (!saved) {
            reportFileFailure("The rig template could not be saved.", path);
        }
    });
}

// The import data is read under this view's lock, which is released before the transfer because
// the rig view takes its own lock. With no module it returns without closing the window. With a
// null root or no transfer link it skips the transfer but still closes the window.
void RigTemplateGLView::fileImport() {
    MainQueue::async(this, [this] {
        meshBone* root = nullptr;
        std::map<std::string, std::vector<std::string>> weightNames;
        {
            std::lock_guard<std::timed_mutex> held(*drawLock());
            RigTemplateModuleInterface* module = rigTemplate();
            if (!module) {
                return;
            }
            root = module->getImportRootBone();
            weightNames = module->getImportWeightNames();
        }
        // The rig view takes its own draw lock for the transfer.
        if (root && parentLinks.runRigImportTransfer) {
            parentLinks.runRigImportTransfer(root, weightNames);
        }
        if (parentLinks.closeOutWindow) {
            parentLinks.closeOutWindow();
        }
    });
}

// Queued like the other requests, so it returns at once; it captures nothing from the view.
void RigTemplateGLView::webBrowse() {
    MainQueue::async(this, [] { alertService().openUrl(QUrl(kRigTemplatePage)); });
}
