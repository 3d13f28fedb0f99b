#pragma once
// The skeleton's gizmos: one bone render per bone (body, start circle, two end
// handles, weight sprite), the sizer box that scales the whole rig from its
// corners, and the rubber-band rectangle that collects bones.
//
// Like every gizmo they are process objects of a view's game, their sprites
// live in that game's render manager and they are touched only inside a drawn
// frame or by a handler that holds the view's draw lock.

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/game/basicGameProcessInterface.h"
#include "EngineCore/game/directibleGameProcessInterface.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

class basicGame;
class meshBone;
class renderBasicTextureEntity;

namespace bonegizmo {
// A sprite of the game's plain program with the named texture, on a layer,
// added at the end of the game's render list.
renderBasicTextureEntity* makeSprite(basicGame* game, const std::string& textureName, int layer, float pickMargin);
} // namespace bonegizmo

class boneRenderComponent : public basicGameProcessInterface {
public:
    // Adds itself to the game's "ui" group.
    boneRenderComponent(basicGame* gameIn, meshBone* boneIn);
    ~boneRenderComponent() override;

    void update() override;

    void setColor(float r, float g, float b) {
        red = r;
        green = g;
        blue = b;
    }
    void setBoneSize(float size) { boneSize = size; }
    void setWeightRadius(float radius) { weightRadius = radius; }
    void setHidden(bool flag) { hidden = flag; }
    void setMotorHighlight(bool flag) { motorHighlight = flag; }
    void setUseRestPose(bool flag) { useRestPose = flag; }
    void setHighlightedEnd(int index) { highlightedEnd = index; }
    // Selected bones are drawn on top: their sprites move to the end of the list.
    void setSelected(bool flag);
    bool getSelected() const { return selected; }
    void setVisible(bool flag);
    void setWeightSpriteVisible(bool flag);
    // The start circle, or else the body, contains the point (world units).
    bool hitTestBody(const glm::vec2& point) const;
    // 0 or 1 for the first end handle containing the point, else -1.
    int pickEndHandle(const glm::vec2& point) const;
    meshBone* getBone() const { return bone; }

    renderBasicTextureEntity* getBody() const { return body; }
    renderBasicTextureEntity* getStartCircle() const { return startCircle; }
    renderBasicTextureEntity* getEndHandle(int index) const { return handles[static_cast<size_t>(index)]; }

    float bodyAlphaFactor = 1.f;
    bool pulsing = false;
    bool invalidMotor = false;

private:
    void updateHandleSizes();

    renderBasicTextureEntity* body = nullptr;
    renderBasicTextureEntity* startCircle = nullptr;
    std::array<renderBasicTextureEntity*, 2> handles{};
    renderBasicTextureEntity* weightSprite = nullptr;
    meshBone* bone;
    bool selected = false;
    bool motorHighlight = true;
    float weightRadius = 0.01f;
    bool useRestPose = true;
    bool hidden = false;
    float boneSize = 1.f;
    float startCircleRatio = 0.35f;
    float handleSize = 0.55f;
    int highlightedEnd = -1;
    singleBounceValue pulse{0.2f, 1.f, 0.05f};
    float colourAlpha = 1.f;
    float red = 1.f;
    float green = 1.f;
    float blue = 1.f;
};

// The box around the rest skeleton with a node on each corner; dragging a
// corner scales every bone's rest points with the box.
class boundControlNodes : public directibleGameProcessInterface {
public:
    // The closest a dragged side comes to the opposite one.
    static constexpr float kMinSide = 0.001f;

    boundControlNodes(const std::string& nameIn, basicGame* gameIn, const std::string& frameTexture,
                      const std::string& nodeTexture, const glm::vec2& centreIn, float widthIn, float heightIn);
    ~boundControlNodes() override;

    void update() override;
    void setVisible(bool flag) override;

    // The box around the document rig's bones.
    virtual void fitToRig();
    // Drags a corner of the document rig's box.
    virtual void dragCorner(int index, const glm::vec2& delta);
    // Sets the rest points the map holds under the bone names of the subtree.
    virtual void applyBonePoints(const std::map<std::string, std::pair<glm::vec4, glm::vec4>>& points, meshBone* bone,
                                 meshBone* root);

    void fitToBones(meshBone* root);
    // Moves corner index (0 top-left, 1 bottom-left, 2 bottom-right, 3
    // top-right) by delta and scales the subtree's rest points with the box.
    void dragCornerNode(meshBone* root, int index, const glm::vec2& delta);
    bool pickNode(const glm::vec2& point);
    void releaseNode() { activeNode = -1; }
    int getActiveNode() const { return activeNode; }
    void setHidden(bool flag) { hidden = flag; }
    glm::vec2 getCentre() const { return centre; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    glm::vec2 getNodePosition(int index) const;

private:
    void placeCornerNodes();

    basicGame* ownerGame;
    renderBasicTextureEntity* frame = nullptr;
    std::array<renderBasicTextureEntity*, 4> nodes{};
    glm::vec2 centre;
    float width;
    float height;
    int activeNode = -1;
    bool hidden = false;
    float margin = 1.5f;
};

// The rubber band of a box selection.
class boneBoundsDraw : public directibleGameProcessInterface {
public:
    boneBoundsDraw(const std::string& nameIn, basicGame* gameIn);
    ~boneBoundsDraw() override;

    void update() override;
    void beginBox(const glm::vec2& point);
    void dragBox(const glm::vec2& point);
    void setShown(bool flag);
    bool getShown() const { return shown; }
    // Keeps the bones whose posed start and end points both lie inside.
    void collectBones(const std::vector<meshBone*>& bones);
    const std::vector<meshBone*>& getBones() const { return inside; }
    glm::vec2 getMin() const { return boundsMin; }
    glm::vec2 getMax() const { return boundsMax; }

private:
    renderBasicTextureEntity* rectangle = nullptr;
    bool shown = false;
    std::array<glm::vec2, 4> corners{};
    glm::vec2 boundsMin{0.f};
    glm::vec2 boundsMax{0.f};
    glm::vec2 anchor{0.f};
    std::vector<meshBone*> inside;
};
