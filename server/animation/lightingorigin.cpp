// Lighting origins: clients light a studio model from a named entity's
// origin, or relative to a landmark through an info_lighting_relative. The
// server resolves the names, networks the handles and sends the entities
// named to every client that receives the model.
#include "server/animation/baseanimating.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "tier0/dbg.h"

#include "engine/checktransmitinfo.h"
#include "game_shared/core/gamestringpool.h"

namespace
{
// An input's text: a string value as it is, any other value as text; an
// empty text means none.
const char *InputText(const inputdata_t &data)
{
	const char *text = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	return text && *text ? text : nullptr;
}
} // namespace

// Compares the handle's live entity with the new one first, so setting the same entity again sends
// nothing. The change note comes before the write, as it does in AssignLightingOrigin.
void CBaseAnimating::AssignLightingOriginRelative(CBaseEntity *entity)
{
	if (m_hLightingOriginRelative.Get() == entity)
		return;
	NoteNetworkVarChanged(&m_hLightingOriginRelative);
	m_hLightingOriginRelative = entity;
}

void CBaseAnimating::AssignLightingOrigin(CBaseEntity *entity)
{
	if (m_hLightingOrigin.Get() == entity)
		return;
	NoteNetworkVarChanged(&m_hLightingOrigin);
	m_hLightingOrigin = entity;
}

// Null clears both the handle and the name. A name that finds nothing, or finds an entity of the
// wrong class, only warns: the earlier handle and name stay in force together.
void CBaseAnimating::SetLightingOriginRelative(const char *name)
{
	if (!name)
	{
		AssignLightingOriginRelative(nullptr);
		// The name goes with the handle; were it kept, ActivateOnLevelStart would look it up and
		// bring the entity back.
		m_iszLightingOriginRelative = nullptr;
		return;
	}
	CBaseEntity *found = gEntList.FindEntityNamed(nullptr, name);
	if (!found)
	{
		DevWarning("%s: Could not find info_lighting_relative '%s'!\n", GetClassname(), name);
		return;
	}
	// The landmark is a member of CInfoLightingRelative, so an entity of another class has nothing
	// to light relative to and is refused.
	if (!dynamic_cast<CInfoLightingRelative *>(found))
	{
		DevWarning("%s: Specified entity '%s' must be a info_lighting_relative!\n", found->GetClassname(),
			found->GetEntityName());
		return;
	}
	AssignLightingOriginRelative(found);
	m_iszLightingOriginRelative = MakePooledString(name);
}

// Follows the same steps as SetLightingOriginRelative, but takes an entity of any class, since
// only its origin is needed.
void CBaseAnimating::SetLightingOrigin(const char *name)
{
	if (!name)
	{
		AssignLightingOrigin(nullptr);
		m_iszLightingOrigin = nullptr;
		return;
	}
	CBaseEntity *found = gEntList.FindEntityNamed(nullptr, name);
	if (!found)
	{
		DevWarning("%s: Could not find lighting origin entity named '%s'!\n", GetClassname(), name);
		return;
	}
	AssignLightingOrigin(found);
	m_iszLightingOrigin = MakePooledString(name);
}

void CBaseAnimating::InputSetLightingOriginRelative(inputdata_t &data)
{
	SetLightingOriginRelative(InputText(data));
}

void CBaseAnimating::InputSetLightingOrigin(inputdata_t &data)
{
	SetLightingOrigin(InputText(data));
}

// The names are resolved here and not at spawn, because the entity named may spawn after this one.
// A name never set is null and takes the clearing path without a warning.
void CBaseAnimating::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	SetLightingOrigin(m_iszLightingOrigin);
	SetLightingOriginRelative(m_iszLightingOriginRelative);
}

void CBaseAnimating::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// A model whose bit is already set for this client is done, so its lighting entities are not
	// walked a second time. The index is tested against the edict range before it is used as a bit
	// number.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	// Most entities have neither: their empty handles are not looked up.
	if (m_hLightingOrigin.IsValid())
	{
		// A handle can be valid and still give null, once its entity has been removed.
		if (CBaseEntity *origin = m_hLightingOrigin.Get())
			origin->MarkForTransmit(info, always);
	}
	if (m_hLightingOriginRelative.IsValid())
	{
		if (CBaseEntity *relative = m_hLightingOriginRelative.Get())
			relative->MarkForTransmit(info, always);
	}
}

// ---------------------------------------------------------------------------
// info_lighting_relative.

#define LIGHTING_RELATIVE_OFFSET(field) static_cast<int>(offsetof(CInfoLightingRelative, field))

BEGIN_SEND_TABLE(DT_InfoLightingRelative)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropEntityHandle("m_hLightingLandmark", LIGHTING_RELATIVE_OFFSET(m_hLightingLandmark), SPROP_NOSCALE, 4,
		SendProxyAnimatingHandle),
END_SEND_TABLE(DT_InfoLightingRelative)

IMPLEMENT_SERVER_CLASS_RECORD(CInfoLightingRelative, DT_InfoLightingRelative)

CServerClassRecord *CInfoLightingRelative::GetNetworkClass()
{
	return &g_CInfoLightingRelative_ServerClass;
}

BEGIN_DATADESC(CInfoLightingRelative)
	DEFINE_KEYFIELD(m_strLightingLandmark, FIELD_STRING, "LightingLandmark"),
	DEFINE_FIELD(m_hLightingLandmark, FIELD_EHANDLE),
END_DATADESC()

REGISTER_ENTITY_FACTORY(info_lighting_relative, CInfoLightingRelative);

// Turns the landmark's name into the networked handle. Unlike CBaseAnimating::SetLightingOrigin, a
// failed search stores null, so no earlier landmark survives it.
void CInfoLightingRelative::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_strLightingLandmark || !*m_strLightingLandmark)
	{
		if (m_hLightingLandmark.Get())
			NoteNetworkVarChanged(&m_hLightingLandmark);
		m_hLightingLandmark = nullptr;
		return;
	}
	CBaseEntity *landmark = gEntList.FindEntityNamed(nullptr, m_strLightingLandmark);
	if (m_hLightingLandmark.Get() != landmark)
		NoteNetworkVarChanged(&m_hLightingLandmark);
	m_hLightingLandmark = landmark;
	if (landmark)
	{
		// The flag goes on before the refresh, so that the recomputed transmit state takes it into
		// account.
		landmark->AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
		landmark->RefreshTransmitState();
	}
	else
	{
		DevWarning("%s: Could not find lighting landmark '%s'!\n", GetClassname(), m_strLightingLandmark);
	}
}

int CInfoLightingRelative::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CInfoLightingRelative::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	// Whoever receives this entity also needs its landmark, or the client's handle would lead to
	// nothing.
	if (CBaseEntity *landmark = m_hLightingLandmark.Get())
	{
		// Worked out on each pass, so a parent gained or lost since activation counts: a landmark
		// with a move parent gets no flags, a free-standing one FL_EDICT_ALWAYS.
		landmark->SetEdictTransmitFlags(landmark->MoveParentEntity() ? 0 : FL_EDICT_ALWAYS);
		// The qualified call bypasses virtual dispatch: a landmark that is itself a model or
		// another info_lighting_relative does not pull in the entities it names.
		landmark->CBaseEntity::MarkForTransmit(info, always);
	}
}
