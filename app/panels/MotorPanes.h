#pragma once
// The key pane and the curve pane under the animate view, as the part lists
// and motor panels feed them: each selection hands the panes the motors of
// the selected parts and highlights the one in focus.

#include "app/shell/ShellViewInterfaces.h"

#include <functional>
#include <string>
#include <vector>

class interpolatorManager;

// The main window's timeline; null (or an empty function) without one.
using TimelineAccess = std::function<TimelineViewInterface*()>;

class MotorPanes {
public:
    explicit MotorPanes(const TimelineAccess& timeline);

    KeyPaneInterface* keys() const { return keys_; }
    CurvePaneInterface* curves() const { return curves_; }

    // Adds the motor to the pane, building its editors when it was new.
    static void add(InterpolatorPaneInterface* pane, interpolatorManager* motor);
    // One focused motor (null: none) with the others of the selection shown
    // beside it, highlighted by name in both panes (empty: nothing).
    void show(const std::vector<interpolatorManager*>& motors, const std::string& highlight);
    // Both panes drop every motor they show (the motors are about to go).
    void clear();

private:
    KeyPaneInterface* keys_ = nullptr;
    CurvePaneInterface* curves_ = nullptr;
};
