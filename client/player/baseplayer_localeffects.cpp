// C_BasePlayer: what the local player does for the person at the keyboard:
// its flashlight, the flecks in the water ahead of a diver and the player's
// custom sound.
#include <cstdio>
#include <new>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/particlemgr.h"
#include "client/player/baseplayer.h"
#include "client/view/flashlighteffect.h"
#include "client/physics/clientphysics.h"
#include "client/view/viewrender.h"
#include "client/world/vguiscreen.h"
#include "client/core/clientmode.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ifilesystem.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar cl_customsounds("cl_customsounds", "0", 0, "Enable customized player sound playback");

namespace
{
// Flecks a second while the eyes are under water.
constexpr float kWaterParticleRate = 32.0f;
} // namespace

void C_BasePlayer::SimulateFrame()
{
	if (IsLocalPlayer())
	{
		UpdateFlashlight();
	}
	else
	{
		// Other players' footsteps: paced by the velocity they are seen to
		// move at, on the surface under them.
		Vector velocity;
		EstimateAbsoluteVelocity(velocity);
		UpdateStepSound(GetGroundSurface(), GetAbsoluteOrigin(), velocity);
	}
	BaseClass::SimulateFrame();
}

const SurfaceGameProps *C_BasePlayer::GetGroundSurface()
{
	const Vector origin = GetAbsoluteOrigin();
	CTraceRay ray;
	ray.InitBox(origin, Vector(origin.x, origin.y, origin.z - 64.0f), HullMins(), HullMaxs());
	CTraceResult trace;
	UTIL_TraceRayIgnore(ray, MASK_PLAYERSOLID_BRUSHONLY, this, COLLISION_GROUP_PLAYER_MOVEMENT, &trace);
	if (trace.m_flFraction == 1.0f || !physprops)
		return nullptr;
	return physprops->GetSurfaceGameProps(trace.m_Surface.m_nSurfaceProps);
}

void C_BasePlayer::UpdateFlashlight()
{
	if (!(GetEffectFlags() & EF_DIMLIGHT))
	{
		delete m_pFlashlight;
		m_pFlashlight = nullptr;
		return;
	}
	if (!m_pFlashlight)
	{
		// One that cannot be made is tried again next frame.
		m_pFlashlight = new (std::nothrow) CFlashlightEffect(GetEntityIndex());
		if (!m_pFlashlight)
			return;
		m_pFlashlight->TurnOn();
	}
	Vector forward;
	Vector right;
	Vector up;
	EyeAxes(&forward, &right, &up);
	m_pFlashlight->UpdateLight(GetEyePoint(), forward, right, up, 1000);
}

bool C_BasePlayer::IsUsingVGuiScreen() const
{
	return ResolveClientHandle(m_pCurrentVguiScreen) != nullptr;
}

void C_BasePlayer::DetermineVguiInputMode(CUserCmd *command)
{
	constexpr int kAttackBits = IN_ATTACK | IN_ATTACK2;
	C_BaseEntity *current = ResolveClientHandle(m_pCurrentVguiScreen);
	if (!IsAlive())
	{
		UnfocusVGuiScreen(current);
		m_pCurrentVguiScreen = CBaseHandle();
		return;
	}
	if (current && (command->buttons & kAttackBits))
	{
		SetVGuiScreenButtons(current, command->buttons);
		command->buttons &= ~kAttackBits;
		return;
	}
	if (command->buttons & kAttackBits)
	{
		m_pCurrentVguiScreen = CBaseHandle();
		return;
	}
	if (HasVehicle())
	{
		UnfocusVGuiScreen(current);
		m_pCurrentVguiScreen = CBaseHandle();
		return;
	}
	C_BaseEntity *looked = FindLookedAtVGuiScreen(GetEyePoint(), command->viewangles, m_iTeamNum);
	m_pCurrentVguiScreen = looked ? looked->GetEntityHandle() : CBaseHandle();
	if (looked != current)
	{
		UnfocusVGuiScreen(current);
		FocusVGuiScreen(looked);
	}
	if (looked)
	{
		SetVGuiScreenButtons(looked, command->buttons);
		command->buttons &= ~kAttackBits;
	}
}

void C_BasePlayer::UpdateFrameEffects()
{
	if (IsLocalPlayer())
		CreateWaterEffects();
	// Only a player that is drawn: a teleport or a new parent starts its
	// histories again, then its lights.
	if (m_hRender == INVALID_LIST_HANDLE || !ActiveClientMode || !ActiveClientMode->AllowsLocalPlayerDraw(this))
		return;
	if ((m_fEffects & EF_NOINTERP) || HierarchyChangedSinceUpdate())
		ResetHistories();
	EmitLightEffects();
}

void C_BasePlayer::CreateWaterEffects()
{
	// Only with the eyes under water; the next dive measures the surface
	// again.
	if (m_nWaterLevel < 3)
	{
		m_bResampleWaterSurface = true;
		return;
	}
	const Vector centre = GetWorldCentre();
	if (m_bResampleWaterSurface)
	{
		m_flWaterParticleInterval = 1.0f / kWaterParticleRate;
		m_flWaterParticleTimeLeft = 0.0f;
		m_flWaterSurfaceZ = FindWaterSurfaceHeight(centre, centre.z, centre.z + 256.0f);
		m_bResampleWaterSurface = false;
	}
	if (!m_pSplashEmitter)
	{
		m_pSplashEmitter = WaterDebrisEffect::Create("splish");
		if (!m_pSplashEmitter)
			return;
		m_pSplashEmitter->AddReference();
	}

	Vector forward;
	AnglesToVectors(GetAbsoluteAngles(), &forward, nullptr, nullptr);
	m_pSplashEmitter->SetSortPosition(centre);
	const ParticleMaterialHandle materials[2] = {m_pSplashEmitter->FindMaterial("effects/fleck_cement1"),
		m_pSplashEmitter->FindMaterial("effects/fleck_cement2")};

	// Paced by the timer, not the frame rate: every fleck that fell due in
	// this frame is emitted.
	float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	while (frameTime >= m_flWaterParticleTimeLeft)
	{
		frameTime -= m_flWaterParticleTimeLeft;
		m_flWaterParticleTimeLeft = m_flWaterParticleInterval;

		Vector position = centre + forward * 128.0f + RandomVectorInRange(-128.0f, 128.0f);
		if (position.z > m_flWaterSurfaceZ)
			position.z = m_flWaterSurfaceZ - 8.0f;
		auto *particle = static_cast<SimpleEmitterParticle *>(
			m_pSplashEmitter->AddParticleAt(sizeof(SimpleEmitterParticle), materials[RandomInt(0, 1)], position));
		if (!particle)
			continue;
		particle->m_flLifetime = 0.0f;
		particle->m_flDieTime = RandomFloat(2.0f, 4.0f);
		particle->m_vecVelocity = RandomVectorInRange(-2.0f, 2.0f);
		const unsigned char grey = static_cast<unsigned char>(RandomInt(32, 128));
		particle->m_uchColor[0] = particle->m_uchColor[1] = particle->m_uchColor[2] = grey;
		particle->m_uchStartSize = 1;
		particle->m_uchEndSize = 1;
		particle->m_uchStartAlpha = 255;
		particle->m_uchEndAlpha = 0;
		particle->m_flRoll = static_cast<float>(RandomInt(0, 360));
		particle->m_flRollDelta = RandomFloat(-0.5f, 0.5f);
	}
	m_flWaterParticleTimeLeft -= frameTime;
}

void C_BasePlayer::PlayCustomSound()
{
	EnginePlayerInfo info{};
	if (!engine || !engine->GetPlayerInfo(GetEntityIndex(), &info))
		return;
	if (cl_customsounds.GetInt() == 0 || info.m_CustomFiles[0] == 0)
		return;
	// The file's name is its checksum, never text from the peer.
	char checksum[16];
	V_BytesToHex(&info.m_CustomFiles[0], 4, checksum, sizeof(checksum));
	char path[512];
	snprintf(path, sizeof(path), "sound/temp/%s.wav", checksum);
	if (!g_pFullFileSystem)
		return;
	if (!g_pFullFileSystem->FileExists(path))
	{
		// The engine checks the downloaded file before it puts it in place.
		char download[512];
		snprintf(download, sizeof(download), "downloads/%s.dat", checksum);
		if (!g_pFullFileSystem->FileExists(download) || !engine->CopyLocalFile(download, path))
			return;
	}
	char sound[512];
	snprintf(sound, sizeof(sound), "temp/%s.wav", checksum);
	CLocalPlayerFilter filter;
	EmitSoundParams params;
	params.m_nChannel = CHAN_VOICE;
	params.m_pSoundName = sound;
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = SNDLVL_NORM;
	EmitSound(filter, GetEntityIndex(), params);
}

void C_BasePlayer::ReleaseLocalEffects()
{
	UnfocusVGuiScreen(ResolveClientHandle(m_pCurrentVguiScreen));
	m_pCurrentVguiScreen = CBaseHandle();
	delete m_pFlashlight;
	m_pFlashlight = nullptr;
	if (m_pSplashEmitter)
	{
		m_pSplashEmitter->ReleaseReference();
		m_pSplashEmitter = nullptr;
	}
}
