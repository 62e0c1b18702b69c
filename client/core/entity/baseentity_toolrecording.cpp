// C_BaseEntity's part of a tools recording: the base state record.
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/toolrecordingstate.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "tier0/vprof.h"
#include "tier1/keyvalues.h"

// Fills the base state record from the entity's current model, owner, effects, visibility and draw
// position, with fallbacks for a missing model, owner or globals, and puts its address in the
// message. The record is static, so the next call for any entity overwrites what an earlier
// message points to.
void C_BaseEntity::GetToolRecordingState(KeyValues *message)
{
	CVProfScope scope("C_BaseEntity::GetToolRecordingState", 0, "Tools");
	static BaseEntityRecordingState s_State;
	C_BaseEntity *owner = OwnerEntity();
	s_State.m_flTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	s_State.m_pModelName = modelinfoclient && m_pModel ? modelinfoclient->GetModelName(m_pModel) : "";
	s_State.m_nOwner = owner ? owner->GetEntityIndex() : 0;
	s_State.m_fEffects = m_fEffects;
	s_State.m_bVisible = WantsToBeDrawn();
	s_State.m_vecRenderOrigin = GetDrawOrigin();
	s_State.m_vecRenderAngles = GetDrawAngles();
	message->WritePointer("baseentity", &s_State);
}
