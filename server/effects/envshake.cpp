#include "server/effects/envshake.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/playermessages.h"
#include "server/physics/ropekeyframe.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

REGISTER_ENTITY_FACTORY(env_shake, CEnvShake);

BEGIN_DATADESC(CEnvShake)
	DEFINE_KEYFIELD(m_Amplitude, FIELD_FLOAT, "amplitude"),
	DEFINE_KEYFIELD(m_Frequency, FIELD_FLOAT, "frequency"),
	DEFINE_KEYFIELD(m_Duration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_Radius, FIELD_FLOAT, "radius"),
	DEFINE_INPUTFUNC(FIELD_VOID, "StartShake", InputStartShake),
	DEFINE_INPUTFUNC(FIELD_VOID, "StopShake", InputStopShake),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Amplitude", InputAmplitude),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Frequency", InputFrequency),
END_DATADESC()

namespace
{
// The console command's fixed shake.
constexpr float kCommandAmplitude = 25.0f;
constexpr float kCommandFrequency = 150.0f;
constexpr float kCommandDuration = 1.0f;
constexpr float kCommandRadius = 750.0f;

void ShakeCommand()
{
	if (CBasePlayer *player = UTIL_CommandIssuer())
	{
		UTIL_ShakeScreens(player->GetWorldCentre(), kCommandAmplitude, kCommandFrequency, kCommandDuration,
			kCommandRadius, SHAKE_START, false);
	}
}
} // namespace

ConCommand shake("shake", ShakeCommand, "Shake the screen.", FCVAR_CHEAT);

void CEnvShake::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	if (m_spawnflags & SF_SHAKE_EVERYONE)
		m_Radius = 0.0f;
	if ((m_spawnflags & SF_SHAKE_NO_VIEW) && !(m_spawnflags & (SF_SHAKE_PHYSICS | SF_SHAKE_ROPES)))
	{
		DevWarning("env_shake %s with \"Don't shake view\" spawnflag set without \"Shake physics\" or "
				   "\"Shake ropes\" spawnflags set.",
			GetDebugLabel(this));
	}
}

void CEnvShake::ApplyShake(int command)
{
	const Vector &origin = CurrentAbsOrigin();
	if (!(m_spawnflags & SF_SHAKE_NO_VIEW))
	{
		const float radius = (m_spawnflags & SF_SHAKE_EVERYONE) ? 0.0f : m_Radius;
		UTIL_ShakeScreens(origin, m_Amplitude, m_Frequency, m_Duration, radius, command,
			(m_spawnflags & SF_SHAKE_INAIR) != 0);
	}
	if (m_spawnflags & SF_SHAKE_ROPES)
		CRopeKeyframe::ShakeRopes(origin, m_Radius, m_Frequency);
}

void CEnvShake::InputStartShake(inputdata_t &)
{
	ApplyShake((m_spawnflags & SF_SHAKE_NO_RUMBLE) ? SHAKE_START_NORUMBLE : SHAKE_START);
}

void CEnvShake::InputStopShake(inputdata_t &)
{
	ApplyShake(SHAKE_STOP);
}

void CEnvShake::InputAmplitude(inputdata_t &data)
{
	m_Amplitude = data.ValueAsFloat();
	ApplyShake(SHAKE_AMPLITUDE);
}

void CEnvShake::InputFrequency(inputdata_t &data)
{
	m_Frequency = data.ValueAsFloat();
	ApplyShake(SHAKE_FREQUENCY);
}
