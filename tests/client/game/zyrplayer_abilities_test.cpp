// The client game player's abilities: the lean's timing and what it moves
// (eye, roll, body), the thermoptic distortion's rates and its show while
// firing, the rank and vision sounds (once per change), the published
// vision mode, the muzzle-flash counter and the animation events.
#include "client/game/zyrplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/calljournal.h"
#include "client/core/clientthinklist.h"
#include "client/effects/beams.h"
#include "client/effects/clienteffects.h"
#include "client/input/predictioncopy.h"
#include "game_shared/player/zyrghost.h"
#include "game_shared/player/zyrweaponbase.h"
#include "client/view/viewpostprocess.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"
#include "tests/client/animation/animationfixture.h"
#include "fakeengineclient.h"
#include "host/sound/hostsound.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tracedworld.h"
#include "client/effects/particleeffect.h"
#include "particletest.h"

namespace
{
// Steps the client player through its per-frame updates with a clock the tests move by hand, then
// reads its fields and what the fake engine, sound, beam and light services recorded. The updates
// act on differences from remembered state, so the tests often call one twice to show that nothing
// repeats. Elapsed time for the cloak runs from m_flLastPreThink, which must be set before the
// clock is advanced. Several results depend on whether the player is the local one, and a test
// that needs this sets it explicitly. Two further fixtures add a solid world and a model with a
// muzzle attachment.
constexpr char kScripts[] = R"(
"Geiger.BeepHigh"        { "wave" "player/geiger_high.wav" }
"Geiger.BeepLow"         { "wave" "player/geiger_low.wav" }
"ZyrPlayer.VisionOn"     { "wave" "player/vision_on.wav" }
"ZyrPlayer.VisionOff"    { "wave" "player/vision_off.wav" }
"ZyrPlayer.ThermOpticOn" { "wave" "player/to_on.wav" }
"ZyrPlayer.ThermOpticOff" { "wave" "player/to_off.wav" }
)";

// Offers a player that is not the local one until MakeLocal is called. Sounds pass through the
// real script emitter to a recording engine, so the tests compare wave files rather than script
// names.
class ClientZYRPlayerAbilitiesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// One for each entry in the script text; a misread entry would otherwise show up later as
		// a missing sound.
		ASSERT_EQ(m_Scripts.LoadScriptText("scripts/test_player_sounds.txt", kScripts), 6);
		m_pPlayer = new C_ZYRPlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		// No time has passed yet, so a first cloak update leaves the distortion where the test put
		// it.
		m_pPlayer->m_flLastPreThink = Now();
	}
	void TearDown() override
	{
		// Cleared before the release, so the global never refers to a released player.
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		m_pPlayer->ReleaseObject();
		g_iLocalPlayerVision = m_iVisionBefore;
	}
	float Now() const { return gpGlobals->m_flCurTime; }
	void Advance(float seconds) { gpGlobals->m_flCurTime += seconds; }
	void MakeLocal() { C_BaseEntity::SetLocalPlayerEntity(m_pPlayer); }
	std::vector<std::string> Waves()
	{
		std::vector<std::string> waves;
		for (const CRecordingEngineSound::Played &played : m_Sound.m_Played)
			waves.push_back(played.m_Wave);
		// Reading empties the record, so each call reports only what was played since the one
		// before.
		m_Sound.m_Played.clear();
		return waves;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 0, 2};
	CFakeEngineClient m_Engine;
	CRecordingEngineSound m_Sound;
	CHostSoundEmitter m_Scripts;
	// Declared after the fakes it points to. Members are destroyed in reverse order, so this scope
	// ends while the fakes still exist.
	CScopedSoundServices<IEngineClient> m_Services{
		engine, &m_Engine, enginesound, &m_Sound, soundemitterbase, &m_Scripts};
	C_ZYRPlayer *m_pPlayer = nullptr;
	// Read when the fixture is constructed, before a test can publish another mode; TearDown
	// writes it back because the variable is global.
	int m_iVisionBefore = g_iLocalPlayerVision;
};

TEST_F(ClientZYRPlayerAbilitiesTest, ALeanReleasedHalfWayReturnsUprightInTheTimeSpent)
{
	// Another player: the wish is taken as sent, without the room test.
	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_LEFT;
	// The first update only starts the move; the extent changes once the clock has advanced. A
	// full lean takes 0.15 seconds, so 0.075 gives half, with left counted as negative.
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_GOING_LEFT);
	Advance(0.075f);
	m_pPlayer->UpdateLean();
	EXPECT_NEAR(ZYRLeanExtent(m_pPlayer->m_Lean), -0.5f, 1e-4f);
	// Half-way the eye is 7.5 units left of the plain eye and the view rolls
	// -10 degrees.
	Vector right;
	// The lean shifts the eye along the view's right vector, so the expected offset is 15 units
	// times -0.5 along it.
	AnglesToVectors(m_pPlayer->GetEyeOrientation(), nullptr, &right, nullptr);
	const Vector plain = m_pPlayer->GetAbsoluteOrigin() + m_pPlayer->m_vecViewOffset;
	const Vector eye = m_pPlayer->GetEyePoint();
	EXPECT_NEAR(eye.x - plain.x, -7.5f * right.x, 1e-3f);
	EXPECT_NEAR(eye.y - plain.y, -7.5f * right.y, 1e-3f);
	EXPECT_NEAR(m_pPlayer->LeanViewRoll(), -10.0f, 1e-3f);

	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_NONE;
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_BACK_FROM_LEFT);
	// The way back lasts as long as the way out did, 0.075 seconds: at 0.074 the lean is still
	// returning, and one more millisecond ends it.
	Advance(0.074f);
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_BACK_FROM_LEFT);
	Advance(0.001f);
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_UPRIGHT);
	// Compared exactly: once upright, no remainder of the fraction may tilt the view or shift the
	// eye.
	EXPECT_EQ(m_pPlayer->LeanViewRoll(), 0.0f);
	EXPECT_EQ(m_pPlayer->GetEyePoint().x, plain.x);

	// A full lean right: 15 units, 20 degrees.
	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_RIGHT;
	m_pPlayer->UpdateLean();
	// Longer than the 0.15 seconds a full lean needs, so the extent has to stop at 1 and not run
	// on to 1.33.
	Advance(0.2f);
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_RIGHT);
	EXPECT_FLOAT_EQ(m_pPlayer->LeanViewRoll(), 20.0f);
	EXPECT_NEAR(m_pPlayer->GetEyePoint().y - plain.y, 15.0f * right.y, 1e-3f);
	// The camera rolls with it and sees at the default field of view.
	Vector origin;
	QAngle angles;
	float fov = 0.0f;
	m_pPlayer->ComputePlayerView(origin, angles, fov);
	EXPECT_FLOAT_EQ(angles.z, 20.0f);
	EXPECT_FLOAT_EQ(fov, 75.0f);
}

TEST_F(ClientZYRPlayerAbilitiesTest, TheCloakFallsStandingRisesMovingAndFlickersAfterAShot)
{
	MakeLocal();
	m_pPlayer->m_iThermoptic = 1;
	// Far enough back to keep the one-second flicker after a shot out of the steps below.
	m_pPlayer->m_flLastFireTime = Now() - 5.0f;
	m_pPlayer->m_flThermopticDistortion = 1.0f;
	m_pPlayer->UpdateThermoptic();
	EXPECT_EQ(Waves(), std::vector<std::string>{"player/to_on.wav"});

	struct Step
	{
		float speed, dt, expected;
	} steps[] = {
		{0.0f, 0.5f, 0.45f},    // standing: 1.1 a second
		{20.0f, 0.1f, 0.34f},   // 20 u/s still counts as standing
		{300.0f, 0.25f, 0.64f}, // 300 u/s: 1.2 a second
		{300.0f, 1.0f, 1.0f},   // never above 1
		{0.0f, 2.0f, 0.0f},     // nor below 0
	};
	// Each step goes on from the last value: 1 - 1.1 * 0.5 = 0.45, then 0.45 - 0.11 = 0.34, then
	// 0.34 + 1.2 * 0.25 = 0.64. The last two would reach 1.84 and -1.2 without the limits.
	for (const Step &step : steps)
	{
		m_pPlayer->SetAbsoluteVelocity(Vector(step.speed, 0.0f, 0.0f));
		// The update measures its step from this time, so it must be set before the clock moves or
		// the step would include earlier time.
		m_pPlayer->m_flLastPreThink = Now();
		Advance(step.dt);
		m_pPlayer->UpdateThermoptic();
		EXPECT_NEAR(m_pPlayer->m_flThermopticDistortion, step.expected, 1e-4f) << step.speed << " " << step.dt;
		EXPECT_EQ(m_pPlayer->m_nRenderFX, 0);
	}

	// A shot: for one second the value alternates v, 1 - v with the
	// distortion effect.
	m_pPlayer->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	m_pPlayer->m_flThermopticDistortion = 0.8f;
	m_pPlayer->m_flLastFireTime = Now();
	// With no time elapsed the fall of 1.1 a second adds nothing, and only the flip shows: 0.8
	// becomes 0.2, and the next update turns it back to 0.8.
	m_pPlayer->m_flLastPreThink = Now();
	m_pPlayer->UpdateThermoptic();
	EXPECT_NEAR(m_pPlayer->m_flThermopticDistortion, 0.2f, 1e-5f);
	EXPECT_EQ(m_pPlayer->m_nRenderFX, 15);
	m_pPlayer->UpdateThermoptic();
	EXPECT_NEAR(m_pPlayer->m_flThermopticDistortion, 0.8f, 1e-5f);
	m_pPlayer->m_flLastPreThink = Now();
	// Exactly one second after the shot the flicker is already over. The normal fall applies
	// again, and 0.8 - 1.1 stops at 0.
	Advance(1.0f);
	m_pPlayer->UpdateThermoptic();
	EXPECT_EQ(m_pPlayer->m_nRenderFX, 0);
	EXPECT_NEAR(m_pPlayer->m_flThermopticDistortion, 0.0f, 1e-5f);

	m_pPlayer->m_iThermoptic = 0;
	m_pPlayer->UpdateThermoptic();
	// The record was emptied after switching on, so this also shows that neither the steps nor the
	// flicker made a sound.
	EXPECT_EQ(Waves(), std::vector<std::string>{"player/to_off.wav"});
}

// Prediction runs a command again from the acknowledged command's state: the
// lean and the cloak must start from what that command left, or every
// repetition would step them once more.
TEST_F(ClientZYRPlayerAbilitiesTest, APacketRestoresTheLeanAndTheCloakToTheAcknowledgedCommand)
{
	MakeLocal();
	m_pPlayer->InitPredictable();
	m_pPlayer->m_Lean.m_iState = ZYR_LEAN_GOING_RIGHT;
	m_pPlayer->m_Lean.m_flFraction = 0.5f;
	m_pPlayer->m_Lean.m_flTransitionEnd = 10.075f;
	m_pPlayer->m_flThermopticDistortion = 0.4f;
	m_pPlayer->m_flLastPreThink = 10.0f;
	// Stored under 0. The packet call below acknowledges one command and brings this state back,
	// so the first command's result lives in slot 0.
	m_pPlayer->SaveData("test", 0, PC_EVERYTHING);

	// Later commands stepped them on.
	m_pPlayer->m_Lean.m_iState = ZYR_LEAN_RIGHT;
	m_pPlayer->m_Lean.m_flFraction = 1.0f;
	m_pPlayer->m_Lean.m_flTransitionEnd = 10.075f;
	m_pPlayer->m_flThermopticDistortion = 0.9f;
	m_pPlayer->m_flLastPreThink = 10.3f;

	// Must undo the later values without help from the packet's own data, as these fields are
	// computed on the client.
	m_pPlayer->PreEntityPacketReceived(1);
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_GOING_RIGHT);
	EXPECT_FLOAT_EQ(m_pPlayer->m_Lean.m_flFraction, 0.5f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flThermopticDistortion, 0.4f);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLastPreThink, 10.0f);
}

TEST_F(ClientZYRPlayerAbilitiesTest, RankAndVisionChangesEachPlayTheirSoundOnce)
{
	MakeLocal();
	struct Step
	{
		int rank, vision;
		std::vector<std::string> waves;
	} steps[] = {
		{4, 0, {"player/geiger_high.wav"}}, // a rise of three steps: one beep
		{4, 0, {}},
		{2, 2, {"player/geiger_low.wav", "player/vision_on.wav"}},
		{2, 3, {"player/vision_on.wav"}},
		{2, 3, {}},
		{2, 0, {"player/vision_off.wav"}},
	};
	// The player is kept between steps, so each row is judged against the row before it. Going
	// from vision 2 to 3 plays the "on" sound again; only a return to 0 plays "off". When both
	// change, the rank sound comes first because it is updated first.
	for (const Step &step : steps)
	{
		m_pPlayer->m_iRank = step.rank;
		m_pPlayer->m_iVision = step.vision;
		m_pPlayer->UpdateRankSound();
		m_pPlayer->UpdateVision();
		EXPECT_EQ(Waves(), step.waves) << step.rank << " " << step.vision;
		EXPECT_EQ(g_iLocalPlayerVision, step.vision);
	}
}

TEST_F(ClientZYRPlayerAbilitiesTest, EachMuzzleFlashCountChangeShowsOneFlash)
{
	const int parity = m_pPlayer->m_nMuzzleFlashParity;
	// The count has not moved since creation, so the first check must not flash.
	m_pPlayer->CheckMuzzleFlashCount();
	EXPECT_EQ(m_pPlayer->m_nMuzzleFlashParity, parity);
	m_pPlayer->m_iNMFlash = 7;
	// A jump of several counts still gives a single flash: the check compares for difference and
	// does not replay each count.
	m_pPlayer->CheckMuzzleFlashCount();
	m_pPlayer->CheckMuzzleFlashCount();
	// The parity has two bits and wraps from 3 to 0, hence the mask. The second check adds nothing
	// because the first stored the new count.
	EXPECT_EQ(m_pPlayer->m_nMuzzleFlashParity, (parity + 1) & 3);
	EXPECT_EQ(m_pPlayer->m_iOldNMFlash, 7);
}

TEST_F(ClientZYRPlayerAbilitiesTest, ShotsNoteTheirTimeAndAGrenadeThrowStopsAtThePlayer)
{
	CSpewCapture spew;
	auto *state = dynamic_cast<CZYRPlayerAnimState *>(m_pPlayer->AnimState());
	ASSERT_NE(state, nullptr);
	// Moves the clock away from any earlier time, so the stamp can only come from this event.
	Advance(1.0f);
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_THROW_GRENADE);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLastFireTime, Now());
	// Unlike the throw, a jump is passed on to the animation state; it also prints no "FIRE!"
	// line, which is why the text below has two for three events.
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_JUMP);
	EXPECT_TRUE(state->m_bJumping);
	// Without a game weapon a shot plays no gesture but is noted.
	Advance(1.0f);
	m_pPlayer->DoAnimationEvent(PLAYERANIMEVENT_FIRE_GUN_PRIMARY);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLastFireTime, Now());
	EXPECT_EQ(state->m_iFireSequence, 0);
	EXPECT_EQ(spew.DevText(), "FIRE!\nFIRE!\n");
}

TEST_F(ClientZYRPlayerAbilitiesTest, TheFieldOfViewIsTheGameWeaponsOr75WithoutOne)
{
	EXPECT_FLOAT_EQ(m_pPlayer->CurrentFOV(), 75.0f);
	C_WeaponZYRBase *weapon = new C_WeaponZYRBase;
	weapon->InitNetworkedEntity(5, 1);
	weapon->m_flCurrentFov = 40.0f;
	m_pPlayer->m_hActiveWeapon = weapon;
	EXPECT_FLOAT_EQ(m_pPlayer->CurrentFOV(), 40.0f);
	// Another weapon family: the default again.
	C_BaseCombatWeapon *other = new C_BaseCombatWeapon;
	other->InitNetworkedEntity(6, 1);
	m_pPlayer->m_hActiveWeapon = other;
	EXPECT_FLOAT_EQ(m_pPlayer->CurrentFOV(), 75.0f);
	EXPECT_EQ(m_pPlayer->ActiveZYRWeapon(), nullptr);
	// The handle is emptied before the weapons are released, so the player is not left holding one
	// that is gone.
	m_pPlayer->m_hActiveWeapon = nullptr;
	weapon->ReleaseObject();
	other->ReleaseObject();
}

TEST_F(ClientZYRPlayerAbilitiesTest, ItsCreationThinksEveryFrameAndItsNetworkAnglesFollowItsOwn)
{
	// Creation is what puts the player on the think list; before that there is no valid handle to
	// look up.
	m_pPlayer->OnDataChanged(DATA_UPDATE_CREATED);
	const int handle = m_pPlayer->GetThinkListHandle();
	ASSERT_NE(handle, INVALID_THINK_HANDLE);
	ASSERT_NE(ClientThinkList()->GetEntry(handle), nullptr);
	EXPECT_EQ(ClientThinkList()->GetEntry(handle)->m_flNextClientThink, CLIENT_THINK_ALWAYS);

	m_pPlayer->SetLocalOrientation(QAngle(0.0f, 33.0f, 0.0f));
	// The local angles are set first because the update copies them over the network angles.
	m_pPlayer->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_pPlayer->m_angNetworkAngles.y, 33.0f);
	// The think list is global and outlives this test, so the entry is taken out by hand.
	ClientThinkList()->RemoveThinkable(m_pPlayer->GetRefEHandle());
}

TEST_F(ClientZYRPlayerAbilitiesTest, ItIsDrawnAtItsAnimationStatesAnglesUprightWhenRagdolled)
{
	// Compares addresses: the player hands out a reference to the animation state's own angles, so
	// later changes there are seen without another copy.
	EXPECT_EQ(&m_pPlayer->GetDrawAngles(), &m_pPlayer->AnimState()->RenderAngles());
	m_pPlayer->m_nRenderFX = kRenderFxRagdoll;
	const QAngle &upright = m_pPlayer->GetDrawAngles();
	EXPECT_EQ(upright.x, 0.0f);
	EXPECT_EQ(upright.y, 0.0f);
	EXPECT_EQ(upright.z, 0.0f);
}

TEST_F(ClientZYRPlayerAbilitiesTest, APlayerHasTheGhostWhileItOwnsOne)
{
	EXPECT_FALSE(m_pPlayer->HasGhost());
	C_WeaponZYRBase *gun = new C_WeaponZYRBase;
	gun->InitNetworkedEntity(5, 1);
	C_WeaponGhost *ghost = new C_WeaponGhost;
	ghost->InitNetworkedEntity(6, 1);
	m_pPlayer->m_hMyWeapons[0] = gun;
	EXPECT_FALSE(m_pPlayer->HasGhost());
	// Slots 1 and 2 are empty and slot 0 holds another weapon, so the search must pass both kinds
	// and not stop at the first gap.
	m_pPlayer->m_hMyWeapons[3] = ghost;
	EXPECT_TRUE(m_pPlayer->HasGhost());
	m_pPlayer->m_hMyWeapons[0] = nullptr;
	m_pPlayer->m_hMyWeapons[3] = nullptr;
	ghost->ReleaseObject();
	gun->ReleaseObject();
}

TEST_F(ClientZYRPlayerAbilitiesTest, WithoutAGameWeaponTheViewIs75AndOnlyPlayingTeamsAreDrawn)
{
	EXPECT_FLOAT_EQ(m_pPlayer->CurrentFOV(), 75.0f);
	EXPECT_FLOAT_EQ(m_pPlayer->MinimumFOV(), 1.0f);
	EXPECT_EQ(m_pPlayer->ActiveZYRWeapon(), nullptr);
	EXPECT_FALSE(m_pPlayer->HasGhost());
	m_pPlayer->m_iTeamNum = 1;
	EXPECT_FALSE(m_pPlayer->WantsToBeDrawn());
	// Team 2 passes the team test, so it is the life state that keeps this player from being
	// drawn.
	m_pPlayer->m_lifeState = 1;
	m_pPlayer->m_iTeamNum = 2;
	EXPECT_FALSE(m_pPlayer->WantsToBeDrawn());
}

// A floor at z = 0 and a wall 40 units to the left of a player at the
// origin looking along +x.
class ClientZYRPlayerRoomTest : public ClientZYRPlayerAbilitiesTest
{
protected:
	void SetUp() override
	{
		// The base set-up creates the player that the lines below change.
		ClientZYRPlayerAbilitiesTest::SetUp();
		ASSERT_TRUE(m_World.m_bLoaded);
		m_pWorldEntity = new C_BaseEntity;
		// Index 0 is the world; with this entity in place, what a trace hits on the boxes can be
		// reported as a real entity.
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		m_pPlayer->m_vecViewOffset = Vector(0, 0, 60);
		MakeLocal();
	}
	void TearDown() override
	{
		m_pWorldEntity->ReleaseObject();
		ClientZYRPlayerAbilitiesTest::TearDown();
	}

	// Each box is given by its lowest and highest corner. Looking along +x, left is +y, so the
	// second box starts 40 units to the left.
	CTracedWorld m_World{"box -2048 -2048 -64 2048 2048 0\n"
						 "box -100 40 0 100 100 200\n"};
	C_BaseEntity *m_pWorldEntity = nullptr;
};

TEST_F(ClientZYRPlayerRoomTest, TheLocalPlayerLeansOnlyWhereItHasRoom)
{
	struct Case
	{
		int wish, state;
	} cases[] = {
		{ZYR_LEAN_REQUEST_LEFT, ZYR_LEAN_UPRIGHT}, // the wall is 40 units away: no room for 31 + 16
		{ZYR_LEAN_REQUEST_RIGHT, ZYR_LEAN_GOING_RIGHT},
		{3, ZYR_LEAN_UPRIGHT}, // no such lean
	};
	for (const Case &c : cases)
	{
		// Starts every case upright; a lean left over from the case before would change which
		// state the wish leads to.
		m_pPlayer->m_Lean = ZYRLeanState();
		m_pPlayer->m_iLean = c.wish;
		m_pPlayer->UpdateLean();
		EXPECT_EQ(m_pPlayer->m_Lean.m_iState, c.state) << c.wish;
	}
	// Another player leans as the server says, wall or not.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	m_pPlayer->m_Lean = ZYRLeanState();
	m_pPlayer->m_iLean = ZYR_LEAN_REQUEST_LEFT;
	m_pPlayer->UpdateLean();
	EXPECT_EQ(m_pPlayer->m_Lean.m_iState, ZYR_LEAN_GOING_LEFT);
}

TEST_F(ClientZYRPlayerRoomTest, TheWorldUnderTheCrosshairIsNoFriendlyTarget)
{
	m_pPlayer->m_iFriendlyTarget = 5;
	m_pPlayer->m_bHasFriendlyTarget = true;
	// Looking at the wall.
	m_pPlayer->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	m_pPlayer->UpdateFriendlyTarget();
	EXPECT_EQ(m_pPlayer->FriendlyTarget(), 0);
	EXPECT_FALSE(m_pPlayer->m_bHasFriendlyTarget);
}

// Another player on a floor, its model's "muzzle_flash" attachment 50 units
// up looking along +x, and a wall 100 units ahead.
class ClientZYRPlayerWeaponLightTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		ASSERT_TRUE(m_World.m_bLoaded);
		MdlModel model = testmodels::OneBoneModel("zyr_light.mdl");
		MdlAttachment muzzle;
		muzzle.name = "muzzle_flash";
		muzzle.origin = Vector(0.0f, 0.0f, 50.0f);
		model.attachments.push_back(muzzle);
		MdlSequence idle;
		idle.label = "idle";
		model.sequences.push_back(idle);
		std::vector<uint8> bytes;
		std::string error;
		ASSERT_TRUE(WriteStudioModel(model, bytes, &error)) << error;
		// The model must be registered before a player is made with it, as the muzzle position is
		// read from its attachment.
		m_Host.GetModelInfo().GetStudioModels().Add("models/zyr_light.mdl", bytes);
		m_pPlayer = Make<C_ZYRPlayer>("models/zyr_light.mdl");
		m_pPlayer->AssignSequence(0);
		// The beam renderer of the test, the beam's sprite in the model
		// table, and an engine that sees every box.
		Precache("sprites/glow01.vmt");
		m_Engine.m_bBoxInViewCluster = true;
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pBeamsBefore = g_pViewRenderBeams;
		g_pViewRenderBeams = &m_Beams;
		// Started only once it is installed, with the engine and the sprite already in place.
		m_Beams.StartUp();
	}
	void TearDown() override
	{
		// The beams go while their renderer still runs, and the old globals return before the base
		// fixture is torn down.
		m_Beams.RemoveAllBeams();
		m_Beams.ShutDown();
		g_pViewRenderBeams = m_pBeamsBefore;
		engine = m_pEngineBefore;
		ClientAnimationTest::TearDown();
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	CViewRenderBeams m_Beams;
	IViewRenderBeams *m_pBeamsBefore = nullptr;

	CTracedWorld m_World{"box -2048 -2048 -64 2048 2048 0\n"
						 "box 100 -2048 0 200 2048 200\n"};
	C_ZYRPlayer *m_pPlayer = nullptr;
};

TEST_F(ClientZYRPlayerWeaponLightTest, AnotherPlayersWeaponLightLightsWhatItMeets)
{
	// With the light flag off the update must create neither a beam nor a light.
	m_pPlayer->UpdateFrameEffects();
	EXPECT_EQ(m_pPlayer->m_pFlashlightBeam, nullptr);
	EXPECT_EQ(m_Host.GetEffects().FindDynamicLight(0), nullptr);

	// The beam runs from the muzzle to the wall 100 units ahead, and stays
	// one beam while the light is on, following the muzzle.
	m_pPlayer->AddEffectFlags(EF_DIMLIGHT);
	m_pPlayer->UpdateFrameEffects();
	Beam_t *beam = m_pPlayer->m_pFlashlightBeam;
	ASSERT_NE(beam, nullptr);
	EXPECT_NEAR((beam->attachment[0] - Vector(0.0f, 0.0f, 50.0f)).Length(), 0.0f, 0.1f);
	EXPECT_NEAR((beam->attachment[1] - Vector(100.0f, 0.0f, 50.0f)).Length(), 0.0f, 0.1f);
	EXPECT_EQ(beam->width, 8.0f);
	EXPECT_EQ(beam->endWidth, 35.0f);
	EXPECT_EQ(beam->brightness, 60.0f);
	// A beam that does not expire by time has to be ended explicitly when the light goes off,
	// which is checked further down.
	EXPECT_TRUE(beam->flags & FBEAM_FOREVER);
	// The next frame, the player 10 units to the side.
	m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 10.0f, 0.0f));
	gpGlobals->m_flCurTime += 0.05f;
	// Bones are cached for a frame. Without this step the muzzle would still be found at its old
	// place, and the beam would seem not to follow.
	AdvanceBoneCacheFrame();
	m_pPlayer->UpdateFrameEffects();
	EXPECT_EQ(m_pPlayer->m_pFlashlightBeam, beam);
	EXPECT_NEAR(beam->attachment[0].y, 10.0f, 0.1f);
	const DynamicLight *light = m_Host.GetEffects().FindDynamicLight(0);
	ASSERT_NE(light, nullptr);
	// The light sits where the beam ends, on the wall at muzzle height, and not at the player.
	EXPECT_NEAR(light->m_vecOrigin.x, 100.0f, 0.1f);
	EXPECT_NEAR(light->m_vecOrigin.z, 50.0f, 0.1f);
	EXPECT_FLOAT_EQ(light->m_flRadius, 50.0f);
	EXPECT_EQ(light->m_Red, 200);
	// It lives only 0.1 seconds past each update, so it fades by itself once the updates stop
	// renewing it.
	EXPECT_FLOAT_EQ(light->m_flDie, Now() + 0.1f);

	// The light goes off: the beam is let die.
	m_pPlayer->SetEffectFlags(m_pPlayer->GetEffectFlags() & ~EF_DIMLIGHT);
	m_pPlayer->UpdateFrameEffects();
	EXPECT_EQ(m_pPlayer->m_pFlashlightBeam, nullptr);
	// The player has dropped its pointer, but the beam object stays readable: clearing the flags
	// removes "forever", and a past die time lets the renderer collect it.
	EXPECT_EQ(beam->flags, 0);
	EXPECT_LT(beam->die, Now());

	// The local player's own light is the flashlight's business.
	m_pPlayer->AddEffectFlags(EF_DIMLIGHT);
	C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	m_pPlayer->UpdateFrameEffects();
	// Cleared before the check, so a failure does not leave this player set as the local one.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	EXPECT_EQ(m_pPlayer->m_pFlashlightBeam, nullptr);
}

TEST_F(ClientZYRPlayerWeaponLightTest, SwitchingTheCloakOnLightsThePlayerBlueForHalfASecond)
{
	m_pPlayer->m_iThermoptic = 1;
	m_pPlayer->UpdateThermoptic();
	// The key is a fixed base plus the entity index, so each player has a cloak light of its own
	// and a repeat replaces it.
	const DynamicLight *light = m_Host.GetEffects().FindDynamicLight(0x10000000 + m_pPlayer->EntityIndex());
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->m_vecOrigin, m_pPlayer->GetAbsoluteOrigin());
	EXPECT_FLOAT_EQ(light->m_flRadius, 96.0f);
	// The radius shrinks by 192 units a second, so 96 units last 96 / 192 = 0.5 seconds, just the
	// light's lifetime.
	EXPECT_FLOAT_EQ(light->m_flDecay, 192.0f);
	EXPECT_EQ((std::vector<int>{light->m_Red, light->m_Green, light->m_Blue, light->m_Exponent}),
		(std::vector<int>{64, 64, 255, 10}));
	EXPECT_FLOAT_EQ(light->m_flDie, gpGlobals->m_flCurTime + 0.5f);
}

TEST_F(ClientZYRPlayerWeaponLightTest, AShotLightsTheMuzzleAndFlashesAtTheGameWeaponsScale)
{
	ClearRecordedClientEffects();
	m_pPlayer->MuzzleFlashLight();
	EXPECT_TRUE(RecordedClientEffects().empty());
	// Another base than the cloak light's, so the two lights of one player do not replace each
	// other. The light appears even without a weapon; only the flash needs one.
	const DynamicLight *muzzle = m_Host.GetEffects().FindDynamicLight(0x40000000 + m_pPlayer->EntityIndex());
	ASSERT_NE(muzzle, nullptr);
	EXPECT_EQ((std::vector<int>{muzzle->m_Red, muzzle->m_Green, muzzle->m_Blue, muzzle->m_Exponent}),
		(std::vector<int>{255, 192, 64, 5}));

	C_WeaponZYRBase *weapon = Make<C_WeaponZYRBase>("models/zyr_light.mdl");
	weapon->m_flTPMuzzleFlashScale = 1.5f;
	m_pPlayer->m_hActiveWeapon = weapon;
	CParticleTestScope particles;
	m_pPlayer->MuzzleFlashLight();
	// The attached flash: eight sprites at the player's attachment 1.
	ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
	// The count was just checked to be one, so the head of the list is the flash.
	const CParticleEffectBinding *flash = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
	EXPECT_STREQ(flash->GetEffect()->GetDebugName(), "MuzzleFlash");
	EXPECT_EQ(flash->GetParticleCount(), 8);
	// Lets go of the weapon before the fixture is torn down.
	m_pPlayer->m_hActiveWeapon = nullptr;
	ClearRecordedClientEffects();
}
} // namespace
