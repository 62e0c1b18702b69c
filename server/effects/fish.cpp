/*
 * Simulates a school of fish from one think function. The pool creates its fish at spawn and then,
 * at a fixed interval, refreshes which fish see each other and moves each fish one step; the fish
 * have no think of their own. Within a step, obstacles, neighbours and the pool's centre all add
 * to one turn amount, which is limited, applied to the angle and cleared before the velocity is
 * set. Game events and touching players make fish flee by restarting timers that the next step
 * reads.
 */
#include "server/effects/fish.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/contents.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectrandom.h"
#include "server/effects/networkedfield.h"
#include "server/effects/utileffects.h"
#include "server/physics/props.h"
#include "server/player/baseplayer.h"
#include "tier1/mathlib.h"

REGISTER_ENTITY_FACTORY(fish, CFish);
REGISTER_ENTITY_FACTORY(func_fish_pool, CFishPool);

ConVar fish_dormant("fish_dormant", "0", FCVAR_REPLICATED | FCVAR_CHEAT,
	"Turns off interactive fish behavior. Fish become immobile and unresponsive.");

namespace
{
// Matches the -255 to 255 range in which the send table packs m_x and m_y; raising it alone would
// let fish swim beyond what can be sent.
constexpr float kRangeLimit = 255.0f;
constexpr float kSurfaceSearch = 1000.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

const char *const kStartleEvents[] = {"player_shoot", "player_footstep", "weapon_fire", "hegrenade_detonate",
	"flashbang_detonate", "smokegrenade_detonate", "bomb_exploded"};

// The heading travels wrapped into one turn.
void SendProxyFishAngle(const SendProp *, const void *, const void *data, SendProxyValue *out, int, int)
{
	// SimulateSwim never wraps m_angle, so it can leave the 0 to 360 range of the property.
	// std::fmod keeps the sign, hence the extra turn: 370 becomes 10, and -30 becomes 330.
	float angle = std::fmod(*static_cast<const float *>(data), 360.0f);
	if (angle < 0.0f)
		angle += 360.0f;
	// An infinite or NaN angle comes out of std::fmod as NaN and is sent as 0.
	out->m_Float = std::isfinite(angle) ? angle : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// The fish.

#define FISH_OFFSET(field) static_cast<int>(offsetof(CFish, field))

// Seven bits are coarse: the angle moves in steps of about 2.8 degrees, m_x and m_y in steps of
// about 4 units.
BEGIN_SEND_TABLE(DT_CFish)
	MakeSendPropVector("m_poolOrigin", FISH_OFFSET(m_poolOrigin), 12, -1, SPROP_COORD),
	MakeSendPropFloat("m_angle", FISH_OFFSET(m_angle), 4, 7, 0, 0.0f, 360.0f, SendProxyFishAngle),
	MakeSendPropFloat("m_x", FISH_OFFSET(m_x), 4, 7, 0, -255.0f, 255.0f),
	MakeSendPropFloat("m_y", FISH_OFFSET(m_y), 4, 7, 0, -255.0f, 255.0f),
	MakeSendPropFloat("m_z", FISH_OFFSET(m_z), 4, -1, SPROP_COORD),
	MakeSendPropInteger("m_nModelIndex", FISH_OFFSET(m_nModelIndex), 2, 11),
	MakeSendPropInteger("m_lifeState", FISH_OFFSET(m_lifeState), 1, 8),
	MakeSendPropFloat("m_waterLevel", FISH_OFFSET(m_waterLevel), 4, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_CFish)

IMPLEMENT_SERVER_CLASS_RECORD(CFish, DT_CFish)

CServerClassRecord *CFish::GetNetworkClass()
{
	return &g_CFish_ServerClass;
}

CFishPool *CFish::Pool() const
{
	// The cast relies on AttachToPool storing a CFishPool in the handle. The result is null once
	// the pool is gone, so callers fall back to kRangeLimit.
	return static_cast<CFishPool *>(m_poolEntity.Get());
}

void CFish::PrecacheAssets()
{
	if (m_ModelName && *m_ModelName)
		PrecacheModelFile(m_ModelName);
}

void CFish::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	// Not solid but a trigger: the fish blocks nobody, yet still gets the touches that HandleTouch
	// needs.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID | FSOLID_TRIGGER | FSOLID_NOT_STANDABLE);
	SetMoveKind(MOVETYPE_FLY);
	m_angle = EffectRandomFloat(0.0f, 360.0f);
	m_turnRate = 0.0f;
	m_heading.Init(1.0f, 0.0f, 0.0f);
	m_side.Init(0.0f, 1.0f, 0.0f);
	m_currentSpeed = 0.0f;
	m_cruiseSpeed = EffectRandomFloat(10.0f, 20.0f);
	// Between 40 and 75 times nothing smaller than zero is ever drawn here: the cruise speed is at
	// least 10, so this is at least about 40, and SimulateSwim can divide by it.
	m_fleeSpeed = m_cruiseSpeed * EffectRandomFloat(4.0f, 5.0f);
	m_targetSpeed = m_cruiseSpeed;
	m_prefersClockwise = EffectRandomInt(0, 100) < 50;
	m_lookAhead = EffectRandomFloat(40.0f, 75.0f);
	m_iHealth = 1;
	m_iMaxHealth = 1;
	StoreTakeDamageMode(DAMAGE_YES);
	const float now = gpGlobals->m_flCurTime;
	// Until this runs out SteerToward does nothing, so the fish, which all start at the pool's
	// origin, begin to flock at different times.
	m_flockDelayTimer.Start(now, EffectRandomFloat(0.0f, 10.0f));
	m_wanderTimer.Start(now, EffectRandomFloat(10.0f, 60.0f));
	m_swimTimer.Start(now, EffectRandomFloat(2.0f, 10.0f));
}

void CFish::AttachToPool(CFishPool *pool, int index)
{
	m_poolEntity = pool;
	m_fishIndex = index;
	// The origin must be stored first, because the offsets below are measured from it.
	StoreNetworkedField(this, m_poolOrigin, pool->CurrentAbsOrigin());
	StoreNetworkedField(this, m_waterLevel, pool->m_waterSurface);
	const Vector offset = CurrentAbsOrigin() - m_poolOrigin;
	StoreNetworkedField(this, m_x, offset.x);
	StoreNetworkedField(this, m_y, offset.y);
	StoreNetworkedField(this, m_z, offset.z);
	// The fish has already spawned, so its own PrecacheAssets ran before this name was set. The
	// pool precached the model when it read its "model" key.
	AssignModel(pool->m_ModelName ? pool->m_ModelName : "");
}

void CFish::HandleTouch(CBaseEntity *other)
{
	if (other && other->IsPlayerClass())
		Panic();
}

void CFish::HandleKilled(const CTakeDamageInfo &)
{
	// The body is not removed here: it takes no more damage and drifts on through the dead branch
	// of SimulateSwim.
	StoreTakeDamageMode(DAMAGE_NO);
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}
}

void CFish::Panic()
{
	const float now = gpGlobals->m_flCurTime;
	m_fleeTimer.Start(now, EffectRandomFloat(5.0f, 15.0f));
	m_swimTimer.Start(now, EffectRandomFloat(10.0f, 20.0f));
	m_targetSpeed = m_fleeSpeed;
}

float CFish::AvoidObstacles()
{
	CFishPool *pool = Pool();
	const float range = pool ? pool->m_maxRange : kRangeLimit;
	const Vector origin = CurrentAbsOrigin();
	const Vector toPool = m_poolOrigin - origin;
	// Within 20 units of the edge no traces are made. A fish heading outward turns hard to its
	// preferred side, and the full danger of 1 cancels the flocking weight in SimulateSwim.
	if (toPool.Length() > range - 20.0f)
	{
		if (DotProduct(toPool, m_heading) < 0.0f)
			m_turnRate += m_prefersClockwise ? -100.0f : 100.0f;
		return 1.0f;
	}

	CTraceResult left, right;
	// Two feelers reach ahead, about 11 degrees to either side of the heading.
	UTIL_TraceLineIgnore(origin, origin + (m_heading + m_side * 0.2f) * m_lookAhead, kFishTraceMask, this,
		COLLISION_GROUP_NONE, &left);
	UTIL_TraceLineIgnore(origin, origin + (m_heading - m_side * 0.2f) * m_lookAhead, kFishTraceMask, this,
		COLLISION_GROUP_NONE, &right);
	// Danger grows as the obstacle gets nearer: a hit a quarter of the way along gives 0.75, a
	// clear path gives 0.
	const float leftDanger = left.m_flFraction < 1.0f ? 1.0f - left.m_flFraction : 0.0f;
	const float rightDanger = right.m_flFraction < 1.0f ? 1.0f - right.m_flFraction : 0.0f;
	// A positive turn is to the left, towards m_side. With one side blocked the fish turns away
	// from it; with both blocked, the side checked first decides, so the preference settles which
	// way it goes.
	if (m_prefersClockwise)
	{
		if (leftDanger > 0.0f)
			m_turnRate -= 100.0f * leftDanger;
		else
			m_turnRate += 100.0f * rightDanger;
	}
	else
	{
		if (rightDanger > 0.0f)
			m_turnRate += 100.0f * rightDanger;
		else
			m_turnRate -= 100.0f * leftDanger;
	}
	return std::max(leftDanger, rightDanger);
}

void CFish::SteerToward(CFish *other, float weight)
{
	// A null fish stands for the pool's centre, with a longer range than a neighbour has.
	if (!m_flockDelayTimer.HasElapsed(gpGlobals->m_flCurTime))
		return;
	const Vector target = other ? other->CurrentAbsOrigin() : m_poolOrigin;
	const float range = other ? 100.0f : 300.0f;
	Vector direction = target - CurrentAbsOrigin();
	const float distance = VectorNormalize(direction);
	if (distance > range)
		return;

	if (other && distance < 25.0f)
	{
		// A negative product means that the gap is shrinking. The fish then turns away, harder the
		// closer it is: 3 degrees at 10 units, nothing at 25. This dodge ignores the weight and
		// replaces the normal pull.
		const Vector closing = other->CurrentAbsVelocity() - CurrentAbsVelocity();
		if (DotProduct(closing, direction) < 0.0f)
		{
			const float away = 5.0f * (1.0f - 0.04f * distance);
			m_turnRate += DotProduct(direction, m_side) > 0.0f ? -away : away;
			return;
		}
	}

	// 0 when heading straight at the target, 1 at a right angle, 2 when heading directly away.
	const float off = 1.0f - DotProduct(m_heading, direction);
	float sign;
	if (off > 1.0f)
		sign = m_prefersClockwise ? 1.0f : -1.0f;
	else
		sign = m_heading.x * direction.y - m_heading.y * direction.x > 1.0f ? 1.0f : -1.0f;
	// The pull fades with distance: with weight 1 and a target at a right angle, 50 units from a
	// neighbour gives a turn of 0.35 degrees.
	m_turnRate += 0.7f * weight * off * sign * (1.0f - distance / range);
}

void CFish::SimulateSwim(float dt)
{
	const float now = gpGlobals->m_flCurTime;
	CFishPool *pool = Pool();
	const float range = pool ? pool->m_maxRange : kRangeLimit;

	const Vector offset = CurrentAbsOrigin() - m_poolOrigin;
	// Clamped to the range the property can carry.
	StoreNetworkedField(this, m_x, std::clamp(offset.x, -kRangeLimit, kRangeLimit));
	StoreNetworkedField(this, m_y, std::clamp(offset.y, -kRangeLimit, kRangeLimit));
	StoreNetworkedField(this, m_z, m_poolOrigin.z);

	if (m_lifeState == LIFE_DEAD)
	{
		// A dead fish drifts to a stop, never past the edge.
		if (offset.Length() > range - 5.0f)
			SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
		else
			SetAbsoluteVelocity(CurrentAbsVelocity() - CurrentAbsVelocity() * dt);
		return;
	}

	if (m_turnSwitchTimer.HasElapsed(now))
	{
		m_turnSwitchTimer.Start(now, EffectRandomFloat(10.0f, 30.0f));
		m_prefersClockwise = !m_prefersClockwise;
	}

	// Fleeing outranks swimming, and swimming outranks waiting. While only the wander timer runs,
	// the target speed is left alone and sinks further down, so the fish idles until its next
	// swim.
	if (m_fleeTimer.Remaining(now) > 0.0f)
		m_targetSpeed = m_fleeSpeed;
	else if (m_swimTimer.Remaining(now) > 0.0f)
		m_targetSpeed = m_cruiseSpeed;
	else if (m_wanderTimer.HasElapsed(now))
	{
		m_wanderTimer.Start(now, EffectRandomFloat(10.0f, 60.0f));
		m_swimTimer.Start(now, EffectRandomFloat(2.0f, 10.0f));
		m_targetSpeed = m_cruiseSpeed;
	}

	// Must come before the flocking, whose weight is what the danger leaves over.
	const float danger = AvoidObstacles();
	for (int i = 0; i < m_visibleFish.Count(); ++i)
	{
		// A fish on the list may have been removed since the last visibility pass.
		if (CFish *other = m_visibleFish[i].Get())
			SteerToward(other, 1.0f - danger);
	}
	SteerToward(nullptr, 1.0f - danger);

	// The turn is in degrees for this step, not per second. The limit rises with speed, from 25
	// degrees a second at rest to 200 at full flee speed.
	const float maxTurn = dt * (m_currentSpeed / m_fleeSpeed * 175.0f + 25.0f);
	m_turnRate = std::clamp(m_turnRate, -maxTurn, maxTurn);
	StoreNetworkedField(this, m_angle, m_angle + m_turnRate);
	// Cleared only after it is applied, because the steering functions add to it and the next step
	// must start from zero.
	m_turnRate = 0.0f;
	const float radians = m_angle * kDegreesToRadians;
	m_heading.Init(std::cos(radians), std::sin(radians), 0.0f);
	m_side.Init(-std::sin(radians), std::cos(radians), 0.0f);

	// Closes the gap at a rate of 2 per second: with a step of 0.1, going from 10 towards 50 adds
	// 8.
	m_currentSpeed += dt * (m_targetSpeed - m_currentSpeed) * 2.0f;
	if (m_swimTimer.HasElapsed(now))
		m_targetSpeed = std::max(0.0f, m_targetSpeed - dt);

	Vector velocity = m_heading * m_currentSpeed;
	if (offset.Length() > range - 5.0f && DotProduct(velocity, offset * -1.0f) < 0.0f)
	{
		// At the edge the fish can only slide along it.
		Vector inward = offset * -1.0f;
		VectorNormalize(inward);
		const Vector along(-inward.y, inward.x, 0.0f);
		// With the fish at (252, 0) and a velocity of (20, 10), the outward 20 is dropped and (0,
		// 10) remains.
		velocity = along * DotProduct(velocity, along);
	}
	SetAbsoluteVelocity(velocity);
	m_flSpeed = m_currentSpeed;
}

// ---------------------------------------------------------------------------
// The pool.

BEGIN_DATADESC(CFish)
END_DATADESC()

BEGIN_DATADESC(CFishPool)
	DEFINE_FUNCTION(Update),
END_DATADESC()

CFishPool::CFishPool()
{
	m_nextVisCheck = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + m_visCheckInterval;
	if (gameeventmanager)
	{
		for (const char *name : kStartleEvents)
			gameeventmanager->AddListener(this, name, true);
	}
}

CFishPool::~CFishPool()
{
	// Without this the event manager would keep calling a destroyed pool.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

bool CFishPool::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "model"))
	{
		PrecacheModelFile(value);
		m_ModelName = MakePooledString(value);
		RefreshTransmitState();
		return BaseClass::ApplyKeyValue(key, value);
	}
	if (!strcasecmp(key, "fish_count"))
	{
		// Text without a leading number gives 0; zero or a negative count makes no fish.
		m_fishCount = atoi(value);
		return true;
	}
	if (!strcasecmp(key, "max_range"))
	{
		const float range = static_cast<float>(atof(value));
		// Held between 1 and 255: 0 becomes 1, and 400 becomes 255.
		m_maxRange = range <= 1.0f ? 1.0f : std::min(range, kRangeLimit);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CFishPool::SpawnEntity()
{
	SetThinkContext(static_cast<BASEPTR>(&CFishPool::Update), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
	const Vector origin = CurrentAbsOrigin();
	// Needed before the loop, because AttachToPool copies the surface height into each fish.
	m_waterSurface = UTIL_WaterLevel(origin, origin.z, origin.z + kSurfaceSearch);
	// "fish_count" is any int32: once a creation fails (the entity table is
	// full) every later one would fail too, so the pool stops there.
	for (int i = 0; i < m_fishCount; ++i)
	{
		const QAngle angles(0.0f, EffectRandomFloat(0.0f, 360.0f), 0.0f);
		CFish *fish = dynamic_cast<CFish *>(CBaseEntity::CreateSpawned("fish", origin, angles, this));
		if (!fish)
		{
			Warning("func_fish_pool %s made %d of its %d fish: no more entities could be created\n",
				GetDebugLabel(this), i, m_fishCount);
			break;
		}
		fish->AttachToPool(this, i);
		m_fishList.AddToTail(fish);
	}
}

void CFishPool::FireGameEvent(IGameEvent *event)
{
	CBasePlayer *player = UTIL_PlayerByUserId(event->GetInt("userid", 0));
	const float reach = !strcmp(event->GetName(), "player_footstep") ? kFootstepReach : kNoiseReach;
	for (int i = 0; i < m_fishList.Count(); ++i)
	{
		CFish *fish = m_fishList[i].Get();
		if (!fish)
			continue;
		// When the event names no known player there is no distance to test, and every fish in the
		// pool panics.
		if (player && (fish->CurrentAbsOrigin() - player->CurrentAbsOrigin()).Length() > reach)
			continue;
		fish->Panic();
	}
}

void CFishPool::UpdateVisibility()
{
	// All lists are emptied first, dead fish included, because the loop below adds to both fish of
	// a pair.
	for (int i = 0; i < m_fishList.Count(); ++i)
	{
		if (CFish *fish = m_fishList[i].Get())
			fish->m_visibleFish.RemoveAll();
	}
	for (int i = 0; i < m_fishList.Count(); ++i)
	{
		CFish *fish = m_fishList[i].Get();
		if (!fish || !fish->IsAlive())
			continue;
		// Each pair is traced once and recorded both ways. The cost grows with the square of the
		// count: 20 living fish need 190 traces, which is why this runs on its own interval.
		for (int j = i + 1; j < m_fishList.Count(); ++j)
		{
			CFish *other = m_fishList[j].Get();
			if (!other || !other->IsAlive())
				continue;
			CTraceResult trace;
			UTIL_TraceLineIgnore(fish->CurrentAbsOrigin(), other->CurrentAbsOrigin(), CFish::kFishTraceMask, fish,
				COLLISION_GROUP_NONE, &trace);
			if (r_visualizetraces.GetInt() != 0)
				DebugDraw::Line(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
			if (trace.m_flFraction >= 1.0f)
			{
				fish->m_visibleFish.AddToTail(other);
				other->m_visibleFish.AddToTail(fish);
			}
		}
	}
}

void CFishPool::Update()
{
	const float now = gpGlobals->m_flCurTime;
	// Scheduled before the dormant return, so that the pool keeps checking and wakes when the
	// variable is cleared.
	ScheduleThink(now + kUpdateInterval);
	if (fish_dormant.GetInt() != 0)
	{
		// The fish are stopped once on entering dormancy; the flag is reset on waking, so a later
		// dormancy stops them again.
		if (!m_dormantApplied)
		{
			for (int i = 0; i < m_fishList.Count(); ++i)
			{
				if (CFish *fish = m_fishList[i].Get())
					fish->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
			}
			m_dormantApplied = true;
		}
		return;
	}
	m_dormantApplied = false;

	// Done before the steps, so that they steer by the fresh lists.
	if (now > m_nextVisCheck)
	{
		m_nextVisCheck = now + m_visCheckInterval;
		UpdateVisibility();
	}
	for (int i = 0; i < m_fishList.Count(); ++i)
	{
		if (CFish *fish = m_fishList[i].Get())
			fish->SimulateSwim(kUpdateInterval);
	}
}
