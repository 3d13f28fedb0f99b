// One immediate-mode host frame (library frame, every window's update, the
// fixed-function draw) on the headless context, CPU time; target: under 1 ms
// with three windows (the rig overlay shown, two windows of a few controls).
// Arg 0 is a host without windows, which starts no frame: the floor.

#include "app/modules/IMGuiManager.h"
#include "app/modules/RigOverlayImage.h"
#include "platform/gl/headlessGLContext.h"
#include "tests/support/testSupport.h"

#include <imgui.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

class ControlsWindow : public IMGuiManager::client {
public:
    explicit ControlsWindow(std::string titleIn) : title(std::move(titleIn)) {}
    void update() override {
        client::update();
        ImGui::SetNextWindowSize(ImVec2(300.f, 200.f), ImGuiCond_FirstUseEver);
        ImGui::Begin(title.c_str());
        ImGui::SliderFloat("Value", &value, 0.f, 1.f, "%.3f");
        ImGui::SliderInt("Count", &count, 0, 100, "%d");
        ImGui::Checkbox("Enabled", &enabled);
        ImGui::Button("Apply");
        ImGui::Text("Frame %d", count);
        ImGui::End();
    }
    std::string title;
    float value = 0.5f;
    int count = 10;
    bool enabled = true;
};

void BM_ImGuiHostFrame(benchmark::State& state) {
    vxtest::StdoutCapture quiet;
    headlessGLContext gl;
    if (!gl.create(800, 600)) {
        state.SkipWithError(gl.getError().c_str());
        return;
    }
    IMGuiManager::manager host;
    if (state.range(0) > 0) {
        auto overlay = std::make_shared<RigOverlayImage>(nullptr, nullptr);
        overlay->setVisible(true);
        host.addClient("rig overlay", overlay);
        host.addClient("animation_analysis", std::make_shared<ControlsWindow>("Analysis"));
        host.addClient("swap image", std::make_shared<ControlsWindow>("Swap"));
    }
    host.setDisplaySize(800.f, 600.f);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.getFramebuffer());
        glClear(GL_COLOR_BUFFER_BIT);
        host.update();
    }
    glFinish();
}
BENCHMARK(BM_ImGuiHostFrame)->Arg(0)->Arg(3)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
