#pragma once
// Motor installation on the document's rig beyond the per-kind installers of
// the motor libraries: the rig's bones in name order and a plain FK motor on
// every bone that no motor drives. The caller records an undo checkpoint,
// holds the animate view's draw lock and requests a re-bake afterwards.

#include <vector>

class meshBone;
class meshBoneComposition;
class meshBonesMotorManager;
class renderPoseMeshEntity;

namespace meshBoneUtil {

// Every bone of the rig in the order of its bone names (depth first from the
// root, each bone before its children), each looked up by name under the
// root. Empty without a rig or a root.
std::vector<meshBone*> getAllBonesInOrder(meshBoneComposition* rig);
// An FK motor ("angle" 0, "scale" 1, "posX" 0, "posY" 0 keyed at
// installFrame, named with the manager's first free "motor_" name) on every
// bone no motor of the manager uses, then the motors sorted by bone depth
// against the entity's first composition (when it has one). Running it again
// adds nothing.
void installDefaultMotors(renderPoseMeshEntity* entity, meshBoneComposition* rig, meshBonesMotorManager* manager,
                          float installFrame);

} // namespace meshBoneUtil
