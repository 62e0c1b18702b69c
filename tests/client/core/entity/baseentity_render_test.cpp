// The client entity's rendering hooks: blend of the frame, render groups,
// leaf-system membership and shadows, sound placement, drawing and the debug
// boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "client/animation/baseanimating.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "engine/ienginetrace.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "host/render/renderservices.h"
#include "recordingoverlay.h"
#include "scopedglobal.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

extern ConVar r_drawmodeldecals;

namespace
{
// Lets a test set the fade by hand: the override returns m_nFade, so a blend below 255 can be had
// without touching the render mode, effect or alpha.
class CFadingEntity : public C_BaseEntity
{
public:
	int GetFadeAlpha() override { return m_nFade; }
	int m_nFade = 255;
};

class ClientRenderTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The old pointers are saved before the first one is overwritten; TearDown puts back these
		// same five, so an interface added here needs a line in both methods.
		m_pSavedModels = modelinfoclient;
		m_pSavedOverlay = debugoverlay;
		m_pSavedEffects = effects;
		m_pSavedModelRender = modelrender;
		m_pSavedRenderView = render;
		modelinfoclient = &m_Models;
		debugoverlay = &m_Overlay;
		effects = &m_Effects;
		modelrender = &m_ModelRender;
		render = &m_RenderView;
		// Placements are recomputed as between frame stages (an earlier
		// test may have left a net update open).
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		// The view stands at the origin looking along +x (an earlier test
		// may have left another one: the hologram's fade reads it).
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	void TearDown() override
	{
		// The entities go while the test's interfaces are still installed, because a release may
		// call through them, for example to drop a model instance. A test that releases an entity
		// itself must first take it out of m_Entities, or this loop releases it a second time.
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		modelinfoclient = m_pSavedModels;
		debugoverlay = m_pSavedOverlay;
		effects = m_pSavedEffects;
		modelrender = m_pSavedModelRender;
		render = m_pSavedRenderView;
		SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	// Builds an entity in the state most tests need: networked at the index, with a model, awake,
	// and owned by the fixture. In the tests model 1 is a brush, 2 a studio model, 3 a sprite and
	// 4 glass. The index is also the key under which its dynamic light is found.
	template <class T = C_BaseEntity>
	T *Visible(int index, int modelIndex)
	{
		T *entity = new T;
		entity->InitNetworkedEntity(index, 1);
		entity->SetModelByNumber(modelIndex);
		// Waking comes last, when the index and the model are both in place, so a drawable entity
		// is already in the leaf system when the caller gets it.
		entity->SetDormantState(false);
		m_Entities.push_back(entity);
		return entity;
	}

	// Time stands at 15 seconds and tick 1000; the light test derives its expected time of death
	// from this.
	CScopedTestGlobals m_Globals{gpGlobals, 15.0f, 1000};
	CFakeModelInfoClient m_Models;
	CRecordingOverlay m_Overlay;
	CHostEffects m_Effects;
	CHostModelRender m_ModelRender;
	CHostRenderView m_RenderView;
	IModelInfoClient *m_pSavedModels = nullptr;
	IDebugOverlay *m_pSavedOverlay = nullptr;
	IVEfx *m_pSavedEffects = nullptr;
	IVModelRender *m_pSavedModelRender = nullptr;
	IVRenderView *m_pSavedRenderView = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

void SetAlpha(C_BaseEntity *entity, int alpha)
{
	// Alpha is the top byte of the packed colour and the mask keeps the three colour bytes below
	// it. The cast makes the shift unsigned, so an alpha of 128 or more is not shifted into a sign
	// bit.
	entity->m_clrRender = (entity->m_clrRender & 0x00FFFFFFu) | (static_cast<uint32>(alpha) << 24);
}
} // namespace

TEST_F(ClientRenderTest, AFadeReachesZeroAndStaysThere)
{
	C_BaseEntity *entity = Visible(5, 2);
	entity->m_nRenderFX = 5;
	entity->m_nRenderMode = 1;
	// One step above the bottom: the fade has to stop at 0, as a byte that went below it would
	// wrap round to nearly opaque.
	SetAlpha(entity, 1);
	entity->ComputeBlendAmount();
	EXPECT_EQ(entity->GetBlendAmount(), 0);
	// The effect writes its progress back into the colour, so the next ComputeBlendAmount
	// continues from the stored alpha. The second call below therefore starts at 0 and must stay
	// there.
	EXPECT_EQ(entity->m_clrRender >> 24, 0u);
	entity->ComputeBlendAmount();
	EXPECT_EQ(entity->GetBlendAmount(), 0);
	// A blend of 0 keeps the entity in the opaque group.
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(entity->m_hRender), 0);

	// The fast solidify reaches 255 from 252 in one frame.
	entity->m_nRenderFX = 8;
	// Just 3 short of full, so the same call has to add to the alpha and stop at 255 instead of
	// wrapping to a small value.
	SetAlpha(entity, 252);
	entity->ComputeBlendAmount();
	EXPECT_EQ(entity->GetBlendAmount(), 255);
}

TEST_F(ClientRenderTest, AHologramFadesWithItsDistanceInFrontOfTheView)
{
	C_BaseEntity *entity = Visible(5, 2);
	entity->m_nRenderFX = 16;
	entity->SetLocalPosition(Vector(300, 0, 0));
	// The blend flickers at random from call to call, so a single sample would prove little. At
	// 300 units the middle value is 90, half of the stored alpha of 180, and every sample must lie
	// between 58 and 121.
	for (int i = 0; i < 20; i++)
	{
		entity->ComputeBlendAmount();
		EXPECT_GE(entity->GetBlendAmount(), 90 - 32);
		EXPECT_LE(entity->GetBlendAmount(), 90 + 31);
	}
	EXPECT_EQ(entity->m_clrRender >> 24, 180u);
	// Behind the view it is not drawn at all.
	SetPrimaryView(Vector(400, 0, 0), QAngle(0, 0, 0));
	// The view now stands at x = 400 and still looks along +x, so the entity at x = 300 is 100
	// units behind it. The blend must be exactly 0: no flicker may be added on top.
	entity->ComputeBlendAmount();
	EXPECT_EQ(entity->GetBlendAmount(), 0);
}

TEST_F(ClientRenderTest, OpaqueEntitiesAndFadedOnesPickTheirGroups)
{
	C_BaseEntity *studio = Visible(5, 2);
	C_BaseEntity *brush = Visible(6, 1);
	C_BaseEntity *glass = Visible(7, 4);
	CFadingEntity *fading = Visible<CFadingEntity>(8, 2);
	fading->m_nFade = 128;
	// The render group is read only after the blend has been computed, since a blend between 0 and
	// 255 moves an entity out of the opaque group. The fading entity has the same model as the
	// studio one, yet lands in group 1 instead of 0.
	for (C_BaseEntity *entity : m_Entities)
		entity->ComputeBlendAmount();
	EXPECT_EQ(studio->GetBlendAmount(), 255);
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(studio->m_hRender), 0);
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(brush->m_hRender), 8);
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(glass->m_hRender), 1);
	EXPECT_EQ(fading->GetBlendAmount(), 128);
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(fading->m_hRender), 1);

	// The fields are written directly, so the test itself asks for the update: ComputeBlendAmount
	// before it reads the group, RefreshVisibility before it reads the handle. Mode 10 takes the
	// entity out of the leaf system altogether, whatever its alpha.
	studio->m_nRenderMode = 6;
	SetAlpha(studio, 200);
	studio->ComputeBlendAmount();
	EXPECT_EQ(ClientLeafSystem()->RenderGroupOf(studio->m_hRender), 5);
	studio->m_nRenderMode = 10;
	studio->RefreshVisibility();
	EXPECT_EQ(studio->m_hRender, INVALID_LIST_HANDLE);
}

TEST_F(ClientRenderTest, OnlyDrawableAwakeEntitiesAreInTheLeafSystem)
{
	// The leaf system is shared with other tests, so membership is counted relative to this value
	// and not from zero.
	const int before = ClientLeafSystem()->RenderableCount();
	C_BaseEntity *entity = Visible(5, 2);
	EXPECT_NE(entity->m_hRender, INVALID_LIST_HANDLE);
	EXPECT_EQ(ClientLeafSystem()->RenderableCount(), before + 1);

	// The world never draws itself, even with a model.
	C_BaseEntity *world = Visible(0, 1);
	EXPECT_FALSE(world->WantsToBeDrawn());
	EXPECT_EQ(world->m_hRender, INVALID_LIST_HANDLE);

	entity->RefreshShadow();
	EXPECT_NE(entity->m_ShadowHandle, INVALID_LIST_HANDLE);
	EXPECT_EQ(ClientShadowMgr()->FlagsOf(entity->m_ShadowHandle), 0x26) << "render to texture, stale silhouette";
	entity->SetDormantState(true);
	EXPECT_EQ(entity->m_hRender, INVALID_LIST_HANDLE);
	EXPECT_EQ(entity->m_ShadowHandle, INVALID_LIST_HANDLE);
	// Woken first, so that the invalid handle expected next can come only from
	// AllowDrawing(false). Each of the three switches, dormancy, permission to draw and EF_NODRAW,
	// is tried while the other two allow drawing.
	entity->SetDormantState(false);
	entity->AllowDrawing(false);
	EXPECT_EQ(entity->m_hRender, INVALID_LIST_HANDLE);
	entity->AllowDrawing(true);
	entity->SetEffectFlags(EF_NODRAW);
	EXPECT_EQ(entity->m_hRender, INVALID_LIST_HANDLE);
	// Clearing the flag is enough to put the entity back: SetEffectFlags updates the membership
	// without a separate RefreshVisibility.
	entity->SetEffectFlags(0);
	EXPECT_NE(entity->m_hRender, INVALID_LIST_HANDLE);

	// Released, it leaves the leaf system.
	std::erase(m_Entities, entity);
	entity->ReleaseObject();
	std::erase(m_Entities, world);
	world->ReleaseObject();
	EXPECT_EQ(ClientLeafSystem()->RenderableCount(), before);
}

// An entity the client makes on its own is never dormant: the server never
// wakes it, so a refresh of its visibility must keep it drawn.
TEST_F(ClientRenderTest, AnEntityOfTheClientAloneStaysInTheLeafSystemWhenRefreshed)
{
	C_BaseEntity *entity = new C_BaseEntity;
	// Registered before the ASSERT below, which leaves the test at once on failure; TearDown then
	// still releases the entity.
	m_Entities.push_back(entity);
	ASSERT_TRUE(entity->InitClientSideEntity(nullptr, RENDER_GROUP_OPAQUE_ENTITY));
	EXPECT_FALSE(entity->IsDormantNow());
	entity->SetModelByNumber(2);
	EXPECT_NE(entity->m_hRender, INVALID_LIST_HANDLE);
	entity->RefreshVisibility();
	EXPECT_NE(entity->m_hRender, INVALID_LIST_HANDLE);
	entity->SetEffectFlags(EF_NODRAW);
	EXPECT_EQ(entity->m_hRender, INVALID_LIST_HANDLE);
	entity->SetEffectFlags(0);
	EXPECT_NE(entity->m_hRender, INVALID_LIST_HANDLE);
}

TEST_F(ClientRenderTest, ShadowsAndProjectedTexturesFollowTheEffectBits)
{
	C_BaseEntity *studio = Visible(5, 2);
	C_BaseEntity *brush = Visible(6, 1);
	EXPECT_EQ(studio->GetShadowKind(), 2);
	EXPECT_EQ(brush->GetShadowKind(), 0);
	// The effect bit overrides the shadow the studio model would cast, and RefreshShadow then
	// leaves the entity without a shadow handle.
	studio->SetEffectFlags(EF_NOSHADOW);
	EXPECT_EQ(studio->GetShadowKind(), 0);
	studio->RefreshShadow();
	EXPECT_EQ(studio->m_ShadowHandle, INVALID_LIST_HANDLE);

	// The argument picks the kind of projection. Kind 0 is the one EF_NORECEIVESHADOW switches
	// off; a brush takes it and a studio model does not, while the studio model does take kind 1.
	EXPECT_TRUE(brush->AcceptsProjectedTextures(0));
	EXPECT_FALSE(studio->AcceptsProjectedTextures(0));
	EXPECT_TRUE(studio->AcceptsProjectedTextures(1));
	brush->SetEffectFlags(EF_NORECEIVESHADOW);
	EXPECT_FALSE(brush->AcceptsProjectedTextures(0));
	// In this render mode an alpha of 0 means there is nothing visible to project onto, so even
	// kind 1 is refused.
	brush->m_nRenderMode = 1;
	SetAlpha(brush, 0);
	EXPECT_FALSE(brush->AcceptsProjectedTextures(1));
	brush->SetEffectFlags(EF_NODRAW);
	EXPECT_FALSE(brush->AcceptsProjectedTextures(1));
}

TEST_F(ClientRenderTest, SoundsComeFromTheEntityUnlessItIsDormant)
{
	C_BaseEntity *brush = Visible(6, 1);
	brush->SetLocalPosition(Vector(100, 0, 0));
	Vector origin;
	QAngle angles;
	float radius = 0;
	// The origin is expected 16 above the entity's placement: the model's centre is added to (100,
	// 0, 0).
	ASSERT_TRUE(brush->GetSoundPlacement(&origin, &angles, &radius));
	EXPECT_EQ(origin, Vector(100, 0, 16)); // a brush model sounds from its centre
	EXPECT_FLOAT_EQ(radius, 20.0f);
	brush->SetDormantState(true);
	EXPECT_FALSE(brush->GetSoundPlacement(&origin, &angles, &radius));
	C_BaseEntity *world = Visible(0, 1);
	// All three outputs are optional, so a caller may ask just whether the entity can be heard.
	EXPECT_TRUE(world->GetSoundPlacement(nullptr, nullptr, nullptr));
}

TEST_F(ClientRenderTest, DrawingReportsWhatTheBaseCannotDrawAndAddsTheDebugBoxes)
{
	C_BaseEntity *studio = Visible(5, 2);
	// Chosen to differ from the model's render box, so that the two debug boxes can be told apart
	// by their corners.
	studio->CollisionProp()->SetCollisionBox(Vector(-1, -1, -1), Vector(1, 1, 1));
	studio->ToggleDebugBox(DEBUG_BBOX_BOUNDING | DEBUG_BBOX_RENDER);
	{
		CSpewCapture spew;
		// The return value 0 says nothing was drawn, but the debug boxes are still added: they
		// help most with an entity that cannot be seen.
		EXPECT_EQ(studio->DrawModelNow(0), 0);
		EXPECT_EQ(spew.Text(),
			"ERROR:  Can't draw studio model models/crate.mdl because CBaseEntity is not derived from "
			"C_BaseAnimating\n");
	}
	// The ASSERT guards the indexing below. The bounding box comes first, with the (1, 1, 1)
	// corner set above, and the render box second, reaching to (8, 8, 32).
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 2u);
	EXPECT_EQ(m_Overlay.m_Boxes[0].r, 190);
	EXPECT_EQ(m_Overlay.m_Boxes[0].maxs, Vector(1, 1, 1));
	EXPECT_EQ(m_Overlay.m_Boxes[1].r, 255);
	EXPECT_EQ(m_Overlay.m_Boxes[1].maxs, Vector(8, 8, 32));
	EXPECT_FLOAT_EQ(m_Overlay.m_Boxes[1].duration, 0.01f);

	// Not ready to draw: nothing, not even the boxes.
	m_Overlay.m_Boxes.clear();
	studio->m_bReadyToDraw = false;
	EXPECT_EQ(studio->DrawModelNow(0), 0);
	EXPECT_TRUE(m_Overlay.m_Boxes.empty());
	C_BaseEntity *brush = Visible(6, 1);
	// The base class can draw a brush model itself, so the same call that failed for the studio
	// model returns 1 here.
	EXPECT_EQ(brush->DrawModelNow(0), 1);
}

TEST_F(ClientRenderTest, LightEffectsShineForAMomentAboveTheEntity)
{
	C_BaseEntity *entity = Visible(5, 2);
	entity->SetLocalPosition(Vector(10, 20, 30));
	entity->EmitLightEffects();
	// Without a light effect no light is allocated; the key 5 is the entity's index.
	EXPECT_EQ(m_Effects.FindDynamicLight(5), nullptr);
	// The radius is a float anywhere in its range: drawn from a seeded
	// stream, it is that stream's next float.
	CUniformRandomStream random;
	CScopedGlobal<IUniformRandomStream> scopedRandom(random_stream, &random);
	random.SetSeed(11);
	// These two draws run ahead of the entity on the same stream. After the second SetSeed(11) the
	// entity must get the same numbers, provided it draws once per light and the bright light
	// comes first.
	const float bright = random.RandomFloat(400.0f, 431.0f);
	const float dim = random.RandomFloat(200.0f, 231.0f);
	// A whole number would let a radius drawn as an integer pass as well, so the test makes sure
	// that this seed gives fractions.
	ASSERT_NE(bright, std::floor(bright));
	ASSERT_NE(dim, std::floor(dim));
	random.SetSeed(11);
	entity->SetEffectFlags(EF_BRIGHTLIGHT);
	entity->EmitLightEffects();
	const DynamicLight *light = m_Effects.FindDynamicLight(5);
	ASSERT_NE(light, nullptr);
	// The bright light sits 16 units above the entity, at 30 + 16 = 46, while the dim one further
	// down stays at the entity's own height of 30.
	EXPECT_EQ(light->m_vecOrigin, Vector(10, 20, 46));
	EXPECT_EQ(light->m_Red, 250);
	EXPECT_FLOAT_EQ(light->m_flRadius, bright);
	// The light lives for a thousandth of a second past the current time of 15, so it goes out
	// unless it is emitted again.
	EXPECT_FLOAT_EQ(light->m_flDie, 15.001f);
	entity->SetEffectFlags(EF_DIMLIGHT);
	entity->EmitLightEffects();
	// The old pointer is read again on purpose: the second emission reuses the light with key 5
	// instead of adding another.
	EXPECT_EQ(light->m_vecOrigin, Vector(10, 20, 30));
	EXPECT_EQ(light->m_Red, 100);
	EXPECT_FLOAT_EQ(light->m_flRadius, dim);
}

// The entity the view is seen from lights nothing (its light would sit in
// the eye): the engine's view entity, or the local player while the engine
// names none.
TEST_F(ClientRenderTest, TheEntityTheViewIsSeenFromEmitsNoLight)
{
	CFakeEngineClient localPlayerIsOne;
	IEngineClient *savedEngine = engine;
	engine = &localPlayerIsOne;
	struct Case
	{
		int viewEntity;   // -1: none named
		int index;
		bool lit;
	};
	// The second case shows that the local player, entity 1, is lit as soon as the engine names
	// another view entity; the third that it stays dark while none is named.
	const Case cases[] = {{5, 5, false}, {5, 1, true}, {-1, 1, false}, {-1, 5, true}};
	for (const Case &c : cases)
	{
		// The source holds a reference to the loop variable, so it is replaced for each case and
		// cleared after the loop, before it could be called with a dead reference.
		m_RenderView.SetViewEntitySource([&c] { return c.viewEntity; });
		// A fresh set of lights per case: indices 1 and 5 both occur twice, and a light left by an
		// earlier case would otherwise be found. The global is pointed back at m_Effects before
		// this object dies.
		CHostEffects lights;
		effects = &lights;
		C_BaseEntity *entity = Visible(c.index, 2);
		entity->SetEffectFlags(EF_BRIGHTLIGHT | EF_DIMLIGHT);
		entity->EmitLightEffects();
		EXPECT_EQ(lights.FindDynamicLight(c.index) != nullptr, c.lit) << c.viewEntity << " " << c.index;
		entity->ReleaseObject();
		m_Entities.pop_back();
		effects = &m_Effects;
	}
	m_RenderView.SetViewEntitySource(nullptr);
	engine = savedEngine;
}

// An animated entity reads the frame buffer when the model information
// says its model uses the frame-buffer texture.
TEST_F(ClientRenderTest, AnAnimatedEntityReadsTheFrameBufferWhenItsModelDoes)
{
	C_BaseAnimating *studio = Visible<C_BaseAnimating>(7, 2);
	C_BaseAnimating *glass = Visible<C_BaseAnimating>(8, 4);
	EXPECT_FALSE(studio->ReadsFrameBuffer());
	// Set after both entities have their models, so the answer must be looked up on each call and
	// not remembered from when the model was set.
	m_Models.m_bStudioReadsFrameBuffer = true;
	EXPECT_TRUE(studio->ReadsFrameBuffer());
	EXPECT_FALSE(glass->ReadsFrameBuffer()) << "another model";
}

TEST_F(ClientRenderTest, DecalsGoOntoBrushModelsAndStudioModelInstances)
{
	C_BaseEntity *brush = Visible(6, 1);
	C_BaseEntity *studio = Visible(5, 2);
	C_BaseEntity *sprite = Visible(7, 3);
	CTraceResult trace = {};
	brush->AddDecalAlongRay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), 0, 3, false, trace, 0);
	EXPECT_EQ(m_Effects.BrushDecalCount(), 1);

	studio->AddDecalAlongRay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), 0, 3, false, trace, 0);
	// No instance was asked for beforehand: adding the decal creates one when the studio model has
	// none.
	ASSERT_NE(studio->GetModelInstanceHandle(), MODEL_INSTANCE_INVALID);
	EXPECT_EQ(m_ModelRender.DecalCount(studio->GetModelInstanceHandle()), 1);
	// While the convar is 0 the call must add nothing, so the count below stays at 1. It is a
	// global, hence switched back right after the call.
	r_drawmodeldecals.SetIntValue(0);
	studio->AddDecalAlongRay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), 0, 3, false, trace, 0);
	r_drawmodeldecals.SetIntValue(1);
	EXPECT_EQ(m_ModelRender.DecalCount(studio->GetModelInstanceHandle()), 1);

	// Preset to a value other than 1, so that the write shows. A sprite takes no decal and the
	// trace comes back as one that hit nothing.
	trace.m_flFraction = 0.5f;
	sprite->AddDecalAlongRay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), 0, 3, false, trace, 0);
	EXPECT_EQ(trace.m_flFraction, 1.0f);

	// The server's removal message clears the instance's decals.
	const unsigned char remove = 1;
	CBitReader message(&remove, 1);
	studio->ReceiveEntityMessage(0, message);
	EXPECT_EQ(m_ModelRender.DecalCount(studio->GetModelInstanceHandle()), 0);
}

TEST_F(ClientRenderTest, AModelInstanceIsHandedOverWithItsDecalsAndGoesWithItsModel)
{
	C_BaseEntity *corpse = Visible(5, 2);
	C_BaseEntity *ragdoll = Visible(6, 2);
	CTraceResult trace = {};
	corpse->AddDecalAlongRay(Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 0, 0), 0, 3, false, trace, 0);
	const ModelInstanceHandle_t instance = corpse->GetModelInstanceHandle();
	// The receiver gets an instance of its own first. The handover has to free it, which is why
	// the count drops from 2 to 1; merely overwriting the handle would leak it.
	ragdoll->CreateModelInstanceHandle();
	EXPECT_EQ(m_ModelRender.InstanceCount(), 2);

	EXPECT_TRUE(corpse->HandOverModelInstance(ragdoll));
	EXPECT_EQ(corpse->GetModelInstanceHandle(), MODEL_INSTANCE_INVALID);
	EXPECT_EQ(ragdoll->GetModelInstanceHandle(), instance);
	EXPECT_EQ(m_ModelRender.DecalCount(instance), 1);
	EXPECT_EQ(m_ModelRender.InstanceCount(), 1);
	// The first handover left the corpse without an instance, so a second one has nothing to give
	// and reports failure.
	EXPECT_FALSE(corpse->HandOverModelInstance(ragdoll));

	// An instance belongs to the model it was made for, so a change of model destroys it together
	// with its decals.
	ragdoll->SetModelByNumber(1);
	EXPECT_EQ(ragdoll->GetModelInstanceHandle(), MODEL_INSTANCE_INVALID);
	EXPECT_EQ(m_ModelRender.InstanceCount(), 0);
}

TEST_F(ClientRenderTest, ABrushModelIsDrawnThroughTheRenderView)
{
	C_BaseEntity *brush = Visible(6, 1);
	EXPECT_EQ(brush->DrawModelNow(0), 1);
	EXPECT_EQ(m_RenderView.BrushModelsDrawn(), 1);
}

namespace
{
// A renderable with a box of its own that notes the render options it was
// asked with, and a shadow direction of its own.
class CBoxEntity : public C_BaseEntity
{
public:
	void GetDrawBounds(Vector &mins, Vector &maxs) override
	{
		// Noted during the call, because GetShadowDrawBounds takes its option bit off again before
		// it returns and the test could not see it afterwards.
		m_nOptionsSeen = m_nRenderOptions;
		mins.Init(0, 0, 0);
		// Long in x and with one corner at the origin, so that a turn or an offset changes the
		// result visibly.
		maxs.Init(10, 2, 2);
	}
	bool GetShadowDirection(Vector *direction, int shadowKind) override
	{
		direction->Init(0, 0, -1);
		return true;
	}
	// No set of options the tests use equals -1, so it marks that the bounds were never asked for.
	int m_nOptionsSeen = -1;
};

// Compares with a tolerance, since turning a box by 90 degrees goes through sines and cosines that
// are not exact in floats.
void ExpectNear(const Vector &actual, const Vector &expected)
{
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(actual[axis], expected[axis], 1e-4f) << "axis " << axis;
}
} // namespace

TEST_F(ClientRenderTest, TheRenderableFaceAnswersForTheEntity)
{
	C_BaseEntity *entity = Visible(5, 1);
	entity->SetLocalPosition(Vector(100, 0, 0));
	entity->SetLocalOrientation(QAngle(0, 30, 0));
	entity->m_clrRender = 0x80FF3300u; // red 0x00, green 0x33, blue 0xFF, alpha 0x80
	IClientRenderable *renderable = entity->GetRenderObject();

	EXPECT_EQ(renderable->GetUnknownObject(), static_cast<IClientUnknown *>(entity));
	EXPECT_EQ(renderable->GetDrawOrigin(), Vector(100, 0, 0));
	EXPECT_EQ(renderable->GetDrawAngles(), QAngle(0, 30, 0));
	EXPECT_EQ(renderable->GetModelPointer(), m_Models.At(m_Models.brush));
	EXPECT_EQ(&renderable->GetRenderHandleRef(), &entity->m_hRender);
	EXPECT_EQ(renderable->GetShadowHandleValue(), entity->m_ShadowHandle);
	// Starts outside the valid range of 0 to 1, so a channel left unwritten fails the test. Red is
	// the lowest byte of the packed colour; the green 0x33 is 51, and 51 / 255 gives 0.2.
	float colour[3] = {-1, -1, -1};
	renderable->GetColourModulation(colour);
	EXPECT_FLOAT_EQ(colour[0], 0.0f);
	EXPECT_FLOAT_EQ(colour[1], 0x33 / 255.0f);
	EXPECT_FLOAT_EQ(colour[2], 1.0f);

	// Without a studio model: no bones to build, no attachments, no body,
	// skin or flexes; an attachment is the entity's own placement.
	EXPECT_FALSE(renderable->ReadsFrameBuffer());
	EXPECT_TRUE(renderable->PassesLodTest());
	EXPECT_TRUE(renderable->BuildBoneTransforms(nullptr, 0, 0x7ff00, 0.0f));
	EXPECT_EQ(renderable->GetBodyGroupValue(), 0);
	EXPECT_EQ(renderable->GetSkinIndex(), 0);
	EXPECT_EQ(renderable->FindAttachment("muzzle"), -1);
	Vector origin;
	QAngle angles;
	EXPECT_TRUE(renderable->GetAttachmentPlacement(1, origin, angles));
	EXPECT_EQ(origin, Vector(100, 0, 0));
	EXPECT_EQ(angles, QAngle(0, 30, 0));
	Matrix3x4 matrix;
	EXPECT_TRUE(renderable->GetAttachmentMatrix(1, matrix));
	EXPECT_EQ(memcmp(&matrix, &renderable->GetRenderToWorldMatrix(), sizeof(matrix)), 0);

	// The clip plane only while enabled.
	EXPECT_EQ(renderable->GetClipPlane(), nullptr);
	entity->m_bEnableClipPlane = true;
	entity->m_fClipPlane[3] = 64.0f;
	ASSERT_NE(renderable->GetClipPlane(), nullptr);
	EXPECT_FLOAT_EQ(renderable->GetClipPlane()[3], 64.0f);
}

TEST_F(ClientRenderTest, ShadowSlotsFollowTheCastDistanceTheDirectionEntityAndTheHierarchy)
{
	C_BaseEntity *entity = Visible(5, 2);
	IClientRenderable *renderable = entity->GetRenderObject();
	float distance = -1.0f;
	EXPECT_FALSE(renderable->GetShadowDistance(&distance, 2));
	entity->m_flShadowCastDistance = 75.0f;
	EXPECT_TRUE(renderable->GetShadowDistance(&distance, 2));
	EXPECT_FLOAT_EQ(distance, 75.0f);

	EXPECT_FALSE(renderable->IsShadowStale());
	renderable->SetShadowStale(true);
	EXPECT_EQ(entity->GetEngineFlags(), EFL_DIRTY_SHADOWUPDATE);
	EXPECT_TRUE(renderable->IsShadowStale());
	renderable->SetShadowStale(false);
	EXPECT_FALSE(renderable->IsShadowStale());

	// The direction comes from the direction entity while it exists; none,
	// or a loop of entities naming each other, gives no direction.
	Vector direction(1, 2, 3);
	EXPECT_FALSE(renderable->GetShadowDirection(&direction, 2));
	// An entity that names itself is the shortest loop; following it blindly would never end.
	// Below, entities 5 and 9 name each other, a loop of two.
	entity->SetShadowDirectionEntity(entity);
	EXPECT_FALSE(renderable->GetShadowDirection(&direction, 2));
	C_BaseEntity *other = Visible(9, 2);
	other->SetShadowDirectionEntity(entity);
	entity->SetShadowDirectionEntity(other);
	EXPECT_FALSE(renderable->GetShadowDirection(&direction, 2));
	CBoxEntity *sun = Visible<CBoxEntity>(6, 2);
	entity->SetShadowDirectionEntity(sun);
	EXPECT_EQ(entity->GetShadowDirectionEntity(), sun);
	EXPECT_TRUE(renderable->GetShadowDirection(&direction, 2));
	EXPECT_EQ(direction, Vector(0, 0, -1));
	// The sun was the last entity added, so pop_back removes exactly its entry before it is
	// released by hand.
	m_Entities.pop_back();
	sun->ReleaseObject();
	// The reference is a handle: once the sun is gone it resolves to null instead of to freed
	// memory. Setting null explicitly then makes the handle itself invalid.
	EXPECT_EQ(entity->GetShadowDirectionEntity(), nullptr);
	EXPECT_FALSE(renderable->GetShadowDirection(&direction, 2));
	entity->SetShadowDirectionEntity(nullptr);
	EXPECT_FALSE(entity->m_ShadowDirUseOtherEntity.IsValid());

	// The shadow hierarchy is the move hierarchy.
	C_BaseEntity *first = Visible(7, 2);
	C_BaseEntity *second = Visible(8, 2);
	first->AttachToParent(entity, 0);
	second->AttachToParent(entity, 0);
	EXPECT_EQ(renderable->GetShadowParentRenderable(), nullptr);
	IClientRenderable *child = renderable->GetFirstShadowChild();
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(child->GetShadowParentRenderable(), renderable);
	IClientRenderable *sibling = child->GetNextShadowSibling();
	ASSERT_NE(sibling, nullptr);
	EXPECT_NE(sibling, child);
	EXPECT_EQ(sibling->GetNextShadowSibling(), nullptr);
	// The order of siblings is left open, so either child may come first as long as both appear
	// once.
	EXPECT_TRUE((child == first->GetRenderObject() && sibling == second->GetRenderObject()) ||
				(child == second->GetRenderObject() && sibling == first->GetRenderObject()));
}

TEST_F(ClientRenderTest, WorldAndShadowBoundsComeFromTheDrawBounds)
{
	CBoxEntity *entity = Visible<CBoxEntity>(5, 2);
	IClientRenderable *renderable = entity->GetRenderObject();
	entity->SetLocalPosition(Vector(100, 50, 0));
	Vector mins, maxs;
	renderable->GetDrawBoundsWorld(mins, maxs);
	ExpectNear(mins, Vector(100, 50, 0));
	ExpectNear(maxs, Vector(110, 52, 2));
	EXPECT_EQ(entity->m_nOptionsSeen, 0);

	// Turned a quarter to the left: x becomes y.
	entity->SetLocalOrientation(QAngle(0, 90, 0));
	renderable->GetDrawBoundsWorld(mins, maxs);
	// The y extent of 0 to 2 turns into x from -2 to 0, giving 98 to 100, and the x extent of 0 to
	// 10 turns into y from 50 to 60.
	ExpectNear(mins, Vector(98, 50, 0));
	ExpectNear(maxs, Vector(100, 60, 2));

	// Shadow bounds are asked with the shadow option set, which is then
	// taken off again.
	entity->m_nRenderOptions = RENDER_OPTION_ALWAYS_INTERPOLATE;
	renderable->GetShadowDrawBounds(mins, maxs, 2);
	EXPECT_EQ(entity->m_nOptionsSeen, RENDER_OPTION_SHADOW_BOUNDS | RENDER_OPTION_ALWAYS_INTERPOLATE);
	EXPECT_EQ(entity->m_nRenderOptions, RENDER_OPTION_ALWAYS_INTERPOLATE);
	// Shadow bounds stay in the entity's own space: neither its position nor its quarter turn
	// shows in them.
	EXPECT_EQ(maxs, Vector(10, 2, 2));
}
