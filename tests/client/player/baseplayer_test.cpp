// The client player: its field of view, the HUD's sensitivity scaling, the
// receive tables matching the server's, and the received-value proxies.
#include "client/player/baseplayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/world/soundscapesystem.h"
#include "engine/iengineclient.h"
#include "game/receivetable.h"
#include "testcvar.h"
#include "testglobals.h"
#include "tier1/remapvalue.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

// These are process-wide settings that the tests change through SetStringValue, so a test has to
// put back what it touched; TearDown does that for default_fov alone.
extern ConVar default_fov;
extern ConVar cl_smooth;
extern ConVar cl_smoothtime;
extern ConVar cl_predict;

namespace
{
// An engine that keeps the commands sent to the server.
class CRecordingEngineClient final : public IEngineClient
{
public:
	bool GetPlayerInfo(int, EnginePlayerInfo *) override { return false; }
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles = m_ViewAngles; }
	void SetViewAngles(const QAngle &angles) override { m_ViewAngles = angles; }
	// A player's creating update is compared with this index, so with this engine installed entity
	// 1 becomes the local player and entity 2 does not.
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	// The suffix records the reliable flag in the same string as the text, so one comparison
	// checks both: "vehicleRole 0\n" sent reliably is kept as "vehicleRole 0\nR".
	void ServerCmd(const char *text, bool reliable) override { m_Sent.push_back(std::string(text) + (reliable ? "R" : "U")); }
	std::vector<std::string> m_Sent;
	QAngle m_ViewAngles{0.0f, 0.0f, 0.0f};
};

// Owns the players a test creates and replaces the global cvar registry for the length of the
// test. The HUD, the local player pointer and the registry outlive a test, so TearDown has to put
// them back.
class PlayerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pCvarBefore = g_pCVar;
		// Registered at 3, which is the base of the expected HUD sensitivities: a factor of 0.5
		// gives 1.5.
		m_Cvar.Add(&m_Sensitivity);
		g_pCVar = &m_Cvar;
	}
	void TearDown() override
	{
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		// Handles data-changed events still pending from a test's updates now, while the test's
		// cvar registry is still installed, so that they do not run into the next test.
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		// m_Cvar is destroyed with the fixture, so the global pointer must leave it before then.
		g_pCVar = m_pCvarBefore;
		gHUD.m_flMouseSensitivity = 0.0f;
		gHUD.m_flMouseSensitivityFactor = 0.0f;
		gHUD.m_flFOVSensitivityAdjust = 1.0f;
		default_fov.SetStringValue("90");
	}
	// Creates a networked player that the fixture releases in TearDown; a test must not release it
	// itself. With local set it becomes the local player directly, without a creating update, and
	// replaces an earlier one. With local false a test can watch PostDataUpdate make that choice.
	C_BasePlayer *Player(int index, bool local)
	{
		C_BasePlayer *player = new C_BasePlayer;
		player->InitNetworkedEntity(index, 1);
		m_Entities.push_back(player);
		if (local)
			C_BaseEntity::SetLocalPlayerEntity(player);
		return player;
	}
	// Searches by exact name and gives nullptr when the table has no such property, so callers
	// check the result before using its offset or proxy.
	static const ReceiveProp *Find(ReceivePropTable *table, const char *name)
	{
		for (int i = 0; i < table->GetNumProps(); i++)
		{
			const ReceiveProp *prop = table->GetProp(i);
			if (!strcmp(prop->GetName(), name))
				return prop;
		}
		return nullptr;
	}
	// Delivers an integer the way a decoded packet would: through the property's proxy, with the
	// field's address worked out as object plus offset. The object must therefore be the struct
	// the table describes, &player->m_Local for the local data table and not the player. A missing
	// name ends this helper but not the calling test.
	static void Receive(void *object, ReceivePropTable *table, const char *name, int value)
	{
		const ReceiveProp *prop = Find(table, name);
		ASSERT_NE(prop, nullptr) << name;
		ReceiveProxyData data = {};
		data.m_pRecvProp = prop;
		data.m_Value.m_Int = value;
		prop->GetProxyFn()(&data, object, static_cast<char *>(object) + prop->GetOffset());
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 100, 2};
	// Declared before m_Cvar, which is given its address: members are destroyed in reverse order,
	// so the variable outlives the registry that refers to it.
	ConVar m_Sensitivity{"sensitivity", "3"};
	CTestCvar m_Cvar;
	ICvar *m_pCvarBefore = nullptr;
	std::vector<C_BaseEntity *> m_Entities;
};

TEST_F(PlayerTest, FieldOfViewTransitionAndRestartFromWhereItStands)
{
	C_BasePlayer *player = Player(1, true);
	CPlayerLocalData *local = &player->m_Local;
	ReceivePropTable *table = LocalDataReceiveTable();
	Receive(local, table, "m_iFOV", 90);
	// The start and rate are set by hand after the first value, so that the change to 20 below
	// begins a 0.4 second transition from 90 at time 10.
	local->m_iFOVStart = 90;
	local->m_flFOVRate = 0.4f;
	Receive(local, table, "m_iFOV", 20);
	// Half of the 0.4 seconds has passed. The spline gives 3 * 0.25 - 2 * 0.125 = 0.5 there, so
	// the view stands at 90 - 70 * 0.5 = 55.
	m_Globals->m_flCurTime = 10.2f;
	EXPECT_NEAR(player->CurrentFOV(), 55.0f, 1e-3f);
	EXPECT_NEAR(SimpleSplineRemap(0.2f, 0.0f, 0.4f, 90.0f, 20.0f), 55.0f, 1e-3f);
	// 40 arrives half way: the transition restarts at 55.
	Receive(local, table, "m_iFOV", 40);
	EXPECT_EQ(local->m_iFOVStart, 55);
	EXPECT_EQ(local->m_flFOVTime, 10.2f);
	// The restarted transition runs from 10.2 for 0.4 seconds, so it has just ended. Reading the
	// field of view at its end also moves m_iFOVStart to 40, which makes CurrentFOV more than a
	// plain getter.
	m_Globals->m_flCurTime = 10.6f;
	EXPECT_EQ(player->CurrentFOV(), 40.0f);
	EXPECT_EQ(local->m_iFOVStart, 40);
	// A new default ends a running transition.
	local->m_flFOVRate = 0.4f;
	Receive(local, table, "m_iDefaultFOV", 75);
	EXPECT_EQ(local->m_flFOVRate, 0.0f);
	// Values are stored as received: the reader bounds them.
	Receive(local, table, "m_iFOV", -5);
	EXPECT_EQ(local->m_iFOV, -5);
}

TEST_F(PlayerTest, HudSensitivityFollowsTheFieldOfView)
{
	struct Case
	{
		int maxClients, fov;
		float factor, sensitivity;
	} cases[] = {
		{1, 45, 0.5f, 1.5f},          // single player: 45 / 90
		{1, 90, 1.0f, 0.0f},          // the default: the mouse uses "sensitivity"
		{2, 20, 75.0f / 90.0f, 2.5f}, // multiplayer: never below 75
	};
	// A new player with its own index is used for each case, so no field of view state carries
	// over; the HUD values do carry over.
	int index = 1;
	for (const Case &c : cases)
	{
		m_Globals->m_nMaxClients = c.maxClients;
		C_BasePlayer *player = Player(index++, true);
		player->m_Local.m_iDefaultFOV = 90;
		player->m_Local.m_iFOV = c.fov;
		// With start and target equal no transition is under way, and the update sees exactly the
		// case's field of view.
		player->m_Local.m_iFOVStart = c.fov;
		player->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
		EXPECT_NEAR(gHUD.m_flFOVSensitivityAdjust, c.factor, 1e-5f) << c.fov;
		// The sensitivity is 3 times the factor: 3 * 45 / 90 = 1.5 and 3 * 75 / 90 = 2.5. The
		// middle case follows one that left 1.5 behind, so the update has to write the 0 and not
		// merely skip the value.
		EXPECT_NEAR(gHUD.m_flMouseSensitivity, c.sensitivity, 1e-5f) << c.fov;
	}
}

TEST_F(PlayerTest, DefaultFieldOfViewZeroLeavesFactorOne)
{
	C_BasePlayer *player = Player(1, true);
	// A zero default cannot be divided by, so the factor stays 1. The sensitivity is still written
	// as 3 * 1 = 3, unlike the 90 against 90 case, which writes 0.
	player->m_Local.m_iDefaultFOV = 0;
	player->m_Local.m_iFOV = 80;
	player->m_Local.m_iFOVStart = 80;
	player->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(gHUD.m_flFOVSensitivityAdjust, 1.0f);
	EXPECT_EQ(gHUD.m_flMouseSensitivity, 3.0f);
}

// The local player's audio parameters go to the soundscape system after all
// of the frame's updates (its data-changed notification), not while its own
// update is decoded: the soundscape entity they name may come later in the
// packet.
TEST_F(PlayerTest, TheSoundscapeTakesTheAudioParametersWhenTheFramesDataHasChanged)
{
	// The soundscape system is shared by the whole process. The reset brings its index to -1,
	// which the check after PostDataUpdate relies on, and the reset at the end drops the player's
	// handle again.
	SoundscapeSystem_ResetForNewRound();
	C_BasePlayer *player = Player(1, true);
	player->m_Local.m_audio.soundscapeIndex = 3;
	player->m_Local.m_audio.ent = player->GetRefEHandle();
	player->PostDataUpdate(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(GetSoundscapeSystem()->CurrentParams().soundscapeIndex, -1);
	// Called directly in place of the frame's event processing, so the state before and after the
	// notification can be told apart.
	player->OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(GetSoundscapeSystem()->CurrentParams().soundscapeIndex, 3);
	EXPECT_EQ(GetSoundscapeSystem()->CurrentParams().ent, player->GetRefEHandle());
	SoundscapeSystem_ResetForNewRound();
}

TEST_F(PlayerTest, ReceiveTablesCarryTheServersPropertiesInOrder)
{
	// The server's tables, property by property (arrays: their element).
	const std::vector<std::string> basePlayer = {"baseclass", "localdata", "pl", "m_hVehicle", "m_hUseEntity",
		"m_iHealth", "m_lifeState", "m_flMaxspeed", "m_fFlags", "m_iObserverMode", "m_hObserverTarget",
		"m_hViewModel[0]", "m_hViewModel", "m_szLastPlaceName"};
	const std::vector<std::string> exclusive = {"m_Local", "m_vecViewOffset[0]", "m_vecViewOffset[1]",
		"m_vecViewOffset[2]", "m_flFriction", "m_iAmmo", "m_fOnTarget", "m_nTickBase", "m_nNextThinkTick",
		"m_hLastWeapon", "m_hGroundEntity", "m_vecVelocity[0]", "m_vecVelocity[1]", "m_vecVelocity[2]",
		"m_vecBaseVelocity", "m_hConstraintEntity", "m_vecConstraintCenter", "m_flConstraintRadius",
		"m_flConstraintWidth", "m_flConstraintSpeedFactor", "m_flDeathTime", "m_nWaterLevel",
		"m_flLaggedMovementValue"};
	auto names = [](ReceivePropTable *table) {
		std::vector<std::string> out;
		for (int i = 0; i < table->GetNumProps(); i++)
			out.push_back(table->GetProp(i)->GetName());
		return out;
	};
	// Whole lists are compared, so a missing, extra or moved property fails, not just a renamed
	// one.
	EXPECT_EQ(names(C_BasePlayer::GetReceiveTable()), basePlayer);
	EXPECT_EQ(names(LocalPlayerExclusiveReceiveTable()), exclusive);
	const std::vector<std::string> local = names(LocalDataReceiveTable());
	// The size is asserted first because front, back and index 44 need a list that long. The long
	// table is then checked at three places instead of name by name.
	ASSERT_EQ(local.size(), 55u);
	EXPECT_EQ(local.front(), "m_chAreaBits");
	EXPECT_EQ(local[44], "m_audio.localSound[0]");
	EXPECT_EQ(local.back(), "m_audio.ent");
}

TEST_F(PlayerTest, ChangedVelocityComponentOnlyTouchesVelocity)
{
	C_BasePlayer *player = Player(1, true);
	ReceivePropTable *table = LocalPlayerExclusiveReceiveTable();
	const ReceiveProp *prop = Find(table, "m_vecVelocity[1]");
	ASSERT_NE(prop, nullptr);
	// Filled by hand because Receive stores an integer, while this property's proxy reads the
	// float member.
	ReceiveProxyData data = {};
	data.m_pRecvProp = prop;
	data.m_Value.m_Float = 0.0f;
	// Cleared first so that a dirty bit left from creating the entity cannot be mistaken for the
	// proxy's work.
	player->SetEngineFlags(0);
	prop->GetProxyFn()(&data, player, reinterpret_cast<char *>(player) + prop->GetOffset());
	EXPECT_EQ(player->GetEngineFlags() & EFL_DIRTY_ABSVELOCITY, 0) << "the same value: nothing dirty";
	// A value that differs from the stored 0 is written and marks the absolute velocity dirty.
	data.m_Value.m_Float = 250.0f;
	prop->GetProxyFn()(&data, player, reinterpret_cast<char *>(player) + prop->GetOffset());
	EXPECT_EQ(player->m_vecVelocity.y, 250.0f);
	EXPECT_NE(player->GetEngineFlags() & EFL_DIRTY_ABSVELOCITY, 0);
}

TEST_F(PlayerTest, OnlyTheLocalPlayerWantsPredictionAndBecomesItOnItsCreatingUpdate)
{
	CRecordingEngineClient fake;
	IEngineClient *before = engine;
	engine = &fake;
	C_BasePlayer *other = Player(2, false);
	other->PostDataUpdate(DATA_UPDATE_CREATED);
	EXPECT_EQ(C_BasePlayer::LocalPlayer(), nullptr) << "entity 2 is not the engine's local player";
	C_BasePlayer *local = Player(1, false);
	local->PostDataUpdate(DATA_UPDATE_CREATED);
	// The fake lives on this test's stack, so the global must be put back before the test returns.
	engine = before;
	EXPECT_EQ(C_BasePlayer::LocalPlayer(), local);
	EXPECT_TRUE(local->WantsPrediction());
	EXPECT_FALSE(other->WantsPrediction());
	EXPECT_TRUE(local->m_bSimulatedEveryTick);
	EXPECT_FALSE(other->m_bSimulatedEveryTick);
	// Another player never receives the local table: its tick base stays.
	EXPECT_EQ(other->m_nTickBase, 0);
}

TEST_F(PlayerTest, VehicleRolesAboveZeroSendNothing)
{
	CRecordingEngineClient fake;
	IEngineClient *before = engine;
	engine = &fake;
	C_BasePlayer *player = Player(1, true);
	player->ChangeVehicleRole(0); // no vehicle: nothing
	// Another player serves as the vehicle; m_hVehicle needs a handle to an existing entity for
	// the role to be sent.
	C_BasePlayer *vehicle = Player(3, false);
	player->m_hVehicle = vehicle->GetRefEHandle();
	for (int role : {-1, 0, 1, 2})
		player->ChangeVehicleRole(role);
	engine = before;
	// Two entries also show that the earlier call with role 0 and no vehicle sent nothing, since
	// it would have come first in the list.
	EXPECT_EQ(fake.m_Sent, (std::vector<std::string>{"vehicleRole -1\nR", "vehicleRole 0\nR"}));
}

TEST_F(PlayerTest, FrozenPlayerKeepsTheFirstFrozenCommandsAngles)
{
	C_BasePlayer *player = Player(1, true);
	CUserCmd cmd;
	cmd.viewangles = QAngle(1, 2, 0);
	// An unfrozen command passes first, so the later result shows that the angles are captured
	// when the freeze begins: (5, 6) is repeated, not this (1, 2).
	player->AdjustUserCommand(0.0f, &cmd);
	player->m_fFlags |= 0x20;
	cmd.viewangles = QAngle(5, 6, 0); // the first frozen command keeps its angles
	player->AdjustUserCommand(0.0f, &cmd);
	EXPECT_EQ(cmd.viewangles.y, 6.0f);
	cmd.viewangles = QAngle(9, 9, 0); // later ones repeat them
	player->AdjustUserCommand(0.0f, &cmd);
	EXPECT_EQ(cmd.viewangles.x, 5.0f);
	EXPECT_EQ(cmd.viewangles.y, 6.0f);
	// Once the bit is cleared the command's own angles pass at once: 8 comes through, not the held
	// 6.
	player->m_fFlags &= ~0x20;
	cmd.viewangles = QAngle(7, 8, 0);
	player->AdjustUserCommand(0.0f, &cmd);
	EXPECT_EQ(cmd.viewangles.y, 8.0f);
}
} // namespace

TEST_F(PlayerTest, PredictionErrorsAreSmoothedOutOverTheSmoothingTimeAndAccumulate)
{
	C_BasePlayer *player = Player(1, true);
	// Sets the clock and then reads the offset. Reading uses nothing up, so times may be asked for
	// in any order, as the last check does by going back to 20.05.
	const auto offsetAt = [&](float time) {
		m_Globals->m_flCurTime = time;
		Vector offset;
		player->PredictionErrorSmoothingOffset(offset);
		return offset;
	};
	m_Globals->m_flCurTime = 10.0f;
	player->NotePredictionError(Vector(10.0f, 0.0f, 0.0f));
	EXPECT_NEAR(offsetAt(10.0f).x, 10.0f, 1e-4f);
	// The error fades linearly over 0.1 seconds: halfway, 10 * (1 - 0.05 / 0.1) = 5 is left.
	EXPECT_NEAR(offsetAt(10.05f).x, 5.0f, 1e-3f);
	EXPECT_EQ(offsetAt(10.1f), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(offsetAt(11.0f), Vector(0.0f, 0.0f, 0.0f));

	// 4 more at T + 0.05: 5 left + 4 = 9, smoothed from then on.
	m_Globals->m_flCurTime = 20.0f;
	player->NotePredictionError(Vector(10.0f, 0.0f, 0.0f));
	m_Globals->m_flCurTime = 20.05f;
	player->NotePredictionError(Vector(4.0f, 0.0f, 0.0f));
	EXPECT_NEAR(offsetAt(20.05f).x, 9.0f, 1e-3f);
	// The second error restarted the clock at 20.05, so half of the 9 remains here; counted from
	// 20.0 the offset would already be zero.
	EXPECT_NEAR(offsetAt(20.1f).x, 4.5f, 1e-3f);

	// Smoothing off, or prediction off: no offset.
	for (ConVar *off : {&cl_smooth, &cl_predict})
	{
		off->SetStringValue("0");
		EXPECT_EQ(offsetAt(20.05f), Vector(0.0f, 0.0f, 0.0f));
		// Turned on again before the next variable is tried, so each switch is shown to be enough
		// alone. The noted error survives the switching, as the check after the loop finds 9
		// again.
		off->SetStringValue("1");
	}
	EXPECT_NEAR(offsetAt(20.05f).x, 9.0f, 1e-3f);
}

// Another player's eye height is shown between updates like its position:
// a crouch received between two updates lowers the eye smoothly. The punch
// history follows the punch angle without being interpolated by itself.
TEST_F(PlayerTest, AnotherPlayersEyeHeightIsInterpolatedBetweenUpdates)
{
	C_BasePlayer *other = Player(3, false);
	other->m_iv_vecViewOffset.SetDelay(0.1f);
	other->m_vecViewOffset = Vector(0, 0, 64);
	// The simulation time stamps the recorded sample, so it has to be set before LatchHistories.
	other->m_flSimulationTime = 10.0f;
	other->LatchHistories(LATCH_SIMULATION_VAR);
	other->m_vecViewOffset = Vector(0, 0, 28);
	other->m_flSimulationTime = 10.1f;
	other->LatchHistories(LATCH_SIMULATION_VAR);
	// 10.15 - 0.1: halfway between the updates.
	other->InterpolateWatchedValues(10.15f);
	// At 10.05 the eye is at 64 + (28 - 64) * 0.5 = 46. The result is written into m_vecViewOffset
	// itself, over the 28 received last.
	EXPECT_NEAR(other->m_vecViewOffset.z, 46.0f, 1e-3f);

	other->m_Local.m_vecPunchAngle = QAngle(3, 0, 0);
	// No angle is passed: the history reads m_vecPunchAngle itself, so the field must hold the new
	// punch before the call.
	EXPECT_TRUE(other->m_Local.m_iv_vecPunchAngle.RecordSample(10.1f));
	EXPECT_EQ(other->m_Local.m_iv_vecPunchAngle.GetSampleValue(0), QAngle(3, 0, 0));
	EXPECT_EQ(other->m_Local.m_iv_vecPunchAngle.GetKindFlags(), LATCH_SIMULATION_VAR);
}

// The local player looks along its command's view angles, turned into the
// world through a move parent's frame (its local eye angles stay the
// command's); another player, whose view angles the client never has, looks
// where its entity faces.
TEST_F(PlayerTest, TheLocalPlayerLooksAlongItsCommandsAnglesOthersAlongTheirEntitys)
{
	C_BasePlayer *local = Player(1, true);
	C_BasePlayer *other = Player(2, false);
	// The entity faces 90 while the command looks along 20, so the checks can tell which of the
	// two the local player uses.
	local->SetLocalOrientation(QAngle(0, 90, 0));
	local->SetLocalViewAngles(QAngle(10, 20, 0));
	other->SetLocalOrientation(QAngle(0, 45, 0));
	EXPECT_EQ(local->GetEyeOrientation(), QAngle(10, 20, 0));
	EXPECT_EQ(local->GetLocalEyeOrientation(), QAngle(10, 20, 0));
	EXPECT_EQ(other->GetEyeOrientation(), QAngle(0, 45, 0));
	EXPECT_EQ(other->GetLocalEyeOrientation(), QAngle(0, 45, 0));

	C_BaseEntity *seat = new C_BaseEntity;
	seat->InitNetworkedEntity(5, 1);
	m_Entities.push_back(seat);
	seat->SetLocalOrientation(QAngle(0, 90, 0));
	local->AttachToParent(seat, 0);
	const QAngle world = local->GetEyeOrientation();
	EXPECT_NEAR(world.x, 10.0f, 1e-3f);
	// The seat is turned 90 about the vertical axis, so the command's yaw of 20 becomes 110 in the
	// world while its pitch of 10 stays.
	EXPECT_NEAR(world.y, 110.0f, 1e-3f);
	EXPECT_NEAR(world.z, 0.0f, 1e-3f);
	EXPECT_EQ(local->GetLocalEyeOrientation(), QAngle(10, 20, 0));
}
