// C_BaseEntity: the leaf-system and shadow reports, the render colour, and
// the debug-box console commands.
#include <cstdlib>

#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "game/clientclass.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

// Keeps an entity's records with the leaf system, shadow manager and model renderer in step with
// its model, colour and effects. A model change drops the old model instance and ends in
// RefreshVisibility, which registers the entity in the group ChooseRenderGroup picks, or takes it
// out along with its shadow. ComputeBlendAmount turns the render effect and the time into a blend,
// then passes the result to the leaf system and the shadow. The three handles (render, shadow,
// model instance) each hold an invalid value while nothing is registered, and the methods test for
// that before acting. Console commands at the end switch debug boxes, which DrawModelNow draws
// after the model.
ConVar r_drawmodeldecals("r_drawmodeldecals", "1", 0);
// Nonzero shows the render box of every entity that reaches DrawDebugBoxes, whether or not its own
// box bit is set.
ConVar r_drawrenderboxes("r_drawrenderboxes", "0", FCVAR_CHEAT);

namespace
{
// Render modes and effects the base reads.
const int kRenderNormal = 0;
const int kRenderWorldGlow = 6;
const int kRenderNone = 10;
enum
{
	// These numbers are matched against m_nRenderFX, so their values must not shift. The implicit
	// run ends at 13, and 14 has no name here: like any value without a case, it takes the default
	// branch of ComputeBlendAmount.
	kRenderFxPulseSlow = 1,
	kRenderFxPulseFast,
	kRenderFxPulseSlowWide,
	kRenderFxPulseFastWide,
	kRenderFxFadeSlow,
	kRenderFxFadeFast,
	kRenderFxSolidSlow,
	kRenderFxSolidFast,
	kRenderFxStrobeSlow,
	kRenderFxStrobeFast,
	kRenderFxStrobeFaster,
	kRenderFxFlickerSlow,
	kRenderFxFlickerFast,
	kRenderFxDistort = 15,
	kRenderFxHologram = 16,
	kRenderFxPulseFastWider = 24,
};

// The shadow manager's creation flags of a render-to-texture shadow.
const int kShadowFlagsTexture = SHADOW_FLAGS_SHADOW | SHADOW_FLAGS_USE_RENDER_TO_TEXTURE;

// Null models and a missing modelinfoclient both give MODEL_TYPE_BAD. A caller that gets a brush
// or studio type back therefore knows that both pointers are set, and several methods below use
// them on that ground without testing again.
int ModelType(const EngineModel *model)
{
	return model && modelinfoclient ? modelinfoclient->GetModelType(model) : MODEL_TYPE_BAD;
}

int ClampByte(int value)
{
	return value < 0 ? 0 : (value > 255 ? 255 : value);
}
} // namespace

// ---------------------------------------------------------------------------
// The model.

void C_BaseEntity::SetModelByNumber(int modelIndex)
{
	// The index is stored even when SetModelPointer then finds the same pointer and returns early,
	// so two indices that share one model still leave the newer index here.
	m_nModelIndex = static_cast<short>(modelIndex);
	SetModelPointer(modelinfoclient ? modelinfoclient->GetModel(modelIndex) : nullptr);
}

void C_BaseEntity::SetModelPointer(const EngineModel *model)
{
	if (model == m_pModel)
		return;
	// The instance belongs to the old model, so it goes before the pointer changes. OnModelChanged
	// then sees the new model, and RefreshVisibility comes last because both WantsToBeDrawn and
	// the render group depend on m_pModel.
	DestroyModelInstance();
	m_pModel = model;
	OnModelChanged();
	RefreshVisibility();
}

bool C_BaseEntity::AssignModel(const char *modelPath)
{
	const int modelIndex = modelinfoclient && modelPath ? modelinfoclient->GetModelIndex(modelPath) : -1;
	// A failed lookup is not skipped: -1 goes through SetModelByNumber as well, so the earlier
	// index is replaced even when the answer is false.
	SetModelByNumber(modelIndex);
	return modelIndex != -1;
}

// ---------------------------------------------------------------------------
// Leaf system and shadows.

bool C_BaseEntity::WantsToBeDrawn()
{
	// Entity 0 is the world, which is not drawn as an entity of its own.
	return m_nRenderMode != kRenderNone && m_pModel && !(m_fEffects & EF_NODRAW) && m_nEntityIndex != 0;
}

bool C_BaseEntity::IsTranslucentModel()
{
	// Any render mode but the normal one counts as translucent, even when the model's own
	// materials are opaque.
	return (m_pModel && modelinfoclient && modelinfoclient->IsTranslucent(m_pModel)) || m_nRenderMode != kRenderNormal;
}

void C_BaseEntity::RefreshVisibility()
{
	// Dormancy as the networkable reports it: an entity the client made on
	// its own (index -1) is never dormant, whatever m_bDormant holds.
	if (WantsToBeDrawn() && !IsDormantNow() && m_bDrawingAllowed)
		EnterLeafSystem(ChooseRenderGroup());
	else
		LeaveLeafSystem();
}

void C_BaseEntity::AllowDrawing(bool allowed)
{
	m_bDrawingAllowed = allowed;
	RefreshVisibility();
}

// May be called again at any time: the first call registers the entity, and later ones change its
// group and mark it as moved, so it never holds two records at once.
void C_BaseEntity::EnterLeafSystem(int renderGroup)
{
	CClientLeafSystem *leaves = ClientLeafSystem();
	if (m_hRender == INVALID_LIST_HANDLE)
	{
		// The leaf system writes the handle into m_hRender (none when it
		// refuses the renderable).
		leaves->RegisterRenderable(this, renderGroup);
		// Must follow the registration, since m_hRender has no usable value before it.
		leaves->SetAlternateSorting(m_hRender, m_bAlternateSorting);
		return;
	}
	leaves->SetRenderableGroup(m_hRender, renderGroup);
	leaves->MarkRenderableMoved(m_hRender);
}

void C_BaseEntity::LeaveLeafSystem()
{
	if (m_hRender != INVALID_LIST_HANDLE)
	{
		ClientLeafSystem()->RemoveRenderableRecord(m_hRender);
		m_hRender = INVALID_LIST_HANDLE;
	}
	// Outside the test above, so a shadow is released even if the entity had no leaf-system
	// record.
	DestroyShadow();
}

void C_BaseEntity::DestroyShadow()
{
	if (m_ShadowHandle == INVALID_LIST_HANDLE)
		return;
	ClientShadowMgr()->DestroyShadow(m_ShadowHandle);
	m_ShadowHandle = INVALID_LIST_HANDLE;
}

int C_BaseEntity::ChooseRenderGroup()
{
	if (m_nRenderMode == kRenderNone)
		return RENDER_GROUP_OPAQUE_ENTITY;
	// Material proxies can change how translucent a model is, so this is worked out afresh before
	// the translucency questions below are asked.
	if (m_pModel && modelinfoclient && modelinfoclient->ModelHasMaterialProxy(m_pModel))
		modelinfoclient->RecomputeTranslucency(m_pModel);
	// A blend of 0 shows nothing and needs no sorting among translucent entities, so it goes to
	// the opaque group. Only a full 255 with an opaque model and normal mode is truly opaque: the
	// same entity at 254 falls through to the two-pass or translucent group.
	const int blend = GetBlendAmount();
	if (blend == 0)
		return RENDER_GROUP_OPAQUE_ENTITY;
	if (blend == 255 && !IsTranslucentModel())
		return ModelType(m_pModel) == MODEL_TYPE_BRUSH ? RENDER_GROUP_OPAQUE_BRUSH : RENDER_GROUP_OPAQUE_ENTITY;
	// Reached for every nonzero blend in this mode, because IsTranslucentModel is true for any
	// mode but normal.
	if (m_nRenderMode == kRenderWorldGlow)
		return RENDER_GROUP_OTHER;
	if (m_pModel && modelinfoclient && modelinfoclient->IsTranslucentTwoPass(m_pModel))
		return RENDER_GROUP_TWOPASS;
	return RENDER_GROUP_TRANSLUCENT_ENTITY;
}

int C_BaseEntity::GetShadowKind()
{
	if (m_fEffects & (EF_NOSHADOW | EF_NODRAW))
		return SHADOWS_NONE;
	// Studio models alone cast a shadow here. Brush models and entities without a model answer
	// SHADOWS_NONE, which makes RefreshShadow destroy any shadow they still hold.
	return ModelType(m_pModel) == MODEL_TYPE_STUDIO ? SHADOWS_RENDER_TO_TEXTURE : SHADOWS_NONE;
}

void C_BaseEntity::RefreshShadow()
{
	const int kind = GetShadowKind();
	if (kind == SHADOWS_NONE)
	{
		DestroyShadow();
		return;
	}
	// An existing shadow is kept as it is, with the flags it was created with. To apply other
	// flags, call DestroyShadow first.
	if (m_ShadowHandle != INVALID_LIST_HANDLE)
		return;
	int flags = kShadowFlagsTexture;
	if (kind == SHADOWS_SIMPLE)
		flags = SHADOW_FLAGS_SHADOW;
	if (kind == 3)
		flags |= SHADOW_FLAGS_ANIMATING_SOURCE;
	m_ShadowHandle = ClientShadowMgr()->CreateShadow(m_RefEHandle, flags);
}

// Works out the blend for the current time. The fade and solid effects move the stored alpha by
// one step per call, not by elapsed time, so calling this more often makes them run faster.
void C_BaseEntity::ComputeBlendAmount()
{
	// The entity index shifts the sine waves, so neighbouring entities with the same effect do not
	// pulse in step.
	const float phase = m_nEntityIndex * 363.0f;
	const float time = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	int alpha = static_cast<int>(m_clrRender >> 24);
	// Writes the top byte of the colour and leaves the other three alone. Effects that use it
	// carry their progress over to the next call, while the pulses swing around an alpha they do
	// not change.
	auto storeAlpha = [this](int value) {
		m_clrRender = (m_clrRender & 0x00FFFFFFu) | (static_cast<uint32>(value & 0xFF) << 24);
	};
	int blend;
	switch (m_nRenderFX)
	{
	case kRenderFxPulseSlow:
		// May leave the byte range: alpha 250 at the top of the wave gives 266, which ClampByte
		// later cuts to 255.
		blend = alpha + static_cast<int>(16.0f * std::sin(phase + 2.0f * time));
		break;
	case kRenderFxPulseFast:
		blend = alpha + static_cast<int>(16.0f * std::sin(phase + 8.0f * time));
		break;
	case kRenderFxPulseSlowWide:
		blend = alpha + static_cast<int>(64.0f * std::sin(phase + 2.0f * time));
		break;
	case kRenderFxPulseFastWide:
		blend = alpha + static_cast<int>(64.0f * std::sin(phase + 8.0f * time));
		break;
	case kRenderFxFadeSlow:
		if (alpha > 0)
			--alpha;
		storeAlpha(alpha);
		blend = alpha;
		break;
	case kRenderFxFadeFast:
		// Testing before subtracting keeps the alpha from passing below zero: 3 goes straight to
		// 0. The fast solid effect does the same at the top, where 252 goes to 255.
		alpha = alpha >= 4 ? alpha - 4 : 0;
		storeAlpha(alpha);
		blend = alpha;
		break;
	case kRenderFxSolidSlow:
		if (alpha < 255)
			++alpha;
		storeAlpha(alpha);
		blend = alpha;
		break;
	case kRenderFxSolidFast:
		alpha = alpha >= 252 ? 255 : alpha + 4;
		storeAlpha(alpha);
		blend = alpha;
		break;
	case kRenderFxStrobeSlow:
	case kRenderFxStrobeFast:
	case kRenderFxStrobeFaster:
	{
		const float speed = m_nRenderFX == kRenderFxStrobeSlow ? 4.0f : (m_nRenderFX == kRenderFxStrobeFast ? 16.0f : 36.0f);
		// The cast truncates towards zero, so the entity vanishes only once the product reaches
		// -1. A sine of -0.04 gives -0.8, which becomes 0 and still shows the entity; -0.05 or so
		// is the turning point.
		blend = static_cast<int>(20.0f * std::sin(phase + speed * time)) < 0 ? 0 : alpha;
		break;
	}
	case kRenderFxFlickerSlow:
		// The first sine is shifted by the entity index and the second is not, so the sum is
		// uneven and differs between entities.
		blend = static_cast<int>(20.0f * (std::sin(phase + 17.0f * time) + std::sin(2.0f * time))) < 0 ? 0 : alpha;
		break;
	case kRenderFxFlickerFast:
		blend = static_cast<int>(20.0f * (std::sin(phase + 23.0f * time) + std::sin(16.0f * time))) < 0 ? 0 : alpha;
		break;
	case kRenderFxDistort:
	case kRenderFxHologram:
	{
		// Stays at 1 for the distort effect, which is therefore neither hidden nor faded by range.
		// For the hologram it becomes the depth along the view direction, zero or less when the
		// entity is not in front of the view.
		float distance = 1.0f;
		if (m_nRenderFX == kRenderFxHologram)
			distance = DotProduct(GetAbsoluteOrigin() - PrimaryViewOrigin(), PrimaryViewForward());
		if (distance <= 0.0f)
		{
			blend = 0;
			break;
		}
		// Overwrites the alpha the entity had; 180 stays in the colour after the effect ends.
		storeAlpha(180);
		alpha = 180;
		// Full strength up to 100 units, then down in a straight line to nothing at 500: at 300
		// the factor is 0.5, about 90. Farther out the value turns negative, and the clamp after
		// the switch brings it back to 0.
		blend = distance <= 100.0f ? alpha : static_cast<int>((1.0f - (distance - 100.0f) * 0.0025f) * alpha);
		blend += random_stream ? random_stream->RandomInt(-32, 31) : RandomInt(-32, 31);
		break;
	}
	case kRenderFxPulseFastWider:
		// Takes no account of the entity's alpha: the blend swings over the whole range from 0 to
		// 255.
		blend = static_cast<int>(255.0f * std::fabs(std::sin(phase + 12.0f * time)));
		break;
	default:
		// In normal mode the stored alpha has no effect, and the entity counts as fully opaque.
		blend = m_nRenderMode != kRenderNormal ? alpha : 255;
		break;
	}
	blend = ClampByte(blend);
	// Scales the blend by the fade, with 255 meaning no fade. The added half rounds to nearest:
	// fade 128 and blend 200 give 100.39, plus 0.5 is 100.89, stored as 100.
	const int fade = GetFadeAlpha();
	if (fade != 255)
		blend = ClampByte(static_cast<int>((fade / 255.0f) * (blend / 255.0f) * 255.0f + 0.5f));
	// Stored before the group is chosen again, because ChooseRenderGroup decides by the blend
	// amount. The shadow gets the complement: a blend of 255 gives bias 0, a blend of 55 gives
	// 200.
	m_nRenderFXBlend = static_cast<unsigned char>(blend);
	if (m_hRender != INVALID_LIST_HANDLE)
		ClientLeafSystem()->SetRenderableGroup(m_hRender, ChooseRenderGroup());
	if (m_ShadowHandle != INVALID_LIST_HANDLE)
		ClientShadowMgr()->SetFalloffBias(m_ShadowHandle, static_cast<unsigned char>(255 - blend));
}

bool C_BaseEntity::AcceptsProjectedTextures(int flags)
{
	if (m_fEffects & EF_NODRAW)
		return false;
	// With this bit set, a normal-mode entity accepts whatever its alpha, and others need an alpha
	// above 0. Neither EF_NORECEIVESHADOW nor the model type is consulted on this path.
	if (flags & 0x1)
		return m_nRenderMode == kRenderNormal || (m_clrRender >> 24) != 0;
	return !(m_fEffects & EF_NORECEIVESHADOW) && ModelType(m_pModel) != MODEL_TYPE_STUDIO;
}

void C_BaseEntity::GetDrawBounds(Vector &mins, Vector &maxs)
{
	const int type = ModelType(m_pModel);
	if (type == MODEL_TYPE_STUDIO || type == MODEL_TYPE_BRUSH)
	{
		// Needs no null test: ModelType gives these two types only when the model and
		// modelinfoclient both exist.
		modelinfoclient->GetModelRenderBounds(m_pModel, mins, maxs);
		return;
	}
	// When both frames are turned the same way, the collision box can serve unchanged and the
	// matrix work below is spared.
	if (m_Collision.CollisionAngles() == GetAbsoluteAngles())
	{
		mins = m_Collision.BoxMins();
		maxs = m_Collision.BoxMaxs();
		return;
	}
	if (m_Collision.BoundingRadius() != 0.0f)
	{
		// The collision box turned into the render frame.
		Matrix3x4 collisionToRender;
		Matrix3x4 worldToRender;
		// The rigid inverse is right only for a matrix of rotation and translation, without scale.
		// In the product a point passes through CollisionToWorld first and worldToRender second.
		InvertRigidMatrix3x4(GetRenderToWorldMatrix(), worldToRender);
		ConcatMatrix3x4(worldToRender, m_Collision.CollisionToWorld(), collisionToRender);
		TransformBoxByMatrix3x4(collisionToRender, m_Collision.BoxMins(), m_Collision.BoxMaxs(), mins, maxs);
		return;
	}
	mins.Init();
	maxs.Init();
}

void C_BaseEntity::GetDrawBoundsWorld(Vector &mins, Vector &maxs)
{
	ComputeWorldRenderBounds(this, mins, maxs);
}

void C_BaseEntity::GetShadowDrawBounds(Vector &mins, Vector &maxs, int shadowKind)
{
	// The whole word is saved, not just the bit, so an option that was already set before the call
	// is still set after it.
	const unsigned short options = m_nRenderOptions;
	m_nRenderOptions |= RENDER_OPTION_SHADOW_BOUNDS;
	GetDrawBounds(mins, maxs);
	m_nRenderOptions = options;
}

// Red sits in the lowest byte. For 0x80FF4000 the result is red 0, green 64/255 or about 0.25, and
// blue 1. Alpha is not written, so three floats are enough.
void C_BaseEntity::GetColourModulation(float *colour)
{
	colour[0] = static_cast<float>(m_clrRender & 0xFF) * (1.0f / 255.0f);
	colour[1] = static_cast<float>((m_clrRender >> 8) & 0xFF) * (1.0f / 255.0f);
	colour[2] = static_cast<float>((m_clrRender >> 16) & 0xFF) * (1.0f / 255.0f);
}

bool C_BaseEntity::GetShadowDistance(float *distance, int shadowKind)
{
	// Zero means the entity sets no distance of its own: the answer is false and *distance is left
	// untouched.
	if (m_flShadowCastDistance == 0.0f)
		return false;
	*distance = m_flShadowCastDistance;
	return true;
}

C_BaseEntity *C_BaseEntity::GetShadowDirectionEntity() const
{
	return ResolveClientHandle(m_ShadowDirUseOtherEntity);
}

void C_BaseEntity::SetShadowDirectionEntity(C_BaseEntity *entity)
{
	if (entity)
		m_ShadowDirUseOtherEntity = entity->GetRefEHandle();
	else
		m_ShadowDirUseOtherEntity.Term();
}

bool C_BaseEntity::GetShadowDirection(Vector *direction, int shadowKind)
{
	// Direction entities may name each other (or themselves) in a loop: a
	// chain longer than any sensible one answers no direction.
	static int s_nChainDepth = 0;
	C_BaseEntity *other = GetShadowDirectionEntity();
	if (!other || s_nChainDepth >= 16)
		return false;
	// The counter is shared by all entities and counts nested calls, so it must go down again on
	// the way out. Two entities that name each other stop at the 16th level with false. An entity
	// that names no other also answers false, without writing direction.
	++s_nChainDepth;
	const bool answered = other->GetRenderObject()->GetShadowDirection(direction, shadowKind);
	--s_nChainDepth;
	return answered;
}

void C_BaseEntity::SetShadowStale(bool stale)
{
	if (stale)
		m_iEFlags |= EFL_DIRTY_SHADOWUPDATE;
	else
		m_iEFlags &= ~EFL_DIRTY_SHADOWUPDATE;
}

namespace
{
IClientRenderable *RenderableOf(C_BaseEntity *entity)
{
	return entity ? entity->GetRenderObject() : nullptr;
}
} // namespace

IClientRenderable *C_BaseEntity::GetShadowParentRenderable()
{
	return RenderableOf(GetMoveParentEntity());
}

IClientRenderable *C_BaseEntity::GetFirstShadowChild()
{
	return RenderableOf(GetFirstChildEntity());
}

IClientRenderable *C_BaseEntity::GetNextShadowSibling()
{
	return RenderableOf(GetNextSiblingEntity());
}

bool C_BaseEntity::GetAttachmentMatrix(int number, Matrix3x4 &matrix)
{
	// The base has no attachment points: every number gives the entity's own transform, and the
	// answer is true.
	CopyMatrix3x4(GetRenderToWorldMatrix(), matrix);
	return true;
}

bool C_BaseEntity::GetAttachmentPlacement(int number, Vector &origin, QAngle &angles)
{
	origin = GetAbsoluteOrigin();
	angles = GetAbsoluteAngles();
	return true;
}

bool C_BaseEntity::GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *, int)
{
	// The world answers true but leaves the outputs as the caller set them. A dormant entity
	// answers false, also without writing them.
	if (m_nEntityIndex == 0)
		return true;
	if (m_bDormant)
		return false;
	if (radius)
		*radius = m_pModel && modelinfoclient ? modelinfoclient->GetModelRadius(m_pModel) : 0.0f;
	if (origin)
	{
		*origin = GetAbsoluteOrigin();
		// A brush model's origin need not lie within its shape, so the middle of its bounds is
		// added: bounds from (0,0,0) to (64,64,128) move the sound by (32,32,64).
		if (ModelType(m_pModel) == MODEL_TYPE_BRUSH)
		{
			Vector mins, maxs;
			modelinfoclient->GetModelRenderBounds(m_pModel, mins, maxs);
			*origin = *origin + (mins + maxs) * 0.5f;
		}
	}
	if (angles)
		*angles = GetAbsoluteAngles();
	return true;
}

// ---------------------------------------------------------------------------
// Drawing and debug boxes.

int C_BaseEntity::DrawModelNow(int flags)
{
	if (!m_bReadyToDraw || !m_pModel)
		return 0;
	int drawn = 0;
	switch (ModelType(m_pModel))
	{
	case MODEL_TYPE_BRUSH:
		drawn = DrawBrushModel((flags & 0x80000000) != 0);
		break;
	case MODEL_TYPE_SPRITE:
		Warning("ERROR:  Sprite model's not supported any more except in legacy temp ents\n");
		break;
	case MODEL_TYPE_STUDIO:
	{
		CClientClassRecord *networkClass = GetNetworkClass();
		Warning("ERROR:  Can't draw studio model %s because %s is not derived from C_BaseAnimating\n",
			modelinfoclient->GetModelName(m_pModel), networkClass ? networkClass->GetName() : "unknown");
		break;
	}
	default:
		break;
	}
	// Runs for every model type, so the boxes also appear for an entity whose model was only
	// warned about and not drawn.
	DrawDebugBoxes();
	return drawn;
}

int C_BaseEntity::DrawBrushModel(bool sort)
{
	CVProfScope scope("C_BaseEntity::DrawBrushModel", 0, "Brush Model Rendering");
	if (render)
		render->DrawBrushModel(this, m_pModel, GetAbsoluteOrigin(), GetAbsoluteAngles(), sort);
	return 1;
}

void C_BaseEntity::EmitLightEffects()
{
	// The entity the view is seen from lights nothing it would sit inside.
	if (!effects || !(m_fEffects & (EF_BRIGHTLIGHT | EF_DIMLIGHT)) || m_nEntityIndex == CurrentViewEntityIndex())
		return;
	// The lights below die a thousandth of a second from now, so this must be called each frame to
	// keep them lit. The radius is drawn anew each time, which makes them flicker.
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	auto randomRadius = [](float low, float high) {
		return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
	};
	if (m_fEffects & EF_BRIGHTLIGHT)
	{
		if (DynamicLight *light = effects->AllocateDynamicLight(m_nEntityIndex))
		{
			light->m_vecOrigin = GetAbsoluteOrigin() + Vector(0, 0, 16);
			light->m_Red = light->m_Green = light->m_Blue = 250;
			light->m_flRadius = randomRadius(400.0f, 431.0f);
			light->m_flDie = now + 0.001f;
		}
	}
	if (m_fEffects & EF_DIMLIGHT)
	{
		if (DynamicLight *light = effects->AllocateDynamicLight(m_nEntityIndex))
		{
			light->m_vecOrigin = GetAbsoluteOrigin();
			light->m_Red = light->m_Green = light->m_Blue = 100;
			light->m_flRadius = randomRadius(200.0f, 231.0f);
			light->m_flDie = now + 0.001f;
		}
	}
}

// Creates the instance on first use and returns the same handle afterwards. The result can still
// be invalid, so callers have to test it.
ModelInstanceHandle_t C_BaseEntity::CreateModelInstanceHandle()
{
	if (m_ModelInstance == MODEL_INSTANCE_INVALID && modelrender)
		m_ModelInstance = modelrender->CreateInstance(this);
	return m_ModelInstance;
}

void C_BaseEntity::DestroyModelInstance()
{
	if (m_ModelInstance == MODEL_INSTANCE_INVALID)
		return;
	if (modelrender)
		modelrender->DestroyInstance(m_ModelInstance);
	// Cleared even when modelrender is gone, so that a dead handle is not used again.
	m_ModelInstance = MODEL_INSTANCE_INVALID;
}

void C_BaseEntity::RemoveAllModelDecals()
{
	if (ModelType(m_pModel) != MODEL_TYPE_STUDIO || !modelrender)
		return;
	if (CreateModelInstanceHandle() != MODEL_INSTANCE_INVALID)
		modelrender->RemoveAllDecals(m_ModelInstance);
}

bool C_BaseEntity::HandOverModelInstance(C_BaseEntity *other)
{
	if (!other || other == this || m_ModelInstance == MODEL_INSTANCE_INVALID || !modelrender)
		return false;
	// Comes first because it can fail, and on failure both entities must keep what they had. After
	// that the other entity's own instance is destroyed before its handle is overwritten, or it
	// would be lost. Clearing ours last keeps a later DestroyModelInstance from freeing an
	// instance that now belongs to the other entity.
	if (!modelrender->ChangeInstance(m_ModelInstance, other))
		return false;
	other->DestroyModelInstance();
	other->m_ModelInstance = m_ModelInstance;
	m_ModelInstance = MODEL_INSTANCE_INVALID;
	return true;
}

void C_BaseEntity::AddDecalAlongRay(const Vector &start, const Vector &end, const Vector &decalCentre, int hitbox,
	int decalIndex, bool traceFirst, CTraceResult &trace, int maxLevelOfDetail)
{
	// Decals are placed a little past the surface the ray was aimed at.
	const Vector direction = (end - start) * 1.1f;
	CTraceRay ray;
	ray.InitLine(start, start + direction);
	const int type = ModelType(m_pModel);
	if (type != MODEL_TYPE_BRUSH && type != MODEL_TYPE_STUDIO)
	{
		// A fraction of 1 means nothing was hit. For brush and studio models without traceFirst,
		// the trace is not written at all.
		trace.m_flFraction = 1.0f;
		return;
	}
	if (traceFirst)
	{
		if (!enginetrace)
			return;
		enginetrace->ClipRayToEntity(ray, MASK_SHOT, this, &trace);
		if (trace.m_flFraction == 1.0f)
			return;
	}
	if (type == MODEL_TYPE_BRUSH)
	{
		if (effects)
			effects->ShootBrushDecal(decalIndex, m_nEntityIndex, m_pModel, GetAbsoluteOrigin(), GetAbsoluteAngles(),
				decalCentre, direction, 0);
		return;
	}
	// Set ahead of the decal tests, so the caller learns which entity was hit even with model
	// decals switched off. The pointer really is a client entity under another type, and must be
	// cast back before it is used.
	if (traceFirst)
		trace.m_pEnt = reinterpret_cast<CBaseEntity *>(this);
	if (r_drawmodeldecals.GetInt() == 0)
		return;
	CreateModelInstanceHandle();
	if (!modelrender || m_ModelInstance == MODEL_INSTANCE_INVALID)
		return;
	// A physics model hit from outside takes the decal along the surface
	// normal at the point hit.
	const bool alongNormal =
		traceFirst && m_Collision.SolidKind() == SOLID_VPHYSICS && !trace.m_bStartSolid && !trace.m_bAllSolid;
	if (alongNormal)
		ray.InitLine(trace.m_vecEnd, trace.m_vecEnd - trace.m_Plane.normal);
	modelrender->AddDecal(m_ModelInstance, ray, Vector(0, 0, 1), decalIndex, SpareQueryZ(alongNormal ? 1 : 0),
		maxLevelOfDetail);
}

void C_BaseEntity::DrawDebugBoxes()
{
	if (!debugoverlay)
		return;
	// The boxes last a hundredth of a second and so must be added again on each draw to stay
	// visible.
	const float duration = 0.01f;
	if (m_DebugBoxFlags & DEBUG_BBOX_BOUNDING)
	{
		debugoverlay->AddBoxOverlay(m_Collision.CollisionOrigin(), m_Collision.BoxMins(), m_Collision.BoxMaxs(),
			m_Collision.CollisionAngles(), 190, 190, 0, 0, duration);
	}
	if (m_DebugBoxFlags & DEBUG_BBOX_ABSOLUTE)
	{
		Vector mins, maxs;
		m_Collision.SurroundingBoundsInWorld(&mins, &maxs);
		// These bounds are already in world space, hence the zero origin and angles. The other two
		// boxes are local and are placed by their frame.
		debugoverlay->AddBoxOverlay(Vector(0, 0, 0), mins, maxs, QAngle(0, 0, 0), 0, 255, 255, 0, duration);
	}
	if ((m_DebugBoxFlags & DEBUG_BBOX_RENDER) || r_drawrenderboxes.GetInt() != 0)
	{
		Vector mins, maxs;
		GetDrawBounds(mins, maxs);
		debugoverlay->AddBoxOverlay(GetAbsoluteOrigin(), mins, maxs, GetAbsoluteAngles(), 255, 0, 255, 0, duration);
	}
}

void C_BaseEntity::NotifyRenderableChanged()
{
	if (m_hRender != INVALID_LIST_HANDLE)
		ClientLeafSystem()->MarkRenderableMoved(m_hRender);
}

void C_BaseEntity::QueueShadowUpdate()
{
	ClientShadowMgr()->AddStaleShadow(this, false);
}

void C_BaseEntity::MarkTextureShadowDirty()
{
	if (m_ShadowHandle != INVALID_LIST_HANDLE)
		ClientShadowMgr()->MarkRenderToTextureShadowDirty(m_ShadowHandle);
}

// The entity the box commands act on: the one whose index the argument
// gives, or, with no argument or -1, the entity under the crosshair (none
// until the client has a local player to trace from).
C_BaseEntity *DebugBoxCommandTarget(const char *argument)
{
	if (!argument || !argument[0])
		return nullptr;
	// atoi gives 0 for text that holds no number, so such an argument selects entity 0.
	const int index = atoi(argument);
	if (index == -1 || !cl_entitylist)
		return nullptr;
	return cl_entitylist->GetEntityAtIndex(index);
}

namespace
{
void ToggleDebugBoxOfCommandTarget(int bit)
{
	// The count includes the command's own name, so an argument is present only above 1.
	const char *argument = engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : "";
	if (C_BaseEntity *entity = DebugBoxCommandTarget(argument))
		entity->ToggleDebugBox(bit);
}

void EntBoundingBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_BOUNDING);
}

void EntAbsoluteBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_ABSOLUTE);
}

void EntRenderBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_RENDER);
}

void RemoveDecalsCommand()
{
	// The entity under the crosshair (none until there is a local player).
	if (C_BaseEntity *entity = DebugBoxCommandTarget(nullptr))
		entity->RemoveAllModelDecals();
}

// Constructing these objects at load time registers the commands, so no other code has to refer to
// them by name.
ConCommand cl_ent_bbox("cl_ent_bbox", EntBoundingBoxCommand,
	"Displays the client's bounding box for the entity under the crosshair.", FCVAR_CHEAT);
ConCommand cl_ent_absbox("cl_ent_absbox", EntAbsoluteBoxCommand,
	"Displays the client's absbox for the entity under the crosshair.", FCVAR_CHEAT);
ConCommand cl_removedecals("cl_removedecals", RemoveDecalsCommand,
	"Remove the decals from the entity under the crosshair.", FCVAR_CHEAT);
ConCommand cl_ent_rbox("cl_ent_rbox", EntRenderBoxCommand,
	"Displays the client's render box for the entity under the crosshair.", FCVAR_CHEAT);
} // namespace

void C_BaseEntity::SetRenderColour(uint8 r, uint8 g, uint8 b, uint8 a)
{
	// Packs red lowest and alpha highest: 255, 128, 0, 64 becomes 0x400080FF. Only the colour is
	// written here; the blend, render group and shadow follow when ComputeBlendAmount next runs.
	const uint32 colour = static_cast<uint32>(r) | (static_cast<uint32>(g) << 8) | (static_cast<uint32>(b) << 16) |
						  (static_cast<uint32>(a) << 24);
	if (colour != m_clrRender)
		m_clrRender = colour;
}

void C_BaseEntity::SetRenderColour(uint8 r, uint8 g, uint8 b)
{
	SetRenderColour(r, g, b, static_cast<uint8>(m_clrRender >> 24));
}

void C_BaseEntity::SetRenderAlpha(uint8 a)
{
	// The casts to uint8 drop the higher bytes, so each shift yields one channel and the present
	// colour is passed through unchanged.
	SetRenderColour(static_cast<uint8>(m_clrRender), static_cast<uint8>(m_clrRender >> 8),
		static_cast<uint8>(m_clrRender >> 16), a);
}
