// The main window's enabling rule: it runs over every item of the main menu
// before a menu opens and before every key press that may reach a shortcut,
// so it must stay well under a millisecond. Measured on a main window with
// the shell's test views, in the animate mode with a rig of 200 bones and a
// key pane that can copy and paste. Run offscreen.
#include "app/shell/MainWindowController.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "tests/EngineCore/document/documentFixture.h"
#include "tests/app/shell/fakeViews.h"

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct BenchServices : ProjectDocumentServices {
    void clearUndoStacks() override {}
    void clearRedoStacks() override {}
    void cacheUndoBaseDocument() override {}
    bool undo(int, const std::string&) override { return false; }
    bool redo(int, const std::string&) override { return false; }
    bool createProjectData(const std::string&, const std::string&, std::string&) override { return false; }
    bool loadProjectData(const std::string&, bool, const std::string&, std::string&) override { return false; }
    bool saveProjectData(const std::string&, std::string&) override { return false; }
    bool restoreProjectData(const std::string&, const std::string&, int, std::string&) override { return false; }
};

struct MenuWindow {
    MenuWindow() {
        docfixture::fillState(4, 20, 4, 200, 50, 2, 8);
        EngineAppUtilities::setMainMode(2);
        window = std::make_unique<MainWindowController>(nullptr, std::make_unique<BenchServices>());
        window->awakeFromNib();
        window->windowDidLoad();
        auto* keys = static_cast<FakeKeyPane*>(window->getTimelineView()->getKnotHolderView());
        keys->hasSelection = keys->hasClipboard = true;
    }
    ScopedFakeViews views;
    std::unique_ptr<MainWindowController> window;
};

MenuWindow& menuWindow() {
    static MenuWindow made;
    return made;
}

// Every item: the state read once, each item's rule, each item enabled or disabled.
void BM_ValidateAllMenuItems(benchmark::State& state) {
    MainWindowController& window = *menuWindow().window;
    for (auto _ : state) {
        window.validateMenuItems();
    }
    state.counters["items"] = static_cast<double>(window.findChildren<QAction*>().size());
}
BENCHMARK(BM_ValidateAllMenuItems)->Unit(benchmark::kMicrosecond);

// One item, as a handler asks again before it acts.
void BM_ValidateOneMenuItem(benchmark::State& state) {
    MainWindowController& window = *menuWindow().window;
    QAction* copy = window.menuAction("myAnimMenuCopyKnots:");
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.validateMenuItem(copy));
    }
}
BENCHMARK(BM_ValidateOneMenuItem)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    menuWindow().window.reset();
    return 0;
}
