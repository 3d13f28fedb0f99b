#include "app/modules/IMGuiManager.h"

#include "EngineCore/render/textureObject.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdint>

namespace IMGuiManager {

namespace {

// The atlas every context shares. Building it again after its pixels were
// uploaded (or adding the default font to a built atlas) trips the library's
// assertions, so it is built exactly once and its pixels are kept for the
// uploads of later hosts.
ImFontAtlas& sharedFontAtlas() {
    static ImFontAtlas* atlas = [] {
        auto* fonts = new ImFontAtlas;
        ImFontConfig config;
        // The built-in pixel font sits one pixel lower in its cell.
        config.GlyphOffset.y = 1.f;
        fonts->AddFontDefault(&config);
        fonts->Build();
        return fonts;
    }();
    return *atlas;
}

} // namespace

void client::update() {
    if (frameCountdown >= 0) {
        --frameCountdown;
    }
}

manager::ContextScope::ContextScope(ImGuiContext* ctx) : previous(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
}

manager::ContextScope::~ContextScope() {
    ImGui::SetCurrentContext(previous);
}

manager::manager() {
    context = ImGui::CreateContext(&sharedFontAtlas());
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    // Window positions live for the process; nothing is written to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Fixed frame time: the library's own animations assume 30 frames a second.
    io.DeltaTime = 1.f / 30.f;
    createFontTexture();
}

manager::~manager() {
    clients.clear();
    ImGui::DestroyContext(context);
}

void manager::createFontTexture() {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // White RGBA: the fixed-function draw modulates the vertex colour with it.
    sharedFontAtlas().GetTexDataAsRGBA32(&pixels, &width, &height);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    fontTexture = std::make_unique<textureObject>(pixels, width, height, true);
    glBindTexture(GL_TEXTURE_2D, fontTexture->textureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

GLuint manager::fontTextureId() const {
    return fontTexture ? fontTexture->textureId : 0;
}

void manager::addClient(const std::string& name, std::shared_ptr<client> window) {
    if (!window) {
        return;
    }
    window->owner = this;
    clients[name] = std::move(window);
}

void manager::removeClient(const std::string& name) {
    clients.erase(name);
}

ImGuiIO& manager::getIO() {
    return context->IO;
}

void manager::setDisplaySize(float width, float height) {
    context->IO.DisplaySize = ImVec2(width, height);
}

int manager::frameCount() const {
    return context->FrameCount;
}

void manager::update() {
    if (clients.empty()) {
        return;
    }
    ContextScope scope(context);
    ImGui::NewFrame();
    // A copy of the map: a window may remove itself (or another) in its frame.
    const auto windows = clients;
    for (const auto& entry : windows) {
        entry.second->update();
    }
    // Every context shares the atlas; the id is this context's copy.
    context->IO.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTextureId())));
    ImGui::Render();
    renderDrawLists(ImGui::GetDrawData());
}

namespace {

void setupRenderState(const ImDrawData* drawData) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    const float width = drawData->DisplaySize.x;
    const float height = drawData->DisplaySize.y;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y grows downwards from the top, as the library lays out.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

void manager::renderDrawLists(ImDrawData* drawData) {
    if (drawData == nullptr || drawData->CmdListsCount == 0) {
        return;
    }
    const float height = drawData->DisplaySize.y;
    if (drawData->DisplaySize.x <= 0.f || height <= 0.f) {
        return;
    }
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint program = 0;
    GLint texture = 0;
    GLint activeTexture = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    // Client arrays need no vertex array object bound (the element buffer
    // binding belongs to the bound object and comes back with it).
    glBindVertexArray(0);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT |
                 GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    setupRenderState(drawData);

    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        const auto* base = reinterpret_cast<const unsigned char*>(vertices);
        glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), base + offsetof(ImDrawVert, pos));
        glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), base + offsetof(ImDrawVert, uv));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), base + offsetof(ImDrawVert, col));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    setupRenderState(drawData);
                } else {
                    cmd.UserCallback(list, &cmd);
                }
                continue;
            }
            const ImVec4 clip = cmd.ClipRect;
            if (clip.z <= clip.x || clip.w <= clip.y) {
                continue;
            }
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(height - clip.w),
                      static_cast<GLsizei>(clip.z - clip.x), static_cast<GLsizei>(clip.w - clip.y));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, indices + cmd.IdxOffset);
        }
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glUseProgram(static_cast<GLuint>(program));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
}

} // namespace IMGuiManager
