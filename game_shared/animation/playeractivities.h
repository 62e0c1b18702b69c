// The activities the players' animation states and the player's own
// animation name: their numbers in the shared activity list. Both libraries
// and the NPC code use these names.
#pragma once

constexpr int ACT_IDLE = 1;
constexpr int ACT_WALK = 6;
constexpr int ACT_RUN = 10;
constexpr int ACT_RUN_CROUCH = 12;
constexpr int ACT_HOP = 30;
constexpr int ACT_CROUCHIDLE = 45;
constexpr int ACT_PLAYER_CROUCH_FIRE = 476;
constexpr int ACT_PLAYER_CROUCH_WALK_FIRE = 477;
constexpr int ACT_PLAYER_WALK_FIRE = 478;
constexpr int ACT_PLAYER_RUN_FIRE = 479;
constexpr int ACT_IDLETORUN = 480;
constexpr int ACT_RUNTOIDLE = 481;
