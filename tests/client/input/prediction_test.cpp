// Client prediction: which commands a pass runs (by "cl_predict" and
// "cl_pred_optimize"), what a command does to the player, the globals kept
// around a pass and the measured origin errors.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/predictablelist.h"
#include "client/input/input.h"
#include "client/input/prediction.h"
#include "client/input/predictioncopy.h"
#include "client/player/baseplayer.h"
#include "engine/iphysicssurfaceprops.h"
#include "fakeengineclient.h"
#include "game_shared/entity/movekinds.h"
#include "spewcapture.h"
#include "game_shared/movement/igamemovement.h"
#include "game_shared/movement/moverecord.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/recipientfilter.h"
#include "testglobals.h"
#include "../player/pickweapons.h"
#include "tier1/convar.h"

namespace
{
// A movement that walks the player one unit along x per command and keeps
// what each step was told.
class CStepMovement : public IGameMovement
{
public:
	void MovePlayer(C_BasePlayer *player, CMoveRecord *record) override
	{
		m_FirstRuns.push_back(record->IsFirstRun());
		m_TickBases.push_back(player->m_nTickBase);
		// Who a sound played under prediction rules now would reach.
		CLocalPlayerFilter filter;
		filter.ApplyPredictionRules();
		m_Recipients.push_back(filter.RecipientCount());
		m_Velocities.push_back(record->m_vecVelocity);
		m_BaseVelocities.push_back(player->m_vecBaseVelocity);
		record->m_vecAbsOrigin.x += 1.0f;
	}
	Vector StandardHullMins(bool ducked) override { return Vector(-16, -16, 0); }
	Vector StandardHullMaxs(bool ducked) override { return Vector(16, 16, 70); }
	Vector StandardViewOffset(bool ducked) override { return Vector(0, 0, 60); }
	std::vector<bool> m_FirstRuns;
	std::vector<int> m_TickBases;
	std::vector<int> m_Recipients;
	std::vector<Vector> m_Velocities;
	std::vector<Vector> m_BaseVelocities;
};

class PredictionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pMovementBefore = g_pGameMovement;
		g_pGameMovement = &m_Movement;
		input->InitInput();
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
		m_pPlayer->m_nTickBase = 100;
		m_pPlayer->m_nSequence = 0;
		m_pPlayer->m_flLaggedMovementValue = 1.0f;
		m_pPlayer->InitPredictable();
		prediction->OnUncompressedPacket();
		prediction->InitPrediction();
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		ProcessDataChangedEvents();
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		input->ShutdownInput();
		for (ConVar *var : m_Changed)
			var->Revert();
		prediction->OnUncompressedPacket();
		g_pGameMovement = m_pMovementBefore;
		engine = m_pEngineBefore;
	}
	void Set(const char *name, const char *value)
	{
		ConVar *var = static_cast<ConVar *>(ConVar_FindCommandBase(name));
		ASSERT_NE(var, nullptr) << name;
		var->SetStringValue(value);
		m_Changed.push_back(var);
	}
	// Commands first .. last built by the input, moving forward.
	void Build(int first, int last)
	{
		for (int n = first; n <= last; ++n)
		{
			input->BuildCommand(n, 0.015f, true);
			CUserCmd *command = input->GetCommandBySequence(n);
			ASSERT_NE(command, nullptr);
			command->forwardmove = 100.0f;
		}
	}
	float X() const { return m_pPlayer->GetLocalPosition().x; }
	// A client-only entity the player's command 12 made, as prediction does.
	C_BaseEntity *MakeClientEntityAtCommand12()
	{
		C_BaseEntity::SetPredictionPlayer(m_pPlayer, 12);
		prediction->SetFirstPredictionOfCommand(true);
		C_BaseEntity *made = C_BaseEntity::CreatePredictedEntity("test_predicted_thing", "grenade.cpp", 7, false);
		C_BaseEntity::SetPredictionPlayer(nullptr);
		prediction->SetFirstPredictionOfCommand(false);
		return made;
	}

	CFakeEngineClient m_Engine;
	CStepMovement m_Movement;
	CScopedTestGlobals m_Globals{gpGlobals, 1.5f, 100};
	C_BasePlayer *m_pPlayer = nullptr;
	std::vector<ConVar *> m_Changed;

private:
	IEngineClient *m_pEngineBefore = nullptr;
	IGameMovement *m_pMovementBefore = nullptr;
};

TEST_F(PredictionTest, RunsEachUnacknowledgedCommandOnceAndAdvancesTheTickBase)
{
	Build(11, 15);
	prediction->Update(1, true, 10, 15);
	EXPECT_EQ(m_Movement.m_FirstRuns, (std::vector<bool>{true, true, true, true, true}));
	EXPECT_EQ(m_Movement.m_TickBases, (std::vector<int>{100, 101, 102, 103, 104}));
	EXPECT_EQ(prediction->CommandsPredicted(), 5);
	EXPECT_FLOAT_EQ(X(), 5.0f);
	EXPECT_EQ(m_pPlayer->m_nTickBase, 105);
	EXPECT_EQ(m_pPlayer->m_nFinalPredictedTick, 105) << "the tick base after the outgoing command";
	EXPECT_TRUE(input->GetCommandBySequence(15)->hasbeenpredicted);
	EXPECT_FALSE(prediction->IsPredicting());
}

TEST_F(PredictionTest, OptimizeLevelsDecideWhatAFrameWithoutNewDataRuns)
{
	struct Case
	{
		const char *optimize;
		size_t secondFrameSteps; // the same start frame, one new command
		bool firstRunOfRepeat;
	};
	const Case cases[] = {{"0", 6, false}, {"1", 1, true}, {"2", 1, true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.optimize);
		Set("cl_pred_optimize", c.optimize);
		prediction->OnUncompressedPacket();
		m_Movement.m_FirstRuns.clear();
		input->ShutdownInput();
		input->InitInput();
		Build(11, 15);
		prediction->Update(7, true, 10, 15);
		ASSERT_EQ(m_Movement.m_FirstRuns.size(), 5u);
		Build(16, 16);
		m_Movement.m_FirstRuns.clear();
		prediction->Update(7, true, 10, 16);
		EXPECT_EQ(m_Movement.m_FirstRuns.size(), c.secondFrameSteps);
		EXPECT_EQ(m_Movement.m_FirstRuns.front(), c.firstRunOfRepeat);
		EXPECT_TRUE(m_Movement.m_FirstRuns.back()) << "command 16 is new";
	}
}

TEST_F(PredictionTest, ARepeatedCommandAddressesNobodyUnderPredictionRules)
{
	Set("cl_pred_optimize", "0");
	Build(11, 13);
	prediction->Update(1, true, 10, 12);
	EXPECT_EQ(m_Movement.m_Recipients, (std::vector<int>{1, 1}));
	m_Movement.m_Recipients.clear();
	prediction->Update(1, true, 10, 13);
	EXPECT_EQ(m_Movement.m_Recipients, (std::vector<int>{0, 0, 1})) << "11 and 12 again, 13 new";
}

TEST_F(PredictionTest, AnErrorFreeAcknowledgementReusesStoredResults)
{
	Set("cl_pred_optimize", "2");
	Build(11, 16);
	prediction->Update(1, true, 10, 15);
	ASSERT_FLOAT_EQ(X(), 5.0f);
	// The server ran 3 of the 5 and agrees with each.
	prediction->BeforeEntityPacket(3, 2);
	m_pPlayer->m_vecNetworkOrigin = Vector(3.0f, 0.0f, 0.0f);
	m_pPlayer->m_nTickBase = 103;
	prediction->AfterEntityPacket();
	prediction->AfterNetworkData(3);
	EXPECT_FALSE(prediction->PreviousAckHadErrors());

	m_Movement.m_FirstRuns.clear();
	prediction->Update(2, true, 13, 16);
	EXPECT_EQ(m_Movement.m_FirstRuns, (std::vector<bool>{true})) << "only the command after the 5th";
	EXPECT_FLOAT_EQ(X(), 6.0f);
	EXPECT_EQ(prediction->CommandsPredicted(), 3);
}

// The start-up only notes "cl_predict": it reinitialises nothing and says
// nothing, and a network update with the setting as it was at start-up is no
// change; turning prediction on later reinitialises the predictables.
TEST_F(PredictionTest, TheStartUpNotesThePredictSettingWithoutReinitialising)
{
	Set("cl_predict", "0");
	prediction->AfterNetworkData(0);
	Set("cl_predict", "1");
	{
		CSpewCapture spew;
		prediction->InitPrediction();
		prediction->AfterNetworkData(0);
		EXPECT_EQ(spew.Text().find("Reinitialized"), std::string::npos) << spew.Text();
	}
	Set("cl_predict", "0");
	prediction->AfterNetworkData(0);
	Set("cl_predict", "1");
	CSpewCapture spew;
	prediction->AfterNetworkData(0);
	EXPECT_NE(spew.Text().find("Reinitialized 1 predictable entities\n"), std::string::npos) << spew.Text();
}

TEST_F(PredictionTest, PredictOffRunsNothingAndTakesTheEngineViewAngles)
{
	Set("cl_predict", "0");
	Build(11, 12);
	m_Engine.m_ViewAngles = QAngle(10.0f, 20.0f, 0.0f);
	prediction->Update(1, true, 10, 12);
	EXPECT_TRUE(m_Movement.m_FirstRuns.empty());
	EXPECT_EQ(m_pPlayer->GetLocalOrientation(), QAngle(10.0f, 20.0f, 0.0f));
	EXPECT_EQ(m_pPlayer->pl.v_angle, QAngle(10.0f, 20.0f, 0.0f));
}

TEST_F(PredictionTest, TheGlobalsBlockIsTheSameBeforeAndAfterAPass)
{
	Build(11, 14);
	CEngineGlobals before;
	std::memcpy(&before, gpGlobals, sizeof(before));
	prediction->Update(1, true, 10, 14);
	ASSERT_EQ(m_Movement.m_FirstRuns.size(), 4u);
	EXPECT_EQ(std::memcmp(&before, gpGlobals, sizeof(before)), 0);
}

TEST_F(PredictionTest, OriginErrorsAreNotedBetweenHalfAUnitAndATeleport)
{
	Set("cl_showerror", "1");
	struct Case
	{
		float error;
		bool noted;
	};
	const Case cases[] = {{0.4f, false}, {10.0f, true}, {100.0f, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.error);
		prediction->OnUncompressedPacket();
		m_Engine.m_NotifyLines.clear();
		m_Engine.m_NotifyInfos.clear();
		m_pPlayer->m_vecPredictionError = Vector(0.0f, 0.0f, 0.0f);
		// Predicted for the acknowledged command: origin (c.error, 0, 0);
		// the server says (0, 0, 0).
		m_pPlayer->m_vecNetworkOrigin = Vector(c.error, 0.0f, 0.0f);
		m_pPlayer->SaveData("test", 0, PC_EVERYTHING);
		m_pPlayer->m_vecNetworkOrigin = Vector(0.0f, 0.0f, 0.0f);
		prediction->AfterNetworkData(1);
		if (c.noted)
		{
			EXPECT_FLOAT_EQ(m_pPlayer->m_vecPredictionError.x, c.error);
			ASSERT_EQ(m_Engine.m_NotifyLines.size(), 1u);
			EXPECT_EQ(m_Engine.m_NotifyLines[0].second, "pred error 10.000 units (10.000  0.000  0.000)");
			// Fixed width, for 2 seconds, in (1, 0.95, 0.7).
			ASSERT_EQ(m_Engine.m_NotifyInfos.size(), 1u);
			const ConNPrintInfo &info = m_Engine.m_NotifyInfos[0];
			EXPECT_TRUE(info.fixedWidthFont);
			EXPECT_FLOAT_EQ(info.timeToLive, 2.0f);
			EXPECT_EQ((std::vector<float>{info.color[0], info.color[1], info.color[2]}),
				(std::vector<float>{1.0f, 0.95f, 0.7f}));
		}
		else
		{
			EXPECT_FLOAT_EQ(m_pPlayer->m_vecPredictionError.x, 0.0f);
			EXPECT_TRUE(m_Engine.m_NotifyLines.empty());
		}
	}
}

TEST_F(PredictionTest, AnOriginMovedUpIntoItsEyesIsNoError)
{
	// A player that starts observing is moved up by its view offset, which
	// becomes 0: the eyes stay where they were predicted.
	Set("cl_showerror", "1");
	prediction->OnUncompressedPacket();
	m_Engine.m_NotifyLines.clear();
	m_pPlayer->m_vecPredictionError = Vector(0.0f, 0.0f, 0.0f);
	m_pPlayer->m_vecNetworkOrigin = Vector(0.0f, 0.0f, 0.0f);
	m_pPlayer->m_vecViewOffset = Vector(0.0f, 0.0f, 57.5f);
	m_pPlayer->SaveData("test", 0, PC_EVERYTHING);
	m_pPlayer->m_vecNetworkOrigin = Vector(0.0f, 0.0f, 57.5f);
	m_pPlayer->m_vecViewOffset = Vector(0.0f, 0.0f, 0.0f);
	prediction->AfterNetworkData(1);
	EXPECT_EQ(m_pPlayer->m_vecPredictionError, Vector(0.0f, 0.0f, 0.0f));
	EXPECT_TRUE(m_Engine.m_NotifyLines.empty());
}

// As the server's runner does before each move: the push the previous move
// gathered (a water current's) joins the velocity once, with half a tick
// more, and is gone; without a push the velocity is left alone.
TEST_F(PredictionTest, ACommandsMoveStartsWithThePushThePreviousMoveLeftInTheVelocity)
{
	CUserCmd command;
	command.command_number = 1;
	m_pPlayer->SetAbsoluteVelocity(Vector(50.0f, 0.0f, 0.0f));
	m_pPlayer->m_vecBaseVelocity = Vector(100.0f, 0.0f, -20.0f);
	prediction->RunPlayerCommand(m_pPlayer, &command, nullptr);
	command.command_number = 2;
	prediction->RunPlayerCommand(m_pPlayer, &command, nullptr);
	ASSERT_EQ(m_Movement.m_Velocities.size(), 2u);
	for (size_t i = 0; i < 2; ++i)
	{
		EXPECT_FLOAT_EQ(m_Movement.m_Velocities[i].x, 50.0f + 100.0f * 1.0075f) << i;
		EXPECT_FLOAT_EQ(m_Movement.m_Velocities[i].z, -20.0f * 1.0075f) << i;
		EXPECT_EQ(m_Movement.m_BaseVelocities[i], Vector(0.0f, 0.0f, 0.0f)) << i;
	}
}

// A packet puts back the movement's own state (never networked) as it was
// after the acknowledged command, so a re-predicted command starts where the
// server's did: surface friction, texture types, surface, physics flags,
// water-jump speed and the stuck counter.
TEST_F(PredictionTest, APacketRestoresTheMovementsOwnStateToTheAcknowledgedCommands)
{
	SurfaceGameProps surface;
	SurfaceGameProps *concrete = &surface;
	m_pPlayer->m_flSurfaceFriction = 1.0f;
	m_pPlayer->m_chGroundMaterial = 'C';
	m_pPlayer->m_chLastGroundMaterial = 'D';
	m_pPlayer->m_nGroundSurfaceProp = 3;
	m_pPlayer->m_pGroundSurface = concrete;
	m_pPlayer->m_afPhysicsFlags = 0;
	m_pPlayer->m_vecWaterJumpVel = Vector(1.0f, 2.0f, 3.0f);
	m_pPlayer->m_StuckLast = 4;
	m_pPlayer->SaveData("test", 0, PC_EVERYTHING);

	// A later command left the air's state.
	m_pPlayer->m_flSurfaceFriction = 0.25f;
	m_pPlayer->m_chGroundMaterial = 0;
	m_pPlayer->m_chLastGroundMaterial = 0;
	m_pPlayer->m_nGroundSurfaceProp = 0;
	m_pPlayer->m_pGroundSurface = nullptr;
	m_pPlayer->m_afPhysicsFlags = PFLAG_DUCKING;
	m_pPlayer->m_vecWaterJumpVel = Vector(0.0f, 0.0f, 0.0f);
	m_pPlayer->m_StuckLast = 0;

	m_pPlayer->PreEntityPacketReceived(1);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flSurfaceFriction, 1.0f);
	EXPECT_EQ(m_pPlayer->m_chGroundMaterial, 'C');
	EXPECT_EQ(m_pPlayer->m_chLastGroundMaterial, 'D');
	EXPECT_EQ(m_pPlayer->m_nGroundSurfaceProp, 3);
	EXPECT_EQ(m_pPlayer->m_pGroundSurface, concrete);
	EXPECT_EQ(m_pPlayer->m_afPhysicsFlags, 0);
	EXPECT_EQ(m_pPlayer->m_vecWaterJumpVel, Vector(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(m_pPlayer->m_StuckLast, 4);
}

TEST_F(PredictionTest, AnUnacknowledgedClientEntityGoesOnceItsCommandIsAcknowledged)
{
	Set("cl_showerror", "1");
	C_BaseEntity *made = MakeClientEntityAtCommand12();
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(PredictableList()->GetPredictableCount(), 2);

	prediction->Update(1, true, 11, 11);
	EXPECT_EQ(PredictableList()->GetPredictableCount(), 2) << "made at a later command";
	CSpewCapture spew;
	prediction->Update(2, true, 12, 12);
	EXPECT_EQ(PredictableList()->GetPredictableCount(), 1);
	// The line ends with the entity's address.
	char address[32];
	snprintf(address, sizeof(address), " : %p\n", static_cast<const void *>(made));
	EXPECT_EQ(spew.Text().rfind("Removing unack'ed predicted entity:  C_BaseEntity created grenade.cpp(7) id == ", 0), 0u)
		<< spew.Text();
	EXPECT_TRUE(spew.Contains(address)) << spew.Text();
}

// "cl_predictionlist": the local player (by index) and a client-made entity
// (by handle), then the lines up to 19 cleared; with 2 the sizes and a totals
// line.
TEST_F(PredictionTest, ThePredictionListShowsEveryPredictable)
{
	C_BaseEntity *made = MakeClientEntityAtCommand12();
	ASSERT_NE(made, nullptr);
	char handle[32];
	snprintf(handle, sizeof(handle), "handle %u", static_cast<unsigned>(made->GetRefEHandle().ToInt()));

	auto expectLine = [this](size_t at, int line, const std::string &text) {
		ASSERT_LT(at, m_Engine.m_NotifyLines.size());
		EXPECT_EQ(m_Engine.m_NotifyLines[at].first, line);
		EXPECT_EQ(m_Engine.m_NotifyLines[at].second, text);
	};
	char expected[160];
	Set("cl_predictionlist", "1");
	m_Engine.m_NotifyLines.clear();
	prediction->AfterNetworkData(0);
	ASSERT_EQ(m_Engine.m_NotifyLines.size(), 20u);
	snprintf(expected, sizeof(expected), "%15s %30s: %15s", "1", "C_BasePlayer", "predicted");
	expectLine(0, 0, expected);
	// Each line fixed width, for 2 seconds, in (0.8, 1, 1).
	for (const ConNPrintInfo &info : m_Engine.m_NotifyInfos)
	{
		EXPECT_TRUE(info.fixedWidthFont);
		EXPECT_FLOAT_EQ(info.timeToLive, 2.0f);
		EXPECT_EQ((std::vector<float>{info.color[0], info.color[1], info.color[2]}),
			(std::vector<float>{0.8f, 1.0f, 1.0f}));
	}
	snprintf(expected, sizeof(expected), "%15s %30s: %15s", handle, made->GetDeclaredClassName(), "client created");
	expectLine(1, 1, expected);
	expectLine(19, 19, "");

	Set("cl_predictionlist", "2");
	m_Engine.m_NotifyLines.clear();
	prediction->AfterNetworkData(0);
	ASSERT_EQ(m_Engine.m_NotifyLines.size(), 20u);
	const std::string first = m_Engine.m_NotifyLines[0].second;
	int classSize = -1, snapshotSize = -1;
	ASSERT_EQ(sscanf(first.c_str() + first.find('('), "(%d / %d bytes)", &classSize, &snapshotSize), 2) << first;
	EXPECT_EQ(snapshotSize % 91, 0);
	EXPECT_GT(snapshotSize, 0);
	EXPECT_NE(m_Engine.m_NotifyLines[2].second.find("totals: "), std::string::npos) << m_Engine.m_NotifyLines[2].second;
	EXPECT_EQ(m_Engine.m_NotifyLines[3].second, "");
	made->ReleaseObject();
}

TEST_F(PredictionTest, WithoutALocalPlayerNothingRuns)
{
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	Build(11, 12);
	prediction->Update(1, true, 10, 12);
	EXPECT_TRUE(m_Movement.m_FirstRuns.empty());
	EXPECT_FALSE(prediction->AfterNetworkData(1));
	Vector origin(1, 1, 1);
	prediction->GetViewPosition(origin);
	EXPECT_EQ(origin, Vector(0.0f, 0.0f, 0.0f));
}
} // namespace

namespace
{
// Client-made entities whose think releases the entity, or counts.
class CThinkingThing : public C_BaseEntity
{
public:
	void Vanish() { ReleaseObject(); }
	void Count() { ++s_nCounted; }
	static int s_nCounted;
};
int CThinkingThing::s_nCounted = 0;
CClassMapRegistration<CThinkingThing> s_ThinkingThing("test_thinking_thing", "CThinkingThing");
} // namespace

TEST_F(PredictionTest, AnEntityThatRemovesItselfInItsThinkLeavesTheNextOneSimulated)
{
	C_BaseEntity::SetPredictionPlayer(m_pPlayer, 12);
	prediction->SetFirstPredictionOfCommand(true);
	auto *vanishing = static_cast<CThinkingThing *>(
		C_BaseEntity::CreatePredictedEntity("test_thinking_thing", "sprite.cpp", 1, false));
	auto *counting = static_cast<CThinkingThing *>(
		C_BaseEntity::CreatePredictedEntity("test_thinking_thing", "sprite.cpp", 2, false));
	C_BaseEntity::SetPredictionPlayer(nullptr);
	prediction->SetFirstPredictionOfCommand(false);
	ASSERT_TRUE(vanishing && counting);
	vanishing->SetThinkContext(static_cast<BASEPTR>(&CThinkingThing::Vanish), 0.0f, nullptr);
	counting->SetThinkContext(static_cast<BASEPTR>(&CThinkingThing::Count), 0.0f, nullptr);
	vanishing->ScheduleThink(1.0f);
	counting->ScheduleThink(1.0f);
	const CBaseHandle gone = vanishing->GetRefEHandle();
	CThinkingThing::s_nCounted = 0;

	Build(11, 11);
	prediction->Update(1, true, 10, 11);
	EXPECT_EQ(ResolveClientHandle(gone), nullptr);
	EXPECT_EQ(CThinkingThing::s_nCounted, 1) << "the one after the removed entity thinks in the same pass";
	EXPECT_EQ(PredictableList()->GetPredictableCount(), 2);
	counting->ReleaseObject();
}

// The weapon a command names is switched to when the command runs: found by
// its class and the command's subtype among the carried weapons (the second
// carried one, so a search that lost the name would stop at the first).
TEST_F(PredictionTest, ACommandsWeaponSelectionSwitchesToThatWeaponAtOnce)
{
	C_BaseCombatWeapon *rifle = new CPickRifle;
	C_BaseCombatWeapon *pistol = new CPickPistol;
	rifle->InitNetworkedEntity(10, 1);
	pistol->InitNetworkedEntity(11, 1);
	pistol->SetSubType(1);
	m_pPlayer->m_hMyWeapons[0] = rifle;
	m_pPlayer->m_hMyWeapons[1] = pistol;
	m_pPlayer->m_hActiveWeapon = rifle;
	m_pPlayer->SaveData("test", -1, PC_EVERYTHING); // as the server sent it

	Build(11, 12);
	input->GetCommandBySequence(12)->weaponselect = 11;
	input->GetCommandBySequence(12)->weaponsubtype = 1;
	prediction->Update(1, true, 10, 11);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), rifle);
	prediction->Update(1, true, 10, 12);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), pistol);

	m_pPlayer->m_hMyWeapons[0].Term();
	m_pPlayer->m_hMyWeapons[1].Term();
	m_pPlayer->m_hActiveWeapon.Term();
	rifle->ReleaseObject();
	pistol->ReleaseObject();
}
