/*
 * Moves a drawn fish after the target position the server sends. The proxies turn pool-relative x
 * and y into world values on arrival, the creating update puts the fish on its target, and each
 * client think advances the motion by one frame. A living fish takes z and yaw straight from the
 * target and is pulled only sideways; a dying or dead one gets its height from buoyancy while the
 * sideways pull goes on. The recent distances to the target are averaged to tell a sudden pull
 * from steady lag.
 */
#include "client/world/fish.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "engine/edict.h"
#include "engine/idebugoverlay.h"
#include "game/clientclass.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar fish_debug("fish_debug", "0", FCVAR_CHEAT, "Show debug info for fish");

namespace
{
#define FISH_OFFSET(field) static_cast<int>(offsetof(C_Fish, field))

constexpr float kFlickSeconds = 5.0f;
constexpr float kFlickLargestRate = 30.0f;
constexpr float kDebugSeconds = 0.1f;

// The size must match the number of MakeReceiveProp calls below, the placeholder included.
ReceiveProp s_FishProps[9];
ReceivePropTable s_FishTable;

struct FishTables
{
	FishTables()
	{
		ReceiveProp *p = s_FishProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		// Must stay ahead of m_x and m_y, whose proxies add the centre at the moment they run.
		MakeReceivePropVector(p[n++], "m_poolOrigin", FISH_OFFSET(m_poolOrigin), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropFloat(p[n++], "m_x", FISH_OFFSET(m_x), 4, 0, C_Fish::ReceivePoolX);
		MakeReceivePropFloat(p[n++], "m_y", FISH_OFFSET(m_y), 4, 0, C_Fish::ReceivePoolY);
		MakeReceivePropFloatDefault(p[n++], "m_z", FISH_OFFSET(m_z), 4);
		MakeReceivePropFloatDefault(p[n++], "m_angle", FISH_OFFSET(m_angle), 4);
		MakeReceivePropInteger(p[n++], "m_nModelIndex", FISH_OFFSET(m_nModelIndex), 2);
		MakeReceivePropInteger(p[n++], "m_lifeState", FISH_OFFSET(m_lifeState), 1);
		MakeReceivePropFloatDefault(p[n++], "m_waterLevel", FISH_OFFSET(m_waterLevel), 4);
		s_FishTable.Setup(p + 1, n - 1, "DT_CFish");
	}
} s_FishTables;

CClientClassRecord s_FishClass("CFish", CreateNetworkedEntityOf<C_Fish>, nullptr, &s_FishTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Fish, s_FishClass, s_FishTable)

void C_Fish::ReceivePoolX(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<float *>(out) = data->m_Value.m_Float + static_cast<C_Fish *>(object)->m_poolOrigin.x;
}

// With the pool's centre at y = 100, a received -20 is stored as 80, so TargetPosition needs no
// further conversion.
void C_Fish::ReceivePoolY(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<float *>(out) = data->m_Value.m_Float + static_cast<C_Fish *>(object)->m_poolOrigin.y;
}

void C_Fish::SpawnEntity()
{
	BaseClass::SpawnEntity();
	m_angDraw.Init(0.0f, 0.0f, 0.0f);
	m_angTarget.Init(0.0f, 0.0f, 0.0f);
	m_vecDrawVel.Init(0.0f, 0.0f, 0.0f);
	m_bHasTarget = false;
	m_iDeathPhase = 0;
	m_iDriftIndex = 0;
	// A zero count is enough to forget old distances; the history array needs no clearing, since
	// RecordDrift sums only the counted entries.
	m_nDriftCount = 0;
	m_flDriftAverage = 0.0f;
	m_flFloatiness = RandomFloat(0.4f, 1.0f);
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

void C_Fish::OnDataChanged(int updateType)
{
	// Only the first update matters: the base's is not wanted here.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	m_bHasTarget = true;
	// Without this the fish would start at the world origin and swim in from there.
	m_vecDrawPos = TargetPosition();
	m_vecDrawVel.Init(0.0f, 0.0f, 0.0f);
}

// Keeps the last 20 distances in a ring; the 21st overwrites the first. The average covers only
// the filled entries, so 1 and 3 give 2.
void C_Fish::RecordDrift(float error)
{
	m_flDriftHistory[m_iDriftIndex] = error;
	m_iDriftIndex = (m_iDriftIndex + 1) % kDriftHistory;
	m_nDriftCount = std::min(m_nDriftCount + 1, kDriftHistory);
	float total = 0.0f;
	for (int i = 0; i < m_nDriftCount; ++i)
		total += m_flDriftHistory[i];
	m_flDriftAverage = m_nDriftCount > 0 ? total / static_cast<float>(m_nDriftCount) : 0.0f;
}

void C_Fish::RunClientThink()
{
	// Without the globals the step is zero and nothing moves.
	const float dt = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	const Vector target = TargetPosition();
	m_angTarget.Init(0.0f, m_angle, 0.0f);

	if (fish_debug.GetInt() != 0 && debugoverlay)
	{
		debugoverlay->AddLineOverlay(m_vecDrawPos, target, 255, 0, 0, true, kDebugSeconds);
		if (m_iDeathPhase == 1)
			debugoverlay->AddTextOverlay(m_vecDrawPos, kDebugSeconds, "DYING");
		else if (m_iDeathPhase == 2)
			debugoverlay->AddTextOverlay(m_vecDrawPos, kDebugSeconds, "DEAD");
	}

	// Entered once, as the phase returns to 0 only in SpawnEntity. The height is kept here as the
	// starting point of the rise.
	if (m_iDeathPhase == 0 && m_lifeState != 0)
	{
		m_iDeathPhase = 1;
		m_flDeathZ = m_vecDrawPos.z;
		// About 90 degrees, to either side with nearly equal chance.
		m_flDeathRoll = RandomFloat(87.0f, 93.0f);
		if (RandomInt(0, 100) >= 50)
			m_flDeathRoll = -m_flDeathRoll;
	}

	// How far up from where it died towards the surface (risen at once
	// when it died at the surface).
	const float depth = m_waterLevel - m_flDeathZ;
	const float r = depth != 0.0f ? (m_vecDrawPos.z - m_flDeathZ) / depth : 1.0f;
	if (m_iDeathPhase == 1)
	{
		// Squaring makes the roll start slowly: halfway up, r = 0.5 gives a quarter of it, 22.5 of
		// 90 degrees.
		m_angDraw.z = r * r * m_flDeathRoll;
		// The upward push weakens as the fish rises, and the last 2 units belong to the floating
		// phase.
		if (m_vecDrawPos.z < m_waterLevel - 2.0f)
			m_vecDrawVel.z += dt * (1.0f - r * r) * m_flFloatiness;
		else
			m_iDeathPhase = 2;
	}
	else if (m_iDeathPhase == 2)
	{
		m_angDraw.z = r * r * m_flDeathRoll;
		// A spring towards half a unit below the surface: a fish 1 unit down is pushed up at 5
		// units per second squared.
		m_vecDrawVel.z += dt * (m_waterLevel - m_vecDrawPos.z - 0.5f) * 10.0f;
		// A bob of its own for each fish.
		const float t = 10.0f * static_cast<float>(EntityIndex()) + now;
		// Ten seconds of phase for each entity index keep neighbouring fish from bobbing together.
		m_angDraw.z += dt * 5.0f * std::sin(t * 2.33f);
		m_angDraw.x += dt * 7.0f * std::sin(t * 4.0f);
		m_vecDrawVel.z += dt * 0.75f * std::sin(t * 4.0f);
		const float v = m_vecDrawVel.z + dt * 0.75f * std::sin(t * 3.333f);
		// Drag, without which the spring above would keep the fish bouncing.
		m_vecDrawVel.z = v - dt * v;
	}
	else
	{
		m_vecDrawPos.z = target.z;
		// Starting from the target angles each time keeps the flick an offset that does not add
		// up.
		m_angDraw = m_angTarget;
		if (now < m_tTailFlick.m_flEndTime)
		{
			const float elapsed = now - (m_tTailFlick.m_flEndTime - m_tTailFlick.m_flDuration);
			// The swing is at most 6 degrees and fades evenly to nothing, so halfway through its 5
			// seconds it is 3.
			m_angDraw.y += std::sin(m_flFlickPhase) * (1.0f - elapsed / m_tTailFlick.m_flDuration) * 6.0f;
			m_flFlickPhase += dt * m_flFlickSpeed;
			m_flFlickSpeed -= dt * 5.0f;
		}
	}

	const float dx = target.x - m_vecDrawPos.x;
	const float dy = target.y - m_vecDrawPos.y;
	const float error = std::sqrt(dx * dx + dy * dy);

	if (m_iDeathPhase == 0)
	{
		// Pulled harder than lately: a flick of the tail.
		if (error - m_flDriftAverage > 2.0f)
		{
			m_tTailFlick.m_flDuration = kFlickSeconds;
			m_tTailFlick.m_flEndTime = now + kFlickSeconds;
			// A distance of 4 starts the swing at 8 radians a second; from 15 up it is held to 30.
			m_flFlickSpeed = std::min(2.0f * error, kFlickLargestRate);
		}
		// Recorded after the test, so a sudden jump is not softened by its own share of the
		// average.
		RecordDrift(error);
	}

	// The pull grows steeply with distance. At 10 units gain is 0.5, s is 0.25 and drag 3.5; from
	// 20 units gain stays at 1 and drag at 8.
	const float gain = std::min(error * 0.05f, 1.0f);
	const float s = gain * gain;
	const float drag = 6.0f * s + 2.0f;
	float v = m_vecDrawVel.x + dt * dx * s * 115.0f;
	m_vecDrawVel.x = v - dt * drag * v;
	v = m_vecDrawVel.y + dt * dy * s * 115.0f;
	m_vecDrawVel.y = v - dt * drag * v;

	// For a living fish the vertical speed is still zero, so this leaves its z on the target.
	m_vecDrawPos += m_vecDrawVel * dt;
	SetNetworkedOrigin(m_vecDrawPos);
	SetAbsoluteOrigin(m_vecDrawPos);
	SetNetworkedAngles(m_angDraw);
	SetAbsoluteAngles(m_angDraw);
}
