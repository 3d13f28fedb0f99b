#pragma once
// One immediate-mode frame for one host view, drawn with fixed-function
// OpenGL in the host's context. Each manager has its own library context, so
// a drag in one view never moves a window of another; every context shares
// one font atlas, built once, and each manager uploads it once into its own
// context as its font texture.
#include "platform/gl/glHeaders.h"

#include <map>
#include <memory>
#include <string>

struct ImDrawData;
struct ImGuiContext;
struct ImGuiIO;
class textureObject;

namespace IMGuiManager {

class manager;

// Base of the windows a manager holds.
class client {
public:
    client() = default;
    virtual ~client() = default;
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // The per-frame step: windows call it first. Lowers a running countdown.
    virtual void update();
    void startCountdown() { frameCountdown = 30; }
    // True in exactly one frame: the one the countdown reaches 0 in.
    bool countdownExpired() const { return frameCountdown == 0; }

    // Frames left before deferred work runs; -1 when idle.
    int frameCountdown = -1;
    // Set by addClient; not owned.
    manager* owner = nullptr;
};

class manager {
public:
    // Needs the host's GL context current (uploads the font texture).
    manager();
    virtual ~manager();
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;

    // Replaces a client already held under the name.
    void addClient(const std::string& name, std::shared_ptr<client> window);
    void removeClient(const std::string& name);
    int clientCount() const { return static_cast<int>(clients.size()); }
    // This host's input record: display size, mouse, buttons, text input.
    ImGuiIO& getIO();
    void setDisplaySize(float width, float height);
    // One frame: every client in ascending byte order of its name, then the
    // draw. Nothing at all without clients. Needs the host's context current.
    void update();
    // Library frames started so far.
    int frameCount() const;
    GLuint fontTextureId() const;

    // Runs fn with this manager's library context current (windows and tests
    // that reach the library between frames).
    template <class Fn>
    void withContext(Fn&& fn) {
        ContextScope scope(context);
        fn();
    }

private:
    struct ContextScope {
        explicit ContextScope(ImGuiContext* ctx);
        ~ContextScope();
        ImGuiContext* previous;
    };
    void createFontTexture();
    static void renderDrawLists(ImDrawData* drawData);

    std::unique_ptr<textureObject> fontTexture;
    ImGuiContext* context = nullptr;
    std::map<std::string, std::shared_ptr<client>> clients;
};

} // namespace IMGuiManager
