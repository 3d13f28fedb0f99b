#pragma once
// The skeleton's gizmos: one bone render per bone (body, start circle, two end
// handles, weight sprite), the sizer box that scales the whole rig from its
// corners, the rubber-band rectangle that collects bones, the cage around
// selected bones, the boxes of a region group and the weight brush circle.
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

namespace meshBoneUtil {
class boneMeanValueCage;
}

namespace bonegizmo {
// A sprite of the game's plain program with the named texture, on a layer,
// added at the end of the game's render list.
renderBasicTextureEntity* makeSprite(basicGame* game, const std::string& textureName, int layer, float pickMargin);
// The render manager deletes the sprite after its next pass.
void flagForRemoval(renderBasicTextureEntity* sprite);
// The cage points at the ends of edge node 4 + i: the bottom, top, left and
// right edges of a cage listed bottom-left, bottom-right, top-right, top-left.
constexpr int kCageEdgeEnds[4][2] = {{0, 1}, {2, 3}, {0, 3}, {1, 2}};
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

// The four-cornered cage around several selected bones: a quadrilateral with a
// node on each corner (0 to 3) and on each edge's midpoint (4 to 7: the
// bottom, top, left and right edges). The cage belongs to its controller.
class boneCageRenderComponent : public directibleGameProcessInterface {
public:
    static constexpr float kMinNodeSize = 0.55f;

    // Everything starts hidden.
    boneCageRenderComponent(const std::string& nameIn, basicGame* gameIn, meshBoneUtil::boneMeanValueCage* cageIn);
    ~boneCageRenderComponent() override;

    void update() override;
    void setCage(meshBoneUtil::boneMeanValueCage* cageIn) { cage = cageIn; }
    meshBoneUtil::boneMeanValueCage* getCage() const { return cage; }
    // The first node containing the point becomes active; the active index
    // (unchanged when none is hit).
    int pickNode(const glm::vec2& point);
    void releaseNode() { activeNode = -1; }
    int getActiveNode() const { return activeNode; }
    void setNodeScale(float scale) { nodeScale = scale; }
    // The cage quadrilateral and every node.
    void setShown(bool flag);
    bool getShown() const { return shown; }
    renderBasicTextureEntity* getNode(int index) const { return nodes[static_cast<size_t>(index)]; }
    renderBasicTextureEntity* getCageSprite() const { return cageSprite; }

private:
    basicGame* ownerGame;
    meshBoneUtil::boneMeanValueCage* cage;
    renderBasicTextureEntity* cageSprite = nullptr;
    std::array<renderBasicTextureEntity*, 8> nodes{};
    singleBounceValue pulse{1.f, 1.5f, 0.01f};
    int activeNode = -1;
    float nodeScale = 1.f;
    bool shown = false;
};

// One box per region of a group and the rectangle that selects regions.
class groupBoxRenderComponent : public directibleGameProcessInterface {
public:
    groupBoxRenderComponent(const std::string& nameIn, basicGame* gameIn);
    ~groupBoxRenderComponent() override;

    void update() override;
    // Region boxes are drawn from this many regions on.
    void setMinGroupCount(int count) { minGroupCount = count; }
    // A new index gets a box; an index already there is left as it is.
    void addRegionBox(int index, const std::pair<glm::vec2, glm::vec2>& bounds);
    void setRegionBox(int index, const std::pair<glm::vec2, glm::vec2>& bounds);
    void clearRegionBoxes();
    // The first box (by ascending index) containing the point, else -1.
    int pickRegionBox(const glm::vec2& point) const;
    void beginBox(const glm::vec2& point);
    void dragBox(const glm::vec2& point);
    void endBox();
    bool isBoxShown() const;
    // The selection rectangle's (min, max).
    std::pair<glm::vec2, glm::vec2> getBoxBounds() const;
    size_t regionCount() const { return boxes.size(); }
    renderBasicTextureEntity* getRegionSprite(int index) const;

private:
    struct regionBox {
        glm::vec2 min;
        glm::vec2 max;
        renderBasicTextureEntity* sprite;
    };

    basicGame* ownerGame;
    std::map<int, regionBox> boxes;
    int minGroupCount = 0;
    renderBasicTextureEntity* selectRect = nullptr;
    glm::vec2 cornerA{0.f};
    glm::vec2 cornerB{0.f};
};

// The weight brush: a circle of the brush radius at the pointer. It is also
// the store of the brush settings that the views read back when they paint.
class boneWeightCircleRender : public basicGameProcessInterface {
public:
    // Adds itself to the game's "ui" group.
    explicit boneWeightCircleRender(basicGame* gameIn);
    ~boneWeightCircleRender() override;

    void update() override;
    void setRadius(float value) { radius = value; }
    void setHardness(float value) { hardness = value; }
    void setValue(float valueIn) { value = valueIn; }
    void setPosition(const glm::vec2& point) { position = point; }
    // Shown, the circle is also drawn over everything else.
    void setVisible(bool flag);
    float getRadius() const { return radius; }
    float getHardness() const { return hardness; }
    float getValue() const { return value; }
    glm::vec2 getPosition() const { return position; }
    renderBasicTextureEntity* getCircle() const { return circle; }

private:
    renderBasicTextureEntity* circle = nullptr;
    float radius = 0.35f;
    float hardness = 0.1f;
    float value = 1.f;
    glm::vec2 position{0.f};
};
