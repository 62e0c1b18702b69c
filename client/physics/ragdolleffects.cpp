/*
 * Carries a fire or a dissolve over from an entity to the client ragdoll that takes its place. The
 * two copying functions resolve the source's m_hEffectEntity and cast it to learn which effect is
 * running, keep its settings on the ragdoll and hand them to the matching builder. A builder makes
 * a client-only entity, attaches it, gives it a created update and then writes settings over what
 * that update left. When the effect entity cannot be initialised, a builder returns null before it
 * has changed the model.
 */
#include "client/physics/ragdolleffects.h"

#include "client/animation/clientragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/world/entitydissolve.h"
#include "client/world/entityflame.h"
#include "client/world/firesmoke.h"
#include "engine/edict.h"
#include "game_shared/entity/dissolvetypes.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"

namespace
{
constexpr float kFlameThinkDelay = 7.0f;
// Settings of a flame element the source's flame lacks.
constexpr float kDefaultScaleEnd = 0.2f;
constexpr float kDefaultScaleTimeStart = 1.0f;
constexpr float kDefaultScaleTimeEnd = 2.0f;
} // namespace

C_EntityFlame *IgniteRagdollFlame(C_BaseAnimating *model, const float *scaleEnd, const float *scaleTimeStart,
	const float *scaleTimeEnd)
{
	if (!model)
		return nullptr;
	C_EntityFlame *flame = new C_EntityFlame;
	if (!flame->InitClientSideEntity(nullptr, RENDER_GROUP_TRANSLUCENT_ENTITY))
	{
		// The entity is already allocated here, so a failed start has to give it back through
		// ReleaseObject.
		flame->ReleaseObject();
		return nullptr;
	}
	flame->AddEffectFlags(EF_NODRAW);
	model->AddEntityFlags(FL_ONFIRE);
	flame->AttachToParent(model, -1);
	flame->m_hEntAttached = model->GetEntityHandle();
	flame->m_bUseHitboxes = true;
	flame->m_bClientCreated = true;
	// The parent, hit-box mode and client-created mark are set before this update so that it finds
	// them; the fires are read only after it.
	flame->OnDataChanged(DATA_UPDATE_CREATED);
	flame->SetAbsoluteOrigin(model->GetAbsoluteOrigin());
	CPASAttenuationFilter filter(model, 1.0f);
	C_BaseEntity::EmitSound(filter, model->GetEntityIndex(), "General.BurningFlesh", nullptr, 0.0f, nullptr);
	// Each hit-box fire takes up the burning the source's fire was at.
	for (int k = 0; k < C_EntityFlame::NUM_HITBOX_FIRES; ++k)
	{
		// A slot may be empty, while the three arrays are indexed by the same k and must hold
		// NUM_HITBOX_FIRES values.
		if (C_FireSmoke *fire = flame->m_pHitboxFires[k])
		{
			fire->m_flScaleTo = scaleEnd[k];
			fire->m_flScaleTimeFrom = scaleTimeStart[k];
			fire->m_flScaleTimeTo = scaleTimeEnd[k];
		}
	}
	flame->ScheduleClientThink(Now() + kFlameThinkDelay);
	return flame;
}

void CopyFlameToRagdoll(C_ClientRagdoll *ragdoll, C_BaseEntity *source)
{
	if (!ragdoll || !source)
		return;
	// The cast gives null for a handle that resolves to nothing and for an effect of another kind,
	// such as a dissolve; the ragdoll then stays as it was.
	C_EntityFlame *sourceFlame = dynamic_cast<C_EntityFlame *>(ResolveClientHandle(source->m_hEffectEntity));
	if (!sourceFlame)
		return;
	for (int k = 0; k < C_EntityFlame::NUM_HITBOX_FIRES; ++k)
	{
		const C_FireSmoke *fire = sourceFlame->m_pHitboxFires[k];
		ragdoll->m_flScaleEnd[k] = fire ? fire->m_flScaleTo : kDefaultScaleEnd;
		ragdoll->m_flScaleTimeStart[k] = fire ? fire->m_flScaleTimeFrom : kDefaultScaleTimeStart;
		ragdoll->m_flScaleTimeEnd[k] = fire ? fire->m_flScaleTimeTo : kDefaultScaleTimeEnd;
	}
	// IgniteRagdollFlame does not set the model's effect handle, so it is set here;
	// CreateRagdollDissolve does that itself.
	if (C_EntityFlame *flame =
			IgniteRagdollFlame(ragdoll, ragdoll->m_flScaleEnd, ragdoll->m_flScaleTimeStart, ragdoll->m_flScaleTimeEnd))
		ragdoll->m_hEffectEntity = flame->GetEntityHandle();
}

C_EntityDissolve *CreateRagdollDissolve(C_BaseAnimating *ragdoll, float startTime)
{
	if (!ragdoll)
		return nullptr;
	C_EntityDissolve *dissolve = new C_EntityDissolve;
	if (!dissolve->InitClientSideEntity("sprites/blueglow1.vmt", RENDER_GROUP_TRANSLUCENT_ENTITY))
	{
		dissolve->ReleaseObject();
		return nullptr;
	}
	dissolve->AddEffectFlags(EF_NODRAW);
	dissolve->m_bServerOwned = false;
	ragdoll->AddEntityFlags(FL_DISSOLVING);
	dissolve->AttachToParent(ragdoll, -1);
	dissolve->OnDataChanged(DATA_UPDATE_CREATED);
	dissolve->SetAbsoluteOrigin(ragdoll->GetAbsoluteOrigin());
	dissolve->m_flStartTime = startTime;
	// The model's fade of 0.1 from 1.9 ends at 2.0, where the effect's own zero-length fade-out
	// stands.
	dissolve->m_flFadeOutStart = 2.0f;
	dissolve->m_flFadeOutLength = 0.0f;
	dissolve->m_flFadeOutModelStart = 1.9f;
	dissolve->m_flFadeOutModelLength = 0.1f;
	dissolve->m_flFadeInStart = 0.0f;
	dissolve->m_flFadeInLength = 1.0f;
	dissolve->m_nDissolveType = ENTITY_DISSOLVE_NORMAL;
	ragdoll->m_hEffectEntity = dissolve->GetEntityHandle();
	return dissolve;
}

void CopyDissolveToRagdoll(C_ClientRagdoll *ragdoll, C_BaseEntity *source)
{
	if (!ragdoll || !source)
		return;
	C_EntityDissolve *sourceDissolve = dynamic_cast<C_EntityDissolve *>(ResolveClientHandle(source->m_hEffectEntity));
	if (!sourceDissolve)
		return;
	// Taking the source's start time lets a dissolve that is one second old go on from there
	// instead of beginning again.
	ragdoll->m_flEffectTime = sourceDissolve->m_flStartTime;
	C_EntityDissolve *dissolve = CreateRagdollDissolve(ragdoll, ragdoll->m_flEffectTime);
	if (!dissolve)
		return;
	// These replace defaults CreateRagdollDissolve has just written, the type among them, so they
	// have to come after it.
	dissolve->m_nRenderMode = sourceDissolve->m_nRenderMode;
	dissolve->m_nRenderFX = sourceDissolve->m_nRenderFX;
	dissolve->m_clrRender = 0xFFFFFFFFu;
	dissolve->m_vDissolverOrigin = sourceDissolve->m_vDissolverOrigin;
	dissolve->m_nDissolveType = sourceDissolve->m_nDissolveType;
	// Reached only once the ragdoll has its dissolve; after a failure above, the source stays
	// visible.
	source->SetRenderAlpha(0);
	// For this kind the model fades from 0.1 to 0.15 and the effect goes at 0.2; other kinds keep
	// the builder's slower timing.
	if (dissolve->m_nDissolveType == ENTITY_DISSOLVE_CORE)
	{
		dissolve->m_nMagnitude = sourceDissolve->m_nMagnitude;
		dissolve->m_flFadeOutStart = 0.2f;
		dissolve->m_flFadeOutModelStart = 0.1f;
		dissolve->m_flFadeOutModelLength = 0.05f;
		dissolve->m_flFadeInLength = 0.1f;
	}
}
