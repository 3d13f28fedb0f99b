#pragma once
// What the Animate menu asks of the utility windows it opens. Each window's
// controller (a dialog library) derives from WindowController and from its
// interface here; the main window reaches it through the delegate's
// utilityWindowAs<...>(), which is null while the window is not built into
// the program, and the menu item is then disabled.

#include <memory>

class forwardBoneMotor;

// A window run application-modal until its own buttons end the run.
class ModalWindowInterface {
public:
    virtual ~ModalWindowInterface() = default;
    virtual void runModal() = 0;
};

// The sketch canvas ("getGuideCanvasWindow").
class GuideCanvasWindowInterface {
public:
    virtual ~GuideCanvasWindowInterface() = default;
    virtual void initControls() = 0;
};

// Placing the anchor point ("getAnchorPointWindow"); initState turns editing
// off until its OK button.
class AnchorPointWindowInterface {
public:
    virtual ~AnchorPointWindowInterface() = default;
    virtual void initState() = 0;
};

// Lighting and normal-map preview ("getLightingWindow").
class LightingWindowInterface {
public:
    virtual ~LightingWindowInterface() = default;
    virtual void initControls() = 0;
};

// Capturing the animation ("getAnimCaptureWindow").
class AnimCaptureWindowInterface : public ModalWindowInterface {
public:
    virtual void initData() = 0;
};

// The pose capture library ("getPoseCaptureWindow").
class PoseCaptureWindowInterface : public ModalWindowInterface {
public:
    virtual void prepareToShow() = 0;
    virtual void resyncData() = 0;
};

// A frame range typed by the user ("getRangeInputWindow"): done value 1 when
// confirmed.
class RangeInputWindowInterface : public ModalWindowInterface {
public:
    virtual void prepareWithRange(int startFrame, int endFrame) = 0;
    virtual void setTitle(const char* title) = 0;
    virtual int getDoneVal() const = 0;
    virtual float getStartVal() const = 0;
    virtual float getEndVal() const = 0;
};

// Tracking a bone's IK target along a range ("getTrackBoneWindow").
class TrackBoneWindowInterface : public ModalWindowInterface {
public:
    virtual void prepareData(int startFrame, int endFrame) = 0;
};

// The project's sound assets ("getSoundAssetWindow").
class SoundAssetWindowInterface : public ModalWindowInterface {
public:
    virtual void reloadAssetList() = 0;
};

// One motion-enhancement pass ("MotionEnhanceDialog", a new dialog each time).
class MotionEnhanceDialogInterface : public ModalWindowInterface {
public:
    virtual void setForwardMotor(std::shared_ptr<forwardBoneMotor> motor) = 0;
};
