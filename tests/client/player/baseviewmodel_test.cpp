// The client view model: sequence restarts by parity, placement at the eye
// (offset and lag only outside prediction), the pitch offset and the
// predicted view model's sway; the field-of-view remap; the grenade base's
// construction and received radius.
#include "client/player/baseviewmodel.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "../animation/animationfixture.h"
#include "client/core/entity/receiveproxies.h"
#include "client/input/prediction.h"
#include "client/player/basecombatweapon.h"
#include "client/player/basegrenade.h"
#include "client/player/baseplayer.h"
#include "client/view/vieweffects.h"
#include "client/view/viewrender.h"
#include "engine/viewsetup.h"
#include "game/receivetable.h"
#include "tier1/convar.h"

// The sway test sets this to 0. It is global state, so the fixture's TearDown reverts it even when
// that test fails.
extern ConVar cl_wpn_sway_scale;

namespace
{
// A weapon that counts the view-model adjustments asked of it and moves the
// model 1 unit up for its offset.
class COffsetWeapon : public C_BaseCombatWeapon
{
public:
	void ApplyViewModelOffset(C_BaseViewModel *, Vector &origin, QAngle &) override
	{
		++m_nOffsets;
		origin.z += 1.0f;
	}
	// The bob is counted but moves nothing, so a change in the model's height comes from the
	// offset above.
	void ApplyViewModelBob(C_BaseViewModel *, Vector &, QAngle &) override { ++m_nBobs; }
	int m_nOffsets = 0;
	int m_nBobs = 0;
};

// The prediction object for a test: predicting or not.
class CTestPrediction : public CPrediction
{
};

// Signed distance of an offset along a unit axis. It lets a world-space movement be checked in the
// view's own directions.
float Along(const Vector &offset, const Vector &axis)
{
	return DotProduct(offset, axis);
}
} // namespace

// Puts the test's own prediction object in the global pointer, so a test can choose with
// SetPredicting whether the view model is placed during prediction or outside it.
class ClientViewModelTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pPredictionBefore = prediction;
		prediction = &m_Prediction;
	}
	void TearDown() override
	{
		// The global must leave m_Prediction before the fixture is destroyed, and the local player
		// is cleared so that no later test finds this one's entity.
		prediction = m_pPredictionBefore;
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		cl_wpn_sway_scale.Revert();
		ClientAnimationTest::TearDown();
	}
	CTestPrediction m_Prediction;
	CPrediction *m_pPredictionBefore = nullptr;
};

TEST_F(ClientViewModelTest, TheSameSequenceTwiceRestartsAndTheParityWrapsAfterSeven)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	const int fire = viewModel->FindSequenceByName("fire");
	ASSERT_GE(fire, 0);
	// The parity counts restarts modulo 8, so starting from 6 the three rounds give 7, then 0,
	// then 1. The sequence number stays the same throughout, which leaves the parity as the sign
	// that the animation began again.
	viewModel->m_nAnimationParity = 6;
	const int expected[] = {7, 0, 1};
	for (int parity : expected)
	{
		// Moving the cycle to the middle first makes the 0 expected below proof of a restart and
		// not a leftover.
		viewModel->AssignCycle(0.5f);
		viewModel->StartSequence(fire);
		EXPECT_EQ(viewModel->m_nAnimationParity, parity);
		// The old parity follows at once. Were it left behind, the next interpolation would see an
		// unseen parity and restart the cycle a second time.
		EXPECT_EQ(viewModel->m_nOldAnimationParity, parity);
		EXPECT_EQ(viewModel->GetSequence(), fire);
		EXPECT_EQ(viewModel->GetCycle(), 0.0f);
		EXPECT_EQ(viewModel->m_flAnimTime, Now());
	}
}

TEST_F(ClientViewModelTest, LookingStraightDownMovesTheModelBackLeftAndDown)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	gpGlobals->m_flFrameTime = 0.0f; // no lag step: only the pitch offset
	// The yaw of 30 keeps the view's axes apart from the world's, so an offset applied along world
	// axes would not pass.
	const QAngle angles(90.0f, 30.0f, 0.0f);
	Vector origin(10.0f, 20.0f, 30.0f);
	const Vector start = origin;
	viewModel->ApplyLag(origin, angles, angles);
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	const Vector moved = origin - start;
	// Over 90 degrees of pitch these distances come to 0.035 back, 0.03 left and 0.02 down per
	// degree: 90 * 0.035 = 3.15, 90 * 0.03 = 2.7 and 90 * 0.02 = 1.8.
	EXPECT_NEAR(Along(moved, forward), -3.15f, 1e-4f);
	EXPECT_NEAR(Along(moved, right), -2.7f, 1e-4f);
	EXPECT_NEAR(Along(moved, up), -1.8f, 1e-4f);
}

TEST_F(ClientViewModelTest, PredictionPlacesTheModelAtTheBareEye)
{
	C_BasePlayer *player = Make<C_BasePlayer>("models/player.mdl");
	C_BaseEntity::SetLocalPlayerEntity(player);
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	COffsetWeapon *weapon = Make<COffsetWeapon>("models/weapons/v_mpn.mdl");
	// The weapon's offset and bob hooks can be reached from the view model through this handle.
	// Without it both counters would stay 0 in either half of the test.
	viewModel->m_hWeapon = weapon->GetRefEHandle();
	const Vector eye(100.0f, 0.0f, 64.0f);
	const QAngle eyeAngles(0.0f, 90.0f, 0.0f);

	// The predicting half runs first, while both counters are still 0, so their sum shows that
	// neither hook was asked. The position and angles must equal the eye's exactly.
	m_Prediction.SetPredicting(true);
	viewModel->PositionForOwner(player, eye, eyeAngles);
	EXPECT_EQ(viewModel->GetLocalPosition(), eye);
	EXPECT_EQ(viewModel->GetLocalOrientation(), eyeAngles);
	EXPECT_EQ(weapon->m_nOffsets + weapon->m_nBobs, 0);

	// The same call outside prediction asks each hook once, and the weapon's 1 unit lifts the
	// model from 64 to 65.
	m_Prediction.SetPredicting(false);
	viewModel->PositionForOwner(player, eye, eyeAngles);
	EXPECT_EQ(weapon->m_nOffsets, 1);
	EXPECT_EQ(weapon->m_nBobs, 1);
	EXPECT_NEAR(viewModel->GetLocalPosition().z, 65.0f, 1e-4f);
}

// Moves the view by the scale it is asked to apply, and counts the asks.
class CScaleShake : public CViewEffects
{
public:
	void ApplyShakeToView(Vector &origin, QAngle &angles, float scale) override
	{
		++m_nCalls;
		// Ten units at full scale make the scale readable from the movement: a tenth of the shake
		// moves the view 1 unit.
		origin.z += 10.0f * scale;
	}
	int m_nCalls = 0;
};

TEST_F(ClientViewModelTest, ATenthOfTheScreenShakeMovesTheModelOutsidePrediction)
{
	C_BasePlayer *player = Make<C_BasePlayer>("models/player.mdl");
	C_BaseEntity::SetLocalPlayerEntity(player);
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	CScaleShake shake;
	// The shake object is a local, so the global pointer is saved here and put back before the
	// test returns.
	IViewEffects *before = vieweffects;
	vieweffects = &shake;
	const Vector eye(100.0f, 0.0f, 64.0f);
	m_Prediction.SetPredicting(true);
	viewModel->PositionForOwner(player, eye, QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(shake.m_nCalls, 0);
	EXPECT_EQ(viewModel->GetLocalPosition(), eye);
	m_Prediction.SetPredicting(false);
	viewModel->PositionForOwner(player, eye, QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_EQ(shake.m_nCalls, 1);
	// 64 + 10 * 0.1 = 65. This view model has no weapon set, so the rise comes from the shake and
	// not from a weapon's offset.
	EXPECT_NEAR(viewModel->GetLocalPosition().z, 65.0f, 1e-4f);
	vieweffects = before;
}

// A renderer whose main view is the test's.
class CFixedMainView : public CViewRender
{
public:
	// Lets the test fix both fields of view directly, without setting up a rendered frame.
	const CViewSetupRecord *GetMainView() override { return &m_Fixed; }
	CViewSetupRecord m_Fixed;
};

TEST_F(ClientViewModelTest, AttachmentsMoveIntoTheViewModelsFieldOfViewAndBack)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	CFixedMainView renderer;
	renderer.m_Fixed.fov = 90.0f;
	renderer.m_Fixed.fovViewModel = 54.0f;
	IViewRender *before = TheViewRender;
	TheViewRender = &renderer;
	// Looking along +x: y is the view's left, z its up.
	const Vector point(10.0f, 2.0f, 1.0f);
	Vector origin = point;
	QAngle angles(0.0f, 0.0f, 0.0f);
	viewModel->MapViewModelAttachment(1, origin, angles);
	// The factor is the ratio of the tangents of the half angles: tan 45 / tan 27 is about 1.963.
	// So y goes from 2 to about 3.93 and z from 1 to about 1.96, while x, the depth along the
	// view, stays 10.
	const float k = std::tan(45.0f * static_cast<float>(M_PI) / 180.0f) / std::tan(27.0f * static_cast<float>(M_PI) / 180.0f);
	EXPECT_NEAR(origin.x, 10.0f, 1e-4f);
	EXPECT_NEAR(origin.y, 2.0f * k, 1e-3f);
	EXPECT_NEAR(origin.z, 1.0f * k, 1e-3f);
	// The way back divides by the same factor, so the point returns to its start within the
	// rounding allowed here.
	viewModel->UnmapViewModelPoint(origin);
	EXPECT_NEAR(origin.y, 2.0f, 1e-3f);
	EXPECT_NEAR(origin.z, 1.0f, 1e-3f);
	TheViewRender = before;
}

TEST_F(ClientViewModelTest, TheMainViewPlacesTheLocalPlayersViewModelWhereItLooksFrom)
{
	C_BasePlayer *player = Make<C_BasePlayer>("models/player.mdl");
	C_BaseEntity::SetLocalPlayerEntity(player);
	// Feet at z 2 and a view offset of 64 put the eye at z 66, the height the main view is
	// compared with below.
	player->SetAbsoluteOrigin(Vector(-640.0f, 256.0f, 2.0f));
	player->m_vecViewOffset = Vector(0.0f, 0.0f, 64.0f);
	player->pl.v_angle = QAngle(10.0f, 90.0f, 0.0f);
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	// This slot is the one link the test makes between the player and the view model.
	player->m_hViewModel[0] = viewModel->GetRefEHandle();
	m_Prediction.SetPredicting(false);
	// The player's own frame leaves the view model where it was.
	player->SimulateFrame();
	EXPECT_EQ(viewModel->GetLocalPosition(), Vector(0.0f, 0.0f, 0.0f));
	// Placement happens here, at the start of rendering, after the view has been worked out. That
	// is why the model can be compared exactly with the view's origin and angles, while the eye
	// height itself is given a wide tolerance.
	TheViewRender->OnRenderStart();
	const CViewSetupRecord *view = TheViewRender->GetMainView();
	EXPECT_NEAR(view->origin.z, 66.0f, 20.0f) << "the view looks from the player's eye";
	EXPECT_EQ(viewModel->GetLocalPosition(), view->origin);
	EXPECT_EQ(viewModel->GetLocalOrientation(), view->angles);
}

TEST_F(ClientViewModelTest, SwayScaleZeroSwaysNothingAfterATurn)
{
	C_PredictedViewModel *viewModel = Make<C_PredictedViewModel>("models/weapons/v_mpn.mdl");
	// With no frame time the ordinary lag does not step, and the pitch stays 0, so what movement
	// remains is the predicted view model's sway.
	gpGlobals->m_flFrameTime = 0.0f;
	// Each call starts from a zero origin, so the returned vector is the displacement itself. The
	// view model keeps its state between calls, so the times must go forward.
	auto sway = [&](float time, const QAngle &angles) {
		gpGlobals->m_flCurTime = time;
		Vector origin(0.0f, 0.0f, 0.0f);
		viewModel->ApplyLag(origin, angles, QAngle(0.0f, 0.0f, 0.0f));
		return origin;
	};
	// Turning 90 degrees within 0.05 s: the lagged view swings the model.
	sway(10.0f, QAngle(0.0f, 0.0f, 0.0f));
	// Two calls with the same angles give the view a still past, against which the turn at 10.1
	// stands out.
	sway(10.05f, QAngle(0.0f, 0.0f, 0.0f));
	const Vector swung = sway(10.1f, QAngle(0.0f, 90.0f, 0.0f));
	EXPECT_GT(swung.Length(), 0.01f);

	cl_wpn_sway_scale.SetStringValue("0");
	// Another 90 degrees in another 0.05 s, the same turn that swung the model above. With the
	// scale at 0 the result must be exactly zero, not merely small.
	const Vector still = sway(10.15f, QAngle(0.0f, 180.0f, 0.0f));
	EXPECT_EQ(still, Vector(0.0f, 0.0f, 0.0f));
}

TEST(ViewModelFOVRemap, ScalesTheSidewaysPartsAndLeavesUnusableFieldsOfViewAlone)
{
	// The last two values are the main field of view and the view model's, in that order. The eye
	// sits at the origin looking along +x, so x is depth and y and z are the parts that scale.
	ViewModelFOVView view = {Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), 90.0f, 90.0f};
	// Equal fields of view change nothing; a narrower view model widens.
	Vector point(10.0f, 4.0f, 2.0f);
	RemapPointForViewModelFOV(point, false, view);
	EXPECT_NEAR((point - Vector(10.0f, 4.0f, 2.0f)).Length(), 0.0f, 1e-4f);
	view.m_flViewModelFOV = 53.130102f; // tan(26.57) = 0.5: k = 2
	RemapPointForViewModelFOV(point, false, view);
	EXPECT_NEAR(point.x, 10.0f, 1e-3f);
	EXPECT_NEAR(point.y, 8.0f, 1e-3f);
	EXPECT_NEAR(point.z, 4.0f, 1e-3f);
	// Passing true undoes the mapping: with k = 2, y goes from 8 back to 4.
	RemapPointForViewModelFOV(point, true, view);
	EXPECT_NEAR(point.y, 4.0f, 1e-3f);

	// Zero, negative and 180 degrees or more, on either side of the ratio. Half of 0 has a tangent
	// of 0, which cannot be divided by, and half of 200 is 100 degrees, whose tangent is negative
	// and would mirror the point. In both directions the point must come back untouched.
	const float unusable[][2] = {{0.0f, 54.0f}, {90.0f, 0.0f}, {180.0f, 54.0f}, {90.0f, 200.0f}, {-30.0f, 54.0f}};
	for (const auto &fov : unusable)
	{
		view.m_flFOV = fov[0];
		view.m_flViewModelFOV = fov[1];
		Vector unchanged(10.0f, 4.0f, 2.0f);
		RemapPointForViewModelFOV(unchanged, false, view);
		EXPECT_EQ(unchanged, Vector(10.0f, 4.0f, 2.0f)) << fov[0] << " " << fov[1];
		RemapPointForViewModelFOV(unchanged, true, view);
		EXPECT_EQ(unchanged, Vector(10.0f, 4.0f, 2.0f)) << fov[0] << " " << fov[1];
	}
}

TEST(ClientGrenade, ANewGrenadeIsUnarmedWithTheDefaultRadiusAndReceivesARadiusAsAFloat)
{
	// The grenade is neither spawned nor given an entity index, so these values come from
	// construction alone.
	C_BaseGrenade grenade;
	EXPECT_EQ(grenade.m_DmgRadius, 100.0f);
	EXPECT_FALSE(grenade.m_bIsLive);
	EXPECT_EQ(grenade.Thrower(), nullptr);
	EXPECT_EQ(grenade.ThrowerCharacter(), nullptr);
	EXPECT_TRUE(grenade.m_bSimulatedEveryTick);

	ReceivePropTable *table = C_BaseGrenade::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_BaseGrenade");
	const ReceiveProp *radius = nullptr;
	// The property is looked up by name, so its place in the table may change without breaking the
	// test.
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (!strcmp(table->GetProp(i)->GetName(), "m_DmgRadius"))
			radius = table->GetProp(i);
	ASSERT_NE(radius, nullptr);
	ReceiveProxyData data = {};
	data.m_pRecvProp = radius;
	data.m_Value.m_Float = 256.0f;
	// Calls the property's proxy by hand, with the field's address made from the object's start
	// and the property's offset. The value travels in the float member, so 256 must arrive whole.
	radius->GetProxyFn()(&data, &grenade, reinterpret_cast<char *>(&grenade) + radius->GetOffset());
	EXPECT_EQ(grenade.m_DmgRadius, 256.0f);

	// Predicted as a float: a copy carries the whole value.
	DataDescMap *map = C_BaseGrenade::BuildPredictionDescMap();
	// The count and the radius's index are both fixed here, so adding or reordering predicted
	// fields means changing these lines too.
	ASSERT_EQ(map->fieldCount, 6);
	EXPECT_STREQ(map->fields[2].fieldName, "m_DmgRadius");
	EXPECT_EQ(map->fields[2].fieldType, FIELD_FLOAT);
}

TEST(ClientGrenade, AReceivedVelocityBecomesTheLocalVelocityAndMarksItOnlyWhenItChanges)
{
	C_BaseGrenade grenade;
	ReceivePropTable *table = C_BaseGrenade::GetReceiveTable();
	const ReceiveProp *velocity = nullptr;
	for (int i = 0; i < table->GetNumProps(); ++i)
		if (!strcmp(table->GetProp(i)->GetName(), "m_vecVelocity"))
			velocity = table->GetProp(i);
	ASSERT_NE(velocity, nullptr);
	EXPECT_EQ(velocity->GetProxyFn(), &ReceiveLocalVelocityProxy);
	ReceiveProxyData data = {};
	data.m_pRecvProp = velocity;
	data.m_Value.m_Vector[0] = 1.0f;
	data.m_Value.m_Vector[1] = 2.0f;
	data.m_Value.m_Vector[2] = 3.0f;
	void *field = reinterpret_cast<char *>(&grenade) + velocity->GetOffset();

	// The flag is cleared first, so finding it set afterwards can only come from the proxy.
	grenade.m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	velocity->GetProxyFn()(&data, &grenade, field);
	EXPECT_EQ(grenade.m_vecVelocity, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_NE(grenade.m_iEFlags & EFL_DIRTY_ABSVELOCITY, 0);

	// Cleared again before the same three values are received. The flag staying clear shows that
	// the proxy compares with the velocity already held and marks the absolute velocity as out of
	// date only for a real change.
	grenade.m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	velocity->GetProxyFn()(&data, &grenade, field);
	EXPECT_EQ(grenade.m_iEFlags & EFL_DIRTY_ABSVELOCITY, 0) << "the same velocity again";
}

TEST_F(ClientViewModelTest, AFullyFadedViewModelDrawsNothingAndKeepsItsParity)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	viewModel->m_nAnimationParity = 3;
	viewModel->m_nOldAnimationParity = 2;
	// A blend of 0 makes the draw return before it takes the parity in. The old parity stays at 2,
	// so a restart that happened while the model was invisible is still noticed later.
	viewModel->m_nRenderFXBlend = 0;
	EXPECT_EQ(viewModel->DrawModelNow(0x1), 0);
	EXPECT_EQ(viewModel->m_nOldAnimationParity, 2);
	// Seen again, its draw takes the parity in.
	viewModel->m_nRenderFXBlend = 255;
	viewModel->DrawModelNow(0x1);
	EXPECT_EQ(viewModel->m_nOldAnimationParity, 3);
}

TEST_F(ClientViewModelTest, TheCycleFollowsTheAnimationTimeAndAParityChangeRestartsIt)
{
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	const struct
	{
		// The cycle is the age divided by the sequence's length. A looping one wraps, so 1.25 s
		// into a 1 s sequence gives 0.25. One that does not loop is held just short of 1: 1 s into
		// 0.1 s would be 10, and 0.999 is kept.
		const char *sequence;
		float age, cycle;
	} cases[] = {
		{"idle", 0.25f, 0.25f},  // a 1 s looping sequence
		{"idle", 1.25f, 0.25f},  // wrapped
		{"fire", 1.0f, 0.999f},  // a 0.1 s sequence holds at its end
	};
	for (const auto &c : cases)
	{
		viewModel->AssignSequence(viewModel->FindSequenceByName(c.sequence));
		// Setting the animation's start back by the age stands in for time passing, so the clock
		// need not move.
		viewModel->m_flAnimTime = Now() - c.age;
		viewModel->InterpolateForTime(Now());
		EXPECT_NEAR(viewModel->GetCycle(), c.cycle, 1e-3f) << c.sequence << " " << c.age;
	}
	// An unseen parity restarts the cycle from now.
	viewModel->m_nAnimationParity = 5;
	// The sequence is still "fire" from the last case, so a start 0.5 s ago would leave the cycle
	// held at 0.999. A cycle of 0 therefore shows that the differing parities restarted it.
	viewModel->m_nOldAnimationParity = 4;
	viewModel->m_flAnimTime = Now() - 0.5f;
	viewModel->InterpolateForTime(Now());
	EXPECT_EQ(viewModel->m_flAnimTime, Now());
	EXPECT_EQ(viewModel->GetCycle(), 0.0f);
}

TEST_F(ClientViewModelTest, AGrenadesThrowerFallsBackToItsOwnerCharacter)
{
	C_BaseGrenade *grenade = Make<C_BaseGrenade>("models/weapons/v_mpn.mdl");
	C_BaseAnimating *prop = Make<C_BaseAnimating>("models/weapons/v_mpn.mdl");
	C_BaseCombatCharacter *owner = Make<C_BaseCombatCharacter>("models/player.mdl");
	C_BaseCombatCharacter *thrower = Make<C_BaseCombatCharacter>("models/player.mdl");
	// A thrower that is no character gives way to the owner character.
	grenade->SetThrower(prop);
	grenade->m_hOwnerEntity = owner->GetRefEHandle();
	EXPECT_EQ(grenade->ThrowerCharacter(), owner);
	grenade->SetThrower(thrower);
	// The owner is still set here, so a thrower that is a character wins over it.
	EXPECT_EQ(grenade->ThrowerCharacter(), thrower);
	grenade->SetThrower(nullptr);
	grenade->m_hOwnerEntity.Term();
	EXPECT_EQ(grenade->ThrowerCharacter(), nullptr);
}

namespace
{
// A local player that draws the view models itself, translucent.
class CDrawingPlayer : public C_BasePlayer
{
public:
	bool OverridesViewModelDrawing() override { return m_bOverrides; }
	int DrawViewModelOverride(C_BaseViewModel *viewModel, int flags) override
	{
		m_pDrawn = viewModel;
		// An arbitrary result that can be recognised when DrawModelNow hands it back, which shows
		// that the player's draw replaced the model's own.
		return 7;
	}
	bool IsTranslucentForViewModel() override { return true; }
	bool m_bOverrides = true;
	C_BaseViewModel *m_pDrawn = nullptr;
};
} // namespace

TEST_F(ClientViewModelTest, ALocalPlayerThatDrawsTheViewModelsGivesTheirDrawTranslucencyAndBlend)
{
	CDrawingPlayer *player = Make<CDrawingPlayer>("models/player.mdl");
	C_BaseEntity::SetLocalPlayerEntity(player);
	// The player's 40 and the model's 255 differ, so the blend returned tells which of the two was
	// asked.
	player->m_nRenderFXBlend = 40;
	C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_mpn.mdl");
	viewModel->m_nRenderFXBlend = 255;
	EXPECT_TRUE(viewModel->IsTranslucentModel());
	EXPECT_EQ(viewModel->GetBlendAmount(), 40);
	EXPECT_EQ(viewModel->DrawModelNow(0x1), 7);
	EXPECT_EQ(player->m_pDrawn, viewModel);

	// Otherwise the view model's own.
	player->m_bOverrides = false;
	player->m_pDrawn = nullptr;
	EXPECT_FALSE(viewModel->IsTranslucentModel());
	EXPECT_EQ(viewModel->GetBlendAmount(), 255);
	viewModel->DrawModelNow(0x1);
	EXPECT_EQ(player->m_pDrawn, nullptr);
}
