#pragma once
// What the splash view needs of the start-screen module: it draws the start
// screen (six buttons and the online content tiles), takes the widget
// screen's events and calls back through VXStartResponse. The shell's own
// module, drawn with QPainter, stands in until the widget-based module of
// the immediate-mode editors is hosted here.

#include <QPointF>
#include <QRectF>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QPainter;

// The module's call-back interface, in slot order.
class VXStartResponse {
public:
    virtual ~VXStartResponse() = default;
    virtual void runCreateProj() = 0;
    virtual void runOpenProj() = 0;
    virtual void runShowRuntimes() = 0;
    virtual void runShowSamples() = 0;
    virtual void runShowTutorials() = 0;
    virtual void runShowDocs() = 0;
    // index: of a ready entry.
    virtual void runOnlineItem(int index) = 0;
};

// One entry of the online content list: a tutorial tile.
struct StartScreenOnlineEntry {
    std::string pictureAddress;
    std::string text;
    std::string linkAddress;
    // Filled for a ready entry: premultiplied RGBA, top row first.
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    bool ready = false;
};

// Widget library codes the screen takes (GLFW's).
namespace StartScreenKeys {
constexpr int right = 262;
constexpr int left = 263;
constexpr int backspace = 259;
constexpr int enter = 257;
constexpr int press = 1;
constexpr int release = 0;
} // namespace StartScreenKeys

class StartScreenModule {
public:
    virtual ~StartScreenModule() = default;

    // Sets up the drawing state once for a target of that size, with the
    // screen, its buttons and the online content list.
    virtual void initGL(int width, int height, bool supersample) = 0;
    virtual void setAspectRatio(float ratio) = 0;
    virtual float getAspectRatio() const = 0;
    // One frame of the given size.
    virtual void render(QPainter& painter, int width, int height, float timeStep) = 0;

    // The content list (picture address, text, link); empty before initGL.
    virtual std::vector<StartScreenOnlineEntry> onlineContent() const = 0;
    // Appends a ready copy of the entry with these pixels; safe from any thread.
    virtual void setOnlineImage(int index, std::vector<unsigned char> pixels, int width, int height) = 0;
    virtual std::vector<StartScreenOnlineEntry> readyEntries() const = 0;

    // Positions are in the view, y from the top.
    virtual void mouseDown(const QPointF& point) = 0;
    virtual void mouseMoved(const QPointF& point) = 0;

    // The widget screen; false when the module has none (yet).
    virtual bool hasScreen() const = 0;
    virtual void cursorPosCallbackEvent(double x, double y) = 0;
    // True when a widget took the event.
    virtual bool mouseButtonCallbackEvent(int button, int action, int modifiers) = 0;
    virtual void scrollCallbackEvent(double x, double y) = 0;
    virtual void keyCallbackEvent(int key, int scancode, int action, int modifiers) = 0;
    virtual void charCallbackEvent(unsigned int codePoint) = 0;
};

// The shell's module: the six buttons in a row, then "Loading Content..."
// until exactly two entries are ready, which are then drawn as tiles.
class BasicStartScreenModule : public StartScreenModule {
public:
    // contentAddresses: the picture addresses of the content list, in order.
    BasicStartScreenModule(std::shared_ptr<VXStartResponse> response, std::vector<std::string> pictureAddresses);

    void initGL(int width, int height, bool supersample) override;
    void setAspectRatio(float ratio) override { aspectRatio_ = ratio; }
    float getAspectRatio() const override { return aspectRatio_; }
    void render(QPainter& painter, int width, int height, float timeStep) override;
    std::vector<StartScreenOnlineEntry> onlineContent() const override;
    void setOnlineImage(int index, std::vector<unsigned char> pixels, int width, int height) override;
    std::vector<StartScreenOnlineEntry> readyEntries() const override;
    void mouseDown(const QPointF& point) override;
    void mouseMoved(const QPointF& point) override;
    bool hasScreen() const override { return screenReady_; }
    void cursorPosCallbackEvent(double x, double y) override;
    bool mouseButtonCallbackEvent(int button, int action, int modifiers) override;
    void scrollCallbackEvent(double, double) override {}
    void keyCallbackEvent(int, int, int, int) override {}
    void charCallbackEvent(unsigned int) override {}

    // The six buttons' labels, in slot order of the response.
    static const std::vector<std::string>& buttonLabels();
    // Where the button or tile is drawn in a frame of the last size.
    QRectF buttonRect(int index) const;
    QRectF tileRect(int index) const;
    // Exactly two ready entries: the tiles are drawn instead of "Loading Content...".
    bool tilesShown() const;

private:

    std::shared_ptr<VXStartResponse> response_;
    std::vector<std::string> pictureAddresses_;
    std::vector<StartScreenOnlineEntry> content_;
    mutable std::mutex readyMutex_; // guards ready_
    std::vector<StartScreenOnlineEntry> ready_;
    float aspectRatio_ = 1.f;
    bool screenReady_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    QPointF cursor_;
    int hovered_ = -1;
};
