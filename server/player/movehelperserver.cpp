/*
 * Queues the contacts that one player's movement step makes and delivers them once the step is
 * over; it also serves that step's sounds, fall damage and surface data. SetHostPlayer names the
 * player and empties the queue, RecordTouch adds contacts, and RunTouches hands them to the
 * touched entities and empties the queue again. The host is a plain pointer shared by the touch,
 * damage, animation and sound methods, so it must be cleared or replaced before that player goes
 * away. PlayStepSound alone among the sound calls works without a host.
 */
#include "server/player/movehelperserver.h"

#include "engine/icollideable.h"
#include "engine/iengineserver.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/util/screenfademessage.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/playermessages.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/game/gamerules.h"
#include "server/mapents/world.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier1/strtools.h"

namespace
{
// Damage type of a fall.
} // namespace

CMoveHelperServer::CMoveHelperServer() : m_Touches(0, 128)
{
	SetSingleton(this);
}

CMoveHelperServer::~CMoveHelperServer()
{
	m_Touches.Purge();
	// Another helper may have become the singleton since; only this object's own registration is
	// withdrawn.
	if (GetSingleton() == this)
		SetSingleton(nullptr);
}

IMoveHelperServer *GetServerMoveHelper()
{
	static CMoveHelperServer s_Helper;
	return &s_Helper;
}

void CMoveHelperServer::SetHostPlayer(CBasePlayer *player)
{
	m_pHost = player;
	ClearTouches();
}

const char *CMoveHelperServer::EntityName(CBaseHandle handle)
{
	CBaseEntity *entity = CHandle<CBaseEntity>(handle).Get();
	// A handle that no longer resolves is named by the map, just as the world is.
	if (!entity || IsWorld(handle))
		return gpGlobals && gpGlobals->m_pszMapName ? gpGlobals->m_pszMapName : "";
	const char *model = entity->GetModelPath();
	if (model && model[0])
		return model;
	return entity->GetClassname();
}

void CMoveHelperServer::ClearTouches()
{
	m_Touches.RemoveAll();
}

bool CMoveHelperServer::RecordTouch(const CTraceResult &trace, const Vector &impactVelocity)
{
	// A trace that hit no entity has nobody to notify, and the host can't touch itself.
	if (!trace.m_pEnt || trace.m_pEnt == m_pHost)
		return false;
	// One record per entity, and the first contact wins: hitting a door at speed 300 and again at
	// 50 in the same step keeps 300.
	for (int i = m_Touches.Count() - 1; i >= 0; --i)
	{
		if (m_Touches[i].m_Trace.m_pEnt == trace.m_pEnt)
			return false;
	}
	TouchRecord &record = m_Touches[m_Touches.AddToTail()];
	record.m_vecVelocity = impactVelocity;
	record.m_Trace = trace;
	return true;
}

void CMoveHelperServer::RunTouches()
{
	if (!m_pHost)
		return;
	// Triggers run before the solidity test, so a non-solid host still sets them off but causes no
	// impacts.
	m_pHost->TouchTriggersHere(nullptr);
	if (m_pHost->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID)
		return;

	// The absolute velocity is brought up to date first, since the copy saved here is what the
	// host gets back after the loop.
	m_pHost->RecomputeAbsoluteVelocity();
	const Vector saved = m_pHost->CurrentAbsVelocity();
	for (int i = 0; i < m_Touches.Count(); ++i)
	{
		TouchRecord &record = m_Touches[i];
		// The recorded entity may have been removed by an earlier touch.
		CBaseEntity *touched = record.m_Trace.m_pEnt
			? CHandle<CBaseEntity>(record.m_Trace.m_pEnt->GetEntityHandle()).Get()
			: nullptr;
		if (!touched || touched == m_pHost)
			continue;
		record.m_Trace.m_pEnt = touched;
		// The step has usually changed the velocity since the contact, so the handler is shown the
		// speed at which the host struck.
		m_pHost->SetAbsoluteVelocity(record.m_vecVelocity);
		touched->NoteImpact(m_pHost, record.m_Trace);
	}
	// This replaces whatever velocity the last impact left on the host.
	m_pHost->SetAbsoluteVelocity(saved);
	ClearTouches();
}

void CMoveHelperServer::PlaySoundScript(const Vector &origin, const char *soundName)
{
	if (!m_pHost)
		return;
	CRecipientFilter filter;
	filter.AddPlayersHearing(origin);
	CBaseEntity::EmitSound(filter, m_pHost->EntityIndex(), soundName, nullptr, 0.0f, nullptr);
}

void CMoveHelperServer::PlaySample(const Vector &origin, int channel, const char *sample, float volume,
	int soundLevel, int flags, int pitch)
{
	if (!m_pHost)
		return;
	CRecipientFilter filter;
	filter.AddPlayersHearing(origin);
	if (gpGlobals->m_nMaxClients > 1)
		filter.ApplyPredictionRules();
	CBaseEntity::EmitSound(filter, m_pHost->EntityIndex(),
		MoveHelperSampleParams(origin, channel, sample, volume, soundLevel, flags, pitch));
}

void CMoveHelperServer::PlayStepSound(int entityIndex, const Vector &origin, const char *soundName, float volume)
{
	SoundScriptParams params;
	if (!CBaseEntity::LookupSoundParameters(soundName, params))
		return;
	// In a game of more than one client slot the clients that see the
	// origin play the footstep themselves.
	CRecipientFilter filter;
	filter.AddPlayersHearing(origin);
	if (gpGlobals->m_nMaxClients > 1)
		filter.RemovePlayersSeeing(origin);

	EmitSoundParams emit;
	emit.m_nChannel = CHAN_BODY;
	// The emit data only points at the name in params and at the caller's origin, so both have to
	// live until EmitSound returns.
	emit.m_pSoundName = params.m_szSoundName;
	emit.m_flVolume = volume;
	emit.m_SoundLevel = params.m_nSoundLevel;
	emit.m_nFlags = 0;
	emit.m_nPitch = params.m_nPitch;
	emit.m_pOrigin = &origin;
	CBaseEntity::EmitSound(filter, entityIndex, emit);
}

bool CMoveHelperServer::ApplyFallDamage()
{
	// The result tells whether the host is still alive; having no host counts as alive.
	if (!m_pHost)
		return true;
	const float damage = g_pGameRules ? g_pGameRules->FallDamageAmount(m_pHost) : 0.0f;
	if (damage > 0.0f)
	{
		CBaseEntity *world = CurrentWorldEntity();
		m_pHost->TakeDamage(CTakeDamageInfo(world, world, damage, DMG_FALL));
		PlaySoundScript(m_pHost->CurrentAbsOrigin(), "Player.FallDamage");
	}
	// Health is read after the damage, so the answer includes this fall: a host taken from 30 to
	// -10 gives false.
	if (m_pHost->m_iHealth > 0)
		return true;
	// Without game rules the fade is shown as well.
	if (!g_pGameRules || g_pGameRules->FallDeathFadesScreen(m_pHost))
		UTIL_FadeScreenOfPlayer(m_pHost, 0, 0, 0, 255, 0.0f, 9999.0f, FFADE_OUT | FFADE_STAYOUT);
	return false;
}

void CMoveHelperServer::SetPlayerAnimation(PLAYER_ANIM animation)
{
	if (m_pHost)
		m_pHost->SetAnimation(animation);
}

IPhysicsSurfaceProps *CMoveHelperServer::SurfaceProperties()
{
	return g_pSurfaceProps;
}

bool CMoveHelperServer::IsWorld(CBaseHandle handle)
{
	CBaseEntity *world = CurrentWorldEntity();
	// An invalid handle matches only when there is no world entity either.
	if (!handle.IsValid())
		return world == nullptr;
	// The test of world keeps a stale handle, which resolves to null, from matching a missing
	// world.
	return world && CHandle<CBaseEntity>(handle).Get() == world;
}
