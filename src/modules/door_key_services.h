#pragma once

#include <functional>

class DoorSession;
class NavigationService;
class SnackbarService;

// What the door's keys act on, reached on the first key that needs it: the
// keys are caught from the start, before anyone signs in, and the door
// session is built only when a shift needs it.
struct DoorKeyServices
{
    std::function<DoorSession &()> session;
    std::function<NavigationService &()> navigation;
    std::function<SnackbarService &()> snackbar;
};
