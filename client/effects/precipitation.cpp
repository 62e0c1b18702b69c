/*
 * Simulates and draws rain and snow in two separate passes: an entity's think spawns and moves its
 * drops, and a later draw turns them into quads. The think first settles the kind's speed and
 * material, the wind shared by all entities and the drop lifetime, because spawning and moving
 * read them. Rain that ends in solid may queue a splash point, which waits for the next draw to
 * become a ripple. Drops stay in world space until drawing, which transforms them to view space
 * itself. Entities join a global list on construction, and the draw pass walks it.
 */
#include "client/effects/precipitation.h"

#include <cmath>
#include <cstddef>

#include "client/core/calljournal.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/ehandle.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/viewlinequad.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/effectprecache.h"
#include "client/effects/particlemgr.h"
#include "client/effects/snowfall.h"
#include "client/effects/splasheffects.h"
#include "client/effects/trailparticles.h"
#include "client/player/baseplayer.h"
#include "client/view/iviewrender.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "client/world/worldentities.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game/clientclass.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/util/gametime.h"
#include "tier0/platform.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

CUtlVector<CClient_Precipitation *> PrecipitationList;
Vector PrecipitationWind{0, 0, 0};

ConVar cl_winddir("cl_winddir", "0", 0, "Weather effects wind direction angle");
ConVar cl_windspeed("cl_windspeed", "0", 0, "Weather effects wind speed scalar");
ConVar r_RainSplashPercentage("r_RainSplashPercentage", "20", 0);
ConVar r_RainHack("r_RainHack", "0", 0);
ConVar r_RainRadius("r_RainRadius", "1500", 0);
ConVar r_RainSideVel("r_RainSideVel", "130", 0, "How much sideways velocity rain gets.");
ConVar r_RainSimulate("r_RainSimulate", "1", 0, "Enable/disable rain simulation.");
ConVar r_DrawRain("r_DrawRain", "1", FCVAR_CHEAT, "Enable/disable rain rendering.");
ConVar r_RainProfile("r_RainProfile", "0", 0, "Enable/disable rain profiling.");
ConVar r_raindensity("r_raindensity", "0.001", 0);
ConVar r_rainwidth("r_rainwidth", "0.5", 0);
ConVar r_rainlength("r_rainlength", "0.1f", 0);
ConVar r_rainspeed("r_rainspeed", "600.0f", 0);
ConVar r_rainalpha("r_rainalpha", "0.4", 0);
ConVar r_rainalphapow("r_rainalphapow", "0.8", 0);

namespace
{
// The draw flags of passes that draw no weather (reflection, refraction).
constexpr int kNoWeatherDrawFlags = 0x10003;

const char *const kPrecipitationMaterials[] = {"particle/rain", "particle/snow", nullptr};
CClientEffectMaterials PrecachePrecipitation(kPrecipitationMaterials);

ReceiveProp s_PrecipitationProps[3];
ReceivePropTable s_PrecipitationTable;

struct PrecipitationTables
{
	// Runs during static initialisation. The first property is a placeholder: Setup gets p + 1 and
	// n - 1, so the table holds just the base class table and the kind.
	PrecipitationTables()
	{
		ReceiveProp *p = s_PrecipitationProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(
			p[n++], "m_nPrecipType", static_cast<int>(offsetof(CClient_Precipitation, m_nPrecipType)), 4);
		s_PrecipitationTable.Setup(p + 1, n - 1, "DT_Precipitation");
	}
} s_PrecipitationTables;

CClientClassRecord s_PrecipitationClass(
	"CPrecipitation", CreateNetworkedEntityOf<CClient_Precipitation>, nullptr, &s_PrecipitationTable);

bool Finite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The box rain uses: the entity's, or with "r_RainHack" the world's on x
// and y and at the top (the bottom stays the entity's).
void PrecipitationBox(CClient_Precipitation *entity, Vector &mins, Vector &maxs)
{
	// Both the drop lifetime and the spawn rectangle take their box from here, so the two agree on
	// the height and the top.
	entity->CollisionProp()->LocalBoxToWorldBox(
		entity->CollisionProp()->BoxMins(), entity->CollisionProp()->BoxMaxs(), &mins, &maxs);
	if (r_RainHack.GetInt() == 0)
		return;
	if (C_World *world = GetClientWorldEntity())
	{
		mins.x = world->m_WorldMins.x;
		mins.y = world->m_WorldMins.y;
		maxs = world->m_WorldMaxs;
	}
}

// Steers one velocity component towards the wind's by 5 / mass, not past it;
// true when it changed.
bool SteerComponent(float &velocity, float wind, float step)
{
	if (velocity < wind)
	{
		velocity = std::fmin(velocity + step, wind);
		return true;
	}
	if (velocity > wind)
	{
		velocity = std::fmax(velocity - step, wind);
		return true;
	}
	// Already at the wind's speed. StepSnowFlake relies on this false to leave the flake's streak
	// alone.
	return false;
}

bool SteerByWind(PrecipitationDrop &drop)
{
	// AddDrop gives masses from 0.5 to 1.5, so one call changes a component by 10 units a second
	// for the lightest drop and about 3.3 for the heaviest.
	const float step = 5.0f / drop.m_flMass;
	// Both axes are steered before the results are combined; calling them inside the || would skip
	// y whenever x changed.
	const bool x = SteerComponent(drop.m_vecVelocity.x, PrecipitationWind.x, step);
	const bool y = SteerComponent(drop.m_vecVelocity.y, PrecipitationWind.y, step);
	return x || y;
}

// Takes a point through the matrix with its translation in the fourth column. The bottom row is
// ignored, so this suits a view matrix but not a projection.
Vector TransformPoint(const Matrix4x4 &m, const Vector &p)
{
	return Vector(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
		m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
		m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

// For directions such as velocities: the translation is left out, so the eye's position does not
// affect them.
Vector RotateVector(const Matrix4x4 &m, const Vector &v)
{
	return Vector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
		m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// A client-only precipitation entity over the world's bounds while
// "r_RainHack" is set (it gets no density, so it only widens every
// entity's box).
CHandle<CClient_Precipitation> PrecipHackEntityHandle;

class CPrecipHack : public CAutoGameSystemPerFrame
{
public:
	CPrecipHack() : CAutoGameSystemPerFrame("CPrecipHack") {}

	void OnLevelLoadAfterEntities() override
	{
		if (r_RainHack.GetInt() != 0)
		{
			auto *entity = new (std::nothrow) CClient_Precipitation;
			// The handle is set only after initialisation works; an entity that fails it is
			// released at once and the handle stays empty.
			if (entity && entity->InitClientSideEntity(nullptr, 1))
				PrecipHackEntityHandle = entity;
			else if (entity)
				entity->ReleaseObject();
		}
		m_bLevelInitialised = true;
	}
	void OnLevelUnloadBeforeEntities() override
	{
		if (r_RainHack.GetInt() != 0)
		{
			if (CClient_Precipitation *entity = PrecipHackEntityHandle.Get())
				entity->ReleaseObject();
			PrecipHackEntityHandle.Term();
		}
		m_bLevelInitialised = false;
	}
	void FrameUpdate(float) override
	{
		if (!m_bLevelInitialised)
			return;
		const bool resolves = PrecipHackEntityHandle.Get() != nullptr;
		// Setting "r_RainHack" in mid-level, or losing the entity, makes a new one on the next
		// frame. A failed creation is tried again in the same way.
		if (r_RainHack.GetInt() != 0 && !resolves)
			OnLevelLoadAfterEntities();
		else if (r_RainHack.GetInt() == 0 && resolves)
			OnLevelUnloadBeforeEntities();
	}

private:
	bool m_bLevelInitialised = false;
} s_PrecipHack;
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(CClient_Precipitation, s_PrecipitationClass, s_PrecipitationTable)

CClient_Precipitation::CClient_Precipitation()
{
	PrecipitationList.AddToTail(this);
}

CClient_Precipitation::~CClient_Precipitation()
{
	// Must leave the list before the memory goes, since DrawAllPrecipitation calls through these
	// raw pointers.
	PrecipitationList.FindAndRemove(this);
	DestroySnowFallManager();
	m_pAshEmitter.Clear();
	m_PendingSplashes.Purge();
	m_Drops.Purge();
}

void CClient_Precipitation::PrecacheAssets()
{
	// StepPrecipitation calls this every time, so a found material ends the work here, while a
	// failed lookup is tried again on the next step.
	if (m_MatHandle)
		return;
	const char *material = nullptr;
	m_flInitialStreak = 1.0f;
	if (m_nPrecipType == 0)
	{
		m_flSpeed = 425.0f;
		material = "particle/rain";
	}
	else if (m_nPrecipType == 1)
	{
		m_flSpeed = 80.0f;
		material = "particle/snow";
		m_flInitialStreak = 0.6f;
	}
	if (material && g_pActiveMaterialSystem)
		m_MatHandle = g_pActiveMaterialSystem->FindMaterial(material, "ClientEffect textures", true, nullptr);
}

void CClient_Precipitation::OnDataChanged(int updateType)
{
	if (updateType == DATA_UPDATE_CREATED)
	{
		// The think is what drives the whole simulation, so without this call no drop would spawn
		// or move.
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
		if (m_nPrecipType == 3)
			RegisterSnowFallVolume(this);
	}
	// The render alpha is the top byte of the colour. The factor is 0.001 / 255, so alpha 255
	// gives 0.001 and alpha 51 gives 0.0002.
	m_flDensity = static_cast<float>(m_clrRender >> 24) * 3.921569e-6f;
	BaseClass::OnDataChanged(updateType);
}

void CClient_Precipitation::RunClientThink()
{
	StepPrecipitation(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
}

void UpdatePrecipitationWind()
{
	// With "cl_winddir" 90 and "cl_windspeed" 100 the yaw falls in 80..100 degrees and the speed
	// in 80..120. The pitch is 0, so the wind is level.
	const QAngle angles(0.0f, cl_winddir.GetFloat() + ParticleRandomFloat(-10.0f, 10.0f), 0.0f);
	const float speed = cl_windspeed.GetFloat() * (1.0f + ParticleRandomFloat(-0.2f, 0.2f));
	Vector forward;
	AnglesToForward(angles, forward);
	PrecipitationWind = forward * speed;
}

void CClient_Precipitation::StepPrecipitation(float frameTime)
{
	// Must come first: it sets m_flSpeed, which divides the box height below and is 0 until then.
	PrecacheAssets();
	int width = 0, height = 0;
	if (engine)
		engine->GetScreenSize(width, height);
	m_flHalfScreenWidth = static_cast<float>(width) * 0.5f;
	// A step of no time keeps the old wind, so the weather does not jitter while time stands
	// still.
	if (frameTime != 0.0f)
		UpdatePrecipitationWind();
	if (m_nPrecipType == 2)
		StepAsh();
	if (m_nPrecipType != 0 && m_nPrecipType != 1)
		return;

	Vector mins, maxs;
	PrecipitationBox(this, mins, maxs);
	// A box 850 units high gives rain 850 / 425 = 2 s to live.
	m_flLifetime = (maxs.z - mins.z) / m_flSpeed;
	if (r_RainSimulate.GetInt() == 0)
		return;

	const double start = r_RainProfile.GetInt() ? Plat_FloatTime() : 0.0;
	// New drops join the list before the loop, so they already move in the step that made them.
	SpawnDrops(frameTime);
	for (unsigned short i = m_Drops.Head(); i != m_Drops.InvalidIndex();)
	{
		// The next index is read first because Remove unlinks the current drop.
		const unsigned short next = m_Drops.Next(i);
		const bool lives = m_nPrecipType == 0 ? StepRainDrop(m_Drops[i], frameTime) : StepSnowFlake(m_Drops[i], frameTime);
		if (!lives)
			m_Drops.Remove(i);
		i = next;
	}
	if (r_RainProfile.GetInt() && engine)
		engine->Con_NPrintf(15, "Rain simulation: %du (%d tracers)",
			static_cast<int>((Plat_FloatTime() - start) * 1e6), m_Drops.Count());
}

bool CClient_Precipitation::FindSpawnRectangle(Vector &origin, Vector &size)
{
	const float radius = r_RainRadius.GetFloat();
	Vector mins, maxs;
	PrecipitationBox(this, mins, maxs);
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return false;
	const Vector &eye = player->GetAbsoluteOrigin();
	const float top = std::fmin(eye.z + 512.0f, maxs.z);
	// With the top 512 units up and "r_rainspeed" 600 the fall takes about 0.85 s. A wind of 100
	// along x then moves the square's centre 85 units to -x, so drops drift back over the player.
	const float fallTime = (top - eye.z) / r_rainspeed.GetFloat();
	const float centreX = eye.x - PrecipitationWind.x * fallTime;
	const float centreY = eye.y - PrecipitationWind.y * fallTime;
	const float squareMinX = centreX - radius * 0.5f, squareMaxX = squareMinX + radius;
	const float squareMinY = centreY - radius * 0.5f, squareMaxY = squareMinY + radius;
	// Written so that a value that is not a number finds no overlap.
	if (!(maxs.x >= squareMinX && mins.x <= squareMaxX && maxs.y >= squareMinY && mins.y <= squareMaxY))
		return false;
	// The corner and size describe the overlap of the box and the square, so near the edge of the
	// box the area shrinks and fewer drops spawn.
	origin.Init(std::fmax(mins.x, squareMinX), std::fmax(mins.y, squareMinY), top);
	size.Init(std::fmin(maxs.x, squareMaxX) - origin.x, std::fmin(maxs.y, squareMaxY) - origin.y, 0.0f);
	return Finite(origin) && Finite(size);
}

void CClient_Precipitation::SpawnDrops(float frameTime)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	Vector origin, size;
	if (!player || !FindSpawnRectangle(origin, size))
		return;
	// Limits the burst after a long frame. fmin returns the other operand when one is not a
	// number, which is why the raw values are tested below.
	const float dt = std::fmin(frameTime, 0.075f);
	// A density or frame time that is not a number spawns nothing.
	if (!(m_flDensity >= 0.0f) || !(frameTime >= 0.0f))
		return;
	const float density = std::fmin(m_flDensity, 0.01f);
	// A full 1500 x 1500 square at density 0.001 over 0.01 s gives 22.5: 22 drops now, and 0.5
	// carried. Without the carry, light rain at a high frame rate would round to nothing.
	float count = size.x * size.y * density * dt + m_flDropRemainder;
	// Held before converting: a count no drop list can hold (or not a
	// number) spawns up to the list's capacity and carries nothing.
	if (!(count >= 0.0f))
	{
		m_flDropRemainder = 0.0f;
		return;
	}
	int n;
	if (count >= static_cast<float>(kMaxDrops))
	{
		n = kMaxDrops;
		m_flDropRemainder = 0.0f;
	}
	else
	{
		n = static_cast<int>(count);
		m_flDropRemainder = count - static_cast<float>(n);
	}

	const Vector velocity(PrecipitationWind.x, PrecipitationWind.y, PrecipitationWind.z - r_rainspeed.GetFloat());
	// Sky traces start level with the middle of the player's box, so a roof above that height
	// blocks drops.
	const float centreZ = player->GetAbsoluteOrigin().z +
		(player->CollisionProp()->BoxMins().z + player->CollisionProp()->BoxMaxs().z) * 0.5f;
	CTraceFilterWorldOnly filter;
	for (int i = 0; i < n; ++i)
	{
		Vector position(origin.x + ParticleRandomFloat(0.0f, 1.0f) * size.x,
			origin.y + ParticleRandomFloat(0.0f, 1.0f) * size.y, origin.z);
		if (enginetrace)
		{
			CTraceRay ray;
			ray.InitLine(Vector(position.x, position.y, centreZ), position);
			CTraceResult trace;
			enginetrace->TraceRay(ray, MASK_SOLID_BRUSHONLY, &filter, &trace);
			if (trace.m_flFraction < 1.0f)
			{
				// Only open sky lets a drop be born: under a roof it is not.
				if (!(trace.m_Surface.m_nFlags & TRACE_SURF_SKY))
					continue;
				// The sky lies below the spawn height here, so the drop starts where the trace met
				// it.
				position = trace.m_vecEnd;
			}
		}
		// AddDrop fails only on a full list, so the remaining tries would fail too.
		if (!AddDrop(position, velocity))
			break;
	}
}

bool CClient_Precipitation::AddDrop(const Vector &position, const Vector &velocity)
{
	if (m_Drops.Count() >= kMaxDrops)
		return false;
	PrecipitationDrop drop;
	drop.m_flBirthTime = Now();
	drop.m_flStreak = m_flInitialStreak;
	drop.m_vecPosition = position;
	drop.m_vecVelocity = velocity;
	const float sideways = static_cast<float>(r_RainSideVel.GetInt());
	// This spread is not permanent: in still air SteerByWind takes it back to 0. At mass 1 a
	// sideways speed of 130 is gone after 26 steps.
	drop.m_vecVelocity.x += ParticleRandomFloat(-sideways, sideways);
	drop.m_vecVelocity.y += ParticleRandomFloat(-sideways, sideways);
	drop.m_flMass = ParticleRandomFloat(0.5f, 1.5f);
	m_Drops.AddToTail(drop);
	return true;
}

bool CClient_Precipitation::StepRainDrop(PrecipitationDrop &drop, float dt)
{
	const float remaining = m_flLifetime - (Now() - drop.m_flBirthTime);
	if (remaining < 0.0f)
		return false;
	const Vector old = drop.m_vecPosition;
	// Moves with the velocity of the previous step; the steering after it shows from the next step
	// on.
	drop.m_vecPosition += drop.m_vecVelocity * dt;
	SteerByWind(drop);
	if (!enginetrace || !(enginetrace->GetPointContents(drop.m_vecPosition) & CONTENTS_SOLID))
		return true;
	// At the default of 20, rolls of 0 to 19 pass. The count is tested first, so a full queue
	// costs neither a roll nor a trace.
	if (m_PendingSplashes.Count() < kMaxPendingSplashes &&
		ParticleRandomInt(0, 100) < r_RainSplashPercentage.GetInt())
	{
		CTraceRay ray;
		// The trace covers just this step's path, so a ripple appears only if the drop crossed
		// water in the same step in which it reached solid.
		ray.InitLine(old, drop.m_vecPosition);
		CTraceResult trace;
		CTraceFilterWorldOnly filter;
		enginetrace->TraceRay(ray, MASK_WATER, &filter, &trace);
		if (trace.m_flFraction < 1.0f)
			m_PendingSplashes.AddToTail(trace.m_vecEnd);
	}
	return false;
}

bool CClient_Precipitation::StepSnowFlake(PrecipitationDrop &drop, float dt)
{
	// Tested before the move, so a flake that enters solid is removed on the following step. No
	// age is checked here.
	if (enginetrace && (enginetrace->GetPointContents(drop.m_vecPosition) & CONTENTS_SOLID))
		return false;
	drop.m_vecPosition += drop.m_vecVelocity * dt;
	if (SteerByWind(drop))
		drop.m_flStreak = 0.5f;
	return true;
}

void CClient_Precipitation::PlayPendingSplashes()
{
	const Vector colour(0.5f, 0.5f, 0.5f);
	for (int i = 0; i < m_PendingSplashes.Count(); ++i)
	{
		const Vector toPoint = m_PendingSplashes[i] - ActiveViewOrigin();
		// Only points more than one unit in front of the view get a ripple; the purge drops the
		// others too, so none is kept for a later view.
		if (DotProduct(toPoint, ActiveViewForward()) > 1.0f)
			FX_WaterRipple(m_PendingSplashes[i], 0.15f, &colour, 0.5f, 0.3f);
	}
	m_PendingSplashes.Purge();
}

void CClient_Precipitation::DrawDrops()
{
	if (r_DrawRain.GetInt() == 0)
		return;
	if (TheViewRender && (TheViewRender->GetDrawFlags() & kNoWeatherDrawFlags))
		return;
	if (m_nPrecipType != 0 && m_nPrecipType != 1)
		return;
	// Comes before the checks on material and drops, so ripples still play when the last drop has
	// died.
	PlayPendingSplashes();
	IMaterialSystem *materials = g_pActiveMaterialSystem;
	// Without a screen width no streak has a size.
	if (!materials || m_Drops.Count() == 0 || !(m_flHalfScreenWidth > 0.0f))
		return;

	const double start = r_RainProfile.GetInt() ? Plat_FloatTime() : 0.0;
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PushMatrix();
	// DrawDrop has already applied the view matrix to each vertex; leaving it loaded would apply
	// it twice.
	materials->LoadIdentity();
	materials->Bind(m_MatHandle);
	if (IMesh *mesh = materials->GetDynamicMesh(true, nullptr, nullptr, m_MatHandle))
	{
		MeshBuilder builder;
		// The drop count is an upper limit, as DrawDrop adds nothing for drops behind the eye.
		builder.BeginMesh(mesh, MATERIAL_QUADS, m_Drops.Count());
		const Matrix4x4 &view = ActiveViewMatrix();
		for (unsigned short i = m_Drops.Head(); i != m_Drops.InvalidIndex(); i = m_Drops.Next(i))
			DrawDrop(m_Drops[i], builder, view);
		builder.FinishMesh(true);
	}
	// Selects the view stack again so that the pop matches the push above.
	materials->MatrixMode(MATERIAL_VIEW);
	materials->PopMatrix();
	if (r_RainProfile.GetInt() && engine)
		engine->Con_NPrintf(16, "Rain render    : %du", static_cast<int>((Plat_FloatTime() - start) * 1e6));
}

void CClient_Precipitation::DrawDrop(PrecipitationDrop &drop, MeshBuilder &mesh, const Matrix4x4 &view)
{
	if (m_nPrecipType != 0 && m_nPrecipType != 1)
		return;
	const float remaining = m_flLifetime - (Now() - drop.m_flBirthTime);
	const float length = std::fmin(remaining, r_rainlength.GetFloat()) * drop.m_flStreak;

	Vector position = TransformPoint(view, drop.m_vecPosition);
	// Behind the eye (or not a number): not drawn.
	if (!(position.z <= -1.0f))
		return;
	Vector velocity = RotateVector(view, drop.m_vecVelocity);
	if (m_nPrecipType == 1)
	{
		if (drop.m_flMass > 1.0f)
		{
			// Only flakes heavier than 1 circle, at a radius of 28 units. Mass 1.2 turns at 1.12
			// pi radians a second, about 1.8 s a circle, and its mass also shifts the phase so
			// flakes do not move in step.
			const float angle = (drop.m_flMass * 0.1f + 1.0f) * Now() * static_cast<float>(M_PI) + drop.m_flMass * 5.0f;
			const Vector swirl = RotateVector(view, Vector(28.0f * std::cos(angle), 28.0f * std::sin(angle), 0.0f));
			// Changes the local copy alone: the stored position, which StepSnowFlake tests against
			// solid, follows the straight path.
			position += swirl;
			velocity += swirl;
		}
		// Set after the length was taken, so it counts from the next draw on, unless steering
		// raises it to 0.5 before then.
		drop.m_flStreak = 0.3f;
	}
	const Vector delta = velocity * length;

	float width = r_rainwidth.GetFloat();
	float alpha = r_rainalpha.GetFloat();
	// View space looks down negative z, hence the minus sign. Half width 960, z -960 and width 0.5
	// give 0.5 pixels.
	const float pixels = -(m_flHalfScreenWidth / position.z) * width;
	if (pixels < 1.0f)
	{
		// Thin streaks are widened to one pixel and dimmed to match, so distant rain does not
		// flicker. In that example the width becomes 1 and the alpha 0.4 x 0.5 = 0.2, which the
		// power of 0.8 lifts to about 0.28.
		alpha *= pixels;
		width = -(1.0f / m_flHalfScreenWidth) * position.z;
	}
	const float colour[4] = {1.0f, 1.0f, 1.0f, std::pow(alpha, r_rainalphapow.GetFloat())};
	DrawViewLineQuad(mesh, position, delta, width, colour, 1.0f, 1.0f);
}

void DrawAllPrecipitation()
{
	CallJournal_RecordFrame("DrawAllPrecipitation");
	// Kinds without drops need no filter here, as DrawDrops turns them away itself.
	for (int i = 0; i < PrecipitationList.Count(); ++i)
		PrecipitationList[i]->DrawDrops();
}
