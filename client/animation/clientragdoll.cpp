/*
 * Runs client-side ragdolls until their removal and limits how many stay around. Each ragdoll
 * advances in its client think: it animates the joint friction and, once SUB_Remove has marked it,
 * fades its alpha and releases itself on the think after reaching 0. The retirement object keeps
 * handles of ordinary and important ragdolls, oldest first, and calls SUB_Remove on those beyond
 * the limits. The reduced-violence state, decided per map, sets both the ordinary limit and the
 * fade speed. UpdatePartitionEntry brings a ragdoll's physics back to life and enters it into
 * these systems.
 */
#include "client/animation/clientragdoll.h"

#include <cstddef>

#include "client/core/calljournal.h"
#include "client/animation/baseflex.h"
#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "engine/iengineclient.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdolleffects.h"
#include "engine/edict.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "engine/ienginetrace.h"
#include "engine/ivmodelrender.h"
#include "engine/ivphysics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/bloodeffects.h"
#include "game_shared/util/gametime.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// The episodic rule set; on the client it only picks the maps that keep
// their ragdolls in reduced violence.
ConVar zu2_episodic("zu2_episodic", "0", FCVAR_REPLICATED);

namespace
{
// Alpha units lost per second: from 255, a speed of 600 takes about 0.43 seconds and the
// low-violence speed of 100 about 2.55.
ConVar g_ragdoll_fadespeed("g_ragdoll_fadespeed", "600", 0);
ConVar g_ragdoll_lvfadespeed("g_ragdoll_lvfadespeed", "100", 0);
ConVar g_ragdoll_maxcount("g_ragdoll_maxcount", "8", FCVAR_REPLICATED);
ConVar g_ragdoll_important_maxcount("g_ragdoll_important_maxcount", "2", FCVAR_REPLICATED);
ConVar g_debug_ragdoll_removal("g_debug_ragdoll_removal", "0", FCVAR_REPLICATED | FCVAR_CHEAT);
ConVar g_debug_ragdoll_visualize("g_debug_ragdoll_visualize", "0", FCVAR_CHEAT);

CClassMapRegistration<C_ClientRagdoll> s_ClientRagdollFactory("client_ragdoll", "C_ClientRagdoll");
CRagdollLRURetirement s_RagdollLRU("CRagdollLRURetirement");

constexpr int kRenderTransTexture = 4;
// The state runs -1, 0, 1, 2 and ends at -2. It is written to saved games as a plain integer, so
// renumbering would change what existing saves mean.
constexpr int kFrictionNotStarted = -1;
constexpr int kFrictionRising = 0;
constexpr int kFrictionHolding = 1;
constexpr int kFrictionFalling = 2;
constexpr int kFrictionFinished = -2;

// Maps value from the range a..b to c..d, clamped at both ends. The range may run backwards: value
// 0.5 with a = 2, b = 0, c = 10, d = 50 gives t = 0.75 and the result 40. Equal a and b would
// divide by zero, so they act as a step at b instead.
float RemapClamped(float value, float a, float b, float c, float d)
{
	if (a == b)
		return value >= b ? d : c;
	float t = (value - a) / (b - a);
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return c + (d - c) * t;
}

// The ragdoll object of a client ragdoll in saved games: its own
// description ("CRagdoll"); a restore into an entity without one makes it.
class CRagdollSaveRestoreOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		CRagdoll *ragdoll = *static_cast<CRagdoll **>(fieldInfo.pField);
		if (ragdoll)
			save->WriteAll(ragdoll, CRagdoll::BuildDataDescMap());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CRagdoll *&ragdoll = *static_cast<CRagdoll **>(fieldInfo.pField);
		if (!ragdoll)
			ragdoll = new CRagdoll;
		// Cleared before reading so that nothing of a ragdoll the entity already had mixes with
		// the saved one; CheckRestored runs last, on the complete data.
		ragdoll->Clear();
		restore->ReadAll(ragdoll, CRagdoll::BuildDataDescMap());
		ragdoll->CheckRestored();
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return *static_cast<CRagdoll **>(fieldInfo.pField) == nullptr;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		CRagdoll *&ragdoll = *static_cast<CRagdoll **>(fieldInfo.pField);
		if (ragdoll)
			ragdoll->Clear();
	}
} s_RagdollSaveRestoreOps;
} // namespace

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The friction animation is saved whole, so a restore continues in the middle of a phase.
// m_flFrictionTime is a moment and is saved as a time, while m_flFrictionModTime is a length and
// stays a plain float.
BEGIN_DATADESC(C_ClientRagdoll)
	DEFINE_FIELD(m_bFadeOut, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bImportant, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flEffectTime, FIELD_TIME),
	DEFINE_FIELD(m_iCurrentFriction, FIELD_INTEGER),
	DEFINE_FIELD(m_iMinFriction, FIELD_INTEGER),
	DEFINE_FIELD(m_iMaxFriction, FIELD_INTEGER),
	DEFINE_FIELD(m_flFrictionModTime, FIELD_FLOAT),
	DEFINE_FIELD(m_flFrictionTime, FIELD_TIME),
	DEFINE_FIELD(m_iFrictionAnimState, FIELD_INTEGER),
	DEFINE_FIELD(m_bReleaseRagdoll, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nBody, FIELD_INTEGER),
	DEFINE_FIELD(m_nSkin, FIELD_INTEGER),
	DEFINE_FIELD(m_nRenderFX, FIELD_CHARACTER),
	DEFINE_FIELD(m_nRenderMode, FIELD_CHARACTER),
	DEFINE_FIELD(m_clrRender, FIELD_COLOR32),
	DEFINE_FIELD(m_bFadingOut, FIELD_BOOLEAN),
	DEFINE_ARRAY(m_flScaleEnd, FIELD_FLOAT, 10),
	DEFINE_ARRAY(m_flScaleTimeStart, FIELD_FLOAT, 10),
	DEFINE_ARRAY(m_flScaleTimeEnd, FIELD_FLOAT, 10),
	DEFINE_CUSTOM_FIELD(m_pRagdoll, &s_RagdollSaveRestoreOps),
END_DATADESC()

// No predicted fields of its own: the description names the class for the
// class map ("client_ragdoll").
BEGIN_PREDICTION_DESC(C_ClientRagdoll)
END_PREDICTION_DESC()

void BlendFromRagdollPose(RagdollInfo_t &pose, int boneCount, Vector *positions, Quaternion *rotations, float time)
{
	// Moves from the stored ragdoll pose to the animated one over 0.2 seconds, then switches the
	// pose off so that later calls return at once.
	if (!pose.m_bActive)
		return;
	const float elapsed = time - pose.m_flSaveTime;
	if (elapsed > 0.2f)
	{
		pose.m_bActive = false;
		return;
	}
	// At 0.05 seconds w is 0.25, so the result is still three quarters ragdoll pose. A time before
	// the save clamps to 0 and shows the stored pose.
	float w = 5.0f * elapsed;
	w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
	// The smallest of the three bone counts bounds the loop; bones beyond it keep their animated
	// placement.
	const int count = boneCount < pose.m_nNumBones ? boneCount : pose.m_nNumBones;
	for (int i = 0; i < count && i < RAGDOLL_MAX_STORED_BONES; i++)
	{
		positions[i] = pose.m_rgBonePos[i] + (positions[i] - pose.m_rgBonePos[i]) * w;
		Quaternion blended;
		QuaternionSlerp(pose.m_rgBoneQuaternion[i], rotations[i], w, blended);
		rotations[i] = blended;
	}
}

// Without a ragdoll the pointer is left for a restore to fill, which makes the object itself.
C_ClientRagdoll::C_ClientRagdoll(bool withRagdoll)
{
	if (withRagdoll)
		m_pRagdoll = new CRagdoll;
}

C_ClientRagdoll::~C_ClientRagdoll()
{
	// The ragdoll leaves the think list and the entity list while it is still
	// a client ragdoll: the list then forgets its visibility notifier (by the
	// base's destructor the entity would answer none, and the list would keep
	// a record of a notifier that is gone).
	if (m_RefEHandle.IsValid())
	{
		if (m_ThinkListHandle != INVALID_LIST_HANDLE)
			ClientThinkList()->RemoveThinkable(m_RefEHandle);
		if (cl_entitylist)
			cl_entitylist->RemoveEntity(m_RefEHandle);
		// Cleared only now, because both removals above look the entity up by this handle.
		m_RefEHandle.Term();
	}
}

// The attached effect is a separate entity and is released first; one already marked for deletion
// is not released twice. The base call comes last because this object may not outlive it.
void C_ClientRagdoll::ReleaseObject()
{
	C_BaseEntity *effect = ResolveClientHandle(m_hEffectEntity);
	if (effect && !effect->IsMarkedForDeletion())
		effect->ReleaseObject();
	BaseClass::ReleaseObject();
}

void C_ClientRagdoll::RunClientThink()
{
	// Returns straight after the release, since no member may be touched once the object could be
	// gone.
	if (m_bReleaseRagdoll)
	{
		ReleaseObject();
		return;
	}
	if (g_debug_ragdoll_visualize.GetInt() && debugoverlay && m_pRagdoll)
	{
		Vector mins, maxs;
		m_pRagdoll->CurrentBounds(mins, maxs);
		debugoverlay->AddBoxOverlay(m_pRagdoll->CurrentOrigin(), mins, maxs, QAngle(0.0f, 0.0f, 0.0f), 0, 255, 0, 16,
			0.0f);
	}
	AnimateFriction();
	if (!m_bFadingOut)
		return;
	const int speed = ClientRagdollLRU().IsLowViolence() ? g_ragdoll_lvfadespeed.GetInt() : g_ragdoll_fadespeed.GetInt();
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	m_nRenderMode = kRenderTransTexture;
	// The alpha sits in the top byte of the colour. At speed 600 and a frame of 0.01 seconds it
	// drops by 6, from 255 to 249. The conversion to an integer rounds down, so any frame with a
	// positive time and speed takes at least 1 and the fade cannot stall.
	float alpha = static_cast<float>(m_clrRender >> 24) - static_cast<float>(speed) * frameTime;
	const int value = alpha > 0.0f ? static_cast<int>(alpha) : 0;
	m_clrRender = (m_clrRender & 0x00FFFFFFu) | (static_cast<uint32>(value > 255 ? 255 : value) << 24);
	// Only sets the flag; the release happens at the start of the next think.
	if (value == 0)
		m_bReleaseRagdoll = true;
}

// A small state machine: friction rises from the minimum to the maximum, holds, falls back and
// finishes. In each timed phase m_flFrictionModTime is its length and m_flFrictionTime the moment
// it ends. Every call that starts unfinished and in a known state also reaches the motor loop, so
// the last value is still applied in the call that finishes.
void C_ClientRagdoll::AnimateFriction()
{
	if (m_iFrictionAnimState == kFrictionFinished || !m_pRagdoll)
		return;
	const float now = Now();
	const RagdollAnimatedFriction &settings = m_pRagdoll->Elements().animfriction;
	switch (m_iFrictionAnimState)
	{
	case kFrictionNotStarted:
		m_iMinFriction = settings.iMinAnimatedFriction;
		m_iMaxFriction = settings.iMaxAnimatedFriction;
		// Both limits at 0 mean the model asks for no friction animation.
		if (m_iMinFriction == 0 && m_iMaxFriction == 0)
		{
			m_iFrictionAnimState = kFrictionFinished;
		}
		else
		{
			m_iFrictionAnimState = kFrictionRising;
			m_flFrictionModTime = settings.flFrictionTimeIn;
			m_flFrictionTime = now + m_flFrictionModTime;
			m_iCurrentFriction = m_iMinFriction;
		}
		break;
	case kFrictionRising:
		// The time left runs down from the phase length to 0, so the range is given backwards.
		// With friction 10 to 50 over 2 seconds and 0.5 seconds left, the result is 40.
		m_iCurrentFriction = static_cast<int>(RemapClamped(m_flFrictionTime - now, m_flFrictionModTime, 0.0f,
			static_cast<float>(m_iMinFriction), static_cast<float>(m_iMaxFriction)));
		if (m_flFrictionTime - now <= 0.0f)
		{
			m_flFrictionModTime = settings.flFrictionTimeHold;
			m_flFrictionTime = now + m_flFrictionModTime;
			m_iFrictionAnimState = kFrictionHolding;
		}
		break;
	case kFrictionHolding:
		if (m_flFrictionTime < now)
		{
			m_flFrictionModTime = settings.flFrictionTimeOut;
			m_flFrictionTime = now + m_flFrictionModTime;
			m_iFrictionAnimState = kFrictionFalling;
		}
		break;
	case kFrictionFalling:
		// Here the range runs forwards, so the friction sinks as time runs out: with 10 to 50 over
		// 2 seconds and 0.5 seconds left, it is 20.
		m_iCurrentFriction = static_cast<int>(RemapClamped(m_flFrictionTime - now, 0.0f, m_flFrictionModTime,
			static_cast<float>(m_iMinFriction), static_cast<float>(m_iMaxFriction)));
		if (m_flFrictionTime - now <= 0.0f)
			m_iFrictionAnimState = kFrictionFinished;
		break;
	default:
		m_iFrictionAnimState = kFrictionFinished;
		return;
	}
	// The joints' motors hold them still with the current friction, and the
	// body wakes.
	RagdollRecord &elements = m_pRagdoll->Elements();
	for (int i = 0; i < elements.listCount && i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		if (IPhysicsConstraint *joint = elements.list[i].pConstraint)
			joint->SetAngularMotor(0.0f, static_cast<float>(m_iCurrentFriction));
	}
	if (m_pPhysicsObject)
		m_pPhysicsObject->Wake();
}

// Starts the fade rather than removing anything. The continuous think is needed because the alpha
// only drops inside RunClientThink.
void C_ClientRagdoll::SUB_Remove()
{
	m_bFadingOut = true;
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
}

// A blast pushes the whole body through its centre with a force that grows with the trace: 8 units
// give 4000, 16 give 8000. Other damage pushes with 4000 whatever the trace length, at the point
// hit, so it can also spin the body.
void C_ClientRagdoll::ApplyImpactTrace(CTraceResult *impact, int damageType, const char *)
{
	if (!m_pPhysicsObject || !impact)
		return;
	const CTraceResult &trace = *impact;
	const Vector direction = trace.m_vecEnd - trace.m_vecStart;
	if (damageType == DMG_BLAST)
	{
		m_pPhysicsObject->ApplyForceCenter(direction * 500.0f);
	}
	else
	{
		const Vector hit = trace.m_vecStart + direction * trace.m_flFraction;
		const float length = direction.Length();
		// A trace of no length has no direction; it gives no force instead of a division by zero.
		const Vector force = length > 0.0f ? direction * (4000.0f / length) : Vector(0.0f, 0.0f, 0.0f);
		m_pPhysicsObject->ApplyForceOffset(force, hit);
	}
	if (m_pRagdoll)
		m_pRagdoll->ResetSettleTimer();
}

// A ragdoll's face stays neutral. The caller's array, which may be null, is cleared for flexCount
// entries, while the renderer's count comes from the model and is capped at the size of the zero
// array.
void C_ClientRagdoll::BuildFlexWeights(int flexCount, float *weights)
{
	for (int i = 0; weights && i < flexCount; ++i)
		weights[i] = 0.0f;
	// The model renderer gets every descriptor at 0.
	static const float s_ZeroWeights[MAX_FLEX_DESCRIPTORS] = {};
	StudioModelHeader *model = StudioHeader();
	const int descriptors = model ? model->FlexDescCount() : 0;
	if (descriptors > 0 && modelrender)
		modelrender->SetFlexWeights(descriptors < MAX_FLEX_DESCRIPTORS ? descriptors : MAX_FLEX_DESCRIPTORS,
			s_ZeroWeights, nullptr);
}

// Ties the shadow to visibility: it exists only while the owner is in the visible set.
void C_ClientRagdoll::CVisibilityNotifier::VisibilityChanged(bool inVisibleSet)
{
	if (inVisibleSet)
		m_pOwner->RefreshShadow();
	else
		m_pOwner->DestroyShadow();
}

// Makes the ragdoll live again from its description, then registers it for drawing, shadows,
// thinking and retirement. Each path also runs the base's update, including those that give up
// early.
void C_ClientRagdoll::UpdatePartitionEntry()
{
	StudioModelHeader *model = StudioHeader();
	// The model may be known by name only; it is then looked up and set by its number, where -1
	// means it was not found.
	if (!model && GetModelNameString() && modelinfoclient)
	{
		const int index = modelinfoclient->GetModelIndex(GetModelNameString());
		if (index != -1)
			SetModelByNumber(index);
		model = StudioHeader();
	}
	if (!model || !m_pRagdoll)
	{
		BaseClass::UpdatePartitionEntry();
		return;
	}
	CRagdoll *ragdoll = m_pRagdoll;
	ragdoll->Reactivate(this, model);
	if (ragdoll->ElementCount() == 0)
	{
		// A ragdoll without elements has nothing to simulate or show. The entity is released by
		// its next think rather than here, because this call is still using it.
		m_bReleaseRagdoll = true;
		delete m_pRagdoll;
		m_pRagdoll = nullptr;
		// The elements it held are gone with it.
		m_pPhysicsObject = nullptr;
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
		BaseClass::UpdatePartitionEntry();
		return;
	}
	// This pointer refers to an object the ragdoll holds, so it is taken only after reactivation
	// has produced at least one element.
	m_pPhysicsObject = ragdoll->ElementObject(0);
	SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now());
	RagdollRecord &elements = ragdoll->Elements();
	// Element 0 is the root of the joint tree, so it has no parent and no offset from one.
	elements.list[0].parentIndex = -1;
	elements.list[0].originParentSpace.Init();
	ragdoll->RebuildRadius(this);

	// Leaving before entering, and destroying the shadow before refreshing it, replaces an earlier
	// registration instead of adding to it.
	LeaveLeafSystem();
	EnterLeafSystem(RENDER_GROUP_OPAQUE_ENTITY);
	DestroyShadow();
	RefreshShadow();
	ScheduleClientThink(CLIENT_THINK_ALWAYS);
	if (m_bFadeOut)
		ClientRagdollLRU().AddOrRefreshRagdoll(this, m_bImportant);
	NoteRagdollCreatedThisTick(this);
	// A ragdoll saved dissolving or burning starts its effect again.
	if (m_fFlags & FL_DISSOLVING)
		CreateRagdollDissolve(this, m_flEffectTime);
	else if (m_fFlags & FL_ONFIRE)
		IgniteRagdollFlame(this, m_flScaleEnd, m_flScaleTimeStart, m_flScaleTimeEnd);

	BaseClass::UpdatePartitionEntry();
	PlaceAtRagdoll(false);
}

// ---------------------------------------------------------------------------
// Retirement.

void CRagdollLRURetirement::OnLevelLoadBeforeEntities()
{
	// -1 means no override, so the console variable decides. The lists are emptied because their
	// handles belong to the previous level.
	m_iMaxRagdolls = -1;
	m_LRU.RemoveAll();
	m_LRUImportant.RemoveAll();
}

// Important ragdolls are trimmed here at once: with a limit of 2 and A, B in the list, adding C
// starts A fading. Ordinary ones only move to the tail as the newest, and RetireExcess trims them
// later.
void CRagdollLRURetirement::AddOrRefreshRagdoll(C_ClientRagdoll *ragdoll, bool important)
{
	const CBaseHandle handle = ragdoll ? ragdoll->GetEntityHandle() : CBaseHandle();
	if (important)
	{
		m_LRUImportant.AddToTail(handle);
		// The oldest goes; an entry whose ragdoll went by other means is
		// freed too (left at the head it would keep the list growing).
		while (m_LRUImportant.Count() > g_ragdoll_important_maxcount.GetInt())
		{
			if (C_BaseEntity *oldest = ResolveClientHandle(m_LRUImportant[0]))
				static_cast<C_ClientRagdoll *>(oldest)->SUB_Remove();
			m_LRUImportant.Remove(0);
		}
		return;
	}
	for (int i = 0; i < m_LRU.Count(); ++i)
	{
		if (m_LRU[i] == handle)
		{
			m_LRU.Remove(i);
			break;
		}
	}
	m_LRU.AddToTail(handle);
}

// Reduced violence outranks both the override and the console variable.
int CRagdollLRURetirement::CurrentLimit() const
{
	if (m_bLowViolence)
		return 0;
	return m_iMaxRagdolls != -1 ? m_iMaxRagdolls : g_ragdoll_maxcount.GetInt();
}

// Tells whether a ragdoll can go unnoticed. Reduced violence skips the question; otherwise a
// ragdoll with a live effect entity stays, and so does one whose position or view cannot be
// tested.
bool CRagdollLRURetirement::ShouldRetireRagdollNow(C_ClientRagdoll *ragdoll)
{
	if (m_bLowViolence)
		return true;
	if (ResolveClientHandle(ragdoll->m_hEffectEntity))
		return false;
	if (!ragdoll->m_pRagdoll || !engine)
		return false;
	const Vector origin = ragdoll->m_pRagdoll->CurrentOrigin();
	Vector mins, maxs;
	ragdoll->m_pRagdoll->CurrentBounds(mins, maxs);
	// Out of the view's potentially visible area (green), or outside its
	// frustum (blue): the player cannot see it go.
	auto drawDecision = [&](int red, int green, int blue) {
		if (!g_debug_ragdoll_removal.GetInt() || !debugoverlay)
			return;
		debugoverlay->AddBoxOverlay(origin, mins, maxs, QAngle(0.0f, 0.0f, 0.0f), red, green, blue, 16, 5.0f);
		debugoverlay->AddLineOverlay(origin, origin + Vector(0.0f, 0.0f, 64.0f), red, green, blue, true, 5.0f);
	};
	// The bounds are relative to the ragdoll's origin, so it is added to get the world box both
	// view tests need.
	if (!engine->IsBoxInViewCluster(origin + mins, origin + maxs))
	{
		drawDecision(0, 255, 0);
		return true;
	}
	if (engine->CullBox(origin + mins, origin + maxs))
	{
		drawDecision(0, 0, 255);
		return true;
	}
	return false;
}

// Works in two passes, oldest first. The first counts, and retires at most one ragdoll that may go
// unnoticed; only if it finds none does the second enforce the limit regardless of view. With a
// limit of 8 and 10 live entries, either one hidden ragdoll goes in this call, or the oldest two
// without an effect go together.
void CRagdollLRURetirement::RetireExcess()
{
	const int limit = CurrentLimit();
	m_iSimulatingRagdollCount = 0;
	m_iRagdollCount = 0;

	for (int i = 0; i < m_LRU.Count();)
	{
		C_BaseEntity *entity = ResolveClientHandle(m_LRU[i]);
		// A ragdoll that went by other means leaves only its handle; the index stays, as the next
		// entry moves into this slot.
		if (!entity)
		{
			m_LRU.Remove(i);
			continue;
		}
		++m_iRagdollCount;
		IPhysicsObject *object = entity->PhysicsObject();
		if (object && !object->IsAsleep())
			++m_iSimulatingRagdollCount;
		C_ClientRagdoll *ragdoll = static_cast<C_ClientRagdoll *>(entity);
		// Returning here ends the count as well, so the totals then cover only the entries up to
		// this one. Under reduced violence the limit is 0 and the first live entry goes in each
		// call.
		if (m_LRU.Count() > limit && ShouldRetireRagdollNow(ragdoll))
		{
			ragdoll->SUB_Remove();
			m_LRU.Remove(i);
			return;
		}
		++i;
	}

	// Entries with a live effect are stepped over, so the list can stay above the limit until
	// their effects end.
	for (int i = 0; i < m_LRU.Count() && m_LRU.Count() > limit;)
	{
		C_BaseEntity *entity = ResolveClientHandle(m_LRU[i]);
		if (entity && ResolveClientHandle(entity->m_hEffectEntity))
		{
			++i;
			continue;
		}
		if (entity)
			static_cast<C_ClientRagdoll *>(entity)->SUB_Remove();
		m_LRU.Remove(i);
	}
}

CRagdollLRURetirement &ClientRagdollLRU()
{
	return s_RagdollLRU;
}

// Listed maps switch reduced violence off even when the general setting asks for it; no map
// switches it on. The result feeds the ragdoll limit and the fade speed.
void UpdateReducedViolenceForMap(const char *mapName)
{
	CallJournal_Record("UpdateReducedViolenceForMap");
	static const char *const kEpisodicMaps[] = {"ep1_citadel_02", "ep1_citadel_02b", "ep1_citadel_03"};
	static const char *const kMaps[] = {"d3_citadel_03", "d3_citadel_04", "d3_citadel_05", "d3_breen_01"};
	bool reduced = UTIL_IsReducedViolence();
	const bool episodic = zu2_episodic.GetInt() != 0;
	const char *const *maps = episodic ? kEpisodicMaps : kMaps;
	// These counts must match the lengths of the two tables, since the loop has no other bound. A
	// null map name skips the loop and keeps the general setting.
	const int count = episodic ? 3 : 4;
	for (int i = 0; mapName && i < count; ++i)
	{
		if (V_CompareNoCase(mapName, maps[i]) == 0)
			reduced = false;
	}
	ClientRagdollLRU().SetLowViolence(reduced);
}
