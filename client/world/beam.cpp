/*
 * Ties a networked beam entity to the renderer: static receive tables describe how server values
 * land in C_Beam's fields, and a prediction table names the fields to compare. Received kind,
 * handles and attachment numbers are turned on demand into a start and an end point, and these
 * give the centre and the collision box. The box is refreshed when data arrives, when a start
 * entity is attached and, for beams with an attached end, in the frame update. Handles must be
 * stored before the box is worked out, since the end points are read through them. Drawing is just
 * a set of refusals followed by a hand-over to the beam renderer.
 */
#include "client/world/beam.h"

#include <algorithm>
#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/beams.h"
#include "client/game/zyrplayer.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/entity/movekinds.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define BEAM_OFFSET(field) static_cast<int>(offsetof(C_Beam, field))

// The speed arrives in tenths of the texture scroll rate.
void ReceiveBeamSpeedProxy(const ReceiveProxyData *data, void *, void *out)
{
	*static_cast<float *>(out) = data->m_Value.m_Float * 0.1f;
}

// Writes through the object pointer and not the output address, because the id has to go in
// through SetRaw.
void ReceiveBeamPredictableIdProxy(const ReceiveProxyData *data, void *object, void *)
{
	static_cast<C_Beam *>(object)->m_PredictableID.SetRaw(static_cast<uint32>(data->m_Value.m_Int));
}

// Static storage, since the class record keeps pointing at these tables. The main array must be at
// least as long as the run of p[n++] calls below.
ReceiveProp s_BeamPredictableIdProps[3];
ReceivePropTable s_BeamPredictableIdTable;
ReceiveProp s_BeamProps[28];
ReceivePropTable s_BeamTable;

// A static object whose constructor fills the tables. Statics in one source file initialise in
// order of definition, so the tables are complete before s_BeamClass below is built from them.
struct BeamTables
{
	BeamTables()
	{
		ReceiveProp *p = s_BeamPredictableIdProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropIntegerWithProxy(p[1], "m_PredictableID", BEAM_OFFSET(m_PredictableID), 4,
			ReceiveBeamPredictableIdProxy);
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bIsPlayerSimulated", BEAM_OFFSET(m_bIsPlayerSimulated));
		// Entry 0 is a placeholder, so the table starts at p + 1 and counts the two real entries.
		s_BeamPredictableIdTable.Setup(p + 1, 2, "DT_BeamPredictableId");

		p = s_BeamProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nBeamType", BEAM_OFFSET(m_nBeamType), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nBeamFlags", BEAM_OFFSET(m_nBeamFlags), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nNumBeamEnts", BEAM_OFFSET(m_nNumBeamEnts), 4);
		// The array members come in pairs: first a prop for element [0] with its offset and proxy,
		// then an array prop with the element count and stride. Keep the two adjacent and in this
		// order.
		MakeReceivePropIntegerWithProxy(p[n++], "m_hAttachEntity[0]", BEAM_OFFSET(m_hAttachEntity), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropArray(p[n++], C_Beam::kMaxAttachments, static_cast<int>(sizeof(CBaseHandle)),
			"m_hAttachEntity");
		MakeReceivePropIntegerDefault(p[n++], "m_nAttachIndex[0]", BEAM_OFFSET(m_nAttachIndex), 4);
		MakeReceivePropArray(p[n++], C_Beam::kMaxAttachments, static_cast<int>(sizeof(int)), "m_nAttachIndex");
		MakeReceivePropIntegerDefault(p[n++], "m_nHaloIndex", BEAM_OFFSET(m_nHaloIndex), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fHaloScale", BEAM_OFFSET(m_fHaloScale), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fWidth", BEAM_OFFSET(m_fWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fEndWidth", BEAM_OFFSET(m_fEndWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fFadeLength", BEAM_OFFSET(m_fFadeLength), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fAmplitude", BEAM_OFFSET(m_fAmplitude), 4);
		MakeReceivePropFloatDefault(p[n++], "m_fStartFrame", BEAM_OFFSET(m_fStartFrame), 4);
		// With the proxy, a received 35 is stored as 3.5.
		MakeReceivePropFloat(p[n++], "m_fSpeed", BEAM_OFFSET(m_fSpeed), 4, 0, ReceiveBeamSpeedProxy);
		MakeReceivePropFloatDefault(p[n++], "m_flFrameRate", BEAM_OFFSET(m_flFrameRate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flHDRColorScale", BEAM_OFFSET(m_flHDRColorScale), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_clrRender", BEAM_OFFSET(m_clrRender), 4);
		// The last argument is the field's size in bytes: 1 for the render effect and mode, 2 for
		// the model index further down. It has to match the member, or neighbouring fields would
		// be overwritten.
		MakeReceivePropIntegerDefault(p[n++], "m_nRenderFX", BEAM_OFFSET(m_nRenderFX), 1);
		MakeReceivePropIntegerDefault(p[n++], "m_nRenderMode", BEAM_OFFSET(m_nRenderMode), 1);
		MakeReceivePropFloatDefault(p[n++], "m_flFrame", BEAM_OFFSET(m_flFrame), 4);
		MakeReceivePropVector(p[n++], "m_vecEndPos", BEAM_OFFSET(m_vecEndPos), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerDefault(p[n++], "m_nModelIndex", BEAM_OFFSET(m_nModelIndex), 2);
		// The origin goes to the network copy, not to the origin used for drawing;
		// UpdateFrameEffects calls ApplyNetworkedPlacement afterwards.
		MakeReceivePropVector(p[n++], "m_vecOrigin", BEAM_OFFSET(m_vecNetworkOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithProxy(p[n++], "moveparent", BEAM_OFFSET(m_hNetworkMoveParent), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropTable(p[n++], "beampredictable_id", 0, 0, &s_BeamPredictableIdTable);
		// The 27 entries filled above leave n at 27, so 26 are handed over, again without the
		// placeholder.
		s_BeamTable.Setup(p + 1, n - 1, "DT_Beam");
	}
} s_BeamTables;

CClientClassRecord s_BeamClass("CBeam", CreateNetworkedEntityOf<C_Beam>, nullptr, &s_BeamTable);
CClassMapRegistration<C_Beam> s_BeamFactory("beam", "CBeam");

// Gives null for an invalid handle and also while there is no entity list, so callers need one
// null test.
C_BaseEntity *Resolve(const CBaseHandle &handle)
{
	return cl_entitylist && handle.IsValid() ? cl_entitylist->GetEntityFromHandle(handle) : nullptr;
}

// Widens an existing box. The caller must seed mins and maxs first, with a point or with an
// inside-out box.
void Grow(Vector &mins, Vector &maxs, const Vector &point)
{
	for (int i = 0; i < 3; ++i)
	{
		mins[i] = std::min(mins[i], point[i]);
		maxs[i] = std::max(maxs[i], point[i]);
	}
}

// Any kind other than 0 and 3 counts as following, including values outside the known kinds.
bool FollowsEntities(int kind)
{
	return kind != 0 && kind != 3;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Beam, s_BeamClass, s_BeamTable)

// Every field but the flags and the HDR colour scale is compared with what
// prediction made.
BEGIN_PREDICTION_DESC(C_Beam)
	DEFINE_PRED_FIELD(m_nBeamType, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nNumBeamEnts, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_hAttachEntity, FIELD_EHANDLE, C_Beam::kMaxAttachments, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY(m_nAttachIndex, FIELD_INTEGER, C_Beam::kMaxAttachments, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nHaloIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fHaloScale, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fWidth, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fEndWidth, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fFadeLength, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fAmplitude, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fStartFrame, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_fSpeed, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nRenderFX, FIELD_CHARACTER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nRenderMode, FIELD_CHARACTER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flFrameRate, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flFrame, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_clrRender, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecEndPos, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.125f),
	DEFINE_PRED_FIELD(m_nModelIndex, FIELD_SHORT, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
	DEFINE_PRED_FIELD_TOL(m_vecOrigin, FIELD_VECTOR, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE, 0.125f),
END_PREDICTION_DESC()

C_Beam::C_Beam() = default;

// The range test lets callers pass slot numbers derived from received data without reading outside
// the array.
C_BaseEntity *C_Beam::AttachedEntity(int slot) const
{
	if (slot < 0 || slot >= kMaxAttachments)
		return nullptr;
	return Resolve(m_hAttachEntity[slot]);
}

// The received count is clamped before it becomes an index: 0 gives slot 0, 3 gives slot 2 and 25
// gives slot 9.
int C_Beam::LastSlot() const
{
	return std::clamp(m_nNumBeamEnts, 1, kMaxAttachments) - 1;
}

// PrecacheAssets comes last because it may attach the owner, which sets the collision box of the
// beam prepared here.
void C_Beam::SpawnEntity()
{
	StoreMoveType(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetRenderModeValue(2);
	AddEffectFlags(EF_NOSHADOW | EF_NORECEIVESHADOW);
	PrecacheAssets();
}

// Loads nothing; its one effect is to attach the owner, if there is one.
void C_Beam::PrecacheAssets()
{
	if (C_BaseEntity *owner = OwnerEntity())
		AttachStartEntity(owner);
}

void C_Beam::SetBeamModel(const char *name)
{
	// A null name or an absent model interface gives index -1, which is still passed to
	// SetModelByNumber.
	const int index = modelinfoclient && name ? modelinfoclient->GetModelIndex(name) : -1;
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(index) : nullptr;
	if (model && modelinfoclient->GetModelType(model) != MODEL_TYPE_SPRITE)
		Msg("Setting CBeam to non-sprite model %s\n", name ? name : "NULL");
	SetModelByNumber(index);
}

// The result refers to a member or to the origin, and a later call may overwrite it, so callers
// that need both ends copy them.
const Vector &C_Beam::ComputeStartPoint()
{
	if (FollowsEntities(m_nBeamType))
	{
		if (C_BaseEntity *entity = AttachedEntity(0))
		{
			FindBeamEndpoint(entity, m_nAttachIndex[0], false, m_vecComputedStart);
			return m_vecComputedStart;
		}
	}
	return GetAbsoluteOrigin();
}

// Tries three sources in order: the last used slot's entity, then m_vecEndPos carried through the
// beam's own transform if it has a move parent, then m_vecEndPos as a world position.
const Vector &C_Beam::ComputeEndPoint()
{
	if (FollowsEntities(m_nBeamType))
	{
		const int last = LastSlot();
		if (C_BaseEntity *entity = AttachedEntity(last))
		{
			FindBeamEndpoint(entity, m_nAttachIndex[last], false, m_vecComputedEnd);
			return m_vecComputedEnd;
		}
	}
	if (GetMoveParentEntity())
	{
		// The matrix is refreshed first; otherwise the end point would be transformed by the
		// placement from before the parent last moved.
		RecomputeAbsoluteTransform();
		TransformPoint3x4(m_vecEndPos, m_rgflCoordinateFrame, m_vecComputedEnd);
		return m_vecComputedEnd;
	}
	return m_vecEndPos;
}

void C_Beam::ComputeBeamBounds(Vector &mins, Vector &maxs)
{
	switch (m_nBeamType)
	{
	case 1:
	case 2:
	case 4:
	case 5:
	{
		// Starts inside out, so the first point added sets both corners.
		mins.Init(99999.0f, 99999.0f, 99999.0f);
		maxs.Init(-99999.0f, -99999.0f, -99999.0f);
		Vector point(0.0f, 0.0f, 0.0f);
		const int count = std::min(m_nNumBeamEnts, static_cast<int>(kMaxAttachments));
		for (int i = 0; i < count; ++i)
		{
			C_BaseEntity *entity = AttachedEntity(i);
			if (!entity)
			{
				// An empty slot 0 or 1 is replaced by the computed start or end; an empty later
				// slot adds the last such point again.
				if (i == 0)
					point = ComputeStartPoint();
				else if (i == 1)
					point = ComputeEndPoint();
				Grow(mins, maxs, point);
			}
			else if (entity == this)
			{
				// A slot that names the beam itself collapses the box to the origin instead of
				// growing it, so the order of the slots matters.
				mins = maxs = GetAbsoluteOrigin();
			}
			else
			{
				Vector low, high;
				// An attached entity adds its whole drawn box, not just the attachment point, so
				// the beam's box covers wherever on the entity it ends.
				entity->GetDrawBoundsWorld(low, high);
				Grow(mins, maxs, low);
				Grow(mins, maxs, high);
			}
		}
		break;
	}
	default:
	{
		const Vector start = ComputeStartPoint();
		const Vector end = ComputeEndPoint();
		mins = start;
		maxs = start;
		Grow(mins, maxs, end);
		break;
	}
	}
	// Made relative for SetCollisionBox: a beam from x = 100, its origin, to x = 300 gets 0 to 200
	// on that axis.
	mins -= GetAbsoluteOrigin();
	maxs -= GetAbsoluteOrigin();
}

// Uses just the two end points. Unlike ComputeBeamBounds it looks at neither the middle slots nor
// the size of the attached entities.
void C_Beam::RelinkBounds()
{
	const Vector start = ComputeStartPoint();
	const Vector end = ComputeEndPoint();
	Vector mins = start, maxs = start;
	Grow(mins, maxs, end);
	CollisionProp()->SetCollisionBox(mins - GetAbsoluteOrigin(), maxs - GetAbsoluteOrigin());
}

const Vector &C_Beam::GetWorldCentre()
{
	const Vector start = ComputeStartPoint();
	const Vector end = ComputeEndPoint();
	// Kept in a member because the caller gets a reference; the next call overwrites it.
	m_vecCentre = (start + end) * 0.5f;
	return m_vecCentre;
}

// The base class runs first and its answer is dropped. A null predicted entity fails the cast, so
// its flags are not read.
bool C_Beam::OnPredictedEntityRemove(bool removing, C_BaseEntity *predicted)
{
	BaseClass::OnPredictedEntityRemove(removing, predicted);
	if (dynamic_cast<C_Beam *>(predicted) && (predicted->GetEngineFlags() & 0x1))
	{
		SetEngineFlags(GetEngineFlags() | 0x1);
		return false;
	}
	return true;
}

void C_Beam::AttachStartEntity(C_BaseEntity *entity)
{
	if (!entity)
		return;
	// Slot 0 has to be set before RelinkBounds, which finds the start point through it. The count
	// and kind stay as they were, so a beam of kind 0 or 3 still starts at its origin.
	m_hAttachEntity[0] = entity->GetRefEHandle();
	SetReferencedEntity(entity);
	RelinkBounds();
	entity->SetEngineFlags(entity->GetEngineFlags() | 0x80);
}

void C_Beam::UpdateFrameEffects()
{
	// Tests slots 0 and 1 alone; a beam with neither attached keeps the box it already has.
	if (WantsToBeDrawn() && (AttachedEntity(0) || AttachedEntity(1)))
	{
		Vector mins, maxs;
		ComputeBeamBounds(mins, maxs);
		CollisionProp()->SetCollisionBox(mins, maxs);
	}
	ApplyNetworkedPlacement(false);
}

// Handles are swapped before the box is computed, so the box already encloses the view model. The
// loop covers all ten slots, whatever the received count says.
void C_Beam::OnDataChanged(int /*updateType*/)
{
	// A beam the server starts at the local player's weapon starts at the
	// first-person weapon model instead.
	for (CBaseHandle &handle : m_hAttachEntity)
	{
		auto *weapon = dynamic_cast<C_BaseCombatWeapon *>(Resolve(handle));
		if (!weapon || !weapon->IsCarriedByLocalPlayer())
			continue;
		C_BaseEntity *owner = weapon->OwnerCharacter();
		if (!owner || !owner->IsPlayerClass())
			continue;
		// The cast relies on the IsPlayerClass test above. Without a view model the weapon stays
		// attached.
		if (C_BaseEntity *viewModel = static_cast<C_BasePlayer *>(owner)->ViewModel(0))
			handle = viewModel->GetRefEHandle();
	}
	Vector mins, maxs;
	ComputeBeamBounds(mins, maxs);
	CollisionProp()->SetCollisionBox(mins, maxs);
}

// Returns 0 on each path, even after the beam has been handed over for drawing.
int C_Beam::DrawModelNow(int /*flags*/)
{
	// Without a local player the cast gives null and the vision test is skipped.
	if (auto *local = dynamic_cast<C_ZYRPlayer *>(C_BasePlayer::LocalPlayer()))
	{
		if (local->m_iVision == 3 || local->m_iVision == 4)
			return 0;
	}
	if (!m_bReadyToDraw || (GetEngineFlags() & EFL_KILLME))
		return 0;
	// A beam fixed to a view model that is not being drawn would hang in empty space.
	if (ScreenshotInProgress || r_drawviewmodel.GetInt() == 0)
	{
		for (int i = 0; i < kMaxAttachments; ++i)
			if (dynamic_cast<C_BaseViewModel *>(AttachedEntity(i)))
				return 0;
	}
	if (g_pViewRenderBeams)
		g_pViewRenderBeams->DrawBeamEntity(this);
	return 0;
}
