/*
 * Simulates ropes as chains of nodes strung between two endpoints and hands them to the rope
 * manager for drawing. Networked ropes and ropes spawned on the client both pass through
 * SetupMaterialsAndNodes, which sizes the chain and asks for a think every frame. Each think
 * refreshes the endpoints, prepares the chain on first use, and steps it unless the rope is at
 * rest. The step calls back into the physics delegate, which supplies the forces and then enforces
 * collisions and locked ends. Flags such as the touching bits and the wind state carry results
 * from one stage to the next.
 */
#include "client/world/ropekeyframe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "client/animation/baseanimating.h"
#include "client/animation/basecombatcharacter.h"
#include "client/core/clientthinklist.h"
#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effecthelpers.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "client/world/ropemanager.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/util/envwindshared.h"
#include "game_shared/util/gametime.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

extern ConVar rope_collide;
extern ConVar rope_shake;
extern ConVar rope_wind_dist;
extern ConVar r_drawropes;
extern ConVar r_ropetranslucent;

namespace
{
constexpr float kGravity = -1500.0f;
constexpr float kWindScale = 10.0f;
constexpr float kShakeRange = 15000.0f;
constexpr float kImpulseScale = 20.0f;
constexpr float kImpulseDecay = 0.95f;
constexpr float kNodeHalfBox = 2.0f;
// Slightly more than kNodeHalfBox, so that a node pushed out from a face along an axis leaves its
// box 0.2 units clear of it.
constexpr float kPlaneStandOff = 2.2f;
constexpr float kPullBack = 0.3f;
constexpr int kMaxCollisionTraces = 10;
constexpr float kRestingMove = 0.03f;
constexpr int kForcedMotionFrames = 10;
constexpr float kEndpointTolerance = 0.1f;
constexpr float kInitialHangSeconds = 5.0f;
constexpr int kMaterialNameSize = 512;

LiveRopeList s_LiveRopes;

#define ROPE_OFFSET(field) static_cast<int>(offsetof(C_RopeKeyframe, field))

// m_Slack and m_RopeLength: store the value, then the link length follows.
void ReceiveRopeLength(const ReceiveProxyData *data, void *object, void *out)
{
	*static_cast<int *>(out) = data->m_Value.m_Int;
	// Both fields use this proxy, so once both have arrived the link length reflects both,
	// whichever came last.
	static_cast<C_RopeKeyframe *>(object)->ComputeSpringLength();
}

ReceiveProp s_RopeProps[18];
ReceivePropTable s_RopeTable;

struct RopeTables
{
	RopeTables()
	{
		ReceiveProp *p = s_RopeProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropIntegerDefault(p[n++], "m_iRopeMaterialModel", ROPE_OFFSET(m_iRopeMaterialModel), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hStartPoint", ROPE_OFFSET(m_hStartPoint), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hEndPoint", ROPE_OFFSET(m_hEndPoint), 4, ReceiveProxyEntityHandle);
		MakeReceivePropIntegerDefault(p[n++], "m_iStartAttachment", ROPE_OFFSET(m_iStartAttachment), 2);
		MakeReceivePropIntegerDefault(p[n++], "m_iEndAttachment", ROPE_OFFSET(m_iEndAttachment), 2);
		MakeReceivePropIntegerDefault(p[n++], "m_fLockedPoints", ROPE_OFFSET(m_fLockedPoints), 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_Slack", ROPE_OFFSET(m_Slack), 4, ReceiveRopeLength);
		MakeReceivePropIntegerWithProxy(p[n++], "m_RopeLength", ROPE_OFFSET(m_RopeLength), 4, ReceiveRopeLength);
		MakeReceivePropIntegerDefault(p[n++], "m_RopeFlags", ROPE_OFFSET(m_RopeFlags), 4);
		MakeReceivePropFloatDefault(p[n++], "m_TextureScale", ROPE_OFFSET(m_TextureScale), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nSegments", ROPE_OFFSET(m_nSegments), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_Subdiv", ROPE_OFFSET(m_Subdiv), 1);
		MakeReceivePropFloatDefault(p[n++], "m_Width", ROPE_OFFSET(m_Width), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flScrollSpeed", ROPE_OFFSET(m_flScrollSpeed), 4);
		// The table has no "baseclass" entry, so the origin and the move parent have to be listed
		// here for the rope to receive them.
		MakeReceivePropVector(p[n++], "m_vecOrigin", ROPE_OFFSET(m_vecNetworkOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithProxy(p[n++], "moveparent", ROPE_OFFSET(m_hNetworkMoveParent), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropIntegerDefault(p[n++], "m_iParentAttachment", ROPE_OFFSET(m_iParentAttachment), 1);
		// n is 18 here; 17 entries are registered, without the placeholder at index 0.
		s_RopeTable.Setup(p + 1, n - 1, "DT_RopeKeyframe");
	}
} s_RopeTables;

CClientClassRecord s_RopeClass("CRopeKeyframe", CreateNetworkedEntityOf<C_RopeKeyframe>, nullptr, &s_RopeTable);

// Bends the nodes after the anchor toward the direction: each link keeps its
// length and turns by the weight, which shrinks by the factor per link.
void BendToward(SimplePhysicsNode *nodes, int anchor, int step, int count, float weight, float factor,
	const Vector &direction)
{
	// With a weight of 0.1 and a factor of 0.3, the first link turns by 0.1 and the second by
	// 0.03. A step of -1 walks back from the end of the chain. Since a is the node moved in the
	// previous round, each bend carries on into the next link.
	for (int k = 1; k <= count; ++k)
	{
		const Vector &a = nodes[anchor + (k - 1) * step].m_vecPos;
		Vector &b = nodes[anchor + k * step].m_vecPos;
		Vector d = b - a;
		const float length = d.Length();
		// A link of almost no length has no direction to turn, so its node stays, but the weight
		// still shrinks.
		if (length > 0.0001f)
		{
			const Vector unit = d * (1.0f / length);
			b = a + (unit + (direction - unit) * weight) * length;
		}
		weight *= factor;
	}
}

// The distance from the point to the segment a..b.
float DistanceToSegment(const Vector &point, const Vector &a, const Vector &b)
{
	const Vector ab = b - a;
	const float lengthSquared = DotProduct(ab, ab);
	// For a segment from (0,0,0) to (10,0,0), the point (13,4,0) gives t = 1.3, which is clamped
	// to 1, so the distance is 5, measured to the end. When a and b coincide, t is 0 and the
	// distance to a is returned.
	float t = lengthSquared > 0.0f ? DotProduct(point - a, ab) / lengthSquared : 0.0f;
	t = std::clamp(t, 0.0f, 1.0f);
	return (point - (a + ab * t)).Length();
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_RopeKeyframe, s_RopeClass, s_RopeTable)

C_RopeKeyframe *FirstLiveRope()
{
	return s_LiveRopes.m_pFirst;
}

C_RopeKeyframe::C_RopeKeyframe()
{
	// The delegate reaches flags, wind and endpoints through this pointer, so it must be set
	// before the first simulation step.
	m_PhysicsDelegate.m_pKeyframe = this;
	for (Vector &light : m_NodeLight)
		light.Init(1.0f, 1.0f, 1.0f);
	// New ropes join at the tail, which keeps the list in order of creation.
	m_pPrevLiveRope = s_LiveRopes.m_pLast;
	if (s_LiveRopes.m_pLast)
		s_LiveRopes.m_pLast->m_pNextLiveRope = this;
	else
		s_LiveRopes.m_pFirst = this;
	s_LiveRopes.m_pLast = this;
}

C_RopeKeyframe::~C_RopeKeyframe()
{
	// A missing neighbour means this rope was at that end of the list, so the list's own pointer
	// moves instead. For the only rope, both list pointers become null.
	if (m_pPrevLiveRope)
		m_pPrevLiveRope->m_pNextLiveRope = m_pNextLiveRope;
	else
		s_LiveRopes.m_pFirst = m_pNextLiveRope;
	if (m_pNextLiveRope)
		m_pNextLiveRope->m_pPrevLiveRope = m_pPrevLiveRope;
	else
		s_LiveRopes.m_pLast = m_pPrevLiveRope;
}

// ---------------------------------------------------------------------------
// Network.

void C_RopeKeyframe::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// Keeps IsRopeResting from putting the rope to sleep until a step has used the new data;
	// RunClientThink clears it after that step.
	m_bNewDataThisFrame = true;
	// The material and the chain are set up on creation only; later updates keep them.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	// The material travels as the model registered under its name; the name
	// is cut at its ".vmt" ending, whatever its case.
	char name[kMaterialNameSize] = "asdf";
	// If the model or its name cannot be found, the text already in the buffer is used as the
	// material name.
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(m_iRopeMaterialModel) : nullptr;
	const char *modelName = model && modelinfoclient ? modelinfoclient->GetModelName(model) : nullptr;
	if (modelName)
	{
		std::snprintf(name, sizeof(name), "%s", modelName);
		for (char *c = name; *c; ++c)
		{
			// The cut is made at the first match: "cable/rope.VMT" becomes "cable/rope", and
			// anything after the match is lost too.
			if (strncasecmp(c, ".vmt", 4) == 0)
			{
				*c = '\0';
				break;
			}
		}
	}
	SetupMaterialsAndNodes(name);
}

void C_RopeKeyframe::ReceiveEntityMessage(int classID, CBitReader &message)
{
	if (!GetNetworkClass() || classID != GetNetworkClass()->m_ClassID)
	{
		BaseClass::ReceiveEntityMessage(classID, message);
		return;
	}
	Vector impulse;
	impulse.x = message.ReadFloat();
	impulse.y = message.ReadFloat();
	impulse.z = message.ReadFloat();
	// A short message reads zeroes; a value that is not finite would poison
	// every node, so such an impulse is dropped.
	if (message.IsOverflowed() || !std::isfinite(impulse.x) || !std::isfinite(impulse.y) || !std::isfinite(impulse.z))
		return;
	// Replaces any impulse still fading rather than adding to it. IsRopeResting notices the change
	// and wakes the rope.
	m_vImpulse = impulse;
}

// ---------------------------------------------------------------------------
// Set-up and layout.

void C_RopeKeyframe::ClampSegments()
{
	m_nSegments = std::clamp(m_nSegments, ROPE_MIN_SEGMENTS, ROPE_MAX_SEGMENTS);
}

void C_RopeKeyframe::SetupMaterialsAndNodes(const char *materialName)
{
	const char *name = materialName ? materialName : "";
	m_pRopeMaterial = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, "Other textures", true, nullptr)
											  : nullptr;
	// Stays at 1 or more, even without a material.
	m_iTextureHeight = m_pRopeMaterial ? m_pRopeMaterial->GetMappingHeight() : 1;
	if (m_iTextureHeight <= 0)
		m_iTextureHeight = 1;

	char backName[kMaterialNameSize];
	std::snprintf(backName, sizeof(backName), "%s_back", name);
	// The back material is optional, so its absence is not reported, and the error material
	// returned in that case is turned into null.
	m_pBackMaterial =
		g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(backName, "Other textures", false, nullptr) : nullptr;
	if (m_pBackMaterial && m_pBackMaterial->IsErrorMaterial())
		m_pBackMaterial = nullptr;

	// The chain is sized from m_nSegments, which may come from the network, so the clamp has to
	// come first.
	ClampSegments();
	m_NodeSimulation.ResizeChain(m_nSegments);
	// Provisional bounds; UpdateRopeBounds fits them to the nodes once the rope has been prepared.
	SetCollisionBounds(Vector(-10, -10, -10), Vector(10, 10, 10));
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

C_RopeKeyframe *C_RopeKeyframe::SpawnClientRope(C_BaseEntity *start, C_BaseEntity *end, int startAttachment,
	int endAttachment, float width, const char *materialName, int segments, int flags)
{
	C_RopeKeyframe *rope = new (std::nothrow) C_RopeKeyframe;
	if (!rope)
		return nullptr;
	rope->InitClientSideEntity(nullptr, 0);
	// Only an end that has an entity is locked; the other is left free to swing.
	if (start)
	{
		rope->m_hStartPoint = start->GetEntityHandle();
		rope->m_fLockedPoints |= ROPE_LOCK_START_POINT;
	}
	if (end)
	{
		rope->m_hEndPoint = end->GetEntityHandle();
		rope->m_fLockedPoints |= ROPE_LOCK_END_POINT;
	}
	rope->m_Width = width;
	rope->m_iStartAttachment = static_cast<short>(startAttachment);
	rope->m_iEndAttachment = static_cast<short>(endAttachment);
	rope->m_nSegments = std::clamp(segments, ROPE_MIN_SEGMENTS, ROPE_MAX_SEGMENTS);
	// Without ROPE_SIMULATE among the flags, EnsureRopeReady refuses the rope and it is neither
	// stepped nor drawn.
	rope->m_RopeFlags = flags;
	rope->SetupMaterialsAndNodes(materialName);
	return rope;
}

C_RopeKeyframe *C_RopeKeyframe::SpawnFromCableKeys(C_BaseAnimating *entity, KeyValues *block)
{
	if (!entity || !block)
		return nullptr;
	const int segments = block->ReadInt("NumSegments", 0);
	const char *material = block->ReadString("Material", "");
	const float width = block->ReadFloat("Width", 0.5f);
	const int end = entity->FindAttachment(block->ReadString("EndAttachment", ""));
	const int start = entity->FindAttachment(block->ReadString("StartAttachment", ""));
	// Both ends hang on the same entity. The flags start at 0 and are added below, where
	// ROPE_SIMULATE lets the rope start.
	C_RopeKeyframe *rope = SpawnClientRope(entity, entity, start, end, width, material, segments, 0);
	if (!rope)
		return nullptr;
	if (block->ReadInt("Gravity", 1) == 0)
		rope->m_RopeFlags |= ROPE_NO_GRAVITY;
	// No link length is worked out here; EnsureRopeReady does that from m_RopeLength and m_Slack
	// when it prepares the chain.
	rope->m_RopeLength = block->ReadInt("Length", 0);
	rope->m_TextureScale = block->ReadFloat("TextureScale", rope->m_TextureScale);
	rope->m_RopeFlags |= ROPE_SIMULATE;
	rope->m_Slack = 0;
	return rope;
}

void C_RopeKeyframe::ComputeSpringLength()
{
	// The receive proxies can call this before the chain has been sized; counting at least two
	// nodes avoids dividing by zero. EnsureRopeReady repeats the calculation once the real count
	// is known. With 6 nodes, a length of 303 and a slack of 50, the result is 253 / 5, cut to 50.
	const int nodes = std::max(m_NodeSimulation.NodeCount(), 2);
	// Integer arithmetic, truncating toward zero; the sum of two received
	// ints is made in 64 bits so that no value overflows.
	const long long length = (static_cast<long long>(m_RopeLength) + m_Slack - 100) / (nodes - 1);
	m_NodeSimulation.AssignSpringLength(static_cast<float>(length));
}

bool C_RopeKeyframe::EnsureRopeReady()
{
	if (!(m_RopeFlags & ROPE_SIMULATE))
		return false;
	if (m_bRopeReady)
		return true;
	// Recording the starting endpoints here keeps LockedEndpointMoved from reporting a jump at the
	// first check.
	QAngle angles;
	GetEndpointPlacement(0, m_vLastEndpointPos[0], angles);
	GetEndpointPlacement(1, m_vLastEndpointPos[1], angles);

	m_NodeSimulation.Prepare(0.0f, &m_PhysicsDelegate);
	ComputeSpringLength();
	m_NodeSimulation.ResetClock();

	const int count = m_NodeSimulation.NodeCount();
	SimplePhysicsNode *nodes = m_NodeSimulation.GetNodes();
	// Spreads the nodes evenly along the straight line between the endpoints; five nodes get t =
	// 0, 0.25, 0.5, 0.75 and 1. Equal current and previous positions mean that they start without
	// velocity.
	for (int k = 0; k < count; ++k)
	{
		const float t = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0.0f;
		nodes[k].m_vecPos = m_vLastEndpointPos[0] + (m_vLastEndpointPos[1] - m_vLastEndpointPos[0]) * t;
		nodes[k].m_vecPrevPos = nodes[k].m_vecPos;
		nodes[k].m_vecSmoothPos = nodes[k].m_vecPos;
	}
	// Runs five seconds of simulation at once, so that the rope already sags when it first
	// appears.
	if (m_RopeFlags & ROPE_INITIAL_HANG)
		StepRopeSimulation(kInitialHangSeconds);

	// Lighting and bounds depend on node positions, so they follow the initial hang.
	UpdateRopeLighting();
	UpdateRopeBounds();
	m_flTimeToNextGust = RandomFloat(1.0f, 3.0f);
	m_bRopeReady = true;
	return true;
}

bool C_RopeKeyframe::GetEndpointPlacement(int endpoint, Vector &position, QAngle &angles)
{
	const int e = endpoint == 0 ? 0 : 1;
	// Both ends are worked out together and kept until RunClientThink marks them stale, so the
	// many calls made during a step cost one calculation. If an end cannot be placed, its cached
	// position stays as it was, and the function still returns true.
	if (m_bEndpointCacheDirty)
	{
		CalculateEndPointAttachment(ResolveClientHandle(m_hStartPoint), m_iStartAttachment, m_vEndpointPos[0],
			m_angEndpoint[0]);
		CalculateEndPointAttachment(ResolveClientHandle(m_hEndPoint), m_iEndAttachment, m_vEndpointPos[1],
			m_angEndpoint[1]);
		m_bEndpointCacheDirty = false;
	}
	position = m_vEndpointPos[e];
	angles = m_angEndpoint[e];
	return true;
}

bool C_RopeKeyframe::CalculateEndPointAttachment(C_BaseEntity *entity, int attachment, Vector &position,
	QAngle &angles)
{
	CVProfScope scope("C_RopeKeyframe::CalculateEndPointAttachment", 0, "Ropes");
	if (!entity)
		return false;
	// The entity's centre is the fallback when no attachment is asked for. Results are gathered in
	// locals and copied out only on success, so a failed lookup leaves the caller's values
	// untouched.
	Vector where = entity->GetWorldCentre();
	QAngle facing = entity->GetAbsoluteAngles();
	// The cast to C_BasePlayer below relies on the IsPlayerClass test made here.
	if ((m_RopeFlags & ROPE_PLAYER_WPN_ATTACH) && entity->IsPlayerClass())
	{
		C_BaseCombatWeapon *weapon = static_cast<C_BasePlayer *>(entity)->ActiveWeapon();
		if (!weapon)
			return false;
		C_BaseEntity *weaponEntity = weapon;
		const int buff = weaponEntity->FindAttachment("buff_attach");
		if (!weaponEntity->GetAttachmentPlacement(buff, where, facing))
			return false;
	}
	else if (attachment > 0)
	{
		if (!entity->GetAttachmentPlacement(attachment, where, facing))
			return false;
	}
	position = where;
	angles = facing;
	return true;
}

void C_RopeKeyframe::UpdateRopeBounds()
{
	const int count = m_NodeSimulation.NodeCount();
	if (count <= 0)
		return;
	const SimplePhysicsNode *nodes = m_NodeSimulation.GetNodes();
	Vector mins = nodes[0].m_vecPos;
	Vector maxs = nodes[0].m_vecPos;
	for (int i = 1; i < count; ++i)
	{
		for (int c = 0; c < 3; ++c)
		{
			mins[c] = std::min(mins[c], nodes[i].m_vecPos[c]);
			maxs[c] = std::max(maxs[c], nodes[i].m_vecPos[c]);
		}
	}
	// The nodes are in world space while collision bounds are relative to the entity's origin.
	const Vector origin = GetAbsoluteOrigin();
	SetCollisionBounds(mins - origin, maxs - origin);
}

// ---------------------------------------------------------------------------
// Frame.

void C_RopeKeyframe::RunClientThink()
{
	// Done before any early return, so that the endpoints are looked up afresh even in frames
	// where the rope is not stepped.
	m_bEndpointCacheDirty = true;
	if (r_drawropes.GetInt() == 0)
		return;
	if (!EnsureRopeReady())
		return;
	bool windy = false;
	// A resting rope skips the gust timers and the bounds as well as the step.
	if (IsRopeResting(windy))
		return;
	const float frameTime = FrameTime();
	StepRopeSimulation(frameTime);
	m_bNewDataThisFrame = false;
	AdvanceGusts(frameTime);
	UpdateRopeBounds();
}

bool C_RopeKeyframe::WantsToBeDrawn()
{
	return r_ropetranslucent.GetInt() != 0 && (m_RopeFlags & ROPE_SIMULATE) != 0;
}

int C_RopeKeyframe::DrawModelNow(int flags)
{
	CVProfScope scope("C_RopeKeyframe::DrawModel", 0, "Ropes");
	if (!EnsureRopeReady() || !m_bReadyToDraw)
		return 0;
	// The link length is recalculated at each draw for ropes with this flag.
	if (m_RopeFlags & ROPE_RESIZE)
		ComputeSpringLength();
	C_BaseEntity *start = ResolveClientHandle(m_hStartPoint);
	C_BaseEntity *end = ResolveClientHandle(m_hEndPoint);
	// Hidden only if both ends are dormant and both have a model; one active end, or one without a
	// model, keeps the rope visible.
	if (start && end && start->IsDormantNow() && end->IsDormantNow() && start->GetModelNumber() != 0 &&
		end->GetModelNumber() != 0)
		return 0;
	// Nothing is drawn here; the rope is queued with the manager.
	GetRopeManager()->AddToRenderCache(this);
	return 1;
}

bool C_RopeKeyframe::GetAttachmentPlacement(int number, Vector &origin, QAngle &angles)
{
	const int count = m_NodeSimulation.NodeCount();
	if (count < 2 || (number != 1 && number != 2))
		return false;
	const SimplePhysicsNode *nodes = m_NodeSimulation.GetNodes();
	// Attachment 1 is the first node and 2 the last. Subtracting the neighbour makes the angles
	// point outward from the rope, which is why two nodes are needed. Smoothed positions are used
	// rather than the raw simulated ones.
	const int at = number == 1 ? 0 : count - 1;
	const int before = number == 1 ? 1 : count - 2;
	origin = nodes[at].m_vecSmoothPos;
	DirectionToAngles(nodes[at].m_vecSmoothPos - nodes[before].m_vecSmoothPos, angles);
	return true;
}

// ---------------------------------------------------------------------------
// Simulation.

void C_RopeKeyframe::StepRopeSimulation(float frameTime)
{
	const int count = m_NodeSimulation.NodeCount();
	// Each node has one bit, so count must stay below 32; five nodes give the mask 31. The bits
	// are cleared before the step because SatisfyConstraints sets them during it. The total is
	// kept for the next wind check.
	m_TouchingNodeBits &= ~((1u << count) - 1u);
	m_NodeSimulation.Advance(frameTime);
	m_nTouchingNodes = __builtin_popcount(m_TouchingNodeBits & ((1u << count) - 1u));
}

void C_RopeKeyframe::AdvanceGusts(float frameTime)
{
	m_flGustTimer += frameTime;
	m_flTimeToNextGust -= frameTime;
	// A gust lives 2 to 3 seconds and the next is 3 to 4 seconds away, so one has ended before
	// another begins.
	if (m_flTimeToNextGust > 0.0f)
		return;
	Vector direction(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f));
	VectorNormalize(direction);
	m_vGustDirection = direction * 50.0f * RandomFloat(-1.0f, 1.0f);
	m_flGustTimer = 0.0f;
	m_flGustLifetime = RandomFloat(2.0f, 3.0f);
	m_flTimeToNextGust = RandomFloat(3.0f, 4.0f);
}

bool C_RopeKeyframe::LockedEndpointMoved(int endpoint)
{
	const int bit = endpoint == 0 ? ROPE_LOCK_START_POINT : ROPE_LOCK_END_POINT;
	if (!(m_fLockedPoints & bit))
		return false;
	const int e = endpoint == 0 ? 0 : 1;
	// The stored position is replaced at each check, so the tolerance applies to movement since
	// the last check, not to the total drift.
	const Vector before = m_vLastEndpointPos[e];
	QAngle angles;
	GetEndpointPlacement(e, m_vLastEndpointPos[e], angles);
	return !VectorsWithinTolerance(m_vLastEndpointPos[e], before, kEndpointTolerance);
}

bool C_RopeKeyframe::AnyNodeMoving()
{
	const int count = m_NodeSimulation.NodeCount();
	const SimplePhysicsNode *nodes = m_NodeSimulation.GetNodes();
	for (int i = 0; i < count; ++i)
	{
		const Vector d = nodes[i].m_vecPos - nodes[i].m_vecPrevPos;
		if (DotProduct(d, d) > kRestingMove)
			return true;
	}
	// Counts down only in checks where every node is still. From 10, nine such checks still report
	// motion and the tenth lets the rope rest.
	--m_iForcedMotionFrames;
	return m_iForcedMotionFrames > 0;
}

bool C_RopeKeyframe::IsRopeResting(bool &windy)
{
	windy = false;
	// Cleared first, so a step that follows one of the early returns below runs without wind.
	m_bWindThisStep = false;
	// A change of locks forces some frames of motion, giving the nodes time to start moving after
	// an end is freed or fixed.
	if (m_fLockedPoints != m_iLastLockedPoints)
	{
		m_iLastLockedPoints = m_fLockedPoints;
		m_iForcedMotionFrames = kForcedMotionFrames;
		return false;
	}
	if (m_bNewDataThisFrame)
		return false;
	if (LockedEndpointMoved(0) || LockedEndpointMoved(1))
		return false;
	const int count = m_NodeSimulation.NodeCount();
	// Wind needs fewer than half of the nodes touching something, rounded down: with 5 nodes, at
	// most 1. It also needs the viewer to be near the straight line between the rope's ends.
	if (!(m_RopeFlags & ROPE_NO_WIND) && count > 0 && m_nTouchingNodes < count / 2)
	{
		const SimplePhysicsNode *nodes = m_NodeSimulation.GetNodes();
		windy = DistanceToSegment(PrimaryViewOrigin(), nodes[0].m_vecPos, nodes[count - 1].m_vecPos) <
			rope_wind_dist.GetFloat();
		m_bWindThisStep = windy;
	}
	// Each step shrinks m_vImpulse, so it differs from the stored copy again at the next check and
	// the rope stays awake while the impulse fades.
	if (m_vImpulse != m_vLastImpulse)
	{
		m_vLastImpulse = m_vImpulse;
		return false;
	}
	// AnyNodeMoving comes first because it also runs the forced-motion countdown, which must go on
	// when wind or shaking keeps the rope awake.
	return !AnyNodeMoving() && !windy && rope_shake.GetInt() == 0;
}

void C_RopeKeyframe::CPhysicsDelegate::ComputeNodeAcceleration(SimplePhysicsNode *nodes, int index,
	Vector &acceleration)
{
	C_RopeKeyframe *rope = m_pKeyframe;
	acceleration.Init(0.0f, 0.0f, (rope->m_RopeFlags & ROPE_NO_GRAVITY) ? 0.0f : kGravity);
	// Nodes touching something are sheltered from the wind.
	if (!(rope->m_TouchingNodeBits & (1u << index)) && rope->m_bWindThisStep)
	{
		Vector wind(0, 0, 0);
		GetWindVelocity(gpGlobals ? gpGlobals->m_flCurTime : 0.0f, &wind);
		// Map wind takes precedence and a random gust fills in when there is none. The gust's
		// factor is 0 at its start, 1 at half its life and 2 at its end, after which it stops.
		if (wind != Vector(0, 0, 0))
			acceleration += wind * kWindScale;
		else if (rope->m_flGustTimer < rope->m_flGustLifetime)
			acceleration += rope->m_vGustDirection *
				(1.0f - std::cos(static_cast<float>(M_PI) * rope->m_flGustTimer / rope->m_flGustLifetime));
	}
	if (rope_shake.GetInt() != 0)
		acceleration += Vector(RandomFloat(-kShakeRange, kShakeRange), RandomFloat(-kShakeRange, kShakeRange),
			RandomFloat(-kShakeRange, kShakeRange));
	// The impulse decays once per node and per step.
	acceleration += rope->m_vImpulse * kImpulseScale;
	// Nodes handled later in a step feel less than earlier ones, and long ropes lose the impulse
	// faster: after ten nodes about 60 percent is left.
	rope->m_vImpulse = rope->m_vImpulse * kImpulseDecay;
}

void C_RopeKeyframe::CPhysicsDelegate::SatisfyConstraints(SimplePhysicsNode *nodes, int count)
{
	C_RopeKeyframe *rope = m_pKeyframe;
	// rope_collide at 0 turns collisions off, 2 turns them on for every rope, and other values
	// leave the choice to the rope's flag.
	const bool collide =
		((rope->m_RopeFlags & ROPE_COLLIDE) && rope_collide.GetInt() != 0) || rope_collide.GetInt() == 2;
	if (collide && enginetrace)
	{
		CTraceFilterWorldOnly filter;
		const Vector half(kNodeHalfBox, kNodeHalfBox, kNodeHalfBox);
		for (int i = 0; i < count; ++i)
		{
			const Vector previous = nodes[i].m_vecPrevPos;
			Vector &position = nodes[i].m_vecPos;
			int traces = 0;
			// Moving a node off one surface can push it into another, so the new path is traced
			// again until it is clear or the node is put back.
			for (;;)
			{
				CTraceRay ray;
				ray.InitBox(previous, position, -half, half);
				CTraceResult trace;
				enginetrace->TraceRay(ray, MASK_SOLID_BRUSHONLY, &filter, &trace);
				++traces;
				if (r_visualizetraces.GetInt() != 0)
					DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 255, 0, true, -1.0f);
				if (trace.m_flFraction == 1.0f)
					break;
				// Set even if the node ends up clear, as the bit records contact at any time in
				// this step.
				rope->m_TouchingNodeBits |= 1u << i;
				// Without a usable hit plane, or after ten traces, the node returns to its
				// previous position.
				if (trace.m_flFraction == 0.0f || trace.m_bAllSolid || trace.m_bStartSolid || traces >= kMaxCollisionTraces)
				{
					position = previous;
					break;
				}
				const Vector &normal = trace.m_Plane.normal;
				// Takes back 30 percent of the move, which also slows sliding, then sets the node
				// 2.2 units off the plane. For a floor at height 0 and a move from 10 down to -4,
				// the pulled height is 0.2 and the push of 2.0 leaves the node at 2.2.
				const Vector pulled = position - (position - previous) * kPullBack;
				position = pulled + normal * (kPlaneStandOff - (DotProduct(normal, pulled) - trace.m_Plane.dist));
			}
		}
	}

	Vector where;
	QAngle angles;
	// Locked ends are applied after the collisions, so they hold their place even inside a solid.
	if (rope->m_fLockedPoints & ROPE_LOCK_START_POINT)
	{
		rope->GetEndpointPlacement(0, where, angles);
		nodes[0].m_vecPos = where;
		// Four nodes are the least that leave the far end out of the bend, which moves nodes 1 and
		// 2.
		if ((rope->m_fLockedPoints & ROPE_LOCK_START_DIRECTION) && count >= 4)
		{
			Vector forward;
			AnglesToVectors(angles, &forward, nullptr, nullptr);
			BendToward(nodes, 0, 1, 2, 0.1f, 0.3f, forward);
		}
	}
	if ((rope->m_fLockedPoints & ROPE_LOCK_END_POINT) && count > 0)
	{
		rope->GetEndpointPlacement(1, where, angles);
		nodes[count - 1].m_vecPos = where;
		// Bends the two nodes before the last, walking backward. In a chain of four these are the
		// same two the start bends, so the end has the final say.
		if ((rope->m_fLockedPoints & ROPE_LOCK_END_DIRECTION) && count >= 4)
		{
			Vector forward;
			AnglesToVectors(angles, &forward, nullptr, nullptr);
			BendToward(nodes, count - 1, -1, 2, 0.1f, 0.3f, forward);
		}
	}
}
