/*
 * Runs a jointed body as one server entity: a set of physics objects joined by constraints, whose
 * places are copied into networked arrays. A body starts either from a map placement through
 * SpawnEntity or from another entity through the Create functions near the end, and both routes
 * lead to BuildRagdoll, which fills m_ragdoll. From then on SyncFromPhysics reads the objects back
 * at most once a tick, moves the entity to element 0 and rebuilds its bounds. Pickup, launch,
 * first impact, debris and fading are states layered on top, ended by timed thinks. The attached
 * variant adds one constraint to an outside physics object and drops it during a later sync.
 */
#include "game_shared/util/gametime.h"
#include "server/physics/ragdollprop.h"
#include "server/ai_behaviors/ai_responsesystem.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/studio.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/bloodeffects.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/sendtable.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/textparsing.h"
#include "game_shared/util/traces.h"
#include "server/mapents/world.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/physics/physicsimpactdamage.h"
#include "game_shared/physics/physicssaverestore.h"
#include "game_shared/physics/ragdoll.h"
#include "server/physics/physicssolver.h"
#include "server/physics/props.h"
#include "server/physics/ragdollboogie.h"
#include "server/physics/ragdollmanager.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/entitydissolve.h"
#include "server/effects/utileffects.h"
#include "server/physics/physbox.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/quaternion.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Two map names make the same class. The Create functions below ask for prop_ragdoll and
// prop_ragdoll_attached by name and cast the result, so these strings must stay in step with those
// calls.
REGISTER_ENTITY_FACTORY(prop_ragdoll, CRagdollProp);
REGISTER_ENTITY_FACTORY(physics_prop_ragdoll, CRagdollProp);
REGISTER_ENTITY_FACTORY(prop_ragdoll_attached, CRagdollPropAttached);

namespace
{
// Handed to SetupBones, where a bone without a simulated element is computed when its flags share
// a bit with this mask.
const int kAllBonesMask = 0x7FF00;
// Set on the physics object by a launch in NotifyDropped and taken off again by ClearFlagsThink.
const uint16 kGameFlagThrown = 0x0100;
// SpawnEntity sets this unless the spawn flags allow dissolving; CreateRagdollFromEntity carries
// it over from the source entity.
const int kNotDissolvable = 0x08000000;
// The drop reason that enters the launch state; with another reason NotifyDropped returns before
// that part.
const int kLaunchReason = 3;
const uint8 kRenderModeTransTexture = 2;
// Seconds that interactive debris keeps its group, counted from the build and again from a drop.
const float kDebrisDelay = 5.0f;
// Seconds after a pickup or drop during which PhysicsCollided ignores contact with the player who
// handled the body.
const float kLaunchGrace = 0.5f;
// Used by BeginFade when the caller passes -1 as the fade time.
const float kDefaultFadeTime = 0.5f;
const int kActivityDieRagdoll = 24;
const float kDefaultBoogieTime = 5.0f;
const float kInputBoogieMagnitude = 100.0f;
const float kPickupBoogieMagnitude = 150.0f;
// Seconds between the previous and the current pose handed to BuildRagdoll; it must match the step
// by which the pose was moved on.
const float kPoseStep = 0.1f;
const int kNoAttachment = -1;
// Multiplied into the damping on attaching and divided out on detaching, so both places must use
// this one value.
const float kAttachedDamping = 50.0f;
// The first impact's decal trace runs along this multiple of the velocity.
const float kSplatTraceScale = 1.5f;
const int kBloodColourYellow = 195;
// Named contexts give the debris timer and the fade their own think slots, so scheduling one
// leaves the other running.
const char *const kDebrisContext = "DebrisContext";
const char *const kFadeOutContext = "RagdollFadeOutContext";

} // namespace

#define RAGDOLL_OFFSET(field) static_cast<int>(offsetof(CRagdollProp, field))

// An array prop takes the prop just before it as the pattern for its elements, so those pairs must
// stay adjacent and in this order. Angles use 13 bits a component, steps of 360 / 8192 or about
// 0.044 degrees. The overlay sequence is a signed 11-bit number, from -1024 to 1023, which leaves
// room for the -1 that means no overlay.
BEGIN_SEND_TABLE(DT_Ragdoll)
	MakeSendPropTable("baseclass", 0, (DT_BaseAnimating_BuildSendTable(), &DT_BaseAnimating)),
	MakeSendPropAngleVector("m_ragAngles", RAGDOLL_OFFSET(m_ragAngles), 12, 13, 0),
	MakeSendPropArray(RAGDOLL_MAX_ELEMENTS, static_cast<int>(sizeof(QAngle)), "m_ragAngles"),
	MakeSendPropVector("m_ragPos", RAGDOLL_OFFSET(m_ragPos), 12, -1, SPROP_COORD),
	MakeSendPropArray(RAGDOLL_MAX_ELEMENTS, static_cast<int>(sizeof(Vector)), "m_ragPos"),
	MakeSendPropEntityHandle("m_hUnragdoll", RAGDOLL_OFFSET(m_hUnragdoll)),
	MakeSendPropFloat("m_flBlendWeight", RAGDOLL_OFFSET(m_flBlendWeight), 4, 8, SPROP_ROUNDDOWN, 0.0f, 1.0f),
	MakeSendPropInteger("m_nOverlaySequence", RAGDOLL_OFFSET(m_nOverlaySequence), 4, 11, 0),
END_SEND_TABLE(DT_Ragdoll)

IMPLEMENT_SERVER_CLASS_RECORD(CRagdollProp, DT_Ragdoll)

CServerClassRecord *CRagdollProp::GetNetworkClass()
{
	return &g_CRagdollProp_ServerClass;
}

// Elements 1 to 23 are written out one by one, and element 0 is left out on purpose: BeforeSave
// makes it the entity's own physics object, and AfterRestore puts it back from there. Raising
// RAGDOLL_MAX_ELEMENTS therefore needs further blocks here as well, or the added elements would
// come back without objects and joints.
BEGIN_DATADESC(CRagdollProp)
	DEFINE_ARRAY(m_ragdoll.boneIndex, FIELD_INTEGER, RAGDOLL_MAX_ELEMENTS),
	DEFINE_ARRAY(m_ragPos, FIELD_POSITION_VECTOR, RAGDOLL_MAX_ELEMENTS),
	DEFINE_ARRAY(m_ragAngles, FIELD_VECTOR, RAGDOLL_MAX_ELEMENTS),
	DEFINE_KEYFIELD(m_anglesOverrideString, FIELD_STRING, "angleOverride"),
	DEFINE_FIELD(m_lastUpdateTickCount, FIELD_INTEGER),
	DEFINE_FIELD(m_allAsleep, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hDamageEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_hKiller, FIELD_EHANDLE),
	DEFINE_FIELD(m_hUnragdoll, FIELD_EHANDLE),
	DEFINE_FIELD(m_bFirstCollisionAfterLaunch, FIELD_BOOLEAN),
	DEFINE_FIELD(m_flBlendWeight, FIELD_FLOAT),
	DEFINE_FIELD(m_nOverlaySequence, FIELD_INTEGER),
	DEFINE_ARRAY(m_ragdollMins, FIELD_VECTOR, RAGDOLL_MAX_ELEMENTS),
	DEFINE_ARRAY(m_ragdollMaxs, FIELD_VECTOR, RAGDOLL_MAX_ELEMENTS),
	DEFINE_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME),
	DEFINE_FIELD(m_flFadeOutStartTime, FIELD_TIME),
	DEFINE_FIELD(m_flFadeTime, FIELD_FLOAT),
	DEFINE_FIELD(m_strSourceClassName, FIELD_STRING),
	DEFINE_FIELD(m_bHasBeenPhysgunned, FIELD_BOOLEAN),
	DEFINE_FUNCTION(SetDebrisThink),
	DEFINE_FUNCTION(ClearFlagsThink),
	DEFINE_FUNCTION(FadeOutThink),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "StartRagdollBoogie", InputStartRagdollBoogie),
	DEFINE_FIELD(m_ragdoll.listCount, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_ragdoll.pGroup, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINTGROUP)),
	DEFINE_FIELD(m_ragdoll.list[1].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[1].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[1].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[1].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[2].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[2].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[2].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[2].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[3].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[3].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[3].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[3].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[4].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[4].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[4].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[4].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[5].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[5].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[5].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[5].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[6].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[6].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[6].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[6].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[7].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[7].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[7].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[7].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[8].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[8].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[8].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[8].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[9].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[9].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[9].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[9].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[10].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[10].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[10].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[10].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[11].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[11].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[11].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[11].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[12].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[12].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[12].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[12].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[13].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[13].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[13].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[13].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[14].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[14].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[14].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[14].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[15].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[15].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[15].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[15].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[16].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[16].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[16].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[16].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[17].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[17].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[17].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[17].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[18].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[18].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[18].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[18].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[19].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[19].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[19].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[19].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[20].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[20].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[20].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[20].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[21].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[21].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[21].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[21].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[22].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[22].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[22].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[22].parentIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdoll.list[23].originParentSpace, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[23].pObject, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSOBJECT)),
	DEFINE_CUSTOM_FIELD(m_ragdoll.list[23].pConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
	DEFINE_FIELD(m_ragdoll.list[23].parentIndex, FIELD_INTEGER),
END_DATADESC()

CRagdollProp::CRagdollProp()
	: m_ragdoll{}, m_anglesOverrideString(nullptr), m_lastUpdateTickCount(0), m_allAsleep(false),
	  m_bFirstCollisionAfterLaunch(false), m_flLastPhysicsInfluenceTime(0.0f), m_flFadeOutStartTime(0.0f),
	  m_flFadeTime(0.0f), m_strSourceClassName(nullptr), m_bHasBeenPhysgunned(false), m_flBlendWeight(0.0f),
	  m_nOverlaySequence(-1), m_flDefaultFadeScale(1.0f)
{
	// The arrays are networked or saved at their full length, beyond listCount, so unused slots
	// need defined values too.
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		m_ragPos[i].Init();
		m_ragAngles[i].Init();
		m_ragdollMins[i].Init();
		m_ragdollMaxs[i].Init();
	}
	m_flFadeScale = 1.0f;
}

// The physics elements are released in PrepareForRemoval, not here.
CRagdollProp::~CRagdollProp() = default;

void CRagdollProp::PrecacheAssets()
{
	PrecacheModelFile(m_ModelName ? static_cast<const char *>(m_ModelName) : "");
	BaseClass::PrecacheAssets();
}

void CRagdollProp::SpawnEntity()
{
	// Kept before the model is assigned, so that the fade scale the entity came with can be put
	// back afterwards.
	m_flDefaultFadeScale = m_flFadeScale;
	PrecacheAssets();
	AssignModel(m_ModelName ? static_cast<const char *>(m_ModelName) : "");
	StudioModelHeader *model = StudioHeader();
	// A model with this header bit gets a fade scale of zero, in the live and the default value
	// alike; other models get the kept value back.
	if (model && (model->Header()->m_nFlags & 0x800))
		DisableFade();
	else
	{
		m_flFadeScale = m_flDefaultFadeScale;
		NoteNetworkVarChanged(&m_flFadeScale);
	}

	Matrix3x4 bones[MAXSTUDIOBONES];
	const int boneCount = model ? std::min(model->BoneCount(), MAXSTUDIOBONES) : 0;
	for (int i = 0; i < boneCount; ++i)
		SetIdentityMatrix3x4(bones[i]);
	// The pose comes from the animation, since no physics elements exist yet to read it from.
	if (boneCount > 0)
		BaseClass::SetupBones(bones, kAllBonesMask);
	// Cleared after the pose was computed: the placement's rotation lives on in the bones, while
	// the entity itself stays at zero angles, as SyncFromPhysics also keeps it.
	SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));

	// The same bones serve as previous and current pose, with no time step and no force, so the
	// body starts at rest.
	BuildRagdoll(Vector(0.0f, 0.0f, 0.0f), 0, Vector(0.0f, 0.0f, 0.0f), bones, bones, 0.0f,
		(m_spawnflags & SF_RAGDOLLPROP_DEBRIS) ? COLLISION_GROUP_DEBRIS : COLLISION_GROUP_NONE, true);
	// Lets the next SyncFromPhysics through, unless the tick count itself is still zero.
	m_lastUpdateTickCount = 0;
	m_flBlendWeight = 0.0f;
	m_nOverlaySequence = -1;
	if (!(m_spawnflags & SF_RAGDOLLPROP_ALLOW_DISSOLVE))
		AddEngineFlags(kNotDissolvable);
}

// Turns a pose into physics objects and joints. The previous and current bones lie dt seconds
// apart and give the elements their starting motion. Without a model, a collision set or a physics
// environment it returns early, with movement and solidity set but nothing built, so callers must
// cope with a listCount of 0. With activate false the elements are left for the caller to
// activate, which the attached ragdoll does once its extra joint exists.
void CRagdollProp::BuildRagdoll(const Vector &force, int forceBone, const Vector &forcePosition,
	const Matrix3x4 *previousBones, const Matrix3x4 *currentBones, float dt, int collisionGroup, bool activate)
{
	SetCollisionGroupValue(collisionGroup);
	// A timer turns interactive debris into plain debris after 5 seconds; SyncFromPhysics does it
	// sooner if the body falls asleep first.
	if (collisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
		SetThinkContext(static_cast<BASEPTR>(&CRagdollProp::SetDebrisThink), Now() + kDebrisDelay, kDebrisContext);
	SetMoveKind(MOVETYPE_VPHYSICS);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	// These flags hand ray and box tests to the entity itself, RayTestCollision in the case of
	// rays, because one shape cannot stand for the separate limbs.
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST | FSOLID_CUSTOMBOXTEST);
	// Overwrites what SetDamageEntity stored, so a damage entity has to be set after the build.
	m_takedamage = DAMAGE_EVENTS_ONLY;

	StudioModelHeader *model = StudioHeader();
	const PhysCollideSet *collide = modelinfo ? modelinfo->GetCollisionModelSet(m_nModelIndex) : nullptr;
	if (!model || !collide || !g_pPhysicsEnvironment)
		return;
	const int boneCount = std::min(model->BoneCount(), MAXSTUDIOBONES);
	// A working copy, because the pose override below rewrites bone matrices and the caller's are
	// const.
	Matrix3x4 bones[MAXSTUDIOBONES];
	for (int i = 0; i < boneCount; ++i)
		CopyMatrix3x4(currentBones[i], bones[i]);

	RagdollParams params{};
	params.pGameData = static_cast<CBaseEntity *>(this);
	params.pCollide = collide;
	params.pStudioHdr = model;
	params.modelIndex = m_nModelIndex;
	params.forcePosition = forcePosition;
	params.forceVector = force;
	params.forceBoneIndex = forceBone;
	params.pPrevBones = previousBones;
	params.pCurrentBones = bones;
	params.boneDt = dt;
	params.jointFrictionScale = 1.0f;
	BuildRagdollFromModel(m_ragdoll, params, g_pPhysicsEnvironment);

	// Needs the finished elements, whose objects it moves, and runs before activation so that
	// simulation starts from the overridden pose.
	ApplyPoseOverride(bones);
	if (activate)
		ActivateRagdollElements(m_ragdoll, collide, m_nModelIndex, true);

	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		// Fills the networked arrays straight away; for element 0 this also moves the entity to
		// the root.
		SyncElementNetworkData(i);
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		// A saved game rebuilds each element from this model's collision
		// set: the object must say which model it came from.
		if (object)
			g_pPhysSaveRestoreManager->AssociateModelIndex(object, m_nModelIndex);
		// The box is taken at zero origin and angles, so it is in the element's own space;
		// SyncFromPhysics turns it into world space from the element's current place.
		if (object && g_pCollisionModels)
			g_pCollisionModels->CollisionModelBounds(object->GetCollisionModel(), Vector(0.0f, 0.0f, 0.0f),
				QAngle(0.0f, 0.0f, 0.0f), &m_ragdollMins[i], &m_ragdollMaxs[i]);
	}
	// Element 0 stands in as the entity's single physics object for code that knows of just one.
	if (m_ragdoll.listCount > 0)
		AssignPhysicsObject(m_ragdoll.list[0].pObject);
}

// Poses the body from text in the form written by GetRagdollPoseText. For example "0,0 90 0,1,10 0
// 0" gives element 0 a yaw of 90 and element 1 a pitch of 10. A parent should be listed before its
// children, since a child's origin is worked out from the parent's matrix as it stands at that
// moment. Elements not named keep the pose they were built with.
void CRagdollProp::ApplyPoseOverride(Matrix3x4 *bones)
{
	if (!m_anglesOverrideString || !*m_anglesOverrideString)
		return;
	// Index and angles alternate as comma-separated tokens.
	char text[2048];
	// The loop writes terminators into the text, so it works on a copy and leaves the stored
	// string whole. The buffer holds 2047 characters.
	V_CopyString(text, m_anglesOverrideString, sizeof(text));
	char *cursor = text;
	while (cursor)
	{
		char *indexToken = cursor;
		// An index with no comma after it has no angles, and ends the parse.
		char *comma = strchr(cursor, ',');
		if (!comma)
			break;
		*comma = '\0';
		char *anglesToken = comma + 1;
		char *next = strchr(anglesToken, ',');
		// Cuts the angles off from the following index. For the last pair there is no further
		// comma, so the cursor becomes null and the loop ends after this pair.
		if (next)
			*next++ = '\0';
		cursor = next;

		const int index = V_ParseInt(indexToken);
		// A negative index is as wrong as one past the end: both name no
		// element of this model.
		if (index < 0 || index >= m_ragdoll.listCount)
		{
			const Vector &origin = CurrentAbsOrigin();
			char where[96];
			snprintf(where, sizeof(where), "(%f, %f, %f)", origin.x, origin.y, origin.z);
			Warning("Bad ragdoll pose in entity %s, model (%s) at %s, model changed?\n", GetDebugLabel(this),
				m_ModelName ? static_cast<const char *>(m_ModelName) : "", where);
			continue;
		}
		// An index followed by empty text leaves that element as it was.
		if (!*anglesToken)
			continue;
		Vector parsed;
		UTIL_ParseVector(parsed, anglesToken);
		const QAngle angles(parsed.x, parsed.y, parsed.z);
		const RagdollElement &element = m_ragdoll.list[index];
		const int bone = m_ragdoll.boneIndex[index];
		// Elements without a bone in range or without an object cannot be posed.
		if (bone < 0 || bone >= MAXSTUDIOBONES || !element.pObject)
			continue;
		AnglesToMatrix3x4(angles, bones[bone]);
		// An element with no usable parent sits at the entity's origin; others sit at their joint
		// offset carried through the parent's matrix, so turning a parent swings its children
		// along.
		Vector origin = CurrentAbsOrigin();
		if (element.parentIndex >= 0 && element.parentIndex < m_ragdoll.listCount)
		{
			const int parentBone = m_ragdoll.boneIndex[element.parentIndex];
			if (parentBone >= 0 && parentBone < MAXSTUDIOBONES)
				TransformPoint3x4(element.originParentSpace, bones[parentBone], origin);
		}
		// The matrix gets the new origin as well, because children later in the text read it as
		// their parent's place.
		VectorToMatrix3x4Column(origin, 3, bones[bone]);
		// The last argument marks a teleport, a jump and not a movement to be simulated.
		element.pObject->SetPosition(origin, angles, true);
	}
}

// Copies one element's place from its physics object into the networked arrays, and reports a
// change just where a value differs, so a resting body causes no traffic. An index out of range or
// an element without an object is ignored and keeps its last values.
void CRagdollProp::SyncElementNetworkData(int element)
{
	if (element < 0 || element >= m_ragdoll.listCount || !m_ragdoll.list[element].pObject)
		return;
	Vector position;
	QAngle angles;
	m_ragdoll.list[element].pObject->GetPosition(&position, &angles);
	if (m_ragPos[element] != position)
	{
		m_ragPos[element] = position;
		NoteNetworkVarChanged(&m_ragPos[element]);
	}
	if (m_ragAngles[element] != angles)
	{
		m_ragAngles[element] = angles;
		NoteNetworkVarChanged(&m_ragAngles[element]);
	}
	if (element == 0)
	{
		// Read before the move, so that triggers between the old and the new place can be found.
		const Vector previous = CurrentAbsOrigin();
		SetAbsoluteOrigin(position);
		TouchTriggersHere(&previous);
	}
}

// Follows a change of collision group, because pairs the physics engine has already judged keep
// their verdict until they are asked for again.
void CRagdollProp::RecheckElementCollisionFilters()
{
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (m_ragdoll.list[i].pObject)
			m_ragdoll.list[i].pObject->RecheckCollisionFilter();
	}
}

// Reads the whole body whichever element the call is for. The tick check lets the first call in a
// tick do the work for the rest.
void CRagdollProp::SyncFromPhysics(IPhysicsObject *object)
{
	if (m_lastUpdateTickCount == static_cast<unsigned int>(gpGlobals->m_nTickCount))
		return;
	m_lastUpdateTickCount = gpGlobals->m_nTickCount;
	// A group stretched too long has an element stuck apart from its
	// parent: pull it back before its place is read.
	if (m_ragdoll.pGroup && m_ragdoll.pGroup->IsInErrorState())
		FixRagdollSeparation(m_ragdoll, this);
	if (m_ragdoll.listCount <= 0)
		return;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
		SyncElementNetworkData(i);

	m_allAsleep = AreRagdollElementsAsleep(m_ragdoll);
	// A body at rest stops counting as the character it came from, and interactive debris becomes
	// plain debris without waiting for its timer.
	if (m_allAsleep)
	{
		m_strSourceClassName = nullptr;
		if (m_CollisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
		{
			SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
			RecheckElementCollisionFilters();
			// The change has just been made, so the pending debris think is taken off.
			SetThinkContext(nullptr, -1.0f, kDebrisContext);
			ScheduleThink(-1.0f, kDebrisContext);
		}
	}

	// The box around every element's box in the world.
	Vector mins = m_ragPos[0], maxs = m_ragPos[0];
	// Example along x: the root at 4 with a box of -1 to 1 covers 3 to 5, and a second element at
	// 10 with a box of -2 to 2 covers 8 to 12. The union is 3 to 12, stored relative to the root
	// as -1 to 8.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		Matrix3x4 transform;
		AnglesOriginToMatrix3x4(m_ragAngles[i], m_ragPos[i], transform);
		Vector elementMins, elementMaxs;
		TransformBoxByMatrix3x4(transform, m_ragdollMins[i], m_ragdollMaxs[i], elementMins, elementMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], elementMins[axis]);
			maxs[axis] = std::max(maxs[axis], elementMaxs[axis]);
		}
	}
	const Vector previous = CurrentAbsOrigin();
	SetAbsoluteOrigin(m_ragPos[0]);
	// The bounds below are offsets along the world axes, so the entity must not carry a rotation;
	// the root's own angles remain in m_ragAngles[0].
	SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));
	CollisionProp()->AddSolidFlags(FSOLID_FORCE_WORLD_ALIGNED);
	// Takes the surrounding box from the bounds set next and not from the entity's physics object,
	// which is a single element and would leave out the other limbs.
	CollisionProp()->ChangeSurroundingBoundsKind(USE_COLLISION_BOUNDS_NEVER_VPHYSICS);
	SetCollisionBounds(mins - m_ragPos[0], maxs - m_ragPos[0]);
	CollisionProp()->MarkPartitionDirty();
	TouchTriggersHere(&previous);
}

// Before the build the animation supplies the pose. Afterwards bones with an element come from
// physics and the rest are carried along by their parents. Bones with no element that fall outside
// boneMask are left untouched in the caller's array.
void CRagdollProp::SetupBones(Matrix3x4 *boneToWorld, int boneMask)
{
	if (m_ragdoll.listCount <= 0)
	{
		BaseClass::SetupBones(boneToWorld, boneMask);
		return;
	}
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	const int boneCount = std::min(model->BoneCount(), MAXSTUDIOBONES);
	bool simulated[MAXSTUDIOBONES] = {};
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		const int bone = m_ragdoll.boneIndex[i];
		// The bone index is checked first, because the read writes into the caller's array at that
		// bone.
		if (m_ragdoll.list[i].pObject && bone >= 0 && bone < boneCount && ReadRagdollBoneMatrix(m_ragdoll, boneToWorld, i))
			simulated[bone] = true;
	}
	// The other bones follow their parents in their reference pose.
	Matrix3x4 root;
	AnglesOriginToMatrix3x4(CurrentAbsAngles(), CurrentAbsOrigin(), root);
	// Walks upwards so that a parent's matrix is ready before its children need it. A bone whose
	// parent is not lower in the list hangs on the entity's own transform.
	for (int bone = 0; bone < boneCount; ++bone)
	{
		if (simulated[bone] || !(model->BoneAt(bone)->m_nFlags & boneMask))
			continue;
		const StudioBone *info = model->BoneAt(bone);
		Matrix3x4 local;
		QuaternionPositionToMatrix3x4(info->m_qRotation, info->m_vecPosition, local);
		const int parent = info->m_nParent;
		ConcatMatrix3x4(parent >= 0 && parent < bone ? boneToWorld[parent] : root, local, boneToWorld[bone]);
	}
}

// Traces the ray against the elements in turn and keeps the nearest hit. With hits at fractions
// 0.6 and then 0.4 the second wins; an equal fraction later on does not replace the first. The
// index of the struck element travels in m_nPhysicsBone, from which TakeTracedHit finds the limb.
bool CRagdollProp::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	if (!StudioHeader() || !g_pCollisionModels)
		return false;
	// The full length counts as a miss, so with no hit the result is false.
	trace.m_flFraction = 1.0f;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = m_ragdoll.list[i].pObject;
		if (!object)
		{
			DevWarning("Bogus object in Ragdoll Prop's ragdoll list!\n");
			continue;
		}
		Vector position;
		QAngle angles;
		object->GetPosition(&position, &angles);
		CTraceResult hit;
		g_pCollisionModels->TraceBox(ray, object->GetCollisionModel(), position, angles, &hit);
		if (hit.m_flFraction < trace.m_flFraction)
		{
			trace = hit;
			// Written after the copy, which would otherwise overwrite the surface and the element
			// index.
			trace.m_Surface.m_nSurfaceProps = static_cast<int16>(object->GetMaterialIndex());
			trace.m_nPhysicsBone = static_cast<int16>(i);
		}
	}
	return trace.m_flFraction < 1.0f;
}

// Makes the struck element the entity's physics object before the base class handles the hit, so
// that the base works on that limb and not on the root. The swap stays in force afterwards, which
// is why TeleportTo and BeforeSave put the root back first.
void CRagdollProp::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	if (trace && trace->m_nPhysicsBone >= 0 && trace->m_nPhysicsBone < m_ragdoll.listCount)
		SwapPhysicsObject(m_ragdoll.list[trace->m_nPhysicsBone].pObject);
	BaseClass::TakeTracedHit(info, direction, trace);
}

// Writes at most capacity entries but returns the full element count, so a caller with a shorter
// list must limit its own walk. Entries can be null.
int CRagdollProp::ListPhysicsObjects(IPhysicsObject **list, int capacity)
{
	for (int i = 0; i < m_ragdoll.listCount && i < capacity; ++i)
		list[i] = m_ragdoll.list[i].pObject;
	return m_ragdoll.listCount;
}

// The window is in seconds and its end is included: a touch at time 10 with a window of 0.5 still
// counts at 10.5. PhysicsCollided passes FLT_MAX to mean no time limit.
CBaseEntity *CRagdollProp::GetRecentPhysicsAttacker(float window)
{
	if (Now() - window <= m_flLastPhysicsInfluenceTime)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

int CRagdollProp::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_WCEDIT_POSITION;
}

// Sends later damage on to another entity through ApplyDamage and takes over that entity's damage
// mode. Null goes back to raising damage events without passing them on.
void CRagdollProp::SetDamageEntity(CBaseEntity *entity)
{
	m_hDamageEntity = entity;
	m_takedamage = entity ? entity->m_takedamage : DAMAGE_EVENTS_ONLY;
}

// An empty name is stored as null, since users of the field test for null to learn whether there
// is a source.
void CRagdollProp::RememberSourceClassname(const char *classname)
{
	m_strSourceClassName = classname && *classname ? MakePooledString(classname) : nullptr;
}

void CRagdollProp::SetUnragdollEntity(CBaseEntity *entity)
{
	m_hUnragdoll = entity;
	NoteNetworkVarChanged(&m_hUnragdoll);
}

// An activity the model has no sequence for gives -1, which clears the overlay.
void CRagdollProp::SetOverlayActivity(int activity)
{
	const int sequence = SelectWeightedSequence(activity);
	const int overlay = sequence >= 0 ? sequence : -1;
	if (overlay != m_nOverlaySequence)
	{
		NoteNetworkVarChanged(&m_nOverlaySequence);
		m_nOverlaySequence = overlay;
	}
}

// Moves the entire body stiffly. The base class moves just one physics object, so the root's
// change is worked out as a matrix and repeated on the other elements, which keeps joints and pose
// as they were. Without a root the base class does the whole job.
void CRagdollProp::TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity)
{
	IPhysicsObject *root = m_ragdoll.listCount > 0 ? m_ragdoll.list[0].pObject : nullptr;
	if (!root)
	{
		BaseClass::TeleportTo(origin, angles, velocity);
		return;
	}
	// Has to be taken now, while the root is still at its old place.
	Matrix3x4 worldToOldRoot;
	InvertRigidMatrix3x4(PhysicsObjectToWorld(root), worldToOldRoot);

	// The base moves the entity and its physics object: the root (a traced
	// hit may have left another element there).
	SwapPhysicsObject(root);
	BaseClass::TeleportTo(origin, angles, velocity);

	// What the teleport did to the root, done to every other element.
	Matrix3x4 entityToWorld, motion;
	AnglesOriginToMatrix3x4(CurrentAbsAngles(), CurrentAbsOrigin(), entityToWorld);
	// Undoing the old root and applying the new place gives the motion. With a root moved from (0,
	// 0, 0) to (100, 0, 0) without turning, an element at (0, 0, 10) ends at (100, 0, 10).
	ConcatMatrix3x4(entityToWorld, worldToOldRoot, motion);
	// The root was already moved by the base class, so it is just synced; the loop starts at 1 to
	// avoid moving it twice.
	SyncElementNetworkData(0);
	for (int i = 1; i < m_ragdoll.listCount; ++i)
	{
		if (IPhysicsObject *object = m_ragdoll.list[i].pObject)
		{
			PhysicsTransformObject(object, motion);
			SyncElementNetworkData(i);
		}
	}
}

// While a source name is remembered, response rules can match the body under the class it came
// from, along with a ragdoll mark. The name is forgotten when the body falls asleep or is picked
// up a second time.
void CRagdollProp::AddResponseCriteria(AI_ResponseCriteria &criteria)
{
	BaseClass::AddResponseCriteria(criteria);
	if (m_strSourceClassName)
	{
		criteria.SetCriterion("classname", m_strSourceClassName, 1.0f);
		criteria.SetCriterion("ragdoll", "1", 1.0f);
	}
}

void CRagdollProp::DrawDebugShapes()
{
	if (m_debugOverlays & OVERLAY_BBOX_BIT)
		DrawServerHitboxes(0.0f, false);
	BaseClass::DrawDebugShapes();
}

// Adds one line with the summed mass of the elements, at 2.2 pounds to the kilogram, so 80 kg
// shows as 176 lb. Returns the next free line, so derived text can go on below.
int CRagdollProp::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT) || m_ragdoll.listCount <= 0)
		return line;
	float mass = 0.0f;
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		if (IPhysicsObject *object = m_ragdoll.list[i].pObject)
			mass += object->GetMass();
	}
	char text[256];
	snprintf(text, sizeof(text), "Mass: %.2f kg / %.2f lb (%s)", mass, mass * 2.2f, MassDescription(mass));
	DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	return line;
}

// While the damage entity exists and is alive, it takes the hit in place of the ragdoll. The added
// flag keeps its death from producing a second body. Once it is dead or gone, damage stays with
// the ragdoll.
int CRagdollProp::ApplyDamage(const CTakeDamageInfo &info)
{
	if (CBaseEntity *target = m_hDamageEntity.Get(); target && target->m_lifeState == 0)
	{
		CTakeDamageInfo forwarded = info;
		forwarded.SetDamageType(info.GetDamageType() | DMG_REMOVENORAGDOLL);
		return target->ApplyDamage(forwarded);
	}
	return BaseClass::ApplyDamage(info);
}

// A traced hit may have left some other limb as the entity's physics object. The root is put back
// here because the save table does not list element 0 and AfterRestore takes it from this pointer.
void CRagdollProp::BeforeSave(IEntitySaveUtils *utils)
{
	if (m_ragdoll.listCount > 0)
	{
		m_pPhysicsObject = nullptr;
		m_pPhysicsObject = m_ragdoll.list[0].pObject;
	}
	BaseClass::BeforeSave(utils);
}

// The order matters: counts and indices are checked first, then element 0 is refilled, then the
// base class restores, and last come the collision rules and a sync over the complete list.
void CRagdollProp::AfterRestore()
{
	// A saved game is outside input: an element count out of 0 .. 24, a
	// parent that is no other element and a bone the model lacks are
	// dropped before anything walks them.
	if (m_ragdoll.listCount < 0 || m_ragdoll.listCount > RAGDOLL_MAX_ELEMENTS)
	{
		DevWarning("Restored ragdoll %s has %d elements; kept %d\n", GetDebugLabel(this), m_ragdoll.listCount,
			std::clamp(m_ragdoll.listCount, 0, static_cast<int>(RAGDOLL_MAX_ELEMENTS)));
		m_ragdoll.listCount = std::clamp(m_ragdoll.listCount, 0, static_cast<int>(RAGDOLL_MAX_ELEMENTS));
	}
	StudioModelHeader *model = StudioHeader();
	const int boneCount = model ? model->BoneCount() : 0;
	// With 10 elements, a parent of 10 or an element naming itself becomes -1, no parent; a bone
	// past the model's count likewise becomes -1, which the bone range checks elsewhere pass over.
	for (int i = 0; i < m_ragdoll.listCount; ++i)
	{
		int &parent = m_ragdoll.list[i].parentIndex;
		if (parent < -1 || parent >= m_ragdoll.listCount || parent == i)
			parent = -1;
		int &bone = m_ragdoll.boneIndex[i];
		if (bone < -1 || bone >= boneCount)
			bone = -1;
	}
	// Element 0 is not in the save table: its object is the one saved with the entity, and as the
	// root it has no parent and no offset.
	RagdollElement &root = m_ragdoll.list[0];
	root.pObject = PhysicsObject();
	root.parentIndex = -1;
	root.originParentSpace.Init();
	BaseClass::AfterRestore();
	if (m_ragdoll.listCount > 0)
	{
		// The rules are not among the saved fields, so they are made again from the model's
		// collision set.
		ApplyRagdollCollisionRules(m_ragdoll, modelinfo ? modelinfo->GetCollisionModelSet(m_nModelIndex) : nullptr,
			m_nModelIndex);
		// The elements were made before their rules were: pairs the engine
		// already judged (a parent and its child, touching at their joint)
		// are judged again under the rules.
		RecheckElementCollisionFilters();
		SyncFromPhysics(PhysicsObject());
	}
}

void CRagdollProp::PrepareForRemoval()
{
	// A ragdoll removed because its saved game failed to load reaches here
	// with the count it read, before the restore's checks ran: only the
	// elements the record holds are walked.
	const int count = std::clamp(m_ragdoll.listCount, 0, static_cast<int>(RAGDOLL_MAX_ELEMENTS));
	// The links between objects and models are dropped while the object pointers are still valid.
	for (int i = 0; i < count; ++i)
	{
		if (IPhysicsObject *object = m_ragdoll.list[i].pObject)
			g_pPhysSaveRestoreManager->ForgetModel(object);
	}
	// The entity lets go of its physics object before the elements are destroyed, as that object
	// is one of them and would otherwise be left dangling for the base class.
	AssignPhysicsObject(nullptr);
	DestroyRagdollElements(m_ragdoll);
	BaseClass::PrepareForRemoval();
}

// Tells whether the model's physgun_interactions block pairs this key with this value, ignoring
// case. A model without key values or without that block answers false. The values are loaded and
// destroyed within the call, so no pointer into them may be kept.
bool CRagdollProp::ModelInteractionIs(const char *key, const char *value)
{
	KeyValues *values = ModelKeyValues(m_nModelIndex);
	if (!values)
		return false;
	// A block may name a key more than once ("onfirstimpact" "paintsplat"
	// and "onfirstimpact" "bloodsplat"): any of them counts.
	bool found = false;
	if (KeyValues *block = values->LookupKey("physgun_interactions"))
	{
		for (KeyValues *entry = block->FirstChild(); entry && !found; entry = entry->NextSibling())
			found = !V_CompareNoCase(entry->GetKeyNameText(), key) && !V_CompareNoCase(entry->ReadString(), value);
	}
	values->Destroy();
	return found;
}

// Sorts out contacts to be ignored, then runs the first-impact effects, then queues ordinary
// impact damage, and finally ends the launch state. index is this entity's side of the event, 0 or
// 1.
void CRagdollProp::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	BaseClass::PhysicsCollided(index, event);
	// Turns 0 into 1 and 1 into 0, the other side of the contact.
	const int other = !index;
	CBaseEntity *otherEntity = event->pEntities[other];
	// Limbs of the same body touching each other do no damage.
	if (otherEntity == this)
		return;
	IPhysicsObject *object = PhysicsObject();
	// While the body is held, bumping into its holder does not count, however long ago the pickup
	// was.
	if (object && (object->GetGameFlags() & FVPHYSICS_PLAYER_HELD) && otherEntity &&
		otherEntity == GetRecentPhysicsAttacker(FLT_MAX))
		return;
	// The same player is let off for half a second after handling the body, while it is still
	// leaving their reach.
	if (otherEntity && otherEntity == GetRecentPhysicsAttacker(kLaunchGrace))
		return;

	// A model that breaks on its first impact takes its whole health as
	// damage instead of a splat; the impact's own damage and the end of the
	// launch state follow either way.
	if (m_bFirstCollisionAfterLaunch && object)
	{
		if (ModelInteractionIs("onfirstimpact", "break"))
		{
			Vector velocity, position;
			object->GetVelocity(&velocity, nullptr);
			object->GetPosition(&position, nullptr);
			// Damage equal to the current health, with the velocity passed as the force.
			CTakeDamageInfo info(this, this, velocity, position, static_cast<float>(m_iHealth), DMG_GENERIC);
			TakeDamage(info);
		}
		else
		{
			FirstImpactAfterLaunch(event);
		}
	}

	if (m_takedamage != 0)
	{
		int damageType = 0;
		float damage = CalculateDefaultPhysicsDamage(index, event, 1.0f, true, damageType, nullptr, false);
		if (damage > 0.0f)
		{
			// The first hit after a launch counts tenfold, so an impact worth 5 does 50.
			if (m_bFirstCollisionAfterLaunch)
				damage *= 10.0f;
			// A contact with no entity on the other side is charged to the world.
			CBaseEntity *hitBy = otherEntity ? otherEntity : CurrentWorldEntity();
			IPhysicsObject *mine = event->pObjects[index];
			IPhysicsObject *theirs = event->pObjects[other];
			// Force is taken as mass times the velocity after the impact: 10 kg at 300 units a
			// second gives 3000. If this side ended at rest, the other body's momentum is used, so
			// the damage still has a direction.
			Vector force = event->postVelocity[index] * (mine ? mine->GetMass() : 0.0f);
			if (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f && theirs)
				force = event->postVelocity[other] * theirs->GetMass();
			Vector position(0.0f, 0.0f, 0.0f);
			if (event->pInternalData)
				event->pInternalData->GetContactPoint(position);
			CTakeDamageInfo info(hitBy, hitBy, force, position, damage, damageType);
			// Queued and not dealt at once, because this runs inside the collision callback, where
			// damage that removes an entity would disturb the running physics step.
			PhysicsQueueCollisionDamage(this, info, event, index);
		}
	}
	// The launch state is ended by a think due now, outside the callback. Until it runs, further
	// contacts still count as the first impact.
	if (m_bFirstCollisionAfterLaunch)
	{
		SetThinkContext(static_cast<BASEPTR>(&CRagdollProp::ClearFlagsThink), 0.0f, nullptr);
		ScheduleThink(Now());
	}
}

// Puts a paint or blood mark where the body was heading. Returns before tracing if the model asks
// for neither. The caller has already checked that there is a physics object, which is used here
// without a test.
void CRagdollProp::FirstImpactAfterLaunch(CGameCollisionEvent *event)
{
	const bool paint = ModelInteractionIs("onfirstimpact", "paintsplat");
	const bool alienBlood = ModelInteractionIs("onfirstimpact", "alienbloodsplat");
	const bool blood = alienBlood || ModelInteractionIs("onfirstimpact", "bloodsplat");
	if (!paint && !blood)
		return;
	// Where the ragdoll was heading when it struck.
	Vector position;
	PhysicsObject()->GetPosition(&position, nullptr);
	CTraceResult trace;
	// A velocity of (400, 0, 0) gives a trace 600 units long, enough to reach the struck surface
	// from the body's centre.
	UTIL_TraceLineIgnore(position, position + event->preVelocity[0] * kSplatTraceScale, MASK_SHOT_GRATE, this,
		COLLISION_GROUP_NONE, &trace);
	if (paint)
	{
		static const char *const kSplats[] = {"PaintSplatBlue", "PaintSplatGreen", "PaintSplatPink"};
		// The range includes both ends, so pick - 1 runs from 0 to 2; without a random stream the
		// first splat is taken.
		const int pick = random_stream ? random_stream->RandomInt(1, 3) : 1;
		UTIL_ApplyDecalAtTrace(trace, kSplats[pick - 1]);
	}
	// Not exclusive with paint: a model that lists both gets both marks. Alien blood counts as
	// blood and changes the colour.
	if (blood)
		UTIL_PlaceBloodDecal(trace, alienBlood ? kBloodColourYellow : BLOOD_COLOR_RED);
}

// Records who handled the body, which PhysicsCollided uses to ignore contacts with that player,
// and then starts what the model and the spawn flags ask for.
void CRagdollProp::NotifyPickedUp(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	// The first pickup keeps the source name and a later one drops it.
	if (m_bHasBeenPhysgunned)
		m_strSourceClassName = nullptr;
	m_bHasBeenPhysgunned = true;
	// Reason 1 gives 3 seconds with the electrical flag, any other reason 2 seconds without it.
	if (ModelInteractionIs("onpickup", "boogie"))
	{
		if (reason == 1)
			CRagdollBoogie::StartOn(this, kPickupBoogieMagnitude, Now(), 3.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
		else
			CRagdollBoogie::StartOn(this, kPickupBoogieMagnitude, Now(), 2.0f, 0);
	}
	// Marks the body as recently used, which puts off its turn for retirement.
	if (m_spawnflags & SF_RAGDOLLPROP_USE_LRU_RETIREMENT)
		s_RagdollLRU.TouchRagdoll(this, false);
	if (m_spawnflags & SF_RAGDOLLPROP_WAKE_ON_PICKUP)
	{
		// Done for the whole body, since freeing one limb could leave it tied by its joints to
		// others that are still frozen.
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			if (IPhysicsObject *object = m_ragdoll.list[i].pObject)
			{
				object->Wake();
				object->EnableMotion(true);
			}
		}
	}
}

// The first part runs for any drop; the spin and the launch state below the reason test are for
// launches.
void CRagdollProp::NotifyDropped(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	if (ModelInteractionIs("onpickup", "boogie"))
		CRagdollBoogie::StartOn(this, kPickupBoogieMagnitude, Now(), 3.0f, SF_RAGDOLL_BOOGIE_ELECTRICAL);
	if (m_spawnflags & SF_RAGDOLLPROP_USE_LRU_RETIREMENT)
		s_RagdollLRU.TouchRagdoll(this, false);
	// Starts the 5 seconds afresh, counted from the drop.
	if (m_CollisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
		SetThinkContext(static_cast<BASEPTR>(&CRagdollProp::SetDebrisThink), Now() + kDebrisDelay, kDebrisContext);
	if (reason != kLaunchReason)
		return;
	if (ModelInteractionIs("onlaunch", "spin_zaxis"))
	{
		Vector mean(0.0f, 0.0f, 0.0f);
		// The centre is the plain average of the positions, not weighted by mass, and must be
		// complete before the second loop uses it.
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			Vector position;
			m_ragdoll.list[i].pObject->GetPosition(&position, nullptr);
			mean += position;
		}
		if (m_ragdoll.listCount > 0)
			mean = mean * (1.0f / static_cast<float>(m_ragdoll.listCount));
		for (int i = 0; i < m_ragdoll.listCount; ++i)
		{
			Vector position;
			m_ragdoll.list[i].pObject->GetPosition(&position, nullptr);
			// A velocity at right angles to the offset from the centre, 100 for each unit of
			// distance: an element 10 units along x gets (0, 1000, 0). Together this whirls the
			// limbs around the vertical axis.
			const Vector spin(-(position.y - mean.y) * 100.0f, (position.x - mean.x) * 100.0f, 0.0f);
			// The null leaves the angular velocity alone.
			m_ragdoll.list[i].pObject->SetVelocity(&spin, nullptr);
		}
	}
	// The object's flag and m_bFirstCollisionAfterLaunch go together: both are set here and both
	// are cleared in ClearFlagsThink.
	if (IPhysicsObject *object = PhysicsObject())
		object->SetGameFlags(object->GetGameFlags() | kGameFlagThrown);
	m_bFirstCollisionAfterLaunch = true;
}

// A model that spins on launch gets its turning from NotifyDropped, so no further impulse is added
// on top.
Vector CRagdollProp::LaunchAngularImpulse()
{
	if (ModelInteractionIs("onlaunch", "spin_zaxis"))
		return Vector(0.0f, 0.0f, 0.0f);
	return CDefaultPlayerPickupVPhysics::LaunchAngularImpulse();
}

// Holds the sequence still at its first frame, as the pose comes from physics. A model without the
// activity falls back to sequence 0.
void CRagdollProp::StartRagdollAnimation()
{
	StoreAnimTime(Now());
	m_flPlaybackRate = 0.0f;
	m_flCycle = 0.0f;
	const int sequence = SelectWeightedSequence(kActivityDieRagdoll);
	AssignSequence(sequence >= 0 ? sequence : 0);
}

// A value that is not a float, zero, negative or not a number falls back to 5 seconds; the negated
// test is what catches the last of these.
void CRagdollProp::InputStartRagdollBoogie(inputdata_t &data)
{
	float duration = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	if (!(duration > 0.0f))
		duration = kDefaultBoogieTime;
	CRagdollBoogie::StartOn(this, kInputBoogieMagnitude, Now(), duration, 0);
}

// The group is set first, because the recheck judges the pairs by the group it finds.
void CRagdollProp::SetDebrisThink()
{
	SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	RecheckElementCollisionFilters();
}

void CRagdollProp::ClearFlagsThink()
{
	if (IPhysicsObject *object = PhysicsObject())
		object->SetGameFlags(object->GetGameFlags() & ~kGameFlagThrown);
	m_bFirstCollisionAfterLaunch = false;
	// Takes the think off again, so it runs once per launch.
	SetThinkContext(nullptr, 0.0f, nullptr);
}

// The default is cleared along with the live value, so putting the default back cannot bring the
// fade scale back.
void CRagdollProp::DisableFade()
{
	m_flFadeScale = 0.0f;
	m_flDefaultFadeScale = 0.0f;
	NoteNetworkVarChanged(&m_flFadeScale);
}

// Reads the state from the think schedule instead of a separate flag: a fade is on while its think
// is still due. A negative time means none is scheduled.
bool CRagdollProp::IsFading()
{
	const float next = NextThinkTimeOrNever(kFadeOutContext);
	return next >= 0.0f && next >= Now();
}

// A call during a running fade is ignored and does not restart it. Started at time 20 with a delay
// of 5 and a fade time of 2, the first think comes at 25.01 and the body is removed from 27 on.
void CRagdollProp::BeginFade(float delay, float fadeTime)
{
	if (IsFading())
		return;
	m_flFadeTime = fadeTime == -1.0f ? kDefaultFadeTime : fadeTime;
	m_flFadeOutStartTime = Now() + delay;
	m_flFadeScale = 0.0f;
	NoteNetworkVarChanged(&m_flFadeScale);
	SetThinkContext(static_cast<BASEPTR>(&CRagdollProp::FadeOutThink), Now() + delay + 0.01f, kFadeOutContext);
}

// Waits for the start time, then lowers the alpha tick by tick, then removes the entity. A fade
// time of 0 goes straight to removal, so the division is not reached.
void CRagdollProp::FadeOutThink()
{
	const float t = Now() - m_flFadeOutStartTime;
	if (t < 0.0f)
	{
		ScheduleThink(Now() + 0.1f, kFadeOutContext);
		return;
	}
	if (t < m_flFadeTime)
	{
		StoreRenderMode(kRenderModeTransTexture);
		// With a fade time of 2, half a second in gives 0.75 * 255 = 191.
		SetRenderAlpha(static_cast<uint8>((1.0f - t / m_flFadeTime) * 255.0f));
		MarkEdictChanged();
		ScheduleThink(Now() + gpGlobals->m_flIntervalPerTick, kFadeOutContext);
		return;
	}
	// With a single client slot the player is credited with the damage; otherwise there is no
	// attacker. The damage comes before the removal, so that reactions to it still find the
	// entity.
	CBaseEntity *player = gpGlobals->m_nMaxClients == 1 ? UTIL_PlayerAtIndex(1) : nullptr;
	CTakeDamageInfo info(player, player, 10000.0f, DMG_GENERIC);
	TakeDamage(info);
	UTIL_RemoveEntity(this);
}

bool IsRagdollProp(CBaseEntity *entity)
{
	return dynamic_cast<CRagdollProp *>(entity) != nullptr;
}

void GetRagdollPoseText(char *text, int size, CBaseEntity *entity)
{
	auto *ragdoll = dynamic_cast<CRagdollProp *>(entity);
	if (!ragdoll || size <= 0)
		return;
	text[0] = '\0';
	for (int i = 0; i < ragdoll->m_ragdoll.listCount; ++i)
	{
		char entry[128];
		// A comma goes before each entry but the first, which keeps index and angles alternating.
		snprintf(entry, sizeof(entry), "%s%d,%.2f %.2f %.2f", i > 0 ? "," : "", i, ragdoll->m_ragAngles[i].x,
			ragdoll->m_ragAngles[i].y, ragdoll->m_ragAngles[i].z);
		V_AppendString(text, entry, size);
	}
}

namespace
{
// Copies what the ragdoll needs of the entity's animation: model, skin,
// body, hit-box set, sequence, cycle and pose parameters.
void CopyAnimationData(CBaseAnimating *source, CRagdollProp *ragdoll)
{
	// The model goes first, because the sequence, body and pose values that follow have meaning
	// only against it.
	ragdoll->m_ModelName = source->m_ModelName;
	ragdoll->AssignModel(source->m_ModelName ? static_cast<const char *>(source->m_ModelName) : "");
	ragdoll->m_nSkin = source->m_nSkin;
	ragdoll->m_nBody = source->m_nBody;
	ragdoll->m_nHitboxSet = source->m_nHitboxSet;
	ragdoll->m_nSequence = source->m_nSequence;
	ragdoll->m_flCycle = source->m_flCycle;
	for (int i = 0; i < MAXSTUDIOPOSEPARAM; ++i)
		ragdoll->m_flPoseParameter[i] = source->m_flPoseParameter[i];
}

// Pushes the elements under the hit boxes that reach below the damage
// position, each by its element's share of the model's mass.
void PushFromBelow(CBaseAnimating *entity, CRagdollProp *ragdoll, const Matrix3x4 *bones, int boneCount,
	const CTakeDamageInfo &info)
{
	StudioModelHeader *model = entity->StudioHeader();
	if (!model || !model->Header())
		return;
	const float depth = -info.GetDamagePosition().z;   // the plane n . x = d with n = (0, 0, -1)
	// The mass the model was built with, not the elements' sum.
	const float totalMass = std::clamp(ModelMass(model), 1.0f, 10000.0f);
	const int set = entity->HitboxSetIndex();
	const int count = std::min(model->HitboxCount(set), MAXSTUDIOBONES);
	for (int h = 0; h < count; ++h)
	{
		const StudioHitbox *box = model->HitboxAt(h, set);
		if (!box || box->m_nBone < 0 || box->m_nBone >= boneCount)
			continue;
		Vector worldMins, worldMaxs;
		TransformBoxByMatrix3x4(bones[box->m_nBone], box->m_vecMins, box->m_vecMaxs, worldMins, worldMaxs);
		// Both sides are negated heights. With the damage at height 40, a box reaching down to 30
		// gives -30 > -40 and is pushed; one that starts at 45 gives -45 and is passed over.
		if (!(-worldMins.z > depth))
			continue;
		// Boxes hang on bones, so the bone is turned into an element index. Several boxes can lead
		// to the same element, which is then pushed once for each.
		const int element = entity->PhysicsBoneFor(box->m_nBone);
		if (element < 0 || element >= ragdoll->m_ragdoll.listCount)
			continue;
		IPhysicsObject *object = ragdoll->m_ragdoll.list[element].pObject;
		if (!object)
			continue;
		Vector centre;
		TransformPoint3x4((box->m_vecMins + box->m_vecMaxs) * 0.5f, bones[box->m_nBone], centre);
		// An element of 8 kg in an 80 kg model gets a tenth of the force. Applied at the box's
		// centre and not at the centre of mass, it can also turn the limb.
		object->ApplyForceOffset(info.GetDamageForce() * (object->GetMass() / totalMass), centre);
	}
}
} // namespace

// Makes a ragdoll that carries on an entity's look, pose and motion. The source is not removed
// here, though it may be moved to its physics shadow. Returns null without an entity or if the
// factory gives no ragdoll. SpawnEntity is not called on this path, so what it would have set up
// has to be done by hand below.
CRagdollProp *CreateRagdollFromEntity(CBaseAnimating *entity, int forceBone, const CTakeDamageInfo &info,
	int collisionGroup, bool useRetirement)
{
	if (!entity)
		return nullptr;
	// An entity driven through a physics shadow can lag behind it; moving the entity there first
	// makes the pose start where physics has it.
	if (IPhysicsObject *object = entity->PhysicsObject())
	{
		Vector shadowOrigin;
		QAngle shadowAngles;
		if (object->GetShadowPosition(&shadowOrigin, &shadowAngles))
			entity->SetAbsoluteOrigin(shadowOrigin);
	}
	// The rotation is left at zero, as the bones already carry it.
	CBaseEntity *created = CBaseEntity::CreateUnspawned("prop_ragdoll", entity->CurrentAbsOrigin(),
		QAngle(0.0f, 0.0f, 0.0f), nullptr);
	auto *ragdoll = dynamic_cast<CRagdollProp *>(created);
	if (!ragdoll)
		return nullptr;
	CopyAnimationData(entity, ragdoll);
	ragdoll->AssignOwner(entity);
	ragdoll->StartRagdollAnimation();
	if (entity->GetEngineFlags() & kNotDissolvable)
		ragdoll->AddEngineFlags(kNotDissolvable);
	ragdoll->SetKillerEntity(info.InflictorEntity());
	ragdoll->RememberSourceClassname(entity->GetClassname());

	// The pose now, and the pose a tenth of a second on at the entity's
	// velocity: the elements start with its motion.
	StudioModelHeader *model = entity->StudioHeader();
	const int boneCount = model && model->Header() ? std::min(model->BoneCount(), MAXSTUDIOBONES) : 0;
	Matrix3x4 previous[MAXSTUDIOBONES], current[MAXSTUDIOBONES];
	for (int i = 0; i < boneCount; ++i)
		SetIdentityMatrix3x4(previous[i]);
	// The flag asks for a full pose even where animating would be skipped, and is put back at once
	// because it belongs to the source entity.
	const int16 savedFlags = entity->m_fBoneCacheFlags;
	entity->m_fBoneCacheFlags |= BCF_NO_ANIMATION_SKIP;
	if (boneCount > 0)
		entity->SetupBones(previous, kAllBonesMask);
	entity->m_fBoneCacheFlags = savedFlags;
	const Vector velocity = entity->CurrentAbsVelocity();
	for (int i = 0; i < boneCount; ++i)
	{
		CopyMatrix3x4(previous[i], current[i]);
		// At 300 units a second the pose moves on by 30 units, and 30 over the step of 0.1 gives
		// the elements the same 300 back.
		for (int axis = 0; axis < 3; ++axis)
			current[i][axis][3] += velocity[axis] * kPoseStep;
	}

	// An NPC hit by a vehicle is built without force and then pushed at the limbs below the
	// impact; in other cases the build applies the force at forceBone.
	if ((info.GetDamageType() & DMG_VEHICLE) && dynamic_cast<CAI_BaseNPC *>(entity))
	{
		ragdoll->BuildRagdoll(Vector(0.0f, 0.0f, 0.0f), -1, Vector(0.0f, 0.0f, 0.0f), previous, current, kPoseStep,
			collisionGroup, true);
		PushFromBelow(entity, ragdoll, current, boneCount, info);
	}
	else
	{
		ragdoll->BuildRagdoll(info.GetDamageForce(), forceBone, info.GetDamagePosition(), previous, current,
			kPoseStep, collisionGroup, true);
	}

	// A dissolving body takes over the running effect and is kept out of the retirement list, as
	// it is already on its way out.
	if (entity->m_fFlags & FL_DISSOLVING)
		ragdoll->TransferDissolveEffect(entity);
	else if (useRetirement)
	{
		// The flag makes later pickups and drops refresh the body's place in the list.
		ragdoll->OrSpawnFlags(SF_RAGDOLLPROP_USE_LRU_RETIREMENT);
		s_RagdollLRU.TouchRagdoll(ragdoll, false);
	}
	// The source's bounds serve until the first SyncFromPhysics computes the body's own.
	ragdoll->SetCollisionBounds(entity->CollisionProp()->BoxMins(), entity->CollisionProp()->BoxMaxs());
	return ragdoll;
}

// ---------------------------------------------------------------------------
// Ragdolls of submodels and attached ragdolls

#define ATTACHED_OFFSET(field) static_cast<int>(offsetof(CRagdollPropAttached, field))

// Unsigned widths set the limits: 7 bits hold a bone index up to 127, and 5 bits an element index
// up to 31, above the 24 elements a ragdoll can have.
BEGIN_SEND_TABLE(DT_Ragdoll_Attached)
	MakeSendPropTable("baseclass", 0, (DT_Ragdoll_BuildSendTable(), &DT_Ragdoll)),
	MakeSendPropInteger("m_boneIndexAttached", ATTACHED_OFFSET(m_boneIndexAttached), 4, 7, SPROP_UNSIGNED),
	MakeSendPropInteger("m_ragdollAttachedObjectIndex", ATTACHED_OFFSET(m_ragdollAttachedObjectIndex), 4, 5,
		SPROP_UNSIGNED),
	MakeSendPropVector("m_attachmentPointBoneSpace", ATTACHED_OFFSET(m_attachmentPointBoneSpace), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_attachmentPointRagdollSpace", ATTACHED_OFFSET(m_attachmentPointRagdollSpace), 12, -1,
		SPROP_COORD),
END_SEND_TABLE(DT_Ragdoll_Attached)

IMPLEMENT_SERVER_CLASS_RECORD(CRagdollPropAttached, DT_Ragdoll_Attached)

CServerClassRecord *CRagdollPropAttached::GetNetworkClass()
{
	return &g_CRagdollPropAttached_ServerClass;
}

BEGIN_DATADESC(CRagdollPropAttached)
	DEFINE_FIELD(m_boneIndexAttached, FIELD_INTEGER),
	DEFINE_FIELD(m_ragdollAttachedObjectIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_attachmentPointBoneSpace, FIELD_VECTOR),
	DEFINE_FIELD(m_attachmentPointRagdollSpace, FIELD_VECTOR),
	DEFINE_FIELD(m_bShouldDetach, FIELD_BOOLEAN),
	DEFINE_CUSTOM_FIELD(m_pAttachConstraint, PhysObjSaveRestoreOpsFor(PIID_IPHYSICSCONSTRAINT)),
END_DATADESC()

CRagdollPropAttached::CRagdollPropAttached()
	: m_boneIndexAttached(0), m_ragdollAttachedObjectIndex(0), m_attachmentPointBoneSpace(0.0f, 0.0f, 0.0f),
	  m_attachmentPointRagdollSpace(0.0f, 0.0f, 0.0f), m_bShouldDetach(false), m_pAttachConstraint(nullptr)
{
}

// Destroys a joint that was not released by DetachFromParent, which clears the pointer. Without a
// physics environment there is nothing to destroy it through.
CRagdollPropAttached::~CRagdollPropAttached()
{
	if (m_pAttachConstraint && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(m_pAttachConstraint);
	m_pAttachConstraint = nullptr;
}

namespace
{
// Every element's damping times the factor.
void ScaleElementDamping(RagdollRecord &ragdoll, float factor)
{
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		IPhysicsObject *object = ragdoll.list[i].pObject;
		if (!object)
			continue;
		float speed = 0.0f, rot = 0.0f;
		object->GetDamping(&speed, &rot);
		speed *= factor;
		rot *= factor;
		object->SetDamping(&speed, &rot);
	}
}

// Takes the field by reference because its address tells the entity what changed; it must be the
// entity's own member and not a copy.
template <typename T> void SetNetworkedIfChanged(CBaseEntity *entity, T &field, const T &value)
{
	if (field == value)
		return;
	field = value;
	entity->NoteNetworkVarChanged(&field);
}
} // namespace

// Hangs the body on another physics object. The elements are built inactive, joined to the
// carrier, and activated last, so they do not start to fall before something holds them. Without
// an element, a carrier or a physics environment it stops after the build, leaving the body
// neither parented nor activated.
void CRagdollPropAttached::AttachToPhysicsObject(IPhysicsObject *attachTo, const Vector &force, int forceBone,
	const Matrix3x4 *previousBones, const Matrix3x4 *currentBones, float dt, int collisionGroup,
	CBaseEntity *parent, int boneAttach, const Vector &originAttached, int parentBone, const Vector &worldOrigin)
{
	// A parentBone below 1 means the root. A bone with no element gives an index out of range,
	// which is also turned into 0 once the build has set the element count.
	int carrying = parentBone >= 1 ? PhysicsBoneFor(parentBone) : 0;
	BuildRagdoll(force, forceBone, Vector(0.0f, 0.0f, 0.0f), previousBones, currentBones, dt, collisionGroup, false);
	if (carrying < 0 || carrying >= m_ragdoll.listCount)
		carrying = 0;
	IPhysicsObject *element = m_ragdoll.listCount > 0 ? m_ragdoll.list[carrying].pObject : nullptr;
	if (!element || !attachTo || !g_pPhysicsEnvironment)
		return;

	const Matrix3x4 elementToWorld = PhysicsObjectToWorld(element);
	const Matrix3x4 attachedToWorld = PhysicsObjectToWorld(attachTo);
	Vector ragdollSpacePoint, constraintOrigin;
	// The two ends of the joint: worldOrigin becomes a point in the element's space, and
	// originAttached, given in the carrier's space, becomes a point in the world.
	InverseTransformPoint3x4(worldOrigin, elementToWorld, ragdollSpacePoint);
	TransformPoint3x4(originAttached, attachedToWorld, constraintOrigin);

	RagdollJointParams joint = {};
	joint.constraint.strength = 1.0f;
	joint.constraint.isActive = true;
	// The carrier (attached side) weighs 50 times its mass in this joint:
	// the ragdoll hangs from it without dragging it about.
	joint.constraint.bodyMassScale[0] = 1.0f;
	joint.constraint.bodyMassScale[1] = 50.0f;
	SetIdentityMatrix3x4(joint.constraintToReference);
	SetIdentityMatrix3x4(joint.constraintToAttached);
	joint.parentIndex = joint.childIndex = -1;
	joint.isActive = true;
	joint.onlyAngularLimits = false;
	joint.useClockwiseRotations = false;
	// Rows hold the lowest angle, the highest angle and the torque of an axis: the first gives 2
	// either way, the second is locked and the third gives 15 either way.
	const float limits[3][3] = {{-2.0f, 2.0f, 20.0f}, {0.0f, 0.0f, 0.0f}, {-15.0f, 15.0f, 20.0f}};
	for (int axis = 0; axis < 3; ++axis)
	{
		joint.axes[axis].minRotation = limits[axis][0];
		joint.axes[axis].maxRotation = limits[axis][1];
		joint.axes[axis].angularVelocity = 0.0f;
		joint.axes[axis].torque = limits[axis][2];
	}
	const float parentYaw = parent ? parent->CurrentAbsAngles().y : 0.0f;
	Matrix3x4 constraintFrame, inverse;
	// Uses just the parent's yaw, so the joint's frame stays upright when the parent is pitched or
	// rolled.
	AnglesOriginToMatrix3x4(QAngle(0.0f, parentYaw, 0.0f), constraintOrigin, constraintFrame);
	InvertRigidMatrix3x4(elementToWorld, inverse);
	ConcatMatrix3x4(inverse, constraintFrame, joint.constraintToReference);
	// Replaces the position that came out of the product with the body's own anchor. The two
	// anchors may lie apart in the world, and the joint then draws them together; if they
	// coincide, nothing changes.
	for (int row = 0; row < 3; ++row)
		joint.constraintToReference[row][3] = ragdollSpacePoint[row];
	InvertRigidMatrix3x4(attachedToWorld, inverse);
	ConcatMatrix3x4(inverse, constraintFrame, joint.constraintToAttached);

	// Done before the joint holds the two together, where they could overlap and push each other
	// apart.
	if (m_ragdoll.list[0].pObject)
		PhysDisableObjectPairCollisions(attachTo, m_ragdoll.list[0].pObject);
	// The element is the reference side and the carrier the attached side, matching the mass
	// scales and the two frames above. Sharing the ragdoll's group lets the joint be solved along
	// with the others.
	m_pAttachConstraint = g_pPhysicsEnvironment->CreateRagdollConstraint(element, attachTo, m_ragdoll.pGroup, joint);

	AttachToParent(parent, kNoAttachment);
	AssignOwner(parent);
	const PhysCollideSet *collide = modelinfo ? modelinfo->GetCollisionModelSet(m_nModelIndex) : nullptr;
	ActivateRagdollElements(m_ragdoll, collide, m_nModelIndex, true);
	ScaleElementDamping(m_ragdoll, kAttachedDamping);

	// Tells clients where the body hangs. The element index sent is the corrected one, not the one
	// first looked up.
	SetNetworkedIfChanged(this, m_boneIndexAttached, boneAttach);
	SetNetworkedIfChanged(this, m_ragdollAttachedObjectIndex, carrying);
	SetNetworkedIfChanged(this, m_attachmentPointBoneSpace, originAttached);
	SetNetworkedIfChanged(this, m_attachmentPointRagdollSpace, ragdollSpacePoint);
}

// Undoes the attachment and leaves a free body in the debris group. SyncFromPhysics calls it,
// followed by the ordinary sync, which takes in the new state.
void CRagdollPropAttached::DetachFromParent()
{
	AttachToParent(nullptr, kNoAttachment);
	AssignOwner(nullptr);
	SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_VPHYSICS);
	CollisionProp()->RemoveSolidFlags(FSOLID_NOT_SOLID);
	if (m_pAttachConstraint && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyConstraint(m_pAttachConstraint);
	// Cleared so that the destructor does not destroy the same joint again.
	m_pAttachConstraint = nullptr;
	// Cancels the factor from attaching: a damping of 0.1 went up to 5 and comes back to 0.1.
	ScaleElementDamping(m_ragdoll, 1.0f / kAttachedDamping);
	SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
	RecheckElementCollisionFilters();
}

// Carries out a requested detach before the base class's tick check, so it happens even if the
// body was already synced this tick. Clearing the flag makes it happen once per request.
void CRagdollPropAttached::SyncFromPhysics(IPhysicsObject *object)
{
	if (m_bShouldDetach)
	{
		DetachFromParent();
		m_bShouldDetach = false;
	}
	BaseClass::SyncFromPhysics(object);
}

// Makes a loose body from a model worn by the owner, in the pose it had there, at rest and without
// force. Returns null if the factory gives no ragdoll.
CRagdollProp *CreateRagdollForSubmodel(CBaseAnimating *owner, const char *modelName, const Vector &origin,
	const QAngle &angles, int collisionGroup)
{
	auto *ragdoll = dynamic_cast<CRagdollProp *>(CBaseEntity::CreateUnspawned("prop_ragdoll", origin, angles, owner));
	if (!ragdoll)
		return nullptr;
	ragdoll->m_ModelName = MakePooledString(modelName ? modelName : "");
	ragdoll->AssignModel(modelName ? modelName : "");
	ragdoll->m_nSequence = 0;

	// Bone merging copies the owner's pose into the bones the two models
	// share while the ragdoll hangs on it.
	StudioModelHeader *model = ragdoll->StudioHeader();
	const int boneCount = model && model->Header() ? std::min(model->BoneCount(), MAXSTUDIOBONES) : 0;
	Matrix3x4 previous[MAXSTUDIOBONES], current[MAXSTUDIOBONES];
	for (int i = 0; i < boneCount; ++i)
		SetIdentityMatrix3x4(previous[i]);
	// The parent is needed just while the bones are set up; it is released before the build, so
	// the body moves on its own from the start.
	ragdoll->AttachToParent(owner, kNoAttachment);
	if (boneCount > 0)
		ragdoll->SetupBones(previous, kAllBonesMask);
	ragdoll->AttachToParent(nullptr, kNoAttachment);
	for (int i = 0; i < boneCount; ++i)
		CopyMatrix3x4(previous[i], current[i]);
	ragdoll->BuildRagdoll(Vector(0.0f, 0.0f, 0.0f), -1, Vector(0.0f, 0.0f, 0.0f), previous, current, kPoseStep,
		collisionGroup, true);
	return ragdoll;
}

// Makes a copy of the entity's look and pose that hangs from attachTo. A model without a collision
// set is turned down before an entity is created, so nothing has to be cleaned up.
CRagdollPropAttached *CreateAttachedRagdoll(CBaseAnimating *entity, const Vector &force, int forceBone,
	int collisionGroup, IPhysicsObject *attachTo, CBaseEntity *parent, int boneAttach, const Vector &worldOrigin,
	int parentBone, const Vector &originAttached)
{
	if (!entity || !modelinfo || !modelinfo->GetCollisionModelSet(entity->m_nModelIndex))
		return nullptr;
	auto *ragdoll = dynamic_cast<CRagdollPropAttached *>(CBaseEntity::CreateUnspawned("prop_ragdoll_attached",
		entity->CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f), nullptr));
	if (!ragdoll)
		return nullptr;
	CopyAnimationData(entity, ragdoll);
	ragdoll->StartRagdollAnimation();
	StudioModelHeader *model = entity->StudioHeader();
	const int boneCount = model && model->Header() ? std::min(model->BoneCount(), MAXSTUDIOBONES) : 0;
	Matrix3x4 bones[MAXSTUDIOBONES];
	for (int i = 0; i < boneCount; ++i)
		SetIdentityMatrix3x4(bones[i]);
	if (boneCount > 0)
		entity->SetupBones(bones, kAllBonesMask);
	// The same bones serve as both poses, so the body gets no speed from them and starts with the
	// given force alone.
	ragdoll->AttachToPhysicsObject(attachTo, force, forceBone, bones, bones, kPoseStep, collisionGroup, parent,
		boneAttach, originAttached, parentBone, worldOrigin);
	return ragdoll;
}

// Leaves a request behind; the joint is taken apart in a later SyncFromPhysics. Null and entities
// of other kinds are passed over, as the cast gives null for them.
void MarkAttachedRagdollForDetach(CBaseEntity *entity)
{
	if (auto *attached = dynamic_cast<CRagdollPropAttached *>(entity))
		attached->RequestDetach();
}

void DetachChildRagdolls(CBaseEntity *parent)
{
	// Gathered into a list first, so the walk does not depend on the parent's own links between
	// children.
	CUtlVector<CBaseEntity *> children;
	CollectChildren(parent, children);
	for (int i = children.Count() - 1; i >= 0; --i)
		MarkAttachedRagdollForDetach(children[i]);
}

IResponseSystem *CRagdollProp::GetResponseRules()
{
	return GeneralResponseRules();
}
