/*
 * Hosts the start-screen module in a widget that paints it with QPainter on a timer, and wraps
 * that widget in a dialog whose controller decides whether closing quits or hides. The first
 * painted frame after drawing starts builds the module through the factory and queues the picture
 * fetch. The fetch downloads one picture for slot 0, then one for slot 1, and hands each picture
 * that decodes to the module by its entry index. Input events and painting share drawLock_. The
 * module's button callbacks come back through WinSplashResponse on the main queue and end in
 * project actions or page opens.
 */
#include "app/shell/SplashScreen.h"

#include "EngineCore/animation/engineUtil.h"
#include "app/shell/MainWindowController.h"
#include "app/shell/ShellAppDelegate.h"
#include "app/shell/StartWindow.h"
#include "platform/fileio/atomicFile.h"
#include "platform/image/appleImage.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/temporaryFolder.h"
#include "platform/ui/userDefaults.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>
#include <iostream>

namespace StartScreenPages {
// The four pages opened by the runShow* buttons through openPage.
const char* const runtimes = "https://docs.vellix.app/runtimes.html";
const char* const samples = "https://docs.vellix.app/samples.html";
const char* const tutorials = "https://docs.vellix.app/tutorials.html";
const char* const docs = "https://docs.vellix.app/index.html";
} // namespace StartScreenPages

namespace {

// Number of picture addresses splashPictureAddresses builds, for entries 0 to 16.
const int kContentEntries = 17;
// Leads every log line receivePicture prints.
const char* const kLogPrefix = "SplashScreenGLView::loadOnlineData() - ";

// The module's buttons reach the view through the main queue.
class WinSplashResponse : public VXStartResponse {
public:
    // Each override posts the view's handler to the main queue instead of calling it directly, so
    // the handler runs after the module's own callback has returned.
    explicit WinSplashResponse(SplashScreenGLView* view) : view_(view) {}
    void runCreateProj() override { post([](SplashScreenGLView* v) { v->runCreateProj(); }); }
    void runOpenProj() override { post([](SplashScreenGLView* v) { v->runOpenProj(); }); }
    void runShowRuntimes() override { post([](SplashScreenGLView* v) { v->runShowRuntimes(); }); }
    void runShowSamples() override { post([](SplashScreenGLView* v) { v->runShowSamples(); }); }
    void runShowTutorials() override { post([](SplashScreenGLView* v) { v->runShowTutorials(); }); }
    void runShowDocs() override { post([](SplashScreenGLView* v) { v->runShowDocs(); }); }
    void runOnlineItem(int index) override {
        post([index](SplashScreenGLView* v) { v->runOnlineItem(index); });
    }

private:
    // The QPointer is taken when the message is posted; if the view is destroyed before the task
    // runs, it reads null and the message is skipped.
    template <class Message>
    void post(Message message) {
        // Dropped with the view.
        QPointer<SplashScreenGLView> view(view_);
        MainQueue::async(view_, [view, message] {
            if (view) {
                message(view.data());
            }
        });
    }
    SplashScreenGLView* view_;
};

// Closing the window box, or Escape, is the user closing the start screen.
class StartScreenDialog : public QDialog {
public:
    // Both ways of closing, the close box and Escape, end in onClose_.
    explicit StartScreenDialog(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

protected:
    // Ignoring the event keeps Qt from hiding the dialog itself, so onClose_ alone decides between
    // quitting and hiding.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        onClose_();
    }
    // QDialog runs reject on Escape; not calling the base version keeps the dialog from hiding on
    // its own.
    void reject() override { onClose_(); }

private:
    std::function<void()> onClose_;
};

} // namespace

// Index i reads key "SPLASH_CONTENT_PICTURE_i", for example i = 5 gives
// "SPLASH_CONTENT_PICTURE_5", and falls back to an address built from the same i; the result
// always has 17 entries in index order.
std::vector<std::string> splashPictureAddresses() {
    std::vector<std::string> addresses;
    for (int i = 0; i < kContentEntries; ++i) {
        const std::optional<std::string> stored =
            UserDefaults::readString("SPLASH_CONTENT_PICTURE_" + std::to_string(i));
        addresses.push_back(stored ? *stored
                                   : "https://docs.vellix.app/start/tile_" + std::to_string(i) + ".png");
    }
    return addresses;
}

// ---- Actions shared by the start screens --------------------------------------------------

namespace StartScreenActions {

// Returns quietly when there is no delegate or no sheet controller; initUI runs before beginSheet
// so each sheet starts reset.
void tryNewProject(QWidget* sheetParent) {
    ShellAppDelegate* delegate = shellAppDelegate();
    CreateProjectWindowController* sheet = delegate ? delegate->getCreateProjectWindowController() : nullptr;
    if (sheet == nullptr) {
        return;
    }
    sheet->initUI();
    sheet->beginSheet(sheetParent);
}

void tryOpenProject(QWidget* sheetParent, const std::function<void()>& onOpened) {
    const std::string chosen = MainWindowController::chooseProjectToOpen(sheetParent).toStdString();
    MainWindowController* mainWindow = getMainWindowController();
    // An empty choice is a cancelled panel: nothing is loaded or recorded.
    if (chosen.empty() || mainWindow == nullptr) {
        return;
    }
    const bool loaded = mainWindow->loadProjectFromPath(chosen, false);
    // Recorded whether or not it loaded.
    RecentDocuments::noteNewRecentDocument(chosen);
    if (loaded) {
        mainWindow->setAllowMenus(true);
        onOpened();
    }
}

void openPage(const char* address) {
    alertService().openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace StartScreenActions

// ---- View -----------------------------------------------------------------------------------

SplashScreenGLView::SplashScreenGLView(QWidget* parent) : QWidget(parent) {
    // StrongFocus lets keyPressEvent receive keys after a click or Tab; mouse tracking makes
    // mouseMoveEvent fire with no button held, for hover.
    setObjectName("SplashScreenGLView");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Default factory, called only by prepareOpenGL, so setModuleFactory must come before the
    // first drawn frame.
    moduleFactory_ = [](std::shared_ptr<VXStartResponse> response) -> std::unique_ptr<StartScreenModule> {
        return std::make_unique<BasicStartScreenModule>(std::move(response), splashPictureAddresses());
    };
    // 16 ms gives about 62 frames a second; each timeout only schedules update(), and paintEvent
    // does the drawing.
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(16);
    connect(&ticker_, &QTimer::timeout, this, [this] { update(); });
}

SplashScreenGLView::~SplashScreenGLView() = default;

// Later calls are no-ops while the timer runs; nothing here stops it.
void SplashScreenGLView::initGLWork() {
    if (!ticker_.isActive()) {
        ticker_.start();
    }
}

// Only the first call builds the module; 4:3 holds until drawView sets the widget's own ratio. The
// fetch is queued, so it runs after the current paint has returned.
void SplashScreenGLView::prepareOpenGL() {
    if (startModule_) {
        return;
    }
    auto response = std::make_shared<WinSplashResponse>(this);
    startModule_ = moduleFactory_(response);
    startModule_->initGL(kContentTarget[0], kContentTarget[1], false);
    startModule_->setAspectRatio(4.f / 3.f);
    MainQueue::async(this, [this] { loadOnlineData(); });
}

void SplashScreenGLView::drawView(QPainter& painter) {
    prepareOpenGL();
    if (!startModule_) {
        return;
    }
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    // A zero height would divide by zero, so it falls back to 1; a 960 by 600 widget gives 1.6.
    startModule_->setAspectRatio(h > 0.f ? w / h : 1.f);
    startModule_->render(painter, static_cast<int>(w), static_cast<int>(h), 0.f);
}

void SplashScreenGLView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // try_to_lock: while an input handler holds the lock, this frame paints the plain fill instead
    // of waiting. Before initGLWork the fill is painted too, so the module is not created until
    // drawing starts.
    std::unique_lock<std::timed_mutex> frame(drawLock_, std::try_to_lock);
    if (!frame.owns_lock() || !ticker_.isActive()) {
        painter.fillRect(rect(), QColor(45, 45, 52));
        return;
    }
    drawView(painter);
}

void SplashScreenGLView::loadOnlineData() {
    // network_ is set once and never cleared, so the fetch starts at most once per view.
    if (!startModule_ || network_ != nullptr) {
        return;
    }
    const int n = static_cast<int>(startModule_->onlineContent().size());
    // With fewer than three entries nothing is fetched and isOnlineDataDone stays false.
    if (n < 3) {
        return;
    }
    // One entry among all but the last three, one among the last three.
    fetchIndices_ = {randomRange(0, n - 3), randomRange(n - 3, n)};
    // The unsigned compare also catches negatives. With n = 17, a result of 17 or -1 becomes 16,
    // while 3 stays 3.
    for (int& index : fetchIndices_) {
        if (static_cast<unsigned>(index) > static_cast<unsigned>(n - 1)) {
            index = n - 1;
        }
    }
    // Made a child of the view, so Qt frees it with the view. The count drops once per slot in
    // fetchNext, and only slot 0 starts here because fetchNext starts slot 1.
    network_ = new QNetworkAccessManager(this);
    fetchesLeft_ = 2;
    fetchPicture(0, fetchIndices_[0]);
}

void SplashScreenGLView::fetchPicture(int slot, int index) {
    const std::string address = startModule_->onlineContent()[index].pictureAddress;
    const QUrl url(QString::fromStdString(address));
    // Pictures come over HTTPS only.
    if (!url.isValid() || url.scheme() != "https") {
        receivePicture(slot, index, address, 0, QByteArray());
        fetchNext(slot);
        return;
    }
    QNetworkRequest request(url);
    // AlwaysNetwork skips the cache; NoLessSafeRedirectPolicy refuses a redirect from HTTPS to
    // HTTP; a transfer stalled for 30000 ms is aborted.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    // A picture larger than the bound is abandoned as it arrives.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 when the size is unknown, so then only the received count can trip the
        // bound. An abort ends in finished with an error.
        if (received > kMaxPictureBytes || total > kMaxPictureBytes) {
            reply->abort();
        }
    });
    // address is captured by value because the lambda outlives this call.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, slot, index, address] { finishPicture(reply, slot, index, address); });
}

void SplashScreenGLView::finishPicture(QNetworkReply* reply, int slot, int index, const std::string& address) {
    // deleteLater, not delete: this runs inside the reply's finished signal, and the reply stays
    // readable for the rest of this call.
    reply->deleteLater();
    const bool answered = reply->error() == QNetworkReply::NoError;
    // Qt reports HTTP error answers such as 404 as reply errors, so they also give status 0 here.
    const int status = answered ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // Bounded again here: the size check while it arrived may not have run.
    const QByteArray data = answered && reply->bytesAvailable() <= kMaxPictureBytes ? reply->readAll() : QByteArray();
    receivePicture(slot, index, address, status, data);
    fetchNext(slot);
}

bool SplashScreenGLView::receivePicture(int slot, int index, const std::string& address, int httpStatus,
                                        const QByteArray& data) {
    bool handed = false;
    // One file per slot, so slot 1 never overwrites slot 0's picture within a fetch.
    const std::string path = temporaryFolder() + "/EngineApp_Splash_0x1_" + std::to_string(slot) + ".png";
    if (startModule_ && httpStatus >= 200 && httpStatus < 300 && !data.isEmpty() && data.size() <= kMaxPictureBytes &&
        writeFileAtomically(path, data.constData(), static_cast<size_t>(data.size()))) {
        // The header says how large the picture is before anything is decoded.
        const QSize size = QImageReader(QString::fromStdString(path)).size();
        int width = 0;
        int height = 0;
        // The copy assumes 4 bytes per pixel: 800 by 600 copies 1,920,000 bytes. The module gets
        // its own vector, and the loader's buffer is released with free.
        unsigned char* pixels = size.isValid() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
                                    ? loadAppleImage(path, width, height)
                                    : nullptr;
        if (pixels != nullptr) {
            std::vector<unsigned char> copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
            free(pixels);
            // Handed by content index, not by slot.
            startModule_->setOnlineImage(index, std::move(copy), width, height);
            handed = true;
        }
    }
    std::cout << kLogPrefix << (handed ? " Downloaded file: " : " Failed to Downloaded file: ") << address
              << std::endl;
    return handed;
}

// Slot 0 ending starts slot 1, so the downloads run one after the other; slot 1 ending starts
// nothing, and the count then reaches 0.
void SplashScreenGLView::fetchNext(int slot) {
    --fetchesLeft_;
    if (slot == 0 && fetchIndices_.size() > 1) {
        fetchPicture(1, fetchIndices_[1]);
    }
}

void SplashScreenGLView::runCreateProj() {
    // Posted again, so the action runs one more main-queue turn after WinSplashResponse delivered
    // it.
    MainQueue::async(this, [this] { tryNewProject(); });
}

void SplashScreenGLView::runOpenProj() {
    MainQueue::async(this, [this] { tryOpenProject(); });
}

void SplashScreenGLView::runShowRuntimes() { StartScreenActions::openPage(StartScreenPages::runtimes); }
void SplashScreenGLView::runShowSamples() { StartScreenActions::openPage(StartScreenPages::samples); }
void SplashScreenGLView::runShowTutorials() { StartScreenActions::openPage(StartScreenPages::tutorials); }
void SplashScreenGLView::runShowDocs() { StartScreenActions::openPage(StartScreenPages::docs); }

// index counts within readyEntries, not onlineContent; an out-of-range index does nothing.
void SplashScreenGLView::runOnlineItem(int index) {
    if (!startModule_) {
        return;
    }
    const std::vector<StartScreenOnlineEntry> ready = startModule_->readyEntries();
    if (index >= 0 && index < static_cast<int>(ready.size())) {
        StartScreenActions::openPage(ready[index].linkAddress.c_str());
    }
}

void SplashScreenGLView::tryNewProject() {
    // window() is the dialog, so the sheet attaches to the start screen.
    StartScreenActions::tryNewProject(window());
}

void SplashScreenGLView::tryOpenProject() {
    // The dismissal runs only when the load succeeded and a controller is set.
    StartScreenActions::tryOpenProject(window(), [this] {
        if (baseWindow_ != nullptr) {
            baseWindow_->dismissAfterProjectOpened();
        }
    });
}

void SplashScreenGLView::mousePressEvent(QMouseEvent* event) {
    // A blocking lock is fine here: paintEvent only try-locks, so the two cannot wait on each
    // other.
    std::lock_guard<std::timed_mutex> lock(drawLock_);
    if (!screenReady()) {
        return;
    }
    // Qt's positions already have y from the top, as the module takes them.
    const QPointF point = event->position();
    // The position is set first so the button callback sees where the click was; when that
    // callback returns false, the point also goes to mouseDown.
    startModule_->cursorPosCallbackEvent(point.x(), point.y());
    if (!startModule_->mouseButtonCallbackEvent(0, StartScreenKeys::press, 0)) {
        startModule_->mouseDown(point);
    }
}

void SplashScreenGLView::mouseMoveEvent(QMouseEvent* event) {
    std::lock_guard<std::timed_mutex> lock(drawLock_);
    if (!screenReady()) {
        return;
    }
    const QPointF point = event->position();
    startModule_->cursorPosCallbackEvent(point.x(), point.y());
    startModule_->mouseMoved(point);
}

void SplashScreenGLView::mouseReleaseEvent(QMouseEvent*) {
    std::lock_guard<std::timed_mutex> lock(drawLock_);
    if (screenReady()) {
        startModule_->mouseButtonCallbackEvent(0, StartScreenKeys::release, 0);
    }
}

void SplashScreenGLView::wheelEvent(QWheelEvent* event) {
    std::lock_guard<std::timed_mutex> lock(drawLock_);
    if (screenReady()) {
        // Only the sign of the wheel delta is passed on: 120 gives 1.0, -240 gives -1.0, and a
        // purely horizontal scroll gives 0.0.
        const int steps = event->angleDelta().y();
        startModule_->scrollCallbackEvent(0, steps > 0 ? 1.0 : (steps < 0 ? -1.0 : 0.0));
    }
}

void SplashScreenGLView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The window's: Escape closes the start screen as its close box does.
        event->ignore();
        return;
    }
    std::lock_guard<std::timed_mutex> lock(drawLock_);
    // A key before the first frame has made the module does nothing.
    if (!screenReady() || (event->modifiers() & Qt::ShiftModifier)) {
        return;
    }
    int key = -1;
    switch (event->key()) {
    case Qt::Key_Right: key = StartScreenKeys::right; break;
    case Qt::Key_Left: key = StartScreenKeys::left; break;
    case Qt::Key_Backspace: key = StartScreenKeys::backspace; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = StartScreenKeys::enter; break;
    default: break;
    }
    if (key >= 0) {
        startModule_->keyCallbackEvent(key, 0, StartScreenKeys::press, 0);
        return;
    }
    const QString text = event->text();
    // Only single-unit text goes on, so text of two or more UTF-16 units, such as a surrogate
    // pair, is dropped.
    if (text.size() == 1) {
        startModule_->charCallbackEvent(text.at(0).unicode());
    }
}

// ---- Controller -----------------------------------------------------------------------------

SplashScreenGLController::SplashScreenGLController()
    : WindowController("SplashScreenGLController"), exit_([](int status) { QCoreApplication::exit(status); }) {}

QWidget* SplashScreenGLController::loadWindow() {
    // Every close of the dialog ends in closeOutWindow. The layout reparents the view into the
    // dialog, and glView_ reads null once the dialog destroys it.
    auto* dialog = new StartScreenDialog([this] { closeOutWindow(); });
    dialog->setWindowTitle("Welcome to Vellix");
    dialog->resize(960, 600);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    glView_ = new SplashScreenGLView;
    glView_->setCoreWindow(this);
    layout->addWidget(glView_);
    return dialog;
}

SplashScreenGLView* SplashScreenGLController::getGLView() {
    // Called to load the window on first use, so glView_ is set before it is returned.
    window();
    return glView_;
}

void SplashScreenGLController::startGLRenders() {
    // Marked shown at once, a second before the view starts drawing.
    isShowing_ = true;
    // Dropped with the controller.
    QTimer::singleShot(1000, this, [this] { initGLRenders(); });
}

void SplashScreenGLController::initGLRenders() {
    if (glDoneInit_) {
        return;
    }
    // Set before the view is looked up, so later calls do nothing even if there was no view.
    glDoneInit_ = true;
    if (SplashScreenGLView* view = getGLView()) {
        view->initGLWork();
    }
}

void SplashScreenGLController::present() {
    QWidget* shown = window();
    // Modality is set before show, which returns at once, unlike exec.
    shown->setWindowModality(Qt::ApplicationModal);
    isShowing_ = true;
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void SplashScreenGLController::closeOutWindow() {
    // The default exit_ ends the event loop with status 3 and does not hide the window;
    // setExitFunction can replace it.
    if (dismissCnt_ <= 0) {
        // The start screen at launch: no project is open, nothing to save.
        exit_(kQuitStatus);
        return;
    }
    // A close while already hidden does nothing.
    if (!isShowing_) {
        return;
    }
    if (allowMenus_) {
        allowMenus_(true);
    }
    orderOut();
    isShowing_ = false;
}

void SplashScreenGLController::dismissAfterProjectOpened() {
    // Setting the count first makes closeOutWindow hide the screen instead of quitting.
    setDismissCnt(1);
    closeOutWindow();
}
