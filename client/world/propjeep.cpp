/*
 * Runs a jeep's headlight and driver view on the client and draws its wheel dust. SimulateFrame
 * creates, places or deletes the light to match the networked flag. AdjustCommandAngles times how
 * long the mouse has been still while driving and then turns the command's angles a little on each
 * call. The dust callback is registered by name and works from the effect data alone, without a
 * jeep.
 */
#include "client/world/propjeep.h"

#include <cmath>
#include <cstddef>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectrecipes.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "client/view/flashlighteffect.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/effectparams.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar r_JeepViewBlendTo("r_JeepViewBlendTo", "1", FCVAR_CHEAT);
// A share of the angle still left, applied per command, so the turn is quick at first and then
// slows. At 0.03 with a steady target, about half the angle remains after 23 commands.
ConVar r_JeepViewBlendToScale("r_JeepViewBlendToScale", "0.03", FCVAR_CHEAT);
ConVar r_JeepViewBlendToTime("r_JeepViewBlendToTime", "1.5", FCVAR_CHEAT);
ConVar r_JeepFOV("r_JeepFOV", "90", FCVAR_CHEAT);

namespace
{
// How far the headlight reaches.
const int kHeadlightReach = 1000;

ReceiveProp s_JeepProps[3];
ReceivePropTable s_JeepTable;

struct JeepTables
{
	JeepTables()
	{
		ReceiveProp *p = s_JeepProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_PropVehicleDriveable::GetReceiveTable());
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bHeadlightIsOn", static_cast<int>(offsetof(C_PropJeep, m_bHeadlightIsOn)));
		s_JeepTable.Setup(p + 1, 2, "DT_PropJeep");
	}
} s_JeepTables;

CClientClassRecord s_JeepClass("CPropJeep", CreateNetworkedEntityOf<C_PropJeep>, nullptr, &s_JeepTable);

ClientEffectRegistration s_WheelDustEffect("WheelDust", WheelDustCallback);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_PropJeep, s_JeepClass, s_JeepTable)

C_PropJeep::C_PropJeep()
{
	m_ViewSmoothingData.flFOV = r_JeepFOV.GetFloat();
}

C_PropJeep::~C_PropJeep()
{
	delete m_pHeadlight;
	m_pHeadlight = nullptr;
}

void C_PropJeep::SimulateFrame()
{
	if (m_bHeadlightIsOn)
	{
		if (!m_pHeadlight)
		{
			m_pHeadlight = new CHeadlightEffect;
			m_pHeadlight->TurnOn();
		}
		// Without the attachment the light still exists but is not updated in this frame.
		const int attachment = FindAttachment("headlight");
		Vector origin;
		QAngle angles;
		if (attachment > 0 && GetAttachmentPlacement(attachment, origin, angles))
		{
			Vector forward, right, up;
			AnglesToVectors(angles, &forward, &right, &up);
			m_pHeadlight->UpdateLight(origin, forward, right, up, kHeadlightReach);
		}
	}
	else if (m_pHeadlight)
	{
		// Deleting the light and clearing the pointer makes the next switch-on build a new one.
		delete m_pHeadlight;
		m_pHeadlight = nullptr;
	}
	BaseClass::SimulateFrame();
}

void C_PropJeep::AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command)
{
	if (r_JeepViewBlendTo.GetInt())
	{
		// Time counts only while the mouse is still and the throttle is at least 0.01 in either
		// direction. Moving the mouse or letting go of the throttle starts the wait again from
		// zero.
		if (command->mousedx == 0 && command->mousedy == 0 && std::fabs(m_flThrottle) >= 0.01f)
			m_flViewIdleTime += gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
		else
			m_flViewIdleTime = 0.0f;
		// The timer is not reset here, so once the wait is over the blend goes on with each
		// command until the mouse moves or the throttle is released.
		if (m_flViewIdleTime > r_JeepViewBlendToTime.GetFloat())
		{
			// Both in the jeep's frame, where the command's angles are kept.
			const QAngle eyeAngles = VehicleEyeAnglesInVehicle(this);
			QAngle turned;
			AnglesSlerp(command->viewangles, eyeAngles, r_JeepViewBlendToScale.GetFloat(), turned);
			command->viewangles = turned;
		}
	}
	BaseClass::AdjustCommandAngles(player, command);
}

void WheelDustCallback(const CEffectParams &data)
{
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	if (!emitter)
		return;
	const Vector &origin = data.m_vOrigin;
	const float scale = data.m_flScale;
	emitter->SetSortPosition(origin);
	emitter->SetFadeDistances(32.0f, 64.0f);

	const Vector centre = origin + data.m_vNormal * scale;
	// Full white stands in when there is no engine. The clamp to 0..1 bounds the colours below:
	// the brightest red is 1 x 150 + 16 = 166.
	Vector light = engine ? engine->GetLightForPoint(centre, true) : Vector(1.0f, 1.0f, 1.0f);
	for (int i = 0; i < 3; ++i)
		light[i] = light[i] < 0.0f ? 0.0f : (light[i] > 1.0f ? 1.0f : light[i]);

	const Vector position = centre + RandomSpread(16.0f * scale);
	SimpleEmitterParticle *puff =
		emitter->AddDefaultParticle(emitter->FindMaterial("particle/particle_smokegrenade"), position, 0.0f, 0);
	if (!puff)
		return;
	puff->m_flLifetime = 0.0f;
	puff->m_flDieTime = ParticleRandomFloat(0.25f, 0.5f);
	// A random direction of length 1, with the lift added after normalising so that it keeps its
	// size. At scale 1 the lift is 32 to 64, so the puff mostly rises.
	Vector velocity = RandomSpread(1.0f);
	VectorNormalize(velocity);
	velocity.z += 2.0f * scale * ParticleRandomFloat(16.0f, 32.0f);
	puff->m_vecVelocity = velocity;
	const int k = ParticleRandomInt(100, 150);
	// The fixed 16 and 8 added to red and green keep a brownish tint even in darkness, where the
	// colour is 16, 8, 0.
	puff->m_uchColor[0] = ParticleByte(light.x * static_cast<float>(k) + 16.0f);
	puff->m_uchColor[1] = ParticleByte(light.y * static_cast<float>(k) + 8.0f);
	puff->m_uchColor[2] = ParticleByte(light.z * static_cast<float>(k));
	// The opacity range follows the scale: at 0.5 the puff starts between 32 and 64, then fades to
	// 0.
	puff->m_uchStartAlpha =
		ParticleByte(ParticleRandomInt(ClampToInt(64.0f * scale), ClampToInt(128.0f * scale)));
	puff->m_uchEndAlpha = 0;
	// The size ranges do not overlap, so the puff grows: at scale 1 from 16..24 to 32..48 within
	// its quarter to half second of life.
	puff->m_uchStartSize = ParticleByte(static_cast<float>(ParticleRandomInt(16, 24)) * scale);
	puff->m_uchEndSize = ParticleByte(static_cast<float>(ParticleRandomInt(32, 48)) * scale);
	puff->m_flRoll = static_cast<float>(ParticleRandomInt(0, 360));
	puff->m_flRollDelta = ParticleRandomFloat(-2.0f, 2.0f);
}
