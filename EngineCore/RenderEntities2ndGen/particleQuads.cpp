/*
 * Converts a particle system into a single triangle strip. Each particle's four corners are
 * rotated by its angle, optionally wobbled, and written into parallel position, colour and UV
 * arrays. Each quad is then joined to the next one by two repeated vertices. Corners are computed
 * one particle ahead, so the join can use the next quad's first corner. When a render manager and
 * a visible list are both given, only particles whose boxes are in view are built. Wobble data is
 * looked up by source index, so culling does not shift which wobble a particle gets.
 */
#include "EngineCore/RenderEntities2ndGen/particleQuads.h"

#include "EngineCore/RenderEntities2ndGen/stripGeometry.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/textureObject.h"

#include <cmath>

namespace {

struct quadCorners {
    glm::vec2 c[4];
};

// The angle is in degrees, and the particle's size scales the half extents. For example, size 2
// with quadWidth 10 gives halfW 5 and w 10, so the x offsets are plus or minus 10 before rotation.
quadCorners particleCorners(const particleRecord& p, float halfW, float halfH)
{
    const float a = degreesToRadians(p.angle);
    const float cs = std::cos(a);
    const float sn = std::sin(a);
    const float w = p.size * halfW;
    const float h = p.size * halfH;
    const glm::vec2 offsets[4] = {{-w, -h}, {w, -h}, {-w, h}, {w, h}};
    quadCorners q;
    for (int k = 0; k < 4; ++k)
        q.c[k] = p.position + rotateVec2ByCosSin(offsets[k], cs, sn);
    return q;
}

void addWobble(quadCorners& q, const particleWobble& w, float clock)
{
    for (int k = 0; k < 4; ++k)
        q.c[k] += std::sin(w.frequency[k] * clock + w.phase[k]) * w.amplitude[k];
}

} // namespace

int buildParticleQuads(particleSystem& system, particleQuadBuffers& out, const textureObject* texture,
                       bool perParticleFrame, float quadWidth, float quadHeight, float z, float r, float g, float b,
                       const renderManager* manager, particleVisibleList* visible,
                       const std::vector<particleWobble>* wobble)
{
    const std::vector<particleRecord>& all = system.getParticles();
    const float halfW = quadWidth * 0.5f;
    const float halfH = quadHeight * 0.5f;

    const std::vector<particleRecord>* list = &all;
    // Culling needs both the manager and the list. The in-view test uses an unrotated box of the
    // scaled half extents, so rotation and wobble are ignored.
    const bool culled = manager && visible;
    if (culled) {
        visible->particles.clear();
        visible->sourceIndex.clear();
        for (size_t i = 0; i < all.size(); ++i) {
            const particleRecord& p = all[i];
            const float w = p.size * halfW;
            const float h = p.size * halfH;
            if (manager->isBoxInView(p.position.x - w, p.position.y - h, p.position.x + w, p.position.y + h)) {
                visible->particles.push_back(p);
                visible->sourceIndex.push_back(static_cast<int>(i));
            }
        }
        list = &visible->particles;
    }

    const size_t n = list->size();
    // Each quad has 4 vertices, plus 2 join vertices between neighbours. For n = 3 that gives 12 +
    // 4 = 16 = 6 x 3 - 2. The buffers are resized before the empty check, so zero particles leave
    // them empty.
    const size_t vertexCount = n == 0 ? 0 : 6 * n - 2;
    out.positions.resize(vertexCount * 3);
    out.colours.resize(vertexCount * 4);
    out.uvs.resize(vertexCount * 2);
    if (n == 0)
        return 0;

    const stripUVRect base = stripUVRectOf(texture);
    const animatedTextureObject* animated =
        perParticleFrame ? dynamic_cast<const animatedTextureObject*>(texture) : nullptr;
    // The effect clock is only read when there is at least one wobble entry.
    const float clock = wobble && !wobble->empty() ? getEffectClock() : 0.f;

    float* pos = out.positions.data();
    float* col = out.colours.data();
    float* uv = out.uvs.data();
    // Writes one vertex across the three arrays and advances all three pointers in step.
    auto put = [&](const glm::vec2& c, float cr, float cg, float cb, float ca, float u, float v) {
        *pos++ = c.x;
        *pos++ = c.y;
        *pos++ = z;
        *col++ = cr;
        *col++ = cg;
        *col++ = cb;
        *col++ = ca;
        *uv++ = u;
        *uv++ = v;
    };

    // The first quad is computed before the loop; every later one comes from the previous
    // iteration's lookahead.
    quadCorners next = particleCorners((*list)[0], halfW, halfH);
    for (size_t i = 0; i < n; ++i) {
        const particleRecord& p = (*list)[i];
        quadCorners q = next;
        // Wobble is indexed by the source particle. A particle with no wobble entry (index past
        // the end of the list) is drawn without wobble.
        const size_t record = culled ? static_cast<size_t>(visible->sourceIndex[i]) : i;
        if (wobble && record < wobble->size())
            addWobble(q, (*wobble)[record], clock);
        stripUVRect rect = base;
        // With an animated texture, each particle takes the frame rectangle for its age. Otherwise
        // every particle uses the whole texture rectangle.
        if (animated) {
            const textureFrameRect frame = animated->getFrame(p.age);
            rect = {frame.uMin, frame.uMax, frame.vMin, frame.vMax};
        }
        // Colour is scaled by life, and alpha equals life. For example, r = 1 with life 0.5 gives
        // red 0.5 and alpha 0.5.
        const float life = p.life;
        const float cr = r * life;
        const float cg = g * life;
        const float cb = b * life;
        // The lower corners take endV and the upper corners take startV.
        put(q.c[0], cr, cg, cb, life, rect.startU, rect.endV);
        put(q.c[1], cr, cg, cb, life, rect.endU, rect.endV);
        put(q.c[2], cr, cg, cb, life, rect.startU, rect.startV);
        put(q.c[3], cr, cg, cb, life, rect.endU, rect.startV);
        // The last particle gets no join, which keeps the total at 6n - 2.
        if (i + 1 == n)
            break;
        // The join repeats this quad's last corner and the next quad's first,
        // wobble included, so both triangles it adds have no area.
        next = particleCorners((*list)[i + 1], halfW, halfH);
        glm::vec2 nextFirst = next.c[0];
        const size_t nextRecord = culled ? static_cast<size_t>(visible->sourceIndex[i + 1]) : i + 1;
        if (wobble && nextRecord < wobble->size()) {
            const particleWobble& w = (*wobble)[nextRecord];
            nextFirst += std::sin(w.frequency[0] * clock + w.phase[0]) * w.amplitude[0];
        }
        put(q.c[3], cr, cg, cb, life, rect.endU, rect.startV);
        put(nextFirst, cr, cg, cb, life, rect.endU, rect.startV);
    }
    return static_cast<int>(vertexCount);
}
