/*
 * Lets map logic change the texture frame of named entities, and reports when a player steps on or
 * off one chosen surface. Surface triggers keep themselves in a file-wide list of handles, joined
 * in SpawnEntity or AfterRestore and left in the destructor. SetPlayerSurface walks that list and
 * passes the material to each trigger, which records a relevant change and schedules a think for
 * the current time. The output fires from that think, not from within the SetPlayerSurface call.
 */
#include "server/effects/texturetoggle.h"

#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "tier0/dbg.h"
#include "tier1/utlvector.h"

REGISTER_ENTITY_FACTORY(env_texturetoggle, CTextureToggle);
REGISTER_ENTITY_FACTORY(env_player_surface_trigger, CEnvPlayerSurfaceTrigger);

namespace
{
// Every surface trigger of the level, by handle.
CUtlVector<CBaseHandle> s_SurfaceTriggers;
} // namespace

// ---------------------------------------------------------------------------
// env_texturetoggle.

BEGIN_DATADESC(CTextureToggle)
	DEFINE_INPUTFUNC(FIELD_VOID, "IncrementTextureIndex", InputIncrementBrushTexIndex),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetTextureIndex", InputSetBrushTexIndex),
END_DATADESC()

void CTextureToggle::InputIncrementBrushTexIndex(inputdata_t &)
{
	if (!m_target || !*m_target)
		return;
	// Each search resumes after the entity found last, so all entities sharing the name advance,
	// each from its own current frame.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target); entity;
		 entity = gEntList.FindEntityNamed(entity, m_target))
		entity->StoreTextureFrameIndex(static_cast<uint8>(entity->m_iTextureFrameIndex + 1));
}

void CTextureToggle::InputSetBrushTexIndex(inputdata_t &data)
{
	if (!m_target || !*m_target)
		return;
	// A value that did not arrive as an integer selects frame 0.
	const int value = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target); entity;
		 entity = gEntList.FindEntityNamed(entity, m_target))
		entity->StoreTextureFrameIndex(static_cast<uint8>(value & 0xFF));
}

// ---------------------------------------------------------------------------
// env_player_surface_trigger.

BEGIN_DATADESC(CEnvPlayerSurfaceTrigger)
	DEFINE_KEYFIELD(m_iTargetGameMaterial, FIELD_INTEGER, "gamematerial"),
	DEFINE_FIELD(m_iCurrentGameMaterial, FIELD_INTEGER),
	DEFINE_FIELD(m_bDisabled, FIELD_BOOLEAN),
	DEFINE_FUNCTION(UpdateMaterialThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_OUTPUT(m_OnSurfaceChangedToTarget, "OnSurfaceChangedToTarget"),
	DEFINE_OUTPUT(m_OnSurfaceChangedFromTarget, "OnSurfaceChangedFromTarget"),
END_DATADESC()

CEnvPlayerSurfaceTrigger::~CEnvPlayerSurfaceTrigger()
{
	s_SurfaceTriggers.FindAndRemove(GetEntityHandle());
}

void CEnvPlayerSurfaceTrigger::JoinList()
{
	// A second entry for the same trigger would make SetPlayerSurface report each step to it
	// twice.
	if (!s_SurfaceTriggers.HasElement(GetEntityHandle()))
		s_SurfaceTriggers.AddToTail(GetEntityHandle());
}

void CEnvPlayerSurfaceTrigger::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetMoveKind(MOVETYPE_NONE);
	m_iCurrentGameMaterial = 0;
	m_bDisabled = false;
	JoinList();
}

void CEnvPlayerSurfaceTrigger::AfterRestore()
{
	// The list is not among the saved fields, so a restored trigger has to join it again.
	BaseClass::AfterRestore();
	JoinList();
}

void CEnvPlayerSurfaceTrigger::PlayerSurfaceChanged(CBaseEntity *, char material)
{
	// Steps made while disabled are not recorded, and enabling does not catch up on them.
	if (m_bDisabled || material == static_cast<char>(m_iCurrentGameMaterial))
		return;
	// Only moves onto or off the target surface count.
	const char target = static_cast<char>(m_iTargetGameMaterial);
	// With target 67 and current 0, a step onto 87 is ignored and current stays 0. A step onto 67
	// is recorded, and so is the next one onto 87. The current material is therefore the last
	// relevant one, not necessarily the one underfoot.
	if (material != target && static_cast<char>(m_iCurrentGameMaterial) != target)
		return;
	DevMsg(2, "Player changed material to %d (was %d)\n", material, m_iCurrentGameMaterial);
	m_iCurrentGameMaterial = material;
	SetThinkContext(static_cast<BASEPTR>(&CEnvPlayerSurfaceTrigger::UpdateMaterialThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CEnvPlayerSurfaceTrigger::UpdateMaterialThink()
{
	if (m_iCurrentGameMaterial == m_iTargetGameMaterial)
		m_OnSurfaceChangedToTarget.FireWithoutValue(nullptr, this);
	else
		m_OnSurfaceChangedFromTarget.FireWithoutValue(nullptr, this);
}

void CEnvPlayerSurfaceTrigger::InputDisable(inputdata_t &)
{
	m_bDisabled = true;
}

void CEnvPlayerSurfaceTrigger::InputEnable(inputdata_t &)
{
	m_bDisabled = false;
}

void SetPlayerSurface(CBaseEntity *player, char material)
{
	if (material == 0)
		return;
	for (int i = 0; i < s_SurfaceTriggers.Count(); ++i)
	{
		const CHandle<CBaseEntity> handle(s_SurfaceTriggers[i]);
		// The cast gives null for a handle that no longer leads to a surface trigger, and that
		// entry is skipped.
		if (CEnvPlayerSurfaceTrigger *trigger = dynamic_cast<CEnvPlayerSurfaceTrigger *>(handle.Get()))
			trigger->PlayerSurfaceChanged(player, material);
	}
}
