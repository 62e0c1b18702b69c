/*
 * Turns a networked death into a body on the client. When the entity arrives, OnDataChanged has
 * CreateZYRRagdoll take its starting pose and motion from the dead player, or from the sent origin
 * and velocity if that player is unavailable, and then start the physics ragdoll or, failing that,
 * a death animation. The creation time set there drives both the cooling seen in thermal vision
 * and the lifetime check in the think. For the local player's own body, creation also starts the
 * death view, and the body stays hidden while that view lasts.
 */
#include "client/game/zyrragdoll.h"

#include <cstddef>
#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/interpolatedvar.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrvisionlooks.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/ivmodelrender.h"
#include "engine/ivphysics.h"
#include "game/clientclass.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/gametime.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar cl_zk_ragdoll_lifetime("cl_zk_ragdoll_lifetime", "60", FCVAR_REPLICATED);

namespace
{
#define ZYR_RAGDOLL_OFFSET(field) static_cast<int>(offsetof(C_ZYRRagdoll, field))

const float kImpactForce = 4000.0f;
// ACT_DIESIMPLE: the death a body without a ragdoll plays.
const int kActivityDieSimple = 20;
const float kHeatStart = 3.0f;
const float kHeatLossPerSecond = 0.5f;
const float kHeatFloor = 0.15f;
// Bodies nearer than this to the local player skip the far-away check.
const float kFarDistance = 600.0f;

ReceiveProp s_RagdollProps[7];
ReceivePropTable s_RagdollTable;

// Fills the receive table from a static object's constructor. Statics in one file are built in
// order of declaration, so this runs after the props and table above it and before the class
// record below that points at the table.
struct ZYRRagdollTable
{
	ZYRRagdollTable()
	{
		ReceiveProp *p = s_RagdollProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropVector(p[n++], "m_vecRagdollOrigin", ZYR_RAGDOLL_OFFSET(m_vecRagdollOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hPlayer", ZYR_RAGDOLL_OFFSET(m_hPlayer), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropInteger(p[n++], "m_nModelIndex", ZYR_RAGDOLL_OFFSET(m_nModelIndex), 2);
		MakeReceivePropInteger(p[n++], "m_nForceBone", ZYR_RAGDOLL_OFFSET(m_nForceBone), 4);
		MakeReceivePropVector(p[n++], "m_vecForce", ZYR_RAGDOLL_OFFSET(m_vecForce), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vecRagdollVelocity", ZYR_RAGDOLL_OFFSET(m_vecRagdollVelocity), 12, 0,
			ReceiveProxy_VectorToVector);
		// The first entry is only a placeholder at offset 0 and is left out: n is 7 here, so the
		// table starts at the second entry and holds six props. A new prop also needs a larger
		// s_RagdollProps.
		s_RagdollTable.Setup(p + 1, n - 1, "DT_ZYRRagdoll");
	}
} s_ZYRRagdollTable;

CClientClassRecord s_ZYRRagdollClass("CZYRRagdoll", CreateNetworkedEntityOf<C_ZYRRagdoll>, nullptr,
	&s_RagdollTable);

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_ZYRRagdoll, s_ZYRRagdollClass, s_RagdollTable)

C_ZYRRagdoll::~C_ZYRRagdoll()
{
	StopEntityFriction(this);
}

C_ZYRPlayer *C_ZYRRagdoll::Player() const
{
	return ToZYRPlayer(ResolveClientHandle(m_hPlayer));
}

void C_ZYRRagdoll::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	// The body is built once, on creation; later updates must not restart a ragdoll that is
	// already falling.
	if (updateType != DATA_UPDATE_CREATED)
		return;
	CreateZYRRagdoll();
	if (IPhysicsObject *object = PhysicsObject())
	{
		// The body starts with half the sent velocity and no spin: 300 units a second becomes 150.
		// The physics object is asked for only after CreateZYRRagdoll has had its chance to make
		// one.
		const Vector velocity = m_vecRagdollVelocity * 0.5f;
		const Vector still(0.0f, 0.0f, 0.0f);
		object->SetVelocity(&velocity, &still);
	}
}

// Sets up the pose in one of three ways, then builds the ragdoll from it. A missing or dormant
// player gives no usable pose, so the sent origin and velocity stand in; the local player's body
// uses the sent position with the player's draw angles; another player's body carries on that
// player's histories and animation.
void C_ZYRRagdoll::CreateZYRRagdoll()
{
	C_ZYRPlayer *player = Player();
	if (!player || player->IsDormantNow())
	{
		m_vecNetworkOrigin = m_vecRagdollOrigin;
		SetAbsoluteOrigin(m_vecRagdollOrigin);
		SetAbsoluteVelocity(m_vecRagdollVelocity);
		ResetHistories();
	}
	else
	{
		player->HandOverModelInstance(this);
		if (player->IsLocalPlayer())
		{
			SetAbsoluteOrigin(m_vecRagdollOrigin);
			SetAbsoluteAngles(player->GetDrawAngles());
			SetAbsoluteVelocity(m_vecRagdollVelocity);
			CModelCacheLock lock;
			// A result of -1 means the model has no such sequence; sequence 0 is used then.
			const int sequence = FindSequenceByName("walk_lower");
			AssignSequence(sequence == -1 ? 0 : sequence);
			AssignCycle(0.0f);
			// The histories restart from the values just set, so interpolation does not blend in
			// older ones.
			ResetHistories();
			// From here ComputeDeathView looks out of this body, and DrawModelNow hides it until
			// the player clears the flag.
			player->m_bDeathView = true;
			player->m_flDeathViewStart = Now();
		}
		else
		{
			// Each history continues the player's of the same name.
			for (int i = 0; i < m_VarMap.Count(); ++i)
			{
				IInterpolatedVar *mine = m_VarMap[i].m_pHistory;
				for (int j = 0; j < player->m_VarMap.Count(); ++j)
				{
					IInterpolatedVar *theirs = player->m_VarMap[j].m_pHistory;
					if (strcmp(mine->GetLabel(), theirs->GetLabel()) == 0)
					{
						mine->CopyHistoryFrom(theirs);
						break;
					}
				}
			}
			SetAbsoluteAngles(player->GetDrawAngles());
			m_flAnimTime = player->m_flAnimTime;
			AssignSequence(player->GetSequence());
			m_flPlaybackRate = player->m_flPlaybackRate;
		}
	}
	// The model must be set before SpawnClientRagdoll, which builds the body from it.
	SetModelByNumber(m_nModelIndex);
	m_nRenderFX = kRenderFxRagdoll;
	SpawnClientRagdoll(false);
	// A body that cannot become a ragdoll (its model has no collision data)
	// would stand as the player stood: it falls as the model's death plays.
	if (!m_pRagdoll)
		PlayDeath();
	m_flCreationTime = Now();
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

// Plays the model's death animation from its first frame and returns false, changing nothing, if
// the model has none. The client advances the animation itself, so the body must join the
// client-side animation list.
bool C_ZYRRagdoll::PlayDeath()
{
	CModelCacheLock lock;
	const int sequence = SelectWeightedSequence(kActivityDieSimple);
	if (sequence == -1)
		return false;
	AssignSequence(sequence);
	AssignCycle(0.0f);
	m_flPlaybackRate = 1.0f;
	m_flAnimTime = Now();
	m_bClientSideAnimation = true;
	AddToClientSideAnimationList();
	return true;
}

// Pushes the body along the trace. A blast acts on the centre and so adds no spin; other damage
// acts at a point on the trace and can turn the body. The test is for exactly DMG_BLAST, so a
// blast combined with other damage bits takes the second path.
void C_ZYRRagdoll::ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName)
{
	IPhysicsObject *object = PhysicsObject();
	if (!object || !trace)
		return;
	const Vector direction = trace->m_vecEnd - trace->m_vecStart;
	if (damageType == DMG_BLAST)
	{
		object->ApplyForceCenter(direction * kImpactForce);
	}
	else
	{
		const Vector hit = trace->m_vecStart + direction * trace->m_flFraction;
		// Dividing by the length makes the push 4000 at any range: a trace of 100 units is scaled
		// by 40.
		const float length = direction.Length();
		// A shot of no length has no direction to push along.
		const Vector force = length > 0.0f ? direction * (kImpactForce / length) : Vector(0.0f, 0.0f, 0.0f);
		object->ApplyForceOffset(force, hit);
	}
	if (m_pRagdoll)
		m_pRagdoll->ResetSettleTimer();
}

// Heat falls in a straight line from 3, the value a living player is drawn with, and is 2 after
// two seconds. It meets the floor of 0.15 after 5.7 s and stays there, so an old body still shows
// faintly.
float C_ZYRRagdoll::ThermalHeat() const
{
	const float heat = kHeatStart - (Now() - m_flCreationTime) * kHeatLossPerSecond;
	return heat < kHeatFloor ? kHeatFloor : heat;
}

int C_ZYRRagdoll::DrawModelNow(int flags)
{
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	// The camera sits at this body's eyes during the death view, so drawing it would fill the
	// screen from inside.
	if (local && local->m_bDeathView && Player() == local)
		return 0;
	if (local && local->m_iVision == ZYR_VISION_THERMAL)
	{
		IMaterial *thermal = FindVisionLookMaterial("dev/thermal");
		if (thermal && SupportsPixelShaders20())
		{
			Vector forward;
			AnglesToVectors(local->GetAbsoluteAngles(), &forward, nullptr, nullptr);
			SetVisionEyeVector(thermal, forward, ThermalHeat());
			modelrender->ForcedMaterialOverride(thermal);
			const int drawn = RenderStudioModel(flags);
			modelrender->ForcedMaterialOverride(nullptr);
			return drawn;
		}
	}
	return DrawModel(flags);
}

void C_ZYRRagdoll::RunClientThink()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	// A body that plays the death animation has no m_pRagdoll and stops here, as does one still
	// within its lifetime, 60 s by default.
	if (!local || !m_pRagdoll || !engine || Now() - m_flCreationTime < cl_zk_ragdoll_lifetime.GetFloat())
		return;
	if ((local->GetAbsoluteOrigin() - GetAbsoluteOrigin()).Length() < kFarDistance)
		return;
	// A body past its lifetime and far away is tested against the view;
	// nothing is done with the answer: bodies stay until the server
	// removes them.
	Vector mins, maxs;
	// The bounds are relative to the ragdoll's origin, so the origin is added to get the world box
	// for the view tests.
	m_pRagdoll->CurrentBounds(mins, maxs);
	const Vector origin = m_pRagdoll->CurrentOrigin();
	if (!engine->CullBox(origin + mins, origin + maxs))
		engine->IsBoxInViewCluster(origin + mins, origin + maxs);
}
