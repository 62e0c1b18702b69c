// C_BaseAnimating's drawing: the model-render record handed to the engine's
// model renderer, with the lighting origin and offset; models that follow
// their parent's bones draw after it; the renderable's bounds and shadow.
#include "client/animation/baseanimating.h"
#include "client/animation/infolightingrelative.h"
#include "client/physics/ragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/input/input.h"
#include "client/player/baseplayer.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/modelcachelock.h"
#include "tier1/convar.h"

ConVar r_drawothermodels("r_drawothermodels", "1", FCVAR_CHEAT, "0=Off, 1=Normal, 2=Wireframe");
// Collision models drawn as wireframes over the models (a ragdoll's elements).
ConVar vcollide_wireframe("vcollide_wireframe", "0", FCVAR_CHEAT);

namespace
{
// Shadow kinds of a renderable.
const int SHADOW_NONE = 0;
const int SHADOW_RENDER_TO_TEXTURE = 2;
const int SHADOW_RENDER_TO_TEXTURE_DYNAMIC = 3;
// Effect bit of items that blink.
const int EF_ITEM_BLINK = 0x100;

// Whether this view shows the local player's own model (a third-person
// camera, the player's or a tool's).
bool LocalPlayerDrawnInView()
{
	return C_BasePlayer::ShouldDrawLocalPlayer();
}
} // namespace

int C_BaseAnimating::DrawModel(int flags)
{
	if (!m_bReadyToDraw)
		return 0;
	int drawn = 0;
	if (r_drawothermodels.GetInt() != 0)
	{
		CModelCacheLock lock;
		const int extra = r_drawothermodels.GetInt() == 2 ? STUDIO_WIREFRAME : 0;
		CreateModelInstanceHandle();
		if (IsBoneMergedToParent())
		{
			// A follower draws only when its parent does.
			C_BaseAnimating *followed = FindFollowedEntity();
			if (followed && followed->DrawModel(LocalPlayerDrawnInView() ? STUDIO_RENDER : 0))
				drawn = RenderStudioModel(extra | STUDIO_RENDER);
		}
		else
			drawn = RenderStudioModel(flags | extra);
	}
	if (!(flags & STUDIO_SKIP_MOTION_VISION))
		DrawDebugBoxes();
	return drawn;
}

int C_BaseAnimating::RenderStudioModel(int flags)
{
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient || !modelrender)
		return 0;
	if (modelinfoclient->GetModelType(model) != MODEL_TYPE_STUDIO)
		return C_BaseEntity::DrawModelNow(flags);
	if (!StudioHeader())
		return 0;
	if (m_fEffects & EF_ITEM_BLINK)
		flags |= STUDIO_ITEM_BLINK;

	ModelRenderInfo info = {};
	info.flags = flags;
	info.pRenderable = this;
	info.instance = GetModelInstanceHandle();
	info.entity_index = m_nEntityIndex;
	info.pModel = model;
	info.origin = GetDrawOrigin();
	info.angles = GetDrawAngles();
	info.skin = m_nSkin;
	info.body = m_nBody;
	info.hitboxset = m_nHitboxSet;
	Matrix3x4 lightingOffset;
	C_InfoLightingRelative *relative = dynamic_cast<C_InfoLightingRelative *>(ResolveClientHandle(m_hLightingOriginRelative));
	if (relative)
	{
		relative->GetLightingOffsetMatrix(lightingOffset);
		info.pLightingOffset = &lightingOffset;
	}
	Vector lightingOrigin;
	if (C_BaseEntity *lighting = ResolveClientHandle(m_hLightingOrigin))
	{
		lightingOrigin = lighting->GetAbsoluteOrigin();
		info.pLightingOrigin = &lightingOrigin;
	}
	const int drawn = modelrender->DrawModel(info);
	if (vcollide_wireframe.GetInt() && IsRagdolled())
		m_pRagdoll->DrawCollisionWireframe();
	return drawn;
}

void C_BaseAnimating::GetDrawBounds(Vector &mins, Vector &maxs)
{
	if (IsRagdolled())
	{
		m_pRagdoll->CurrentBounds(mins, maxs);
		return;
	}
	StudioModelHeader *model = StudioHeader();
	if (!model || !model->HasVirtualModelReady() || m_nSequence == -1)
	{
		mins.Init(0.0f, 0.0f, 0.0f);
		maxs.Init(0.0f, 0.0f, 0.0f);
		return;
	}
	const ::StudioHeader *header = model->Header();
	const Vector zero(0.0f, 0.0f, 0.0f);
	if (header->m_vecViewBBMin != zero || header->m_vecViewBBMax != zero)
	{
		mins = header->m_vecViewBBMin;
		maxs = header->m_vecViewBBMax;
	}
	else
	{
		mins = header->m_vecHullMin;
		maxs = header->m_vecHullMax;
	}
	Vector sequenceMins, sequenceMaxs;
	if (SequenceBoundingBox(model, m_nSequence, sequenceMins, sequenceMaxs))
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = sequenceMins[axis] < mins[axis] ? sequenceMins[axis] : mins[axis];
			maxs[axis] = sequenceMaxs[axis] > maxs[axis] ? sequenceMaxs[axis] : maxs[axis];
		}
	}
}

int C_BaseAnimating::GetShadowKind()
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !model->HasVirtualModelReady() || (m_fEffects & (EF_NOSHADOW | EF_NODRAW)))
		return SHADOW_NONE;
	if (model->SequenceCount() == 0 || IsRagdolled())
		return SHADOW_RENDER_TO_TEXTURE;
	if (model->PoseParameterCount() > 0)
		return SHADOW_RENDER_TO_TEXTURE_DYNAMIC;
	if (model->BoneControllerCount() == 0 && model->Header()->m_nIKChainCount == 0)
		return SHADOW_RENDER_TO_TEXTURE;
	return SHADOW_RENDER_TO_TEXTURE_DYNAMIC;
}
