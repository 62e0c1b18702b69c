// The screen overlay entity's networked list: the server's
// env_screenoverlay sends up to this many overlay names and times, the
// client's draws them in turn.
#pragma once

constexpr int MAX_SCREEN_OVERLAYS = 10;
