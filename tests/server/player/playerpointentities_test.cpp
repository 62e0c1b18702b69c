// Point entities that act on players: the weapon strip and the speed
// modifier find their player (the activator, else the single-player host
// outside deathmatch, else nobody), and a speed of another type is 0; the
// pickers.
#include <gtest/gtest.h>

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gameusermessages.h"
#include "game_shared/core/usermessages.h"
#include "server/core/io/entityoutput.h"
#include "server/core/util/playermessages.h"
#include "tier1/bitbuf.h"
#include "server/core/level/entitylist.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "engine/icollideable.h"
#include "recordingoverlay.h"
#include "recordingtempents.h"
#include "spewcapture.h"
#include "testworld.h"
#include "weapontest.h"

// Left on, this would make the use search draw in later tests too, so the debugging test sets it
// back to 0 when done.
extern ConVar sv_debug_player_use;

namespace
{
const char *const kPointEntityModel = "models/weapons/w_zpe.mdl";

// A one-slot game with its player in edict 1, plus an ammo type, a model and a weapon script, so
// that tests can arm the player and send inputs to the point entities.
class PlayerPointEntityTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		m_Models.Add(kPointEntityModel, testmodels::WeaponViewModel());
		TestAmmoType("zw_rounds", 100, 8);
		// The script names the model and the ammo type set up above it, so both have to exist
		// first.
		TestWeaponScript("weapon_zpe", kPointEntityModel, kPointEntityModel, 10, 10, "zw_rounds");
		// Reserving edict 1 just before the player is made gives it the first client slot, which
		// the user id and message checks below count on.
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->m_fFlags |= FL_NOTARGET;
		m_pPlayer->MakeViewModel(0);
	}
	// Hands over a new weapon by touch, as when walking over one, and puts the suit on. Each call
	// makes another weapon, so a test can arm the player again after a strip.
	void Arm()
	{
		CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_zpe");
		weapon->SpawnEntity();
		weapon->DefaultTouch(m_pPlayer);
		m_pPlayer->PutOnSuit();
	}
	// Braces zero the rest of the input, so a test that needs a value assigns it afterwards.
	static inputdata_t Input(CBaseEntity *activator)
	{
		inputdata_t data{};
		data.pActivator = activator;
		return data;
	}
	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(PlayerPointEntityTest, StripFromANonPlayerTakesTheHostsWeaponsOnlyOutsideDeathmatch)
{
	CStripWeapons *strip = Make<CStripWeapons>("player_weaponstrip");
	CBaseEntity *trigger = Make("info_target", "trigger");
	// Deathmatch comes first: the trigger is no player and no host is looked up, so nothing is
	// stripped. The second round then finds the host and takes the weapons.
	for (const bool deathmatch : {true, false})
	{
		Arm();
		ASSERT_NE(m_pPlayer->ActiveWeapon(), nullptr);
		m_Rules.m_bMultiplayer = deathmatch;
		inputdata_t data = Input(trigger);
		strip->InputStripWeapons(data);
		// In deathmatch the left side is false because the weapon is still held, and !deathmatch
		// is false too; outside it both sides are true.
		EXPECT_EQ(m_pPlayer->ActiveWeapon() == nullptr, !deathmatch) << deathmatch;
		EXPECT_TRUE(m_pPlayer->IsSuitEquipped());
	}
	// The player as activator, with the suit.
	Arm();
	// Only the server's armor value is set here, so the 25 expected in m_iClientBattery has to be
	// carried over during the strip.
	m_pPlayer->m_ArmorValue = 25;
	inputdata_t data = Input(m_pPlayer);
	strip->InputStripWeaponsAndSuit(data);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), nullptr);
	EXPECT_FALSE(m_pPlayer->IsSuitEquipped());
	EXPECT_EQ(m_pPlayer->m_iClientBattery, 25) << "the strip brings the client's data up to date";
	m_Rules.m_bMultiplayer = false;
}

TEST_F(PlayerPointEntityTest, ModifySpeedTakesAFloatAndMakesAnyOtherValueZero)
{
	CMovementSpeedMod *speed = Make<CMovementSpeedMod>("player_speedmod");
	inputdata_t data = Input(m_pPlayer);
	// The float goes first so that the 0 expected after the string is a change from 0.5 and not a
	// value left from the start.
	data.value.AssignFloat(0.5f);
	speed->InputSpeedMod(data);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLaggedMovementValue, 0.5f);
	data.value.AssignString(MakePooledString("fast"));
	speed->InputSpeedMod(data);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLaggedMovementValue, 0.0f);
}

TEST_F(PlayerPointEntityTest, LoadSavedFreezesTheHostThenReloadsOutsideDeathmatchOnly)
{
	for (const bool deathmatch : {false, true})
	{
		m_Rules.m_bMultiplayer = deathmatch;
		// The first round leaves the player flagged dead and frozen, so both marks are cleared for
		// the second round to prove the freeze again.
		m_pPlayer->pl.deadflag = false;
		m_pPlayer->m_fFlags &= ~0x8020;
		CRevertSaved *revert = CreateRevertSaved(Vector(0, 0, 0), 1.0f, 2.0f, 3.0f);
		ASSERT_NE(revert, nullptr);
		// CreateRevertSaved makes the entity itself instead of going through Make, so the context
		// is told of it here.
		m_Context.Track(revert);
		EXPECT_FLOAT_EQ(revert->m_loadTime, 3.0f);
		inputdata_t data = Input(nullptr);
		revert->InputReload(data);
		// Expected in both rounds, with no activator given: the freeze doesn't depend on
		// deathmatch, only the reload command does.
		EXPECT_TRUE(m_pPlayer->pl.deadflag);
		EXPECT_EQ(m_pPlayer->m_fFlags & 0x8020, 0x8020);
		EXPECT_NEAR(revert->NextThinkTimeOrNever(), Now() + 3.0f, 0.015f) << "on a tick";
		// The engine's command list grows across rounds. In the deathmatch round its last entry is
		// still the first round's "reload", so the size has to be compared as well as the text.
		const size_t before = m_Engine.ServerCommands().size();
		// Called directly, so the test needn't run the three seconds until the scheduled think.
		revert->LoadThink();
		const bool reloaded = m_Engine.ServerCommands().size() == before + 1 &&
			m_Engine.ServerCommands().back() == "reload\n";
		EXPECT_EQ(reloaded, !deathmatch) << deathmatch;
	}
	m_Rules.m_bMultiplayer = false;
}

TEST_F(PlayerPointEntityTest, TheNodeAndLinkPickersFindNoneWithoutANodeGraph)
{
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer), nullptr);
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer, 2), nullptr);
	EXPECT_EQ(FindAILinkUnderAim(m_pPlayer), nullptr);
	// The entity list reaches the picker through a function pointer, and this checks which
	// function it is bound to.
	EXPECT_EQ(g_EntityListServices.m_pfnFindEntityUnderAim, &FindEntityUnderAim) << "the entity list's picker";
}

TEST_F(PlayerPointEntityTest, TheNodePickerTakesTheNodeNearestTheViewAndTheLinkPickerTheLinkNearestTheRay)
{
	// The player at the origin looks along +x.
	const Vector eye = m_pPlayer->GetEyePoint();
	CAI_Network network;
	CAI_Network *saved = g_pLevelNetwork;
	// The pickers read the global network. It points at a local here, so the saved pointer has to
	// go back before the test returns.
	g_pLevelNetwork = &network;
	// Seen from the eye along +x, the cosines are 1 for ahead, 200/201 = 0.995 for aside, 200/233
	// = 0.86 for wide and about -0.89 for behind. Only the first two pass the 0.9 limit.
	CAI_GraphNode *ahead = network.AddNode(eye + Vector(200.0f, 0.0f, 0.0f), 0.0f);
	CAI_GraphNode *aside = network.AddNode(eye + Vector(200.0f, 20.0f, 0.0f), 0.0f);
	CAI_GraphNode *wide = network.AddNode(eye + Vector(200.0f, 120.0f, 0.0f), 0.0f);
	CAI_GraphNode *behind = network.AddNode(eye + Vector(-200.0f, 100.0f, 0.0f), 0.0f);
	aside->SetType(NODE_AIR);
	// The three links share ahead, which lies on the view line, so that end can't tell them apart.
	// Their midpoints lie 10, 50 and 60 units off the line, and the link with the 10 is the one
	// expected.
	CAI_GraphLink *near = network.CreateLink(ahead->GetId(), aside->GetId());
	network.CreateLink(behind->GetId(), ahead->GetId());
	network.CreateLink(ahead->GetId(), wide->GetId());

	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer), ahead);
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer, NODE_AIR), aside);
	ahead->SetType(NODE_DELETED);
	// aside is still an air node here, so a search without a type takes nodes of other types than
	// ground too.
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer), aside) << "deleted nodes are passed over";
	aside->SetType(NODE_GROUND);
	// Looking along +y, wide comes closest with a cosine of 120/233 = 0.51, still far below 0.9.
	m_pPlayer->pl.v_angle = QAngle(0.0f, 90.0f, 0.0f);
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer), nullptr) << "none within cosine 0.9";
	m_pPlayer->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
	// ahead is still marked deleted, which doesn't keep its link from being picked.
	EXPECT_EQ(FindAILinkUnderAim(m_pPlayer), near);
	EXPECT_EQ(FindAINodeUnderAim(Make("info_target")), nullptr) << "a player's aim only";
	g_pLevelNetwork = saved;
}

TEST_F(PlayerPointEntityTest, TheClassnamePickerTakesTheHitEntityOfTheClassElseTheNearestFacingOne)
{
	const Vector eye = m_pPlayer->GetEyePoint();
	// Offsets are taken from the eye, not from the player's origin, so an offset along +x lies
	// exactly on the view line.
	auto prop = [&](const char *classname, const Vector &offset) {
		CBaseEntity *entity = Make(classname);
		entity->SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
		entity->SetAbsoluteOrigin(eye + offset);
		return entity;
	};
	CBaseEntity *crate = prop("prop_crate", Vector(300.0f, 10.0f, 0.0f));
	CBaseEntity *barrel = prop("prop_barrel", Vector(200.0f, 0.0f, 0.0f));
	// This second crate stands at a right angle to the view, cosine 0, so a picker that went by
	// class alone could return the wrong one.
	prop("prop_crate", Vector(0.0f, 300.0f, 0.0f));
	EXPECT_EQ(FindEntityOfClassUnderAim(m_pPlayer, "prop_crate"), crate) << "the one in the view's cone";
	// The fake engine gives this result to later traces too, until it is replaced, so the test
	// ends by setting a clear trace again.
	m_Engine.SetTraceResult(0.5f, barrel);
	EXPECT_EQ(FindEntityOfClassUnderAim(m_pPlayer, "prop_barrel"), barrel);
	// The trace still meets the barrel. As its class isn't the one asked for, the search falls
	// back to the crate in the view's cone.
	EXPECT_EQ(FindEntityOfClassUnderAim(m_pPlayer, "prop_crate"), crate) << "a hit of another class";
	EXPECT_EQ(FindEntityOfClassUnderAim(m_pPlayer, "prop_none"), nullptr);

	EXPECT_EQ(FindAICharacterAlong(m_pPlayer, Vector(0.0f, 1.0f, 0.0f)), nullptr) << "the barrel is no character";
	const CFakeEngine::TraceCall &along = m_Engine.TraceCalls().back();
	EXPECT_EQ(along.mask, 0x4600400Bu);
	// The direction is scaled by the search length: (0, 1, 0) times 1024.
	EXPECT_EQ(along.ray.m_Delta, Vector(0.0f, 1024.0f, 0.0f));
	m_Engine.SetTraceResult(1.0f, nullptr);
}

TEST_F(PlayerPointEntityTest, DisableAutoKickIsTheServerAdminsAndTakesOneUserId)
{
	m_Engine.SetUserId(1, 7);
	m_pPlayer->SetPlayerName("alice");
	// Client numbers count from 0, so 0 is the player in edict 1, while -1 is the server's own
	// console. The command words and the source client are reset after each run so that nothing
	// carries over to the next.
	auto run = [&](int sourceClient, const std::vector<std::string> &words) {
		g_ServerGameClients.SetCommandSourceClient(sourceClient);
		CSpewCapture spew;
		m_Engine.SetCommand(words);
		// The command takes its words from the engine, so SetCommand has to come before Run.
		static_cast<ConCommand *>(ConVar_FindCommandBase("mp_disable_autokick"))->Run();
		m_Engine.SetCommand({});
		g_ServerGameClients.SetCommandSourceClient(-1);
		return spew.Text();
	};
	// On a dedicated server a client is no admin: the refusal goes to its
	// console.
	CUserMessages registry;
	CUserMessages *savedRegistry = g_pUserMessageRegistry;
	// The refusal is sent as a user message, which needs the message types registered. The
	// registry is a local, so the old pointer is put back as soon as the command has run.
	g_pUserMessageRegistry = &registry;
	RegisterUserMessages();
	m_Engine.SetDedicated(true);
	// The captured server output stays empty because the refusal travels to the client as a
	// message.
	EXPECT_EQ(run(0, {"mp_disable_autokick", "7"}), "");
	m_Engine.SetDedicated(false);
	g_pUserMessageRegistry = savedRegistry;
	EXPECT_FALSE(m_pPlayer->m_bAutoKickDisabled);
	const auto sent = m_Engine.SentUserMessagesOfType(registry.FindUserMessageIndex("TextMsg"));
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].recipients, std::vector<int>{m_pPlayer->EntityIndex()});
	// The message holds the print destination as one byte, then the text, and has to be read in
	// that order.
	CBitReader reader(sent[0].data.data(), static_cast<int>(sent[0].data.size()), sent[0].bits);
	EXPECT_EQ(reader.ReadByte(), HUD_PRINTCONSOLE);
	char text[128];
	reader.ReadText(text, sizeof(text));
	EXPECT_STREQ(text, "You must be a server admin to use mp_disable_autokick\n");

	EXPECT_EQ(run(-1, {"mp_disable_autokick"}), "Usage: mp_disable_autokick <userid>\n");
	EXPECT_EQ(run(-1, {"mp_disable_autokick", "8"}), "") << "nobody has that id";
	EXPECT_FALSE(m_pPlayer->m_bAutoKickDisabled);
	EXPECT_EQ(run(-1, {"mp_disable_autokick", "7"}), "autokick is disabled for alice\n");
	EXPECT_TRUE(m_pPlayer->m_bAutoKickDisabled);
}
} // namespace

namespace
{
// A wall 100 units east of a player at the origin.
class SprayCanTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Stops at once if the world text didn't parse, since without the wall the decal check
		// would mean nothing.
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_nMaxClients = 1;
		// The world takes edict 0 and the player edict 1, so each is reserved right before its
		// entity is made.
		m_Context.ReserveEdict(0);
		Make("worldspawn")->CollisionProp()->SetSolidKind(SOLID_BSP);
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		m_pPlayer->AssignLocalAngles(QAngle(0, 0, 0));
		m_pPlayer->pl.v_angle = QAngle(0, 0, 0);
	}
	// The box runs from (100, -256, -64) to (132, 256, 256), so its near face is at x = 100 and
	// the player's view along +x meets it.
	CTestWorld m_World{"box 100 -256 -64 132 256 256\n"};
	CRecordingTempEnts m_TempEnts;
	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(SprayCanTest, ASprayCanStartedForAPlayerSpraysItsDecalOnTheWallAheadThenGoes)
{
	CSprayCan *can = Make<CSprayCan>("spraycan");
	EXPECT_NE(can->GetCapabilityFlags() & FCAP_DONT_SAVE, 0) << "never saved";
	can->StartFor(m_pPlayer);
	// The player's box is 72 high, so its centre is at 36 and the can starts at 36 + 32 = 68 above
	// the player's feet.
	EXPECT_EQ(can->CurrentAbsOrigin(), m_pPlayer->GetWorldCentre() + Vector(0, 0, 32));
	can->SprayThink();
	ASSERT_EQ(m_TempEnts.m_PlayerDecals.size(), 1u);
	// A single think sprays and then marks the can for deletion. It is only marked, so it can
	// still be asked about on the next line.
	EXPECT_EQ(m_TempEnts.m_PlayerDecals[0].first, m_pPlayer->EntityIndex());
	EXPECT_TRUE(can->IsMarkedForDeletion());
}
} // namespace

namespace
{
// A character the player can use.
class CUsableCharacter : public CAI_BaseNPC
{
public:
	// Adds the use flag to the base class's flags, which makes the character a candidate for the
	// use search.
	int GetCapabilityFlags() override { return CAI_BaseNPC::GetCapabilityFlags() | FCAP_IMPULSE_USE; }
};
} // namespace

// A usable ally in reach is looked past: the use search then asks for the
// character along the view (a 1024-unit line, mask 0x4600400B), and keeps
// the ally when the line meets no other; a character that is no ally is
// taken as it is.
TEST_F(PlayerPointEntityTest, AUsableAllyInReachGivesWayToTheCharacterAlongTheView)
{
	CUsableCharacter *character = Make<CUsableCharacter>("npc_test");
	character->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
	// D_LI towards the player makes the character an ally; the D_HT set further down replaces it.
	character->AddEntityRelationship(m_pPlayer, D_LI, 0);
	// Both the use search and the re-check get this same hit, so the result is the character
	// either way, and only the last trace's mask shows whether the re-check ran.
	m_Engine.SetTraceResult(0.05f, character);
	EXPECT_EQ(m_pPlayer->FindUseTarget(), character);
	EXPECT_EQ(m_Engine.TraceCalls().back().mask, 0x4600400Bu) << "the ally re-check looked along the view";

	character->AddEntityRelationship(m_pPlayer, D_HT, 0);
	EXPECT_EQ(m_pPlayer->FindUseTarget(), character);
	EXPECT_NE(m_Engine.TraceCalls().back().mask, 0x4600400Bu) << "no re-check for a character that is no ally";
	m_Engine.SetTraceResult(1.0f, nullptr);
}

// "sv_debug_player_use" draws the use search's verdict for 30 s: a green
// line and cross at a usable entity in reach, a red one where nothing was
// found.
TEST_F(PlayerPointEntityTest, DebuggingTheUseSearchDrawsItsVerdict)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	// The search draws through this global pointer. It aims at a local recorder, so it has to be
	// restored before the test ends.
	debugoverlay = &overlay;
	sv_debug_player_use.SetIntValue(1);
	m_pPlayer->SetAbsoluteAngles(QAngle(0, 0, 0));
	m_pPlayer->pl.v_angle = QAngle(0, 0, 0);
	struct Case
	{
		bool usable;
		int r, g;
	} cases[] = {{true, 0, 255}, {false, 255, 0}};
	for (const Case &c : cases)
	{
		overlay.Reset();
		CUsableCharacter *character = Make<CUsableCharacter>("npc_test");
		character->SetCollisionBounds(Vector(-13, -13, 0), Vector(13, 13, 72));
		// In the second round the character exists as well, but the trace reports no entity, so
		// the search has to come back empty and draw red.
		m_Engine.SetTraceResult(0.01f, c.usable ? character : nullptr);
		EXPECT_EQ(m_pPlayer->FindUseTarget(), c.usable ? character : nullptr);
		ASSERT_FALSE(overlay.m_Lines.empty());
		// The line from the eye, then the cross's three lines.
		const CRecordingOverlay::Line &line = overlay.m_Lines[overlay.m_Lines.size() - 4];
		EXPECT_EQ(line.from, m_pPlayer->GetEyePoint()) << c.usable;
		// Only the last four lines are the verdict, so anything the search drew earlier is
		// skipped; with six lines recorded, these would be 2 to 5.
		for (size_t i = overlay.m_Lines.size() - 4; i < overlay.m_Lines.size(); ++i)
		{
			EXPECT_EQ(overlay.m_Lines[i].r, c.r) << c.usable;
			EXPECT_EQ(overlay.m_Lines[i].g, c.g) << c.usable;
			EXPECT_FLOAT_EQ(overlay.m_Lines[i].duration, 30.0f) << c.usable;
		}
		UTIL_RemoveEntity(character);
	}
	m_Engine.SetTraceResult(1.0f, nullptr);
	sv_debug_player_use.SetIntValue(0);
	debugoverlay = saved;
}

TEST_F(PlayerPointEntityTest, ThePlayersSpawnMakesItBleedRed)
{
	// Cleared first so that the 247 read afterwards can only come from the spawn.
	m_pPlayer->SetBloodColor(0);
	m_pPlayer->SpawnShared();
	EXPECT_EQ(m_pPlayer->GetBloodKind(), 247);
}

TEST_F(PlayerPointEntityTest, ClearingThePlayersSimulationsGivesEachEntityBack)
{
	CBaseEntity *first = Make("info_target");
	CBaseEntity *second = Make("info_target");
	// Marking is recorded on both sides, in the player's count and in the entity's flag and owner
	// handle, so clearing has to undo both.
	first->MarkPlayerSimulated(m_pPlayer);
	second->MarkPlayerSimulated(m_pPlayer);
	ASSERT_EQ(m_pPlayer->SimulatedEntityCount(), 2);
	m_pPlayer->ClearOwnedSimulations();
	EXPECT_EQ(m_pPlayer->SimulatedEntityCount(), 0);
	EXPECT_FALSE(first->m_bIsPlayerSimulated);
	EXPECT_FALSE(second->m_bIsPlayerSimulated);
	EXPECT_EQ(first->m_hPlayerSimulationOwner.Get(), nullptr);
}
