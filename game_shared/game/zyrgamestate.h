// The game's kind, state and the round result the HUD shows, as the game
// rules send them (m_iGameType, m_iGameState, m_iGameHud) and the client's
// HUD reads them: one set of values for both libraries.
#pragma once

// Game types.
#define ZYR_GAMETYPE_TDM 0
#define ZYR_GAMETYPE_CTG 1
#define ZYR_GAMETYPE_VIP 2

// Game states.
#define ZYR_GAMESTATE_WAITING 1
#define ZYR_GAMESTATE_RUNNING 2
#define ZYR_GAMESTATE_OVER 3

// Round results the HUD shows; none while a round runs.
#define ZYR_HUD_NONE 0
#define ZYR_HUD_DRAW 3
#define ZYR_HUD_TEAM2_WON 4
#define ZYR_HUD_TEAM3_WON 5
