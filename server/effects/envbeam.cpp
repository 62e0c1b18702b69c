/*
 * Runs a beam in one of two ways, depending on whether it has a life or is a ring. A striking beam
 * sends short-lived bolts to the clients from a think that repeats after life plus pause. A
 * continuous beam is itself the drawn entity, and its think checks the line between its ends for
 * damage and touches. Spawning picks the think, activation looks up the filter and a continuous
 * beam's ends, and turning on or off restarts or parks the think. The active flag tells the inputs
 * which of the two applies.
 */
#include "server/effects/envbeam.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/contents.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/effects/effectrandom.h"
#include "server/effects/tempentssystem.h"
#include "server/mapents/filters.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(env_beam, CEnvBeam);

BEGIN_DATADESC(CEnvBeam)
	DEFINE_FIELD(m_active, FIELD_INTEGER),
	DEFINE_FIELD(m_spriteTexture, FIELD_MODELINDEX),
	DEFINE_KEYFIELD(m_iszStartEntity, FIELD_STRING, "LightningStart"),
	DEFINE_KEYFIELD(m_iszEndEntity, FIELD_STRING, "LightningEnd"),
	DEFINE_KEYFIELD(m_life, FIELD_FLOAT, "life"),
	DEFINE_KEYFIELD(m_boltWidth, FIELD_FLOAT, "BoltWidth"),
	DEFINE_KEYFIELD(m_noiseAmplitude, FIELD_FLOAT, "NoiseAmplitude"),
	DEFINE_KEYFIELD(m_speed, FIELD_INTEGER, "TextureScroll"),
	DEFINE_KEYFIELD(m_restrike, FIELD_FLOAT, "StrikeTime"),
	DEFINE_KEYFIELD(m_iszSpriteName, FIELD_STRING, "texture"),
	DEFINE_KEYFIELD(m_frameStart, FIELD_INTEGER, "framestart"),
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "Radius"),
	DEFINE_KEYFIELD(m_TouchType, FIELD_INTEGER, "TouchType"),
	DEFINE_KEYFIELD(m_iFilterName, FIELD_STRING, "filtername"),
	DEFINE_FIELD(m_hFilter, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_iszDecal, FIELD_STRING, "decalname"),
	DEFINE_OUTPUT(m_OnTouchedByEntity, "OnTouchedByEntity"),
	DEFINE_FUNCTION(StrikeThink),
	DEFINE_FUNCTION(UpdateThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_VOID, "StrikeOnce", InputStrikeOnce),
END_DATADESC()

namespace
{
constexpr float kMaxNoise = 64.0f;
constexpr int kMaxScroll = 100;
// Limits the work of one strike: RandomArea traces up to three times per attempt, 30 in all, and
// draws nothing if each attempt fails.
constexpr int kRandomStrikeAttempts = 10;

// Plain values, not bits to be combined: 4 takes in players and AI characters as well as props.
enum TouchType
{
	kTouchNone = 0,
	kTouchPlayers = 1,
	kTouchNpcs = 2,
	kTouchPlayersOrNpcs = 3,
	kTouchPlayersNpcsOrProps = 4,
};

// The class name must match exactly, so a prop of a related class does not count.
bool IsPhysicsProp(CBaseEntity *entity)
{
	return entity->m_iClassname && !strcmp(entity->m_iClassname, "prop_physics");
}

// The crossing test of a continuous beam: entities only, never static
// props; players and AI characters, and with touch type 4 physics props.
class CBeamTouchFilter : public ITraceFilter
{
public:
	explicit CBeamTouchFilter(int touchType) : m_nTouchType(touchType) {}

	bool AcceptsEntity(IHandleEntity *handle, int) override
	{
		CBaseEntity *entity = EntityFromHandle(handle);
		if (!entity)
			return false;
		// Lets players and AI characters through for each touch type; PassesTouchFilters narrows
		// it down. With type 1, an AI character nearer the start is therefore the hit, and is
		// refused there.
		if (entity->m_fFlags & (FL_CLIENT | FL_NPC))
			return true;
		return m_nTouchType == kTouchPlayersNpcsOrProps && IsPhysicsProp(entity);
	}
	int TraceKind() const override { return TRACE_KIND_ENTITIES_ONLY; }

private:
	int m_nTouchType;
};

Vector RandomDirection()
{
	// Unit length, so that multiplying by the radius gives a trace of exactly that length.
	Vector direction = EffectRandomVector();
	VectorNormalize(direction);
	return direction;
}
} // namespace

// Spawn, activation and turning on or off all ask this, so they agree on the kind of beam. A ring
// counts even with a life of 0.
bool CEnvBeam::IsStriking() const
{
	return m_life != 0.0f || (m_spawnflags & SF_ENVBEAM_RING);
}

void CEnvBeam::PrecacheAssets()
{
	if (m_iszSpriteName)
	{
		// The extension is looked for without regard to case and added if absent: "sprites/laser"
		// becomes "sprites/laser.vmt". The full name is stored back because BeamUpdateVars uses it
		// as the model name.
		if (!V_FindNoCase(m_iszSpriteName, ".vmt"))
		{
			char name[512];
			snprintf(name, sizeof(name), "%s.vmt", m_iszSpriteName);
			m_iszSpriteName = MakePooledString(name);
		}
		m_spriteTexture = PrecacheModelFile(m_iszSpriteName);
	}
	BaseClass::PrecacheAssets();
}

void CEnvBeam::SpawnEntity()
{
	if (!m_iszSpriteName || !*m_iszSpriteName)
	{
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
		return;
	}
	BaseClass::SpawnEntity();
	// Capped from above only: 100 becomes 64.
	m_noiseAmplitude = std::min(m_noiseAmplitude, kMaxNoise);
	SetWidth(m_boltWidth);
	// Reads the width that the line above has just set; a tapering beam ends in a point.
	StoreEndWidth((m_spawnflags & SF_ENVBEAM_TAPEROUT) ? 0.0f : m_fWidth);

	const float now = gpGlobals->m_flCurTime;
	const bool named = m_iName && *m_iName;
	if (IsStriking())
	{
		m_active = 0;
		// A named beam without the start flag gets no think and waits for an input. The others
		// strike first after one second and stay inactive until then.
		if (!named || (m_spawnflags & SF_ENVBEAM_STARTON))
		{
			SetThinkContext(static_cast<BASEPTR>(&CEnvBeam::StrikeThink), 0.0f, nullptr);
			ScheduleThink(now + 1.0f);
		}
		return;
	}
	SetThinkContext(static_cast<BASEPTR>(&CEnvBeam::UpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	m_flFireTime = now;
	// An unnamed beam cannot be turned on: it runs from the start.
	m_active = 1;
	if (named && !(m_spawnflags & SF_ENVBEAM_STARTON))
	{
		AddEffectFlags(EF_NODRAW);
		m_active = 0;
		// Takes back the think scheduled above: -1 means none is due.
		ScheduleThink(-1.0f);
	}
}

void CEnvBeam::ActivateOnLevelStart()
{
	m_hFilter = nullptr;
	// Looked up here and not in the spawn, when the filter might not exist yet. A name that finds
	// nothing, or something that is no filter, leaves the beam unfiltered.
	if (m_iFilterName && *m_iFilterName)
		m_hFilter = dynamic_cast<CBaseFilter *>(gEntList.FindEntityNamed(nullptr, m_iFilterName));
	BaseClass::ActivateOnLevelStart();
	// A striking beam needs no ends now, as it looks them up at each strike.
	if (!IsStriking())
		BeamUpdateVars();
}

void CEnvBeam::BeamUpdateVars()
{
	CBaseEntity *start = gEntList.FindEntityNamed(nullptr, m_iszStartEntity ? m_iszStartEntity : "");
	CBaseEntity *end = gEntList.FindEntityNamed(nullptr, m_iszEndEntity ? m_iszEndEntity : "");
	// With either end missing the beam's settings stay as they were.
	if (!start || !end)
		return;
	m_nNumBeamEnts = 2;
	// Keeps the scroll within 0 to 100: -5 becomes 0 and 250 becomes 100.
	m_speed = std::clamp(m_speed, 0, kMaxScroll);
	if (end == this && start != this)
		DevMsg("env_beams cannot have the end entity be the beam itself\n"
			   "unless the start entity is also the beam itself!\n");

	m_ModelName = m_iszSpriteName;
	RefreshTransmitState();
	StoreModelIndex(m_spriteTexture);
	SetType(BEAM_ENTPOINT);

	// A static point entity gives just its position; any other is attached as an entity, so that
	// the beam can follow it.
	if (IsStaticPointEntity(start))
		SetStartPos(start->CurrentAbsOrigin());
	else
		SetStartEntity(start);
	if (IsStaticPointEntity(end))
		SetEndPos(end->CurrentAbsOrigin());
	else
		SetEndEntity(end);

	// Comes after both ends are set, since the beam's extent depends on them.
	RelinkBeam();
	SetWidth(std::min(m_boltWidth, MAX_BEAM_WIDTH));
	SetNoise(std::min(m_noiseAmplitude, kMaxNoise));
	SetStartFrame(static_cast<float>(m_frameStart));
	SetScrollRate(m_speed);
	// Shade-in wins when both flags are set.
	if (m_spawnflags & SF_ENVBEAM_SHADEIN)
		SetFlags(FBEAM_SHADEIN);
	else if (m_spawnflags & SF_ENVBEAM_SHADEOUT)
		SetFlags(FBEAM_SHADEOUT);
}

void CEnvBeam::UpdateThink()
{
	const float now = gpGlobals->m_flCurTime;
	const Vector start = GetStartPos();
	const Vector end = GetEndPos();
	// With a fire time of 5.0, the thinks before 5.1 only relink the beam; from then on damage is
	// due.
	if (m_flDamage > 0.0f && now >= m_flFireTime + 0.1f)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(start, end, MASK_SOLID_BASE, nullptr, COLLISION_GROUP_NONE, &trace);
		BeamDamage(&trace);
	}
	else
	{
		RelinkBeam();
	}

	if (m_TouchType != kTouchNone)
	{
		CBeamTouchFilter filter(m_TouchType);
		CTraceResult trace;
		// A trace apart from the damage one, with its own mask and filter, so touches are found on
		// beams that do no damage too.
		UTIL_TraceLineFilter(start, end, MASK_SHOT_GRATE, &filter, &trace);
		if (trace.m_flFraction != 1.0f && trace.m_pEnt && PassesTouchFilters(trace.m_pEnt))
		{
			// The beam stops updating until it is turned on again.
			m_OnTouchedByEntity.FireWithoutValue(trace.m_pEnt, this);
			return;
		}
	}
	ScheduleThink(gpGlobals->m_flCurTime);
}

// Each kind is tested by itself: type 1 takes players, 2 AI characters, 3 both, and 4 both and
// physics props. An entity of a wanted kind must then pass the filter, if there is one.
bool CEnvBeam::PassesTouchFilters(CBaseEntity *entity)
{
	if (!entity)
		return false;
	bool allowed = false;
	if (m_TouchType != kTouchNpcs && entity->IsPlayerClass())
		allowed = true;
	if (m_TouchType != kTouchPlayers && (entity->m_fFlags & FL_NPC))
		allowed = true;
	if (m_TouchType == kTouchPlayersNpcsOrProps && IsPhysicsProp(entity))
		allowed = true;
	if (!allowed)
		return false;
	if (CBaseFilter *filter = dynamic_cast<CBaseFilter *>(m_hFilter.Get()))
		return filter->EntityPasses(this, entity);
	return true;
}

void CEnvBeam::StrikeThink()
{
	const float now = gpGlobals->m_flCurTime;
	if (m_life != 0.0f)
	{
		// A life of 0.5 and a restrike of 1 put strikes 1.5 s apart, or 0.5 to 1.5 s with the
		// random flag. A ring with a life of 0 does not come here, so it strikes once each time it
		// is turned on.
		const float pause = (m_spawnflags & SF_ENVBEAM_RANDOM) ? EffectRandomFloat(0.0f, m_restrike) : m_restrike;
		ScheduleThink(now + m_life + pause);
	}
	m_active = 1;
	// A named end means a bolt between two entities, a start alone a bolt from it to a random
	// surface, and neither a bolt between two surfaces near the beam.
	if (m_iszEndEntity && *m_iszEndEntity)
	{
		Strike();
		return;
	}
	if (!m_iszStartEntity || !*m_iszStartEntity)
	{
		RandomArea();
		return;
	}
	CBaseEntity *start = RandomTargetname(m_iszStartEntity);
	if (start)
		RandomPoint(start->CurrentAbsOrigin());
	else
		Msg("env_beam: unknown entity \"%s\"\n", m_iszStartEntity);
}

void CEnvBeam::Strike()
{
	// The names are resolved anew at each strike, so entities that come or go are taken into
	// account.
	CBaseEntity *start = RandomTargetname(m_iszStartEntity ? m_iszStartEntity : "");
	CBaseEntity *end = RandomTargetname(m_iszEndEntity ? m_iszEndEntity : "");
	if (!start || !end)
		return;
	m_speed = std::clamp(m_speed, 0, kMaxScroll);

	const int frameRate = static_cast<int>(m_flFrameRate);
	const bool startStatic = IsStaticPointEntity(start);
	const bool endStatic = IsStaticPointEntity(end);
	CBroadcastRecipientFilter filter;
	// One static end is enough for this form. That end is sent as index 0 with its position, the
	// other as its entity index without one.
	if (startStatic || endStatic)
	{
		if (m_spawnflags & SF_ENVBEAM_RING)
			return;   // a ring needs two entities: nothing, no sparks, no damage
		const Vector startPoint = start->CurrentAbsOrigin();
		const Vector endPoint = end->CurrentAbsOrigin();
		g_pTempEnts->BeamEntPoint(filter, 0.0f, startStatic ? 0 : start->EntityIndex(),
			startStatic ? &startPoint : nullptr, endStatic ? 0 : end->EntityIndex(), endStatic ? &endPoint : nullptr,
			m_spriteTexture, 0, m_frameStart, frameRate, m_life, m_boltWidth, m_boltWidth, 0, m_noiseAmplitude,
			m_clrRender.r, m_clrRender.g, m_clrRender.b, m_clrRender.a, m_speed);
	}
	else if (m_spawnflags & SF_ENVBEAM_RING)
	{
		g_pTempEnts->BeamRing(filter, 0.0f, start->EntityIndex(), end->EntityIndex(), m_spriteTexture, 0,
			m_frameStart, frameRate, m_life, m_boltWidth, 0, m_noiseAmplitude, m_clrRender.r, m_clrRender.g,
			m_clrRender.b, m_clrRender.a, m_speed, 0);
	}
	else
	{
		g_pTempEnts->BeamEnts(filter, 0.0f, start->EntityIndex(), end->EntityIndex(), m_spriteTexture, 0,
			m_frameStart, frameRate, m_life, m_boltWidth, m_boltWidth, 0, m_noiseAmplitude, m_clrRender.r,
			m_clrRender.g, m_clrRender.b, m_clrRender.a, m_speed);
	}

	const Vector startOrigin = start->CurrentAbsOrigin();
	const Vector endOrigin = end->CurrentAbsOrigin();
	DoSparks(startOrigin, endOrigin);
	if (m_flDamage > 0.0f)
	{
		CTraceResult trace;
		// The bolt sent above is only a picture; this separate trace finds what it hurts, and
		// ignores no entity.
		UTIL_TraceLineIgnore(startOrigin, endOrigin, MASK_SOLID_BASE, nullptr, COLLISION_GROUP_NONE, &trace);
		BeamDamageInstant(&trace, m_flDamage);
	}
}

void CEnvBeam::TraceStrike(const Vector &start, const Vector &end, CBaseEntity *ignore, CTraceResult &trace)
{
	// Only brushes stop these traces, so a player in the way neither ends a random bolt nor blocks
	// it.
	UTIL_TraceLineIgnore(start, end, MASK_SOLID_BRUSHONLY, ignore, COLLISION_GROUP_NONE, &trace);
	if (r_visualizetraces.GetInt() != 0)
		DebugDraw::Line(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
}

void CEnvBeam::RandomArea()
{
	const Vector origin = CurrentAbsOrigin();
	for (int attempt = 0; attempt < kRandomStrikeAttempts; ++attempt)
	{
		const Vector first = RandomDirection();
		CTraceResult trace1;
		TraceStrike(origin, origin + first * m_radius, this, trace1);
		// Nothing within the radius, so the bolt would end in mid-air; the attempt is given up.
		if (trace1.m_flFraction == 1.0f)
			continue;

		// A second direction on the far side of the first: a draw on the
		// near side is mirrored, which picks from the far half evenly.
		Vector second = RandomDirection();
		if (DotProduct(first, second) > 0.0f)
			second = -second;
		CTraceResult trace2;
		TraceStrike(origin, origin + second * m_radius, this, trace2);
		if (trace2.m_flFraction == 1.0f)
			continue;

		// Ends closer than a tenth of the radius are refused: with a radius of 256, anything under
		// 25.6 units.
		if ((trace1.m_vecEnd - trace2.m_vecEnd).Length() < m_radius * 0.1f)
			continue;
		CTraceResult between;
		TraceStrike(trace1.m_vecEnd, trace2.m_vecEnd, this, between);
		// Both points were seen from the beam, but a wall may still stand between them.
		if (between.m_flFraction != 1.0f)
			continue;
		Zap(trace1.m_vecEnd, trace2.m_vecEnd);
		return;
	}
}

void CEnvBeam::RandomPoint(const Vector &source)
{
	for (int attempt = 0; attempt < kRandomStrikeAttempts; ++attempt)
	{
		const Vector direction = RandomDirection();
		CTraceResult trace;
		TraceStrike(source, source + direction * m_radius, this, trace);
		// The surface must be within the radius yet at least a tenth of it away, which rules out
		// stubs against a wall beside the source.
		if ((trace.m_vecEnd - source).Length() >= m_radius * 0.1f && trace.m_flFraction != 1.0f)
		{
			Zap(source, trace.m_vecEnd);
			return;
		}
	}
}

// Sends a bolt between two fixed points, with sparks; unlike Strike it deals no damage.
void CEnvBeam::Zap(const Vector &start, const Vector &end)
{
	CBroadcastRecipientFilter filter;
	g_pTempEnts->BeamPoints(filter, 0.0f, &start, &end, m_spriteTexture, 0, m_frameStart,
		static_cast<int>(m_flFrameRate), m_life, m_boltWidth, m_boltWidth, 0, m_noiseAmplitude, m_clrRender.r,
		m_clrRender.g, m_clrRender.b, m_clrRender.a, m_speed);
	DoSparks(start, end);
}

void CEnvBeam::TurnOn()
{
	m_active = 1;
	const float now = gpGlobals->m_flCurTime;
	if (IsStriking())
	{
		// Strikes at the next think, without the one-second wait that follows a spawn.
		SetThinkContext(static_cast<BASEPTR>(&CEnvBeam::StrikeThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime);
		return;
	}
	AndEffects(~EF_NODRAW);
	DoSparks(GetStartPos(), GetEndPos());
	SetThinkContext(static_cast<BASEPTR>(&CEnvBeam::UpdateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	// Restarts the damage clock, so time spent off does not count and the first damage comes 0.1 s
	// from now.
	m_flFireTime = now;
}

void CEnvBeam::TurnOff()
{
	m_active = 0;
	// A striking beam has no drawn entity to hide; bolts already sent last out their life.
	if (!IsStriking())
		AddEffectFlags(EF_NODRAW);
	ScheduleThink(-1.0f);
}

void CEnvBeam::InputTurnOn(inputdata_t &)
{
	// Turning on a beam that is already active is ignored, so its schedule and damage clock are
	// not restarted. A beam stopped by a touch still counts as active.
	if (!m_active)
		TurnOn();
}

void CEnvBeam::InputTurnOff(inputdata_t &)
{
	if (m_active)
		TurnOff();
}

void CEnvBeam::InputToggle(inputdata_t &)
{
	// In the first second after the spawn a striking beam is not active yet, so a toggle then
	// makes it strike at once.
	if (m_active)
		TurnOff();
	else
		TurnOn();
}

void CEnvBeam::InputStrikeOnce(inputdata_t &)
{
	// Neither the active flag nor the schedule changes. It goes straight to the bolt between two
	// entities, so both names must find one; the random forms are not used.
	Strike();
}
