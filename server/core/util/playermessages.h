// Messages to players: HUD text (plain and positioned), console and chat
// text, hints, screen shakes, screen fades and view punches. Each helper
// picks its recipients (one player, or every player) on the reliable stream
// and writes one user message of the game's list.
//
// Wire layouts (BYTE one byte, SHORT 16 bits, FLOAT 32 bits, STRING
// zero-terminated):
//   "HudMsg"    BYTE channel, FLOAT x, y, BYTE r1 g1 b1 a1, BYTE r2 g2 b2 a2,
//               BYTE effect, FLOAT fade-in, fade-out, hold, effect time, STRING text
//   "TextMsg"   BYTE destination, STRING message, STRING parameters 1-4 ("" when missing)
//   "HudText"   STRING text
//   "SayText"   BYTE speaker index (0 none), STRING text, BYTE chat flag
//   "SayText2"  BYTE speaker index, BYTE chat flag, STRING message, STRING parameters 1-4
//   "Shake"     BYTE command, FLOAT amplitude, frequency, duration
//   "Fade"      SHORT duration, SHORT hold, SHORT flags, BYTE r g b a
//   "HintText"  BYTE 1, STRING text
// "SayText2" is not in the game's list: while it is unregistered,
// UTIL_WriteSayText2 sends nothing and says so at developer level 1.
#pragma once

#include "game_shared/util/screenfademessage.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class CBaseEntity;
class CRecipientFilter;

// Where a "TextMsg" is shown.
#define HUD_PRINTNOTIFY 1
#define HUD_PRINTCONSOLE 2
#define HUD_PRINTTALK 3
#define HUD_PRINTCENTER 4

// A positioned HUD text.
struct HudTextParams
{
	float x, y;             // screen position (0 .. 1, -1 centres)
	int32 effect;
	uint8 r1, g1, b1, a1;   // first colour
	uint8 r2, g2, b2, a2;   // second colour
	float fadeinTime;
	float fadeoutTime;
	float holdTime;
	float fxTime;
	int32 channel;
};

// "HudMsg" to the player, or to every player for none.
void UTIL_ShowHudMessage(CBaseEntity *player, const HudTextParams &params, const char *text);
void UTIL_ShowHudMessageToAll(const HudTextParams &params, const char *text);
// "TextMsg" to the filter, to every player, or to one player (nothing for none).
void UTIL_WriteTextMessage(CRecipientFilter &filter, int destination, const char *message,
	const char *param1 = nullptr, const char *param2 = nullptr, const char *param3 = nullptr,
	const char *param4 = nullptr);
void UTIL_PrintToAllClients(int destination, const char *message, const char *param1 = nullptr,
	const char *param2 = nullptr, const char *param3 = nullptr, const char *param4 = nullptr);
void UTIL_PrintToClient(CBaseEntity *player, int destination, const char *message, const char *param1 = nullptr,
	const char *param2 = nullptr, const char *param3 = nullptr, const char *param4 = nullptr);
// "HudText" to the player, or to every player for none.
void UTIL_ShowHudText(const char *text, CBaseEntity *player);
void UTIL_ShowHudTextToAll(const char *text);
// Chat text.
void UTIL_WriteSayText(CRecipientFilter &filter, const char *text, CBaseEntity *speaker, bool chat);
void UTIL_WriteSayText2(CRecipientFilter &filter, CBaseEntity *speaker, bool chat, const char *message,
	const char *param1 = nullptr, const char *param2 = nullptr, const char *param3 = nullptr,
	const char *param4 = nullptr);
// To a connected client as its own words (nothing otherwise), or to everyone.
void UTIL_SayTextToPlayer(const char *text, CBaseEntity *player);
void UTIL_SayTextToAll(const char *text, CBaseEntity *speaker, bool chat);
// "HintText" to the player; nothing for none.
void UTIL_ShowHintText(CBaseEntity *player, const char *text);

// A shake of one player: a stop sends amplitude 0, and without amplitude
// only a stop is sent.
void UTIL_SendShake(CBaseEntity *player, float amplitude, float frequency, float duration, int command);
// Shakes around a point: the amplitude (at most 16) falls off linearly to
// 0 at the radius (none: everywhere alike); beyond it nothing. Unless
// alsoInAir, a shake start skips players in the air.
void UTIL_ShakeScreens(const Vector &centre, float amplitude, float frequency, float duration, float radius,
	int command, bool alsoInAir = false);
// The same without the cap, at full amplitude for players of the entity's
// hierarchy or standing on it; unless alsoInAir players in the air are
// skipped whatever the command.
void UTIL_ShakeScreensAroundEntity(CBaseEntity *entity, const Vector &centre, float amplitude, float frequency,
	float duration, float radius, int command, bool alsoInAir = false);
// The amplitude at the listener: whole without a radius, else falling off
// linearly to 0 at the radius; -1 beyond it.
float ComputeShakeAmplitude(const Vector &centre, const Vector &listener, float amplitude, float radius);

ScreenFadeRecord UTIL_MakeScreenFade(uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime, float holdTime, int flags);
// "Fade" to a connected client (nothing otherwise), or to every player.
void UTIL_FadeScreenOfPlayer(CBaseEntity *player, uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime,
	float holdTime, int flags);
void UTIL_FadeAllScreens(uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime, float holdTime, int flags);

// Punches the view of every player on the ground (or in the air too): the
// whole punch without a radius, else scaled down to 0 at the radius.
void UTIL_ViewPunchPlayers(const Vector &centre, const QAngle &punch, float radius, bool alsoInAir);
