#pragma once
// The host of the rig template module. Before the module's initGL it hands
// the module its requests object (WinRigTemplateCallbacks), the rig view's
// regions, a texture reload and the document rig's root bone. The module's
// requests (load, export, import, the documentation page) run queued on the
// GUI thread after the event that made them, file panels outside the draw
// lock.
#include "app/glviews/BaseOpenGLRenderView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RigTemplateGLView : public BaseOpenGLRenderView {
public:
    // What the owning window provides: the rig view's regions, the rig view's
    // import of a template (its root bone and, per bone name, region names),
    // and closing the window.
    struct ParentLinks {
        std::function<std::vector<AppSideUtil::triPacketData>()> triPackages;
        std::function<void(meshBone*, const std::map<std::string, std::vector<std::string>>&)> runRigImportTransfer;
        std::function<void()> closeOutWindow;
    };

    // The page of rig templates that "Download" opens.
    static constexpr const char* kRigTemplatePage = "https://vellix.app/docs/rig-templates";

    explicit RigTemplateGLView(QWidget* parent = nullptr, ModuleFactory factory = {});

    void setParentController(ParentLinks links) { parentLinks = std::move(links); }
    // The window closes: no more frames.
    void stopDrawing();

    // The module's requests (through WinRigTemplateCallbacks); each is queued
    // and returns at once.
    void fileLoad();
    void fileExport();
    void fileImport();
    void webBrowse();

protected:
    void beforeInitGL(HostedModule& target) override;

private:
    RigTemplateModuleInterface* rigTemplate();
    void reportFileFailure(const QString& message, const QString& path);

    ParentLinks parentLinks;
    std::shared_ptr<CRigTemplateCallbacks> templateCallbacks;
};

// Forwards the rig template module's requests to its host view.
class WinRigTemplateCallbacks : public CRigTemplateCallbacks {
public:
    explicit WinRigTemplateCallbacks(RigTemplateGLView* hostView) : view(hostView) {}
    void webBrowse() override { view->webBrowse(); }
    void fileLoad() override { view->fileLoad(); }
    void fileExport() override { view->fileExport(); }
    void fileImport() override { view->fileImport(); }

private:
    RigTemplateGLView* view;
};
