#pragma once

// Steps that scenes of the check-in screen share.

#include "screenshot_scene.h"

#include <QString>

#include <functional>

class CheckInAppPage;

namespace DoorSceneSteps {

// The check-in screen on top, or null.
CheckInAppPage *doorPage(SceneContext &scene);
// The main guest's ticket of a registration of the scene's server.
QString mainTicket(SceneContext &scene, const QString &visitorId);
// Types a ticket into the door's field as a scanner would, presses Enter,
// waits until `until` holds and the panel has slid in.
bool scanThenWait(SceneContext &scene, const QString &text, const std::function<bool(CheckInAppPage *)> &until);

} // namespace DoorSceneSteps
