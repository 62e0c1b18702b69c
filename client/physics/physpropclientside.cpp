/*
 * Runs client-only physics props from creation to release. A new prop gets its keys, model and
 * placement first, then Initialize, and whoever made it must release it when that answers false.
 * Damage runs from ApplyImpactTrace through TakeDamageAmount to BreakApart, while a fade runs from
 * StartFadeOut through RunClientThink; both end in ReleaseObject. ClientSidePropList is the shared
 * state: constructor and destructor keep it, and the cap and the mass removal read it.
 */
#include "client/physics/physpropclientside.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/physics/clientphysics.h"
#include "client/view/clientleafsystem.h"
#include "engine/icollideable.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "game_shared/animation/modelkeyvalues.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/entity/entitymapdata.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/physics/breakpieces.h"
#include "game_shared/physics/physicsglue.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

ConVar cl_phys_props_max("cl_phys_props_max", "300", 0, "Maximum clientside physic props");
ConVar r_propsmaxdist("r_propsmaxdist", "1200", 0, "Maximum visible distance");
ConVar cl_phys_props_enable("cl_phys_props_enable", "1", 0,
	"Disable clientside physics props (must be set before loading a level).");

CUtlVector<C_PhysPropClientside *> ClientSidePropList;

namespace
{
// Render mode of a prop that fades out (texture alpha).
const unsigned char kRenderTransTexture = 2;
// Seconds between two touch hooks.
const float kTouchInterval = 0.1f;

// The map props are made under this class name only (case-sensitive).
const char *const kClientPropClassname = "prop_physics_multiplayer";
} // namespace

// Joining the list here means that a prop still being set up already counts towards the cap.
C_PhysPropClientside::C_PhysPropClientside()
{
	ClientSidePropList.AddToTail(this);
}

C_PhysPropClientside::~C_PhysPropClientside()
{
	StopEntityFriction(this);
	ReleasePhysicsObject();
	ClientSidePropList.FindAndRemove(this);
}

void C_PhysPropClientside::SetReferencedEntity(C_BaseEntity *entity)
{
	// Keeps a handle instead of a pointer, so the entity may go before the prop does. A null
	// entity stores an empty handle.
	m_hReferencedEntity = entity ? entity->GetRefEHandle() : CBaseHandle();
}

// Keys not matched here go to the base class, whose answer is passed on. A null key is refused,
// while a null value is read as empty text.
bool C_PhysPropClientside::ApplyKeyValue(const char *key, const char *value)
{
	if (!key)
		return false;
	if (!value)
		value = "";
	if (!V_CompareNoCase(key, "physdamagescale"))
		m_impactEnergyScale = static_cast<float>(atof(value));
	else if (!V_CompareNoCase(key, "health"))
		m_iHealth = V_ParseInt(value);
	else if (!V_CompareNoCase(key, "spawnflags"))
		m_spawnflags = V_ParseInt(value);
	else if (!V_CompareNoCase(key, "model"))
		SetModelNameString(MakePooledString(value));
	else if (!V_CompareNoCase(key, "fademaxdist"))
		m_fadeMaxDist = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "fademindist"))
		m_fadeMinDist = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "fadescale"))
		m_flFadeScale = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "inertiaScale"))
		m_inertiaScale = V_ParseFloat(value);
	else if (!V_CompareNoCase(key, "skin"))
		m_nSkin = V_ParseInt(value);
	else
		return C_BreakableProp::ApplyKeyValue(key, value);
	return true;
}

// The order matters: the physics object comes before SpawnEntity and the mode choice, which needs
// its mass, and the mode is judged after SpawnEntity because prop data can set it through
// SetPhysicsMode.
bool C_PhysPropClientside::Initialize()
{
	const char *modelName = GetModelNameString();
	if (!InitClientSideEntity(modelName, RENDER_GROUP_OPAQUE_ENTITY))
		return false;

	const EngineModel *model = GetModelPointer();
	if (model && modelinfoclient)
	{
		Vector mins, maxs;
		modelinfoclient->GetModelRenderBounds(model, mins, maxs);
		// The render bounds become the collision box, whose size is read again below when the
		// physics mode has to be worked out.
		SetCollisionBounds(mins, maxs);
		// No server sends a client-only prop its sequence: without one its
		// bones are never set up and it draws nothing. It shows its model's
		// first sequence.
		if (GetSequence() == -1)
			AssignSequence(0);
	}

	PhysSolid solid;
	if (!PhysParseModelSolid(solid, this, m_nModelIndex, -1))
	{
		DevMsg("C_PhysPropClientside::Initialize: PhysModelParseSolid failed for entity %i.\n", m_nModelIndex);
		return false;
	}
	// The model's physics object (solid 6), asleep for spawn flag 0x1.
	IPhysicsObject *object =
		CreatePhysicsFromModel(SOLID_VPHYSICS, 0, (m_spawnflags & SF_PHYSPROP_START_ASLEEP) != 0, &solid);
	if (!object)
	{
		DevMsg(" C_PhysPropClientside::Initialize: VPhysicsInitNormal() failed for %s.\n",
			modelName ? modelName : "");
		return false;
	}
	if (m_spawnflags & SF_PHYSPROP_MOTIONDISABLED)
		object->EnableMotion(false);

	SpawnEntity();

	// A mode set earlier, as on a clone, is kept; size and mass decide only when there is none.
	if (m_iPhysicsMode == PHYSICS_MULTIPLAYER_AUTODETECT)
	{
		const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
		m_iPhysicsMode = AutoMultiplayerPhysicsMode(size.x, size.y, size.z, object->GetMass());
	}
	// By now the prop has its model and physics object, so a refusal here leaves a built prop for
	// the caller to release.
	if ((m_spawnflags & SF_PHYSPROP_FORCE_SERVER_SIDE) || m_iPhysicsMode != PHYSICS_MULTIPLAYER_CLIENTSIDE ||
		(engine && engine->IsInEditMode()))
		return false;

	// A negative minimum means that the prop has no fade distances of its own. With r_propsmaxdist
	// at 1200 it fades from 900 to 1200.
	if (m_fadeMinDist < 0.0f)
	{
		m_fadeMaxDist = r_propsmaxdist.GetFloat();
		m_fadeMinDist = 0.75f * r_propsmaxdist.GetFloat();
	}

	SetCollisionGroupValue(COLLISION_GROUP_PUSHAWAY);
	MovePartitionEntry();
	CollisionProp()->UpdatePartitionEntry();
	SetEngineFlags(GetEngineFlags() | EFL_DONTBLOCKLOS);
	RefreshShadow();
	RefreshVisibility();
	ScheduleClientThink(-1.0f);
	return true;
}

// Counts the break pieces and reads the prop data after the base spawn. The model's own break list
// wins: the count from prop data is used only when that list is empty and a breakable model is
// named.
void C_PhysPropClientside::SpawnEntity()
{
	m_flDmgModBullet = 1.0f;
	m_flDmgModClub = 1.0f;
	m_flDmgModExplosive = 1.0f;
	C_BreakableProp::SpawnEntity();

	CUtlVector<BreakModelEntry> pieces;
	BuildBreakModelList(pieces, m_nModelIndex, 0.0f, 0);
	m_iNumBreakableChunks = pieces.Count();
	ParseModelPropData(this);
	if (m_iNumBreakableChunks == 0 && m_iszBreakableModel && m_iBreakableCount > 0)
		m_iNumBreakableChunks = m_iBreakableCount;
	// Must follow the prop data, which can set the health. With a health of 0 the prop cannot be
	// damaged, as TakeDamageAmount then returns at once.
	m_takedamage = m_iHealth != 0 ? 2 : 0;
}

// The key values belong to this function once loaded. The section points into them, so they are
// destroyed only after it has been parsed.
int ParseModelPropData(C_PhysPropClientside *prop)
{
	if (!modelinfoclient || !prop->GetModelPointer())
		return PARSE_FAILED_NO_DATA;
	KeyValues *values = StudioModelKeyValues(modelinfoclient->GetStudiomodel(prop->GetModelPointer()));
	if (!values)
		return PARSE_FAILED_NO_DATA;
	int result = PARSE_FAILED_NO_DATA;
	if (KeyValues *section = values->LookupKey("prop_data"))
		result = g_PropDataSystem.ParsePropSection(prop, section, values);
	values->Destroy();
	return result;
}

// The engine flag has the opposite sense, so blocking sight clears it. The member records that
// prop data made the choice, whichever way it went.
void C_PhysPropClientside::SetPropDataBlocksLOS(bool blocks)
{
	m_bBlockLOSSetByPropData = true;
	if (blocks)
		SetEngineFlags(GetEngineFlags() & ~EFL_DONTBLOCKLOS);
	else
		SetEngineFlags(GetEngineFlags() | EFL_DONTBLOCKLOS);
}

void C_PhysPropClientside::SetPropDataIsAIWalkable(bool walkable)
{
	m_bIsWalkableSetByPropData = true;
	if (walkable)
		SetEngineFlags(GetEngineFlags() & ~EFL_DONTWALKON);
	else
		SetEngineFlags(GetEngineFlags() | EFL_DONTWALKON);
}

float C_PhysPropClientside::GetMass()
{
	return PhysicsObject() ? PhysicsObject()->GetMass() : 0.0f;
}

bool C_PhysPropClientside::IsAsleep()
{
	return PhysicsObject() ? PhysicsObject()->IsAsleep() : true;
}

// Only the hook is rate limited; the base class hears of each touch. After a hook at 5.0 s, a
// touch at 5.05 s skips it and one at 5.2 s calls it again.
void C_PhysPropClientside::TouchBegins(C_BaseEntity *other)
{
	if (m_flTouchDelta < Now())
	{
		OnTouchedBy(other);
		m_flTouchDelta = Now() + kTouchInterval;
	}
	C_BreakableProp::TouchBegins(other);
}

// Turns a hit into a push, an effect and damage. A prop without a physics object ignores the hit
// altogether, damage included.
void C_PhysPropClientside::ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName)
{
	IPhysicsObject *object = PhysicsObject();
	if (!object || !trace)
		return;
	const Vector delta = trace->m_vecEnd - trace->m_vecStart;
	int damage;
	if (damageType == DMG_BLAST)
	{
		// A blast pushes through the centre in proportion to the trace: 20 units give a force of
		// 10000 and 20 damage.
		object->ApplyForceCenter(delta * 500.0f);
		damage = static_cast<int>(delta.Length());
	}
	else
	{
		const Vector hitPoint = trace->m_vecStart + delta * trace->m_flFraction;
		Vector direction = delta;
		VectorNormalize(direction);
		// The direction is normalised, so the force is 4000 whatever the trace's length. Pushing
		// at a point off the centre can also spin the prop.
		object->ApplyForceOffset(direction * 4000.0f, hitPoint);

		CEffectParams data;
		data.m_vOrigin = trace->m_vecEnd;
		data.m_vStart = trace->m_vecStart;
		data.m_nSurfaceProp = trace->m_Surface.m_nSurfaceProps;
		data.m_nDamageType = damageType;
		data.m_nHitBox = trace->m_nHitbox;
		data.m_hEntity = static_cast<int32>(GetRefEHandle().ToInt());
		DispatchEffectToPAS(customImpactName ? customImpactName : "Impact", data);
		damage = damageType == DMG_BULLET ? 30 : 50;
	}
	// Must stay last: the damage can break the prop and release it, after which no member may be
	// touched.
	TakeDamageAmount(damage);
}

// With 40 health, a first bullet of 30 leaves 10 and a second leaves -20, which breaks the prop.
void C_PhysPropClientside::TakeDamageAmount(int amount)
{
	if (m_takedamage == 0)
		return;
	m_iHealth -= amount;
	if (m_iHealth < 1)
		BreakApart();
}

// Damage is switched off first, so that a hit arriving while the pieces are made cannot break the
// prop a second time.
void C_PhysPropClientside::BreakApart()
{
	m_takedamage = 0;
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);

	BreakPieceParams params;
	// The physics object's motion and placement are preferred over the entity's own, which serve
	// only when there is no object.
	IPhysicsObject *object = PhysicsObject();
	if (object)
	{
		Vector angularVelocity;
		object->GetVelocity(&params.velocity, &angularVelocity);
		params.angularVelocity = angularVelocity;
		object->GetPosition(&params.origin, &params.angles);
		// The solid flags changed above, so the physics engine has to judge the object's contacts
		// anew.
		object->RecheckCollisionFilter();
	}
	else
	{
		params.velocity = CurrentAbsVelocity();
		params.angularVelocity = m_vecAngVelocity;
		params.origin = GetAbsoluteOrigin();
		params.angles = GetAbsoluteAngles();
	}
	params.impactEnergyScale = m_impactEnergyScale;
	params.defaultBurstScale = 100.0f;
	// Pieces take over the prop's collision group, or the interactive one when it has none.
	params.defaultCollisionGroup = m_CollisionGroup != COLLISION_GROUP_NONE ? m_CollisionGroup : COLLISION_GROUP_INTERACTIVE;
	PropBreakableCreateAll(m_nModelIndex, object, params, this, -1, false, true);
	// Comes after the pieces are made, because their creation is still handed this prop and its
	// physics object.
	ReleaseObject();
}

// Called at time 100 with a delay of 5, it sets the end to 106 and the first think to 105, leaving
// one second to fade.
void C_PhysPropClientside::StartFadeOut(float delay)
{
	m_fDeathTime = Now() + delay + 1.0f;
	ScheduleClientThink(Now() + delay);
}

void C_PhysPropClientside::RunClientThink()
{
	// A negative end time means that no fade was asked for.
	if (m_fDeathTime < 0.0f)
	{
		ScheduleClientThink(-1.0f);
		return;
	}
	const float now = Now();
	if (m_fDeathTime <= now)
	{
		ReleaseObject();
		return;
	}
	m_nRenderMode = kRenderTransTexture;
	// The last second runs the alpha from full to none; at its very start
	// the product reaches 256, which stays full (255) instead of wrapping to 0.
	int alpha = static_cast<int>((m_fDeathTime - now) * 256.0f);
	// Half a second before the end the alpha is 128.
	if (alpha > 255)
		alpha = 255;
	SetRenderAlpha(static_cast<uint8>(alpha));
	ScheduleClientThink(-1293.0f);
}

// Each failure after the allocation must release the clone, since its constructor has already put
// it on the list.
void C_PhysPropClientside::CloneWithVelocity(const Vector &velocity)
{
	if (ClientSidePropList.Count() >= cl_phys_props_max.GetInt())
	{
		DevMsg("Warning! Client physic props overflow *max %i).\n", cl_phys_props_max.GetInt());
		return;
	}
	C_PhysPropClientside *clone = new C_PhysPropClientside;
	// With the motion-disabled flag left in, Initialize would freeze the clone and the velocity
	// given below would be lost.
	clone->m_spawnflags = m_spawnflags & ~SF_PHYSPROP_MOTIONDISABLED;
	clone->m_flDmgModBullet = m_flDmgModBullet;
	clone->m_flDmgModClub = m_flDmgModClub;
	clone->m_flDmgModExplosive = m_flDmgModExplosive;
	clone->SetModelNameString(GetModelNameString());
	clone->SetLocalPosition(GetLocalPosition());
	clone->SetLocalOrientation(GetLocalOrientation());
	clone->SetReferencedEntity(this);
	// Set before Initialize so that the mode is not worked out from size and mass. SetPhysicsMode
	// ignores later values, so prop data cannot change it either.
	clone->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	if (!clone->Initialize())
	{
		clone->ReleaseObject();
		return;
	}
	clone->m_nSkin = m_nSkin;
	// Copied after Initialize, whose spawn could otherwise replace the health with the prop
	// data's.
	clone->m_iHealth = m_iHealth;
	if (clone->m_iHealth == 0)
	{
		// The spawn chose damage from the health it saw then, so a clone that ends with none has
		// to be switched off here.
		clone->m_takedamage = 0;
		clone->SetCollisionGroupValue(COLLISION_GROUP_NONE);
	}
	IPhysicsObject *object = clone->PhysicsObject();
	if (!object)
	{
		clone->ReleaseObject();
		return;
	}
	// The factor lies between 0.975 and 1.025, so a speed of 200 becomes 195 to 205.
	const Vector scaled = velocity * (1.0f + RandomFloat(-0.025f, 0.025f));
	const Vector noSpin(0.0f, 0.0f, 0.0f);
	object->SetVelocity(&scaled, &noSpin);
}

// The prop handed back is merely constructed: its caller still has to set it up and run
// Initialize.
C_PhysPropClientside *CreateClientSidePropChecked(bool force)
{
	if (!force && ClientSidePropList.Count() >= cl_phys_props_max.GetInt())
	{
		DevMsg("Warning! Client physic props overflow *max %i).\n", cl_phys_props_max.GetInt());
		return nullptr;
	}
	return new C_PhysPropClientside;
}

void RemoveAllClientSideProps()
{
	// Takes the first prop until none is left. This relies on the release running the destructor,
	// which removes the prop from the list; otherwise the loop would not end.
	while (ClientSidePropList.Count() > 0)
		ClientSidePropList[0]->ReleaseObject();
}

void RecreateClientSideProps()
{
	// Clearing first keeps the map's props from being doubled. Pieces and clones on the list go as
	// well.
	RemoveAllClientSideProps();
	if (cl_phys_props_enable.GetInt() != 0 && engine)
		MapEntity_ParseAllEntities(engine->GetMapEntitiesString());
}

const char *ParseClientSidePropEntity(const char *text)
{
	// Held until the function returns, so it covers the prop's whole setup.
	CModelCacheLock lock;
	char token[MAPKEY_MAXLENGTH];
	char classname[MAPKEY_MAXLENGTH];
	if (!MapEntity_ExtractValue(text, "classname", classname))
	{
		// Map text is outside input: the entity is reported and skipped.
		Warning("classname missing from entity!\n");
		return MapEntity_SkipToEntityEnd(text, token);
	}
	if (!strcmp(classname, kClientPropClassname))
	{
		C_PhysPropClientside *prop = new C_PhysPropClientside;
		CEntityMapData data(text);
		prop->ParseEntityKeys(&data);
		// A prop that passes needs no further owner here: it lives on through the list.
		if (!prop->Initialize())
			prop->ReleaseObject();
	}
	// Skips from the entity's start, not from where key parsing stopped, so a refused prop does
	// not upset the position in the text.
	return MapEntity_SkipToEntityEnd(text, token);
}

void MapEntity_ParseAllEntities(const char *text)
{
	char token[MAPKEY_MAXLENGTH];
	while (text)
	{
		bool quoted = false;
		const char *next = ParseMapToken(text, token, &quoted);
		if (!next)
			break;
		// The quoted flag lets a quoted brace be told from a real one. With a stray word before an
		// entity, the word is reported and the next token, the brace, starts the entity as usual.
		if (!IsMapBrace(token, quoted, '{'))
		{
			// Reported and skipped: the next entity may still be whole.
			Warning("MapEntity_ParseAllEntities: found %s when expecting {\n", token);
			text = next;
			continue;
		}
		text = ParseClientSidePropEntity(next);
	}
}
