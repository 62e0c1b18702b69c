/*
 * Holds the rumble state in file-local variables that StopAllRumble and RumbleShake write and the
 * last three functions only read.
 */
#include "client/input/rumble.h"

#include "client/core/calljournal.h"
#include "client/player/baseplayer.h"
#include "engine/iinputsystem.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

static ConVar cl_debugrumble("cl_debugrumble", "0", FCVAR_ARCHIVE, "Turn on rumble debugging spew");

namespace
{
RumbleChannel s_Channels[RUMBLE_CHANNEL_COUNT] = {};
// Nothing in the game turns rumble output on.
bool s_bOutputEnabled = false;
float s_flShakeLevel = 0.0f;
} // namespace

void StopAllRumble()
{
	CallJournal_Record("StopAllRumble");
	// Clears only in_use; a channel's effect, priority, scale and other fields keep their old
	// values.
	for (RumbleChannel &channel : s_Channels)
		channel.in_use = 0;
	s_flShakeLevel = 0.0f;
	// Without an input system the state above is still reset.
	if (g_pInputSystem)
		g_pInputSystem->StopRumble();
}

void RumbleShake(float amplitude)
{
	const C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || player->m_lifeState != 0)
		return;
	s_flShakeLevel = s_bOutputEnabled ? amplitude : 0.0f;
}

const RumbleChannel &GetRumbleChannel(int index)
{
	// Clamps instead of failing: -1 gives channel 0, 3 gives channel 2.
	return s_Channels[index < 0 ? 0 : (index >= RUMBLE_CHANNEL_COUNT ? RUMBLE_CHANNEL_COUNT - 1 : index)];
}

bool RumbleOutputEnabled()
{
	return s_bOutputEnabled;
}

float RumbleShakeLevel()
{
	return s_flShakeLevel;
}
