/*
 * Folds SDL window events and the platform's occlusion reports into the three flags that
 * window_visible combines; each case sets or clears one flag, except an exposure, which clears all
 * three.
 */
#include "Engine/Engine/WindowVisibility.h"

#include <SDL.h>

void window_visibility_event(WindowVisibility& v, uint8_t window_event) {
    switch (window_event) {
    case SDL_WINDOWEVENT_HIDDEN:
        v.hidden = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        v.hidden = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        v.minimized = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    // Restoring or maximising ends minimisation only, leaving hidden and covered as they were.
    case SDL_WINDOWEVENT_MAXIMIZED:
        v.minimized = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Something of the window is on screen again, whatever came before.
        v.hidden = false;
        v.minimized = false;
        v.covered = false;
        break;
    default:
        break;
    }
}

void window_visibility_occlusion(WindowVisibility& v, OcclusionChange change) {
    switch (change) {
    case OcclusionChange::Covered:
        v.covered = true;
        break;
    case OcclusionChange::Uncovered:
        v.covered = false;
        break;
    case OcclusionChange::Unchanged:
        break;
    }
}
