/*
 * Sends HUD text, chat, hint, shake and fade user messages to one player or to everyone, and
 * applies view punches to players directly. The public functions choose the recipients and pass
 * them to a writer, which begins the message, writes its fields in a fixed order and finishes it.
 * Effects around a point walk the client slots from 1 up, skip empty ones and weaken linearly with
 * distance. Null texts are sent as empty ones.
 */
#include "server/core/util/playermessages.h"

#include "game_shared/core/usermessages.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"

namespace
{
// The largest shake amplitude of a shake around a point.
constexpr float kMaxShakeAmplitude = 16.0f;
// Fade times are fixed point with this many fraction bits.
constexpr int kFadeFractionBits = 9;

const char *TextOrEmpty(const char *text)
{
	// Keeps the number of strings in a message constant, so a reader that takes fields by position
	// stays in step.
	return text ? text : "";
}

// The write order is the message's layout: a field added, moved or resized here needs the same
// change where the client reads "HudMsg". Channel and effect keep only their low 8 bits.
void WriteHudMessage(CRecipientFilter &filter, const HudTextParams &params, const char *text)
{
	UserMessageBegin(filter, "HudMsg");
	WRITE_BYTE(params.channel & 0xFF);
	WriteFloat(params.x);
	WriteFloat(params.y);
	WRITE_BYTE(params.r1);
	WRITE_BYTE(params.g1);
	WRITE_BYTE(params.b1);
	WRITE_BYTE(params.a1);
	WRITE_BYTE(params.r2);
	WRITE_BYTE(params.g2);
	WRITE_BYTE(params.b2);
	WRITE_BYTE(params.a2);
	WRITE_BYTE(params.effect & 0xFF);
	WriteFloat(params.fadeinTime);
	WriteFloat(params.fadeoutTime);
	WriteFloat(params.holdTime);
	WriteFloat(params.fxTime);
	WriteString(TextOrEmpty(text));
	FinishUserMessage();
}

void WriteHudText(CRecipientFilter &filter, const char *text)
{
	UserMessageBegin(filter, "HudText");
	WriteString(TextOrEmpty(text));
	FinishUserMessage();
}

// The player, or every player for none; reliably.
void AddPlayerOrEveryone(CRecipientFilter &filter, CBaseEntity *player)
{
	// Null means everyone here, so a caller whose player lookup failed would reach all clients.
	// UTIL_PrintToClient and UTIL_ShowHintText return on null instead.
	if (player)
		filter.AddPlayer(player);
	else
		filter.AddEveryPlayer();
	filter.UseReliableStream();
}

int SpeakerIndex(CBaseEntity *speaker)
{
	// 0 stands for no speaker. Only the low 8 bits are sent, which holds indices up to 255.
	return speaker ? UTIL_EntityIndexOf(speaker) & 0xFF : 0;
}

void WriteFade(CRecipientFilter &filter, const ScreenFadeRecord &fade)
{
	UserMessageBegin(filter, "Fade");
	// The 16 bits of each time go as they are.
	WRITE_SHORT(static_cast<int16>(fade.duration));
	WRITE_SHORT(static_cast<int16>(fade.holdTime));
	WRITE_SHORT(fade.fadeFlags);
	WRITE_BYTE(fade.r);
	WRITE_BYTE(fade.g);
	WRITE_BYTE(fade.b);
	WRITE_BYTE(fade.a);
	FinishUserMessage();
}

// Converts seconds to units of 1/512 second: 1.5 becomes 768. The largest value, 65535, is just
// under 128 seconds, and longer times are held there.
uint16 FadeTime(float seconds)
{
	const float scaled = seconds * static_cast<float>(1 << kFadeFractionBits);
	// Written as a negated comparison so that a NaN also gives 0.
	if (!(scaled > 0.0f))
		return 0;
	// The limit is tested before the cast because converting a float beyond the uint16 range is
	// undefined.
	return scaled >= 65535.0f ? 65535 : static_cast<uint16>(scaled);
}

bool OnGround(CBaseEntity *player)
{
	// There is no null check here; callers test the player first.
	return (player->m_fFlags & FL_ONGROUND) != 0;
}

int MaxClients()
{
	// Without the engine globals the count is 0, so the slot loops do nothing.
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}
} // namespace

void UTIL_ShowHudMessage(CBaseEntity *player, const HudTextParams &params, const char *text)
{
	CRecipientFilter filter;
	AddPlayerOrEveryone(filter, player);
	WriteHudMessage(filter, params, text);
}

void UTIL_ShowHudMessageToAll(const HudTextParams &params, const char *text)
{
	UTIL_ShowHudMessage(nullptr, params, text);
}

namespace
{
// A message text and its four parameters, each as a text (none: empty).
void WriteMessageAndParameters(const char *message, const char *param1, const char *param2, const char *param3,
	const char *param4)
{
	// Five strings go out however many parameters are used.
	for (const char *text : {message, param1, param2, param3, param4})
		WriteString(TextOrEmpty(text));
}
} // namespace

void UTIL_WriteTextMessage(CRecipientFilter &filter, int destination, const char *message, const char *param1,
	const char *param2, const char *param3, const char *param4)
{
	// The filter is sent as the caller set it up, so reliable delivery is the caller's choice.
	UserMessageBegin(filter, "TextMsg");
	WRITE_BYTE(destination & 0xFF);
	WriteMessageAndParameters(message, param1, param2, param3, param4);
	FinishUserMessage();
}

void UTIL_PrintToAllClients(int destination, const char *message, const char *param1, const char *param2,
	const char *param3, const char *param4)
{
	CReliableBroadcastRecipientFilter filter;
	UTIL_WriteTextMessage(filter, destination, message, param1, param2, param3, param4);
}

void UTIL_PrintToClient(CBaseEntity *player, int destination, const char *message, const char *param1,
	const char *param2, const char *param3, const char *param4)
{
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	UTIL_WriteTextMessage(filter, destination, message, param1, param2, param3, param4);
}

void UTIL_ShowHudText(const char *text, CBaseEntity *player)
{
	CRecipientFilter filter;
	AddPlayerOrEveryone(filter, player);
	WriteHudText(filter, text);
}

void UTIL_ShowHudTextToAll(const char *text)
{
	UTIL_ShowHudText(text, nullptr);
}

void UTIL_WriteSayText(CRecipientFilter &filter, const char *text, CBaseEntity *speaker, bool chat)
{
	UserMessageBegin(filter, "SayText");
	WRITE_BYTE(SpeakerIndex(speaker));
	WriteString(TextOrEmpty(text));
	// The chat flag follows the text here, but in "SayText2" it comes before the texts.
	WRITE_BYTE(chat ? 1 : 0);
	FinishUserMessage();
}

void UTIL_WriteSayText2(CRecipientFilter &filter, CBaseEntity *speaker, bool chat, const char *message,
	const char *param1, const char *param2, const char *param3, const char *param4)
{
	// Not in the game's list: beginning it would stop the server.
	if (!g_pUserMessageRegistry || g_pUserMessageRegistry->FindUserMessageIndex("SayText2") == -1)
	{
		DevWarning(1, "UTIL_WriteSayText2: \"SayText2\" is not a registered user message; not sent\n");
		return;
	}
	UserMessageBegin(filter, "SayText2");
	WRITE_BYTE(SpeakerIndex(speaker));
	WRITE_BYTE(chat ? 1 : 0);
	WriteMessageAndParameters(message, param1, param2, param3, param4);
	FinishUserMessage();
}

void UTIL_SayTextToPlayer(const char *text, CBaseEntity *player)
{
	if (!player || !player->IsConnectedClient())
		return;
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	// The receiving player is also named as the speaker, and the line is not marked as chat.
	UTIL_WriteSayText(filter, text, player, false);
}

void UTIL_SayTextToAll(const char *text, CBaseEntity *speaker, bool chat)
{
	CReliableBroadcastRecipientFilter filter;
	UTIL_WriteSayText(filter, text, speaker, chat);
}

void UTIL_ShowHintText(CBaseEntity *player, const char *text)
{
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	UserMessageBegin(filter, "HintText");
	WRITE_BYTE(1);
	WriteString(TextOrEmpty(text));
	FinishUserMessage();
}

// ---------------------------------------------------------------------------
// Shakes, fades and punches.

void UTIL_SendShake(CBaseEntity *player, float amplitude, float frequency, float duration, int command)
{
	// A stop goes out with amplitude 0 whatever was passed. Any other command with no amplitude is
	// dropped by the next test, so a player at the very edge of a shake gets no message.
	if (amplitude > 0.0f && command == SHAKE_STOP)
		amplitude = 0.0f;
	if (amplitude <= 0.0f && command != SHAKE_STOP)
		return;
	// The player is not tested for null here; the loops in this file pass only players they found.
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	UserMessageBegin(filter, "Shake");
	WRITE_BYTE(command & 0xFF);
	WriteFloat(amplitude > 0.0f ? amplitude : 0.0f);
	WriteFloat(frequency);
	WriteFloat(duration);
	FinishUserMessage();
}

float ComputeShakeAmplitude(const Vector &centre, const Vector &listener, float amplitude, float radius)
{
	// A radius of 0 or less means no falloff: every listener gets the full amplitude.
	if (radius <= 0.0f)
		return amplitude;
	const Vector delta = listener - centre;
	const float distance = MathSqrt(DotProduct(delta, delta));
	// Out of range answers -1, which callers can tell from the 0 of a listener exactly at the
	// radius.
	if (distance > radius)
		return -1.0f;
	// Linear falloff: amplitude 16 and radius 500 at distance 125 give 16 * 0.75 = 12.
	return amplitude * (1.0f - distance / radius);
}

void UTIL_ShakeScreens(const Vector &centre, float amplitude, float frequency, float duration, float radius,
	int command, bool alsoInAir)
{
	// The cap applies before the falloff, so it limits the strength at the centre.
	if (amplitude > kMaxShakeAmplitude)
		amplitude = kMaxShakeAmplitude;
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player)
			continue;
		// Only starting a shake needs ground contact; other commands still reach airborne players,
		// so a shake can be stopped in mid-jump.
		if (!alsoInAir && command == SHAKE_START && !OnGround(player))
			continue;
		const float local = ComputeShakeAmplitude(centre, player->GetWorldCentre(), amplitude, radius);
		// Players beyond the radius are skipped for a stop as well, so a stop needs a radius that
		// covers those who got the start, or 0 for everyone.
		if (local >= 0.0f)
			UTIL_SendShake(player, local, frequency, duration, command);
	}
}

// Players riding the entity get the amplitude as given, without falloff; the rest are treated by
// distance. kMaxShakeAmplitude is not applied here.
void UTIL_ShakeScreensAroundEntity(CBaseEntity *entity, const Vector &centre, float amplitude, float frequency,
	float duration, float radius, int command, bool alsoInAir)
{
	// Without an entity the root is null, nobody counts as riding, and distance alone decides.
	CBaseEntity *root = entity ? entity->RootOfParentChain() : nullptr;
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player)
			continue;
		CBaseEntity *ground = player->GroundEntity();
		// Riding means sharing the top of the move hierarchy with the entity, or standing on
		// something that does. Comparing roots covers a player on any part of a parented assembly.
		const bool riding = root && (player->RootOfParentChain() == root ||
										(OnGround(player) && ground && ground->RootOfParentChain() == root));
		if (riding)
		{
			UTIL_SendShake(player, amplitude, frequency, duration, command);
			continue;
		}
		// Unlike UTIL_ShakeScreens, this skips airborne players for every command, a stop
		// included, unless alsoInAir is set.
		if (!alsoInAir && !OnGround(player))
			continue;
		const float local = ComputeShakeAmplitude(centre, player->GetWorldCentre(), amplitude, radius);
		if (local >= 0.0f)
			UTIL_SendShake(player, local, frequency, duration, command);
	}
}

ScreenFadeRecord UTIL_MakeScreenFade(uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime, float holdTime, int flags)
{
	ScreenFadeRecord fade;
	fade.duration = FadeTime(fadeTime);
	fade.holdTime = FadeTime(holdTime);
	// Only the low 16 bits of the flags are kept, matching the short written in the message.
	fade.fadeFlags = static_cast<int16>(flags);
	fade.r = r;
	fade.g = g;
	fade.b = b;
	fade.a = a;
	return fade;
}

void UTIL_FadeScreenOfPlayer(CBaseEntity *player, uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime,
	float holdTime, int flags)
{
	if (!player || !player->IsConnectedClient())
		return;
	CSingleUserRecipientFilter filter(player);
	filter.UseReliableStream();
	WriteFade(filter, UTIL_MakeScreenFade(r, g, b, a, fadeTime, holdTime, flags));
}

void UTIL_FadeAllScreens(uint8 r, uint8 g, uint8 b, uint8 a, float fadeTime, float holdTime, int flags)
{
	for (int i = 1; i <= MaxClients(); ++i)
	{
		// Each player gets a separate message, and slots whose player is not a connected client
		// are dropped inside the call.
		if (CBaseEntity *player = UTIL_PlayerAtIndex(i))
			UTIL_FadeScreenOfPlayer(player, r, g, b, a, fadeTime, holdTime, flags);
	}
}

void UTIL_ViewPunchPlayers(const Vector &centre, const QAngle &punch, float radius, bool alsoInAir)
{
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player || (!alsoInAir && !OnGround(player)))
			continue;
		// Without a radius every player found gets the full punch, and the centre is not used.
		if (radius <= 0.0f)
		{
			AddPlayerViewPunch(player, punch);
			continue;
		}
		// Distance runs to the player's origin, whereas the shakes measure to the world centre.
		const Vector delta = player->CurrentAbsOrigin() - centre;
		const float distance = MathSqrt(DotProduct(delta, delta));
		if (distance > radius)
			continue;
		// Radius 200 at distance 50 gives 0.75, so a punch of (10, 0, 0) is applied as (7.5, 0,
		// 0).
		const float scale = 1.0f - distance / radius;
		AddPlayerViewPunch(player, QAngle(punch.x * scale, punch.y * scale, punch.z * scale));
	}
}
