// C_BaseAnimating's drawing: the model-render record handed to the engine's
// model renderer, with the lighting origin and offset; models that follow
// their parent's bones draw after it; the second pass that motion vision
// draws over every animated model; the collision debug wireframes; the
// renderable's bounds and shadow.
#include "client/animation/baseanimating.h"

#include <cmath>

#include "client/animation/infolightingrelative.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrvisionlooks.h"
#include "client/input/input.h"
#include "client/player/baseplayer.h"
#include "client/view/clientshadowmgr.h"
#include "engine/idebugoverlay.h"
#include "engine/imaterial.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "engine/ivmodelrender.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier0/vprof.h"

ConVar r_drawothermodels("r_drawothermodels", "1", FCVAR_CHEAT, "0=Off, 1=Normal, 2=Wireframe");
// Collision models drawn as wireframes over the models (a ragdoll's elements).
ConVar vcollide_wireframe("vcollide_wireframe", "0", FCVAR_CHEAT);

namespace
{
// The dynamic render-to-texture shadow kind.
const int SHADOW_RENDER_TO_TEXTURE_DYNAMIC = 3;
// How strongly a model's speed shows in the motion vision (one fifty-fifth
// per unit per second, at most 4).
const float kMotionPerSpeed = 0.018181818f;
const float kMotionMax = 4.0f;

// Whether this view shows the local player's own model (a third-person
// camera, the player's or a tool's).
bool LocalPlayerDrawnInView()
{
	return C_BasePlayer::ShouldDrawLocalPlayer();
}
} // namespace

int C_BaseAnimating::DrawModel(int flags)
{
	CVProfScope scope("C_BaseAnimating::DrawModel", 0, "Other Model Rendering");
	if (!m_bReadyToDraw)
		return 0;
	int drawn = DrawMainPass(flags);
	if (flags & STUDIO_SKIP_MOTION_VISION)
		return drawn;

	// Motion vision draws every animated model once more with its look,
	// brighter the faster the model moves.
	C_ZYRPlayer *local = C_ZYRPlayer::LocalZYRPlayer();
	if (local && local->m_iVision == ZYR_VISION_MOTION && SupportsPixelShaders20() && modelrender)
	{
		// Without the look the model keeps its plain draw (the base entity's
		// draw would only complain about a studio model).
		if (IMaterial *motion = FindVisionLookMaterial("dev/motion"))
		{
			Vector velocity;
			EstimateAbsoluteVelocity(velocity);
			const float intensity = std::fmin(velocity.Length() * kMotionPerSpeed, kMotionMax);
			motion->SetMaterialVarFlag(MATERIAL_VAR_ADDITIVE, true);
			Vector forward;
			AnglesToVectors(local->GetAbsoluteAngles(), &forward, nullptr, nullptr);
			SetVisionEyeVector(motion, forward, intensity);
			modelrender->ForcedMaterialOverride(motion);
			drawn = DrawMainPass(flags);
			modelrender->ForcedMaterialOverride(nullptr);
		}
	}
	DrawDebugBoxes();
	return drawn;
}

int C_BaseAnimating::DrawMainPass(int flags)
{
	if (r_drawothermodels.GetInt() == 0)
		return 0;
	CModelCacheLock lock;
	const int extra = r_drawothermodels.GetInt() == 2 ? STUDIO_WIREFRAME : 0;
	CreateModelInstanceHandle();
	if (!IsBoneMergedToParent())
		return RenderStudioModel(flags | extra);
	// A follower draws only when its parent does.
	C_BaseAnimating *followed = FindFollowedEntity();
	if (followed && followed->DrawModel(LocalPlayerDrawnInView() ? STUDIO_RENDER : 0))
		return RenderStudioModel(extra | STUDIO_RENDER);
	return 0;
}

void DrawSingleCollisionSolid(C_BaseEntity *entity, bool atPhysicsObject)
{
	if (!physcollision || !modelinfoclient)
		return;
	const PhysCollideSet *set = modelinfoclient->GetCollisionModelSet(entity->GetModelNumber());
	if (!set || (set->solidCount & 0x7FFF) != 1 || !set->solids[0])
		return;
	Matrix3x4 placement;
	AnglesOriginToMatrix3x4(entity->GetAbsoluteAngles(), entity->GetAbsoluteOrigin(), placement);
	physcollision->DrawCollideDebug(set->solids[0], placement, 0, 255, 255, 0);
	IPhysicsObject *object = atPhysicsObject ? entity->PhysicsObject() : nullptr;
	if (!object)
		return;
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	AnglesOriginToMatrix3x4(angles, origin, placement);
	physcollision->DrawCollideDebug(set->solids[0], placement, 255, 0, 0, 0);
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
	if (vcollide_wireframe.GetInt())
	{
		if (IsRagdolled())
			m_pRagdoll->DrawCollisionWireframe();
		else
			DrawSingleCollisionSolid(this, true);
	}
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

bool C_BaseAnimating::ReadsFrameBuffer()
{
	const EngineModel *model = GetModelPointer();
	return model && modelinfoclient && modelinfoclient->UsesFrameBufferTexture(model);
}

int C_BaseAnimating::GetShadowKind()
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !model->HasVirtualModelReady() || (m_fEffects & (EF_NOSHADOW | EF_NODRAW)))
		return SHADOWS_NONE;
	if (model->SequenceCount() == 0 || IsRagdolled())
		return SHADOWS_RENDER_TO_TEXTURE;
	if (model->PoseParameterCount() > 0)
		return SHADOW_RENDER_TO_TEXTURE_DYNAMIC;
	if (model->BoneControllerCount() == 0 && model->Header()->m_nIKChainCount == 0)
		return SHADOWS_RENDER_TO_TEXTURE;
	return SHADOW_RENDER_TO_TEXTURE_DYNAMIC;
}
