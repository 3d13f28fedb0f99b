#pragma once
// The start screen: a window whose one view hosts the start-screen module
// (six buttons and two online content tiles). It stays up until a project
// has been created or opened; closing it while no project is open quits the
// program. The view fetches two content pictures over HTTPS once per
// process and hands the ones that decode to the module.

#include "app/shell/StartScreenModule.h"
#include "platform/ui/windowController.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class SplashScreenGLController;

// The four fixed web pages of the start screens.
namespace StartScreenPages {
extern const char* const runtimes;
extern const char* const samples;
extern const char* const tutorials;
extern const char* const docs;
} // namespace StartScreenPages

// What the start screens' project buttons do, for the splash and the start
// window alike: the sheets and panels are attached to the given window.
namespace StartScreenActions {
// Resets and begins the create-project sheet on the window.
void tryNewProject(QWidget* sheetParent);
// Asks for a project and loads it; onOpened runs when it loaded (after the
// main window's menus are allowed).
void tryOpenProject(QWidget* sheetParent, const std::function<void()>& onOpened);
void openPage(const char* address);
} // namespace StartScreenActions

// The content list's picture addresses: the user default
// "SPLASH_CONTENT_PICTURE_<index>" when it holds a string, otherwise the
// program's own address for the entry. 17 entries.
std::vector<std::string> splashPictureAddresses();

class SplashScreenGLView : public QWidget {
public:
    using ModuleFactory =
        std::function<std::unique_ptr<StartScreenModule>(std::shared_ptr<VXStartResponse>)>;
    static constexpr int kContentTarget[2] = {1920, 1200};
    // Downloads beyond this are refused (and the tile stays loading).
    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
    // Decoded pictures wider or higher than this are refused from their header.
    static constexpr int kMaxPictureSide = 4096;

    explicit SplashScreenGLView(QWidget* parent = nullptr);
    ~SplashScreenGLView() override;

    void setCoreWindow(SplashScreenGLController* controller) { baseWindow_ = controller; }
    // Replaces the module the first frame creates (tests hand in a recording one).
    void setModuleFactory(ModuleFactory factory) { moduleFactory_ = std::move(factory); }
    StartScreenModule* getStartModule() const { return startModule_.get(); }

    // Starts the 60 Hz drawing for the life of the view (once).
    void initGLWork();
    bool isDrawing() const { return ticker_.isActive(); }
    // Creates the module and starts the picture fetch, while there is no module.
    void prepareOpenGL();
    void drawView(QPainter& painter);
    // Fetches the two content pictures, one after the other.
    void loadOnlineData();
    // The fetch has ended, whatever came of it.
    bool isOnlineDataDone() const { return network_ != nullptr && fetchesLeft_ == 0; }
    // The content entries fetched for the two slots.
    const std::vector<int>& fetchedIndices() const { return fetchIndices_; }
    // A picture's download has ended with that HTTP status (0: no answer)
    // and body. A success status with a body that decodes within the bounds
    // is written to the slot's temporary file and handed to the module;
    // anything else leaves the tile loading. Prints the line either way;
    // true when handed over.
    bool receivePicture(int slot, int index, const std::string& address, int httpStatus, const QByteArray& data);

    void runCreateProj();
    void runOpenProj();
    void runShowRuntimes();
    void runShowSamples();
    void runShowTutorials();
    void runShowDocs();
    void runOnlineItem(int index);
    void tryNewProject();
    void tryOpenProject();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fetchPicture(int slot, int index);
    void finishPicture(QNetworkReply* reply, int slot, int index, const std::string& address);
    void fetchNext(int slot);
    // The module and its screen exist; call with the draw lock held.
    bool screenReady() const { return startModule_ && startModule_->hasScreen(); }

    std::timed_mutex drawLock_;
    std::unique_ptr<StartScreenModule> startModule_;
    SplashScreenGLController* baseWindow_ = nullptr;
    ModuleFactory moduleFactory_;
    QTimer ticker_;
    QNetworkAccessManager* network_ = nullptr;
    std::vector<int> fetchIndices_;
    int fetchesLeft_ = 0;
};

// The window controller. Closing the window while its dismiss count is 0 or
// less (the screen shown at launch) ends the process with status 3; with a
// count above 0 closing only hides it and gives the menus back to the main
// window.
class SplashScreenGLController : public WindowController {
public:
    static constexpr int kQuitStatus = 3;
    using ExitFunction = std::function<void(int)>;

    SplashScreenGLController();
    void setDismissCnt(int count) { dismissCnt_ = count; }
    int getDismissCnt() const { return dismissCnt_; }
    bool isShowing() const { return isShowing_; }
    bool isGLDoneInit() const { return glDoneInit_; }
    void setExitFunction(ExitFunction exitFunction) { exit_ = std::move(exitFunction); }
    // Called with YES when the screen is dismissed (the main window allows its menus).
    void setAllowMenusFunction(std::function<void(bool)> allowMenus) { allowMenus_ = std::move(allowMenus); }
    // The view; loads the window.
    SplashScreenGLView* getGLView();

    // Marks the screen shown; the view starts drawing 1 s later.
    void startGLRenders();
    // The first time only: starts the view's drawing.
    void initGLRenders();
    // Shows the window modal for the whole application (without blocking the caller).
    void present();
    void closeOutWindow();
    // After a project was created or opened: dismiss count 1, then close out.
    void dismissAfterProjectOpened();

protected:
    QWidget* loadWindow() override;

private:
    QPointer<SplashScreenGLView> glView_;
    int dismissCnt_ = 0;
    bool glDoneInit_ = false;
    bool isShowing_ = false;
    ExitFunction exit_;
    std::function<void(bool)> allowMenus_;
};
