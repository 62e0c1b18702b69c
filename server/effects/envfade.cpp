/*
 * Turns a map input and two console commands into screen fades. InputFade builds the fade flags
 * from the entity's spawn flags and takes colour and times from its fields, while the commands
 * read theirs from the arguments and use fixed flags. The two paths share no state and meet only
 * in the UTIL_FadeScreenOfPlayer call.
 */
#include "server/effects/envfade.h"

#include <cstdlib>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(env_fade, CEnvFade);

BEGIN_DATADESC(CEnvFade)
	DEFINE_KEYFIELD(m_Duration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_HoldTime, FIELD_FLOAT, "holdtime"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Fade", InputFade),
	DEFINE_OUTPUT(m_OnBeginFade, "OnBeginFade"),
END_DATADESC()

namespace
{
constexpr float kDefaultFadeTime = 2.0f;

// A command argument as an integer, kept to its low byte.
uint8 ArgumentByte(int index)
{
	// The cast wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
	return static_cast<uint8>(strtoll(engine->Cmd_Argv(index), nullptr, 10));
}

// "fadeout"/"fadein" {time r g b [a]}: the time when given, the colour only
// with all three of its values.
void FadeIssuerScreen(int flags)
{
	CBasePlayer *player = UTIL_CommandIssuer();
	if (!player || !engine)
		return;
	const int argc = engine->Cmd_Argc();
	float time = kDefaultFadeTime;
	uint8 r = 0, g = 0, b = 0, a = 255;
	if (argc > 1)
		time = strtof(engine->Cmd_Argv(1), nullptr);
	// Cmd_Argc counts the command name too, so "fadeout 3 255 0" has argc 4 and stays black for
	// want of a blue value.
	if (argc > 4)
	{
		r = ArgumentByte(2);
		g = ArgumentByte(3);
		b = ArgumentByte(4);
		if (argc > 5)
			a = ArgumentByte(5);
	}
	UTIL_FadeScreenOfPlayer(player, r, g, b, a, time, 0.0f, flags);
}

void FadeOutCommand()
{
	FadeIssuerScreen(FFADE_OUT | FFADE_STAYOUT | FFADE_PURGE);
}

void FadeInCommand()
{
	FadeIssuerScreen(FFADE_IN | FFADE_PURGE);
}
} // namespace

ConCommand fadeout("fadeout", FadeOutCommand,
	"fadeout {time r g b}: Fades the screen to black or to the specified color over the given number of seconds.",
	FCVAR_CHEAT);
ConCommand fadein("fadein", FadeInCommand,
	"fadein {time r g b}: Fades the screen in from black or from the specified color over the given number of "
	"seconds.",
	FCVAR_CHEAT);

void CEnvFade::InputFade(inputdata_t &data)
{
	// Without SF_FADE_IN the fade goes out; exactly one direction is set.
	int flags = (m_spawnflags & SF_FADE_IN) ? FFADE_IN : FFADE_OUT;
	if (m_spawnflags & SF_FADE_MODULATE)
		flags |= FFADE_MODULATE;
	if (m_spawnflags & SF_FADE_STAYOUT)
		flags |= FFADE_STAYOUT;
	const color32 colour = m_clrRender;
	if (m_spawnflags & SF_FADE_ONLYONE)
	{
		// With no activator, or one that is not a connected client, nobody's screen fades, yet
		// OnBeginFade still fires below.
		if (data.pActivator && data.pActivator->IsConnectedClient())
		{
			UTIL_FadeScreenOfPlayer(data.pActivator, colour.r, colour.g, colour.b, colour.a, m_Duration, m_HoldTime,
				flags);
		}
	}
	else
	{
		UTIL_FadeAllScreens(colour.r, colour.g, colour.b, colour.a, m_Duration, m_HoldTime, flags | FFADE_PURGE);
	}
	m_OnBeginFade.FireWithoutValue(data.pActivator, this);
}
