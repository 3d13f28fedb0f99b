#pragma once
// The animate view posed on the test's X server, driven as a user drives it:
// mouse and key events sent to the view at the widget points over world
// points, and the helpers the posing tests share.

#include "EngineCore/animation/basicInterpolator.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/game/basicGame.h"
#include "EngineCore/game/directibleGameProcessInterface.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/motors/bone/meshFKMotor.h"
#include "app/glviews/BoneGizmos.h"
#include "tests/app/glviews/glViewFixture.h"

#include "platform/ui/notificationCenter.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <string>

namespace posingtest {

// Counts one notification as it is posted.
struct postCounter {
    explicit postCounter(const char* name) {
        NotificationCenter::addObserver(
            this, name, [this](const NotificationCenter::Notification&) { ++count; },
            NotificationCenter::Delivery::PostingThread);
    }
    ~postCounter() { NotificationCenter::removeObservers(this); }
    int count = 0;
};

inline glm::vec2 xy(const glm::vec4& p) { return glm::vec2(p.x, p.y); }

// Where a gizmo was last placed.
inline glm::vec2 placedAt(directibleGameProcessInterface* gizmo) {
    return glm::vec2(gizmo->getPropertyInterpolator("posX")->getValueAt(0.f),
                     gizmo->getPropertyInterpolator("posY")->getValueAt(0.f));
}

inline meshBone* documentBone(const std::string& name) {
    for (meshBone* bone : EngineAppUtilities::getBoneComposition()->getRootBone()->getAllChildren()) {
        if (bone->getName() == name) {
            return bone;
        }
    }
    return nullptr;
}

// A motor whose handle list holds an empty slot.
class emptySlotMotor : public meshFKMotor {
public:
    emptySlotMotor() { guiNodes.push_back(nullptr); }
};

} // namespace posingtest

class BonePosingTest : public GLViewTest {
protected:
    // Gizmos made outside a drawn frame need the view's context and lock.
    basicGame* gizmoGame() {
        view->makeCurrent();
        return view->getGame();
    }

    // A widget point (top-left origin) over a world point.
    QPointF widgetPoint(const glm::vec2& world) {
        const QPoint image = imagePoint(world);
        return QPointF(image) / view->devicePixelRatioF();
    }

    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    void key(QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, " ", autoRepeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    boneRenderComponent* renderOf(const meshBone* bone) {
        for (boneRenderComponent* render : view->getBoneRenders()) {
            if (render->getBone() == bone) {
                return render;
            }
        }
        return nullptr;
    }

    float cameraWidth() { return view->getRenderManager()->cameraView.width(); }
};

