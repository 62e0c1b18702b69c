// The game player's speed limit rules both libraries apply: the server sets
// the limit every command, and the client rescales the limit it received
// when its predicted duck state changes before the server's next update.
#pragma once

// A ducked player's speed limit is the standing one times this factor.
inline constexpr float kDuckedSpeedFactor = 0.75f;
// A speed limit under the floor is raised to the raise, not to the floor.
inline constexpr float kSpeedFloor = 55.0f;
inline constexpr float kSpeedRaise = 75.0f;
