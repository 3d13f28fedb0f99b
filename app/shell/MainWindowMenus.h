#pragma once
// The one enabling rule of the main menu: every item that reaches the main
// window names the rule it follows, and one function decides each rule from
// a snapshot of the state it reads. The main window runs it over every item
// before a menu opens, before a key reaches its shortcuts and whenever that
// state changes; an item's handler asks it again before it acts, so a
// shortcut of a disabled item does nothing.

#include <functional>

class QAction;

enum class MenuRule {
    // Handled by the application, not the main window: never disabled.
    Application,
    Always,
    Never,
    Undo,
    Redo,
    // Open, Save As and Restore.
    OpenSaveAs,
    Save,
    CreateNew,
    // Meshing and Rig mode items.
    ModeSwitch,
    ModeAnimate,
    // Mesh-side tools: main mode 0.
    MeshMode,
    // Rig-side tools: main mode 1, regions.
    RigRegions,
    // Main mode 1, bones.
    RigBones,
    // "Bone Weighting": main mode 1, bones, a bone selected in the rig view.
    RigBoneWeighting,
    RigMode,
    RigTest,
    AnimateMode,
    // Main mode 2 while nothing plays.
    AnimateIdle,
    LoopAnalysis,
    CopyCutKnots,
    PasteKnots,
    RemoveSelectedKnots,
    // The nudges and "Cycle Transform Mode".
    Nudge,
    // "Transform", "Move Front", "Move Back".
    RegionTransform,
};

// What the rule reads, gathered once per validation.
struct MenuState {
    bool allowMenus = false;
    // Main mode 0 meshing, 1 rig, 2 animate.
    int mainMode = 0;
    // Rig sub-mode: 1 region, 2 bone, 3 test.
    int boneEditMode = 1;
    // The animate view's rig mode (100 bone ... 110 bone record).
    int rigMode = 100;
    bool playing = false;
    // The mesh view's mode: 0 select, 1 boundary, 2 and 3 sculpt.
    int meshMode = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool projectFolderSet = false;
    bool rigHasRootAndRegions = false;
    // The Test segment of the rig's bone-mode control is enabled.
    bool rigTestAvailable = false;
    bool rigBoneSelected = false;
    bool canCopyCutKnots = false;
    bool canPasteKnots = false;
    bool hasSelectedKnots = false;
    bool analysisOn = false;
};

bool menuRuleEnabled(MenuRule rule, const MenuState& state);

// One item the main window built: its rule, what it does, and, for an item
// that depends on a window or control that may be missing from the program,
// whether that is there now. An item with no handler is never enabled.
struct MenuEntry {
    QAction* action = nullptr;
    MenuRule rule = MenuRule::Always;
    std::function<void()> run;
    std::function<bool()> available;
};
