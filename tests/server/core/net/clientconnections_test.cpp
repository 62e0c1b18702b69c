#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/imdlcache.h"
#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/gameinterface.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/entitycommands.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/clientconnections.h"
#include "server/core/util/entityutils.h"
#include "server/effects/soundent.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/player/baseplayer.h"
#include "server/game/multiplayrules.h"
#include "server/scenes/recentspeech.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "tier1/bitbuf.h"

namespace
{
// The fake engine, with per-client settings.
class CClientsEngine : public CFakeEngine
{
public:
	// The key is the pair of client index and setting name, so the same name can differ between
	// clients. A missing entry yields an empty string, not null. The returned pointer is into the
	// map's own string and lasts only until that entry is changed or removed.
	const char *GetClientConVarValue(int clientIndex, const char *name) override
	{
		auto it = m_Settings.find({clientIndex, name});
		return it == m_Settings.end() ? "" : it->second.c_str();
	}
	std::map<std::pair<int, std::string>, std::string> m_Settings;
};

// Counts the model cache's locks; the depth is read while commands are queued.
class CCountingModelCache : public IModelCache
{
public:
	void BeginLock() override { ++m_nDepth; }
	void EndLock() override { --m_nDepth; }
	int m_nDepth = 0;
};
// Global because the probe player is built by its entity factory and can't be handed a counter. It
// points at a local of the test that sets it, so that test must set it back to null before it
// ends.
CCountingModelCache *g_pLockCounter = nullptr;

// A player that notes the model-cache lock depth when commands reach it.
class CLockProbePlayer : public CBasePlayer
{
public:
	// The depth is sampled before the base class runs, so it shows the lock held by the caller and
	// not one taken during processing. A value of -1 means that no counter was installed or that
	// no commands arrived.
	void ProcessUsercmds(CUserCmd *commands, int newCount, int totalCount, int droppedCount, bool paused) override
	{
		m_nLockDepth = g_pLockCounter ? g_pLockCounter->m_nDepth : -1;
		CBasePlayer::ProcessUsercmds(commands, newCount, totalCount, droppedCount, paused);
	}
	int m_nLockDepth = -1;
};

// A networked entity that is not a player; it records its activations.
class CClientTestEntity : public CBaseEntity
{
public:
	void OnClientActivated() override { s_Calls.push_back("activated"); }
	// Three different non-zero coordinates, so an answer taken from here can't be confused with a
	// zero vector or with swapped axes.
	Vector GetHearingPoint() override { return Vector(1.0f, 2.0f, 3.0f); }
	// Shared by all instances, so one list shows how many entities were called. It outlives the
	// entities, which is why SetUp clears it.
	static std::vector<std::string> s_Calls;
};
std::vector<std::string> CClientTestEntity::s_Calls;

REGISTER_ENTITY_FACTORY(test_lock_player, CLockProbePlayer);
REGISTER_ENTITY_FACTORY(test_client_entity, CClientTestEntity);

// User commands encoded oldest first, as a client sends them.
struct Packet
{
	std::vector<uint8> bytes;
	// Number of bits actually written. The byte buffer keeps its full size, so this is the only
	// mark of where the commands end.
	int bits = 0;
};

// Each command is written as the difference from the one before it, and the first as the
// difference from a default command. The reader must therefore decode all of them in the same
// order; skipping one would spoil those after it.
Packet Encode(const std::vector<CUserCmd> &oldestFirst)
{
	Packet packet;
	packet.bytes.assign(4096, 0);
	CBitWriter writer(packet.bytes.data(), static_cast<int32>(packet.bytes.size()));
	const CUserCmd zero;
	const CUserCmd *previous = &zero;
	for (const CUserCmd &cmd : oldestFirst)
	{
		WriteUserCmdDelta(&writer, &cmd, previous);
		previous = &cmd;
	}
	packet.bits = writer.m_iCurBit;
	return packet;
}

// The tick follows from the number, so command 3 carries tick 103 and a command that lands in the
// wrong slot shows up in both fields.
CUserCmd Cmd(int number, float forward = 0.0f, int buttons = 0)
{
	CUserCmd cmd;
	cmd.command_number = number;
	cmd.tick_count = 100 + number;
	cmd.forwardmove = forward;
	cmd.buttons = buttons;
	return cmd;
}

// Commands 1..count, oldest first.
std::vector<CUserCmd> Commands(int count)
{
	std::vector<CUserCmd> cmds;
	// Movement and buttons change with the number as well: command 3 has forwardmove 30 and
	// buttons 3, so neighbouring commands differ in each of these fields.
	for (int i = 1; i <= count; ++i)
		cmds.push_back(Cmd(i, 10.0f * i, i));
	return cmds;
}

// Must match the text the server prints, character for character, since tests compare the whole
// captured output. The number is the packet's total count, not its new count.
const char kTooMany[] = "CBasePlayer::ProcessUsercmds: too many cmds %d sent for player %s\n";

std::string TooMany(int total, const char *name)
{
	char text[256];
	snprintf(text, sizeof(text), kTooMany, total, name);
	return text;
}

// Fixture that gives each test a fixed clock, empty service tables and a started entity list
// system, and undoes this in TearDown.
class ClientConnectionsTest : public EntityTest<CClientsEngine>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_flCurTime = 10.0f;
		m_Engine.Globals().m_nTickCount = 666;
		// Saved before the tables are emptied below, so TearDown can restore what other tests in
		// the same process rely on. Starting from empty tables keeps earlier hooks out, and a test
		// can install just the one it needs.
		m_SavedListSystemServices = g_EntityListSystemServices;
		m_SavedListServices = g_EntityListServices;
		g_EntityListSystemServices = {};
		g_EntityListServices = {};
		// -1 stands for the server console. Client slots count from 0, while the issuer index
		// counts from 1 with 0 for the console.
		g_ServerGameClients.SetCommandSourceClient(-1);
		CClientTestEntity::s_Calls.clear();
		// A running level's lists (the simulation list, the no-interpolation
		// list) follow the entities it makes and removes.
		EntityListSystem()->OnLevelLoadBeforeEntities();
	}

	void TearDown() override
	{
		g_EntityListSystemServices = m_SavedListSystemServices;
		g_EntityListServices = m_SavedListServices;
		// A hook left installed would take over player creation in the tests that follow.
		SetPlayerCreationHook(nullptr);
		g_ServerGameClients.SetCommandSourceClient(-1);
		// Listed entities go while the level still counts as loaded; the two unload calls follow.
		// The leftover check comes last so that it sees the state after all the cleanup.
		m_Context.RemoveListedEntities();
		EntityListSystem()->OnLevelUnloadBeforeEntities();
		EntityListSystem()->OnLevelUnloadAfterEntities();
		GlobalState_Reset();
		ExpectNoLeftovers();
	}

	// The engine's client edict, then the standard player creation on it.
	CBasePlayer *Connect(int clientIndex, const char *name)
	{
		// EXPECT is used because the ASSERT macros return without a value and can't be used in a
		// function that returns a pointer. The caller must check the result for null itself.
		ServerEdict *edict = m_Engine.CreateEdict(clientIndex);
		EXPECT_NE(edict, nullptr);
		g_ServerGameClients.CreatePlayerForClient(edict, name);
		// The player is looked up through the edict, so this also shows that creation bound the
		// two together.
		CBasePlayer *player = ToBasePlayer(EntityFromEdict(edict));
		// The player spawns when its client becomes active.
		if (player)
			player->SpawnEntity();
		return player;
	}

	// The caller owns the reader so that it can check the position and the overflow flag
	// afterwards. Reading is limited to packet.bits; the zero bytes after the last command can't
	// be taken for more commands.
	float Send(ServerEdict *edict, const Packet &packet, int newCount, int totalCount, int dropped, bool ignore,
		bool paused, CBitReader *reader)
	{
		reader->StartReading(packet.bytes.data(), static_cast<int32>(packet.bytes.size()), 0, packet.bits);
		return g_ServerGameClients.ProcessUsercmds(edict, reader, newCount, totalCount, dropped, ignore, paused);
	}

	EntityListSystemServices m_SavedListSystemServices;
	EntityListServices m_SavedListServices;
};
} // namespace

// ---------------------------------------------------------------------------
// User commands

TEST_F(ClientConnectionsTest, APacketIsReadOldestFirstAndQueuedWithTheNewestInSlotZero)
{
	CBasePlayer *player = Connect(1, "alice");
	ASSERT_NE(player, nullptr);

	// The first command is read against an all-zero command: number 1 and
	// tick 1 would travel as bare zero bits.
	std::vector<CUserCmd> cmds = {Cmd(1, 0.0f), Cmd(2, 250.0f, 0x1), Cmd(3, -30.0f, 0x21)};
	// Replaces the 101 set by Cmd, so both counters are exactly one above those of the zero
	// command.
	cmds[0].tick_count = 1;
	const Packet packet = Encode(cmds);
	CBitReader reader(nullptr, 0);
	// Three commands travel but only two are new; the remaining one is the oldest.
	EXPECT_FLOAT_EQ(Send(player->GetEdict(), packet, 2, 3, 1, false, false, &reader), 0.015f);
	EXPECT_FALSE(reader.IsOverflowed());
	EXPECT_EQ(reader.m_iCurBit, packet.bits) << "every command was read";

	ASSERT_EQ(player->QueuedBatchCount(), 1);
	const CUserCmdBatch &batch = player->QueuedBatch(0);
	EXPECT_EQ(batch.newCount, 2);
	EXPECT_EQ(batch.totalCount, 3);
	EXPECT_EQ(batch.droppedCount, 1);
	EXPECT_FALSE(batch.paused);
	for (int slot = 0; slot < 3; ++slot)
	{
		// The order is reversed: slot 0 matches cmds[2], which is command 3, and slot 2 matches
		// cmds[0], which is command 1.
		const CUserCmd &sent = cmds[2 - slot];
		EXPECT_EQ(batch.commands[slot].command_number, sent.command_number) << slot;
		EXPECT_EQ(batch.commands[slot].tick_count, sent.tick_count) << slot;
		EXPECT_FLOAT_EQ(batch.commands[slot].forwardmove, sent.forwardmove) << slot;
		EXPECT_EQ(batch.commands[slot].buttons, sent.buttons) << slot;
		EXPECT_NE(batch.commands[slot].random_seed, 0) << "derived from the command number";
	}
	EXPECT_EQ(batch.commands[3].command_number, 0) << "slots beyond the total hold default commands";

	// The player's simulation takes the queue once per tick.
	player->PhysicsSimulate();
	EXPECT_EQ(player->QueuedBatchCount(), 0);
	EXPECT_EQ(player->LastUserCmd().command_number, 3);
	// The tick count is still 666 here, so the batch sent now stays queued through the next
	// PhysicsSimulate.
	Send(player->GetEdict(), Encode({Cmd(4)}), 1, 1, 0, false, false, &reader);
	player->PhysicsSimulate();
	EXPECT_EQ(player->QueuedBatchCount(), 1) << "a second simulation in the same tick does nothing";
}

TEST_F(ClientConnectionsTest, CountsOutsideWhatAPacketHoldsAreRefusedBeforeAnythingIsRead)
{
	CBasePlayer *player = Connect(1, "bob");
	ASSERT_NE(player, nullptr);
	// One command more than the limit of 28. The 29/29 case then has all its data present, and its
	// refusal can come only from the count.
	const Packet packet = Encode(Commands(29));

	struct Case
	{
		int newCount, totalCount, dropped;
		bool accepted;
	};
	const Case cases[] = {
		{28, 28, 0, true},  // the limit itself
		{0, 0, 0, true},    // an empty packet
		{1, 3, 3, true},    // as many lost packets as commands
		{29, 29, 0, false}, // one above the limit
		{1, -1, 0, false},  // a negative total
		{-1, 3, 0, false},  // a negative new count
		{4, 3, 0, false},   // more new commands than the total
		{1, 3, -1, false},  // a negative dropped count
		{1, 3, 40, true},   // more lost commands than this packet carries (heavy loss)
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.newCount << "/" << c.totalCount << "/" << c.dropped);
		// A new reader for each case, because a refusal leaves the reader marked as overflowed.
		CBitReader reader(nullptr, 0);
		CSpewCapture spew;
		const float result = Send(player->GetEdict(), packet, c.newCount, c.totalCount, c.dropped, false, false, &reader);
		if (c.accepted)
		{
			EXPECT_FLOAT_EQ(result, 0.015f);
			EXPECT_FALSE(reader.IsOverflowed());
			EXPECT_EQ(spew.Text(), "");
			ASSERT_EQ(player->QueuedBatchCount(), 1);
			EXPECT_EQ(player->QueuedBatch(0).totalCount, c.totalCount);
		}
		else
		{
			EXPECT_EQ(result, 0.0f);
			// A refusal also marks the stream as overflowed, so whoever holds the reader can tell
			// it from an empty packet.
			EXPECT_TRUE(reader.IsOverflowed());
			EXPECT_EQ(spew.Text(), TooMany(c.totalCount, "bob"));
			EXPECT_EQ(player->QueuedBatchCount(), 0);
		}
		// The tick has to advance before the simulation, since a second one in the same tick does
		// nothing. Without this the accepted batch would stay queued and the next accepted case
		// would count two.
		m_Engine.Globals().m_nTickCount++;
		player->PhysicsSimulate();
	}
}

TEST_F(ClientConnectionsTest, AStreamCutShortRefusesTheWholePacket)
{
	CBasePlayer *player = Connect(1, "carol");
	ASSERT_NE(player, nullptr);
	Packet packet = Encode(Commands(5));
	// The cut falls inside the fifth command, so the first four can still be decoded. They must
	// not be queued on their own, and the message is the same as for a bad count.
	packet.bits -= 3;
	CBitReader reader(nullptr, 0);
	CSpewCapture spew;
	EXPECT_EQ(Send(player->GetEdict(), packet, 5, 5, 0, false, false, &reader), 0.0f);
	EXPECT_TRUE(reader.IsOverflowed());
	EXPECT_EQ(spew.Text(), TooMany(5, "carol"));
	EXPECT_EQ(player->QueuedBatchCount(), 0);
}

TEST_F(ClientConnectionsTest, IgnoredPacketsAndEdictsWithoutAPlayerAreReadAndDropped)
{
	CBasePlayer *player = Connect(1, "dave");
	ASSERT_NE(player, nullptr);
	// Edict 2 holds the player's view model.
	CBaseEntity *other = CreateEntityByName("test_client_entity", 4);
	ASSERT_NE(other, nullptr);
	const Packet packet = Encode(Commands(4));

	// In order: a real player whose packet is to be ignored, an entity that is not a player, and
	// an edict with no entity.
	ServerEdict *edicts[] = {player->GetEdict(), other->GetEdict(), m_Engine.Edict(3)};
	const bool ignore[] = {true, false, false};
	for (int i = 0; i < 3; ++i)
	{
		CBitReader reader(nullptr, 0);
		CSpewCapture spew;
		EXPECT_EQ(Send(edicts[i], packet, 4, 4, 0, ignore[i], false, &reader), 0.0f) << i;
		EXPECT_EQ(reader.m_iCurBit, packet.bits) << "the reader stays in step";
		EXPECT_FALSE(reader.IsOverflowed());
		EXPECT_EQ(spew.Text(), "");
	}
	EXPECT_EQ(player->QueuedBatchCount(), 0);

	// A refused packet for an edict without a player names nobody.
	CBitReader reader(nullptr, 0);
	CSpewCapture spew;
	// The total of 29 is over the limit, so the refusal message is printed even though there is no
	// player to take a name from.
	Send(m_Engine.Edict(3), packet, 4, 29, 0, false, false, &reader);
	EXPECT_EQ(spew.Text(), TooMany(29, "unknown"));
}

TEST_F(ClientConnectionsTest, APausedServerHandsTheBatchToThePlayerAtOnceInsideTheModelCacheLock)
{
	CCountingModelCache counter;
	IModelCache *previous = mdlcache;
	// The global cache pointer now refers to a local object, so it must be put back before this
	// function ends.
	mdlcache = &counter;
	g_pLockCounter = &counter;

	ServerEdict *edict = m_Engine.CreateEdict(1);
	// The next entity created takes this edict. Creating the probe by name avoids
	// CreatePlayerForClient, which would make a standard "player" instead.
	ReserveEdictForNextEntity(edict);
	auto *player = static_cast<CLockProbePlayer *>(CreateEntityByName("test_lock_player"));
	ASSERT_NE(player, nullptr);
	// With this tick already used up, an empty queue further down shows that a paused batch
	// doesn't wait for the next tick.
	player->PhysicsSimulate(); // already simulated this tick
	CBitReader reader(nullptr, 0);
	EXPECT_FLOAT_EQ(Send(edict, Encode(Commands(2)), 2, 2, 0, false, true, &reader), 0.015f);
	// The depth is 1 while the commands are delivered and back to 0 afterwards, so the lock is
	// taken once and released.
	EXPECT_EQ(player->m_nLockDepth, 1);
	EXPECT_EQ(counter.m_nDepth, 0);
	EXPECT_TRUE(player->IsGamePaused());
	EXPECT_EQ(player->QueuedBatchCount(), 0) << "the paused player simulated at once";
	EXPECT_EQ(player->LastUserCmd().command_number, 2);

	mdlcache = previous;
	g_pLockCounter = nullptr;
}

// ---------------------------------------------------------------------------
// Connections

// Rules that record what the client slots ask of them.
class CClientRules : public CTestGameRules
{
public:
	// Refuses every connection and writes the reason into the caller's buffer, cut to its size.
	// The name and address are recorded together, so one string comparison checks both.
	bool OnClientConnect(ServerEdict *, const char *name, const char *address, char *text, int size) override
	{
		m_Calls.push_back(std::string("connect:") + name + "@" + address);
		snprintf(text, static_cast<size_t>(size), "server full");
		return false;
	}
	void OnClientDisconnect(ServerEdict *) override { m_Calls.push_back("disconnect"); }
	void OnClientSettingsChanged(CBasePlayer *player) override { m_pTold = player; }
	// Keeps the issuing entity and not the command text, because the test is about who gets
	// through to the rules.
	bool HandleClientCommand(const char *command, CBaseEntity *entity) override
	{
		m_Issuers.push_back(entity);
		return true;
	}

	std::vector<std::string> m_Calls;
	CBasePlayer *m_pTold = nullptr;
	std::vector<CBaseEntity *> m_Issuers;
};

TEST_F(ClientConnectionsTest, ConnectingAsksTheGameRulesAndPlayersAreCreatedByHookServiceOrStandard)
{
	int minimum = 0, maximum = 0, defaultCount = 0;
	g_ServerGameClients.GetPlayerCountLimits(minimum, maximum, defaultCount);
	EXPECT_EQ(minimum, 2);
	EXPECT_EQ(maximum, 32);
	EXPECT_EQ(defaultCount, 32);

	char reject[32] = "untouched";
	EXPECT_TRUE(g_ServerGameClients.OnClientConnecting(m_Engine.Edict(1), "eve", "loopback", reject, sizeof(reject)));
	{
		// Constructing the object is enough to make it the rules that get asked. The same client
		// was accepted just before, so the refusal comes from here.
		CClientRules rules;
		EXPECT_FALSE(
			g_ServerGameClients.OnClientConnecting(m_Engine.Edict(1), "eve", "10.0.0.1", reject, sizeof(reject)));
		EXPECT_EQ(rules.m_Calls, (std::vector<std::string>{"connect:eve@10.0.0.1"}));
		EXPECT_STREQ(reject, "server full");
	}

	// Standard creation: a "player" on the client's edict, with the name
	// (cut to what the player keeps).
	CBasePlayer *player = Connect(1, "a_player_name_that_is_much_longer_than_31");
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(player->EntityIndex(), 1);
	EXPECT_STREQ(player->GetClassname(), "player");
	// The name is cut to 31 characters, which ends it in the middle of "longer".
	EXPECT_STREQ(player->GetPlayerName(), "a_player_name_that_is_much_long");
	EXPECT_TRUE(player->m_bPredictWeapons);
	EXPECT_EQ(player->GetPlayerState()->fixangle, FIXANGLE_ABSOLUTE);

	// An installed hook takes over.
	static std::vector<std::string> s_Created;
	// Static so that the lambda below can reach it without a capture. It keeps its contents
	// between runs of the test, hence the clearing.
	s_Created.clear();
	// (Edict 2 holds the first player's view model.)
	SetPlayerCreationHook([](ServerEdict *, const char *name) { s_Created.push_back(std::string("hook:") + name); });
	g_ServerGameClients.CreatePlayerForClient(m_Engine.Edict(3), "gina");
	EXPECT_EQ(s_Created, (std::vector<std::string>{"hook:gina"}));
	// The hook created nothing and the edict stayed empty, so standard creation doesn't run in
	// addition to the hook.
	EXPECT_EQ(EntityFromEdict(m_Engine.Edict(3)), nullptr);
}

TEST_F(ClientConnectionsTest, SettingsAreReadIntoThePlayer)
{
	CBasePlayer *player = Connect(1, "hal");
	ASSERT_NE(player, nullptr);
	CClientRules rules;
	CBasePlayer *&s_Told = rules.m_pTold;

	struct Case
	{
		const char *interpolate, *interp, *predict, *predictWeapons, *lagCompensation;
		float lerp;
		bool weapons, lag;
	};
	// The settings depend on each other. The interpolation time counts only while cl_interpolate
	// is on: "0" with "0.1" gives 0. Weapon prediction and lag compensation both need cl_predict:
	// in the third row they are requested with "1" but end up off because cl_predict is "0".
	const Case cases[] = {
		{"1.0", "0.1", "1", "1", "1", 0.1f, true, true},
		{"0", "0.1", "1", "0", "1", 0.0f, false, true},
		{"1", "0.25", "0", "1", "1", 0.25f, false, false},
		{"", "0.1", "", "1", "1", 0.0f, false, false}, // unknown settings read as 0
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.interpolate);
		// The whole map is replaced for each case, so no setting carries over from the previous
		// row.
		m_Engine.m_Settings = {{{1, "cl_updaterate"}, "33"}, {{1, "cl_interpolate"}, c.interpolate},
			{{1, "cl_interp"}, c.interp}, {{1, "cl_predict"}, c.predict}, {{1, "cl_predictweapons"}, c.predictWeapons},
			{{1, "cl_lagcompensation"}, c.lagCompensation}};
		// Cleared each time, so a pointer left by the previous case can't pass for a new
		// notification.
		s_Told = nullptr;
		g_ServerGameClients.OnClientSettingsChanged(player->GetEdict());
		EXPECT_EQ(player->m_nUpdateRate, 33);
		EXPECT_FLOAT_EQ(player->m_fLerpTime, c.lerp);
		EXPECT_EQ(player->m_bPredictWeapons, c.weapons);
		EXPECT_EQ(player->m_bLagCompensation, c.lag);
		EXPECT_EQ(s_Told, player);
	}

	// An edict without an entity changes nothing and tells no one.
	s_Told = nullptr;
	g_ServerGameClients.OnClientSettingsChanged(m_Engine.Edict(5));
	EXPECT_EQ(s_Told, nullptr);
}

TEST_F(ClientConnectionsTest, ActivationRunsTheGameThenEveryEntityThenTheSounds)
{
	CBasePlayer *player = Connect(1, "ida");
	ASSERT_NE(player, nullptr);
	CBaseEntity *first = CreateEntityByName("test_client_entity");
	ASSERT_NE(first, nullptr);
	ASSERT_NE(CreateEntityByName("test_client_entity"), nullptr);
	// A looping sound that started before the player came, heard by no one.
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	CRecipientFilter nobody;
	CSoundPatch *loop = controller.CreatePatch(nobody, first->EntityIndex(), CHAN_STATIC, "hum.wav", 75);
	controller.Play(loop, 0.5f, 100.0f);
	// Forgets what was emitted when the loop started, so the count below covers activation alone.
	m_Engine.ClearSounds();

	g_ServerGameClients.OnClientActive(player->GetEdict(), false);
	ASSERT_EQ(m_Engine.SoundsEmitted().size(), 1u) << "the loop is sent to him";
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].wave, "hum.wav");
	EXPECT_EQ(m_Engine.SoundsEmitted()[0].recipients, std::vector<int>{player->EntityIndex()});
	EXPECT_EQ(player->GetConnectionState(), PlayerConnected) << "the player finished entering";
	EXPECT_EQ(player->m_lifeState, 3) << "respawnable";
	// Two entries for two entities: each was called once.
	EXPECT_EQ(CClientTestEntity::s_Calls, (std::vector<std::string>{"activated", "activated"}));

	// A level loaded from a saved game does not activate the entities again;
	// an edict without an entity is sent no sounds.
	m_Engine.ClearSounds();
	CClientTestEntity::s_Calls.clear();
	// The load type is changed only around this one call and then put back to a new game.
	m_Engine.Globals().m_eLoadType = MapLoad_LoadGame;
	g_ServerGameClients.OnClientActive(m_Engine.Edict(7), true);
	m_Engine.Globals().m_eLoadType = MapLoad_NewGame;
	EXPECT_TRUE(m_Engine.SoundsEmitted().empty());
	EXPECT_TRUE(CClientTestEntity::s_Calls.empty());
	controller.DestroyPatch(loop);
}

TEST_F(ClientConnectionsTest, DisconnectingLeavesThePlayerUntouchableUnseenAndUnlinked)
{
	CClientRules rules;
	std::vector<std::string> &s_Calls = rules.m_Calls;
	// The touch links' store, as a running game has it.
	g_DataObjectAccessSystem.InitSystem();
	// Runs the same disconnect twice, first during play and then after the game is over. In the
	// second round only the touch links may change; the rules, sound record, flags and connection
	// state must stay as they were set.
	for (bool gameOver : {false, true})
	{
		SCOPED_TRACE(gameOver);
		s_Calls.clear();
		SetGameOver(gameOver);
		CBasePlayer *player = Connect(1, "jay");
		ASSERT_NE(player, nullptr);
		// The AI sound list (after the client's edict: it takes any free one),
		// whose record 0 is the first client's.
		if (!CSoundEnt::GlobalInstance())
		{
			ASSERT_TRUE(CSoundEnt::CreateGlobalInstance());
			m_Context.Track(CSoundEnt::GlobalInstance());
		}
		CSound *reserved = CSoundEnt::SoundPointerForIndex(CSoundEnt::ClientReservedSoundIndex(player->GetEdict()));
		ASSERT_NE(reserved, nullptr);
		// Non-zero values, so that blanking the record can be seen in the first round and its
		// absence in the second.
		reserved->m_iType = SOUND_PLAYER;
		reserved->m_iVolume = 100;
		CBaseEntity *other = CreateEntityByName("test_client_entity");
		player->AddEntityFlags(FL_AIMTARGET);
		// Differs from the state expected after a normal disconnect, so the check below can't pass
		// on an unchanged value.
		player->SetConnectionState(PlayerDisconnecting);
		player->LinkTouch(other);
		ASSERT_TRUE(player->HasTouchLinks());

		g_ServerGameClients.OnClientDisconnected(player->GetEdict());
		EXPECT_FALSE(player->HasTouchLinks()) << "always";
		if (!gameOver)
		{
			EXPECT_EQ(s_Calls, (std::vector<std::string>{"disconnect"}));
			EXPECT_EQ(reserved->m_iType, 0) << "the player's AI sound record is blanked";
			EXPECT_EQ(reserved->m_iVolume, 0);
			EXPECT_EQ(player->GetConnectionState(), PlayerConnected);
			// The mask picks out three flags: the aim target flag must be gone and the other two
			// set. Other flags the player carries don't matter.
			EXPECT_EQ(player->m_fFlags & (FL_AIMTARGET | FL_DONTTOUCH | FL_NOTARGET), FL_DONTTOUCH | FL_NOTARGET);
			EXPECT_TRUE(player->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
		}
		else
		{
			EXPECT_TRUE(s_Calls.empty());
			EXPECT_EQ(reserved->m_iType, SOUND_PLAYER);
			EXPECT_EQ(player->GetConnectionState(), PlayerDisconnecting);
			EXPECT_EQ(player->m_fFlags & (FL_AIMTARGET | FL_DONTTOUCH | FL_NOTARGET), FL_AIMTARGET);
		}
		UTIL_RemoveEntity(player);
		UTIL_RemoveEntity(other);
		// Finishes the removals before the next round, which connects a new player on the same
		// edict 1.
		gEntList.CleanupDeleteList();
	}
	SetGameOver(false);
	s_Calls.clear();
	g_ServerGameClients.OnClientDisconnected(m_Engine.Edict(9));
	EXPECT_TRUE(s_Calls.empty()) << "nothing for an edict without an entity";
	CSoundEnt::ForgetGlobalInstance();
}

// ---------------------------------------------------------------------------
// Console commands and queries

TEST_F(ClientConnectionsTest, ClientCommandsKnowTheirIssuer)
{
	CBasePlayer *player = Connect(1, "kim");
	ASSERT_NE(player, nullptr);
	// Edict 2 holds the player's view model.
	CBaseEntity *other = CreateEntityByName("test_client_entity", 4);
	CClientRules rules;
	m_Engine.SetCommand({"anything"});

	// The server console.
	EXPECT_EQ(UTIL_CommandIssuerIndex(), 0);
	EXPECT_EQ(UTIL_CommandIssuer(), nullptr);

	// Slot 0 is the first client, whose player has entity index 1.
	g_ServerGameClients.SetCommandSourceClient(0);
	EXPECT_EQ(UTIL_CommandIssuerIndex(), 1);
	EXPECT_EQ(UTIL_CommandIssuer(), player);
	g_ServerGameClients.HandleClientCommand(player->GetEdict());
	g_ServerGameClients.HandleClientCommand(other->GetEdict());
	EXPECT_EQ(rules.m_Issuers, (std::vector<CBaseEntity *>{player})) << "only a player's command reaches the rules";
}

TEST_F(ClientConnectionsTest, QueriesAnswerForPlayersAndNothingElse)
{
	CBasePlayer *player = Connect(1, "lee");
	ASSERT_NE(player, nullptr);
	// Edict 2 holds the player's view model.
	CBaseEntity *other = CreateEntityByName("test_client_entity", 4);

	// Compares addresses: the caller gets the player's own state block and not a copy.
	EXPECT_EQ(g_ServerGameClients.GetPlayerStateBlock(player->GetEdict()), &player->pl);
	EXPECT_STREQ(g_ServerGameClients.GetPlayerStateBlock(player->GetEdict())->GetStateClassName(), "CPlayerState");
	EXPECT_EQ(g_ServerGameClients.GetPlayerStateBlock(nullptr), nullptr);
	EXPECT_EQ(g_ServerGameClients.GetPlayerStateBlock(other->GetEdict()), nullptr);
	EXPECT_EQ(g_ServerGameClients.GetPlayerStateBlock(m_Engine.Edict(3)), nullptr);

	Vector ear(9.0f, 9.0f, 9.0f);
	g_ServerGameClients.GetClientEarPosition(other->GetEdict(), &ear);
	EXPECT_EQ(ear, Vector(1.0f, 2.0f, 3.0f));
	// The vector still holds the previous answer, so this shows that an empty edict overwrites it
	// with zeros instead of leaving it alone.
	g_ServerGameClients.GetClientEarPosition(m_Engine.Edict(3), &ear);
	EXPECT_EQ(ear, Vector(0.0f, 0.0f, 0.0f));

	// An arbitrary marker: a query on an empty edict leaves it untouched, while one on a player
	// writes 0. The returned delay is 0 in both cases, so only this value tells them apart.
	int entity = 77;
	EXPECT_EQ(g_ServerGameClients.GetReplayDelayTicks(m_Engine.Edict(3), entity), 0);
	EXPECT_EQ(entity, 77);
	EXPECT_EQ(g_ServerGameClients.GetReplayDelayTicks(player->GetEdict(), entity), 0);
	EXPECT_EQ(entity, 0);
}

TEST_F(ClientConnectionsTest, BugReportDescribesThePickerAndRecentSpeechInSinglePlayerOnly)
{
	CBasePlayer *player = Connect(1, "max");
	ASSERT_NE(player, nullptr);
	static CBaseEntity *s_Picked = nullptr;
	s_Picked = CreateEntityByName("test_client_entity", 4);
	s_Picked->SetClassnameText("prop_test");
	// Fills one entry of the table that SetUp emptied. The entity is static so the lambda needs no
	// capture.
	g_EntityListServices.m_pfnFindEntityUnderAim = [](CBaseEntity *) { return s_Picked; };
	g_RecentSpeechRing.Clear();
	g_RecentSpeechRing.Add(1.5f, "vo/hello.wav", "scenes/a.vcd");
	g_RecentSpeechRing.Add(2.25f, "vo/bye.wav", "");
	m_Engine.Globals().m_flCurTime = 12.5f;

	char buffer[1024] = "old text";
	g_ServerGameClients.DescribeForBugReport(buffer, sizeof(buffer));
	// The entity has neither a name nor a model here, so those places in the first line are empty.
	EXPECT_STREQ(buffer, "Picker 4/prop_test - ent  model \n"
						 "Recent NPC speech:\n"
						 "   time:  1.500   sound name: vo/hello.wav   scene: scenes/a.vcd\n"
						 "   time:  2.250   sound name: vo/bye.wav   scene: \n"
						 "Current time: 12.500\n");

	// A small buffer keeps what fits, terminated.
	char small[20];
	g_ServerGameClients.DescribeForBugReport(small, sizeof(small));
	// 19 characters and the terminator fill the 20 bytes exactly.
	EXPECT_STREQ(small, "Picker 4/prop_test ");

	// More than one client slot makes this multiplayer. The buffer still holds the earlier report,
	// so an empty result shows that it is cleared rather than skipped.
	m_Engine.Globals().m_nMaxClients = 2;
	g_ServerGameClients.DescribeForBugReport(buffer, sizeof(buffer));
	EXPECT_STREQ(buffer, "");
	m_Engine.Globals().m_nMaxClients = 1;
	g_RecentSpeechRing.Clear();
}

TEST_F(ClientConnectionsTest, AfterTheUpdatesEntitiesDropTheirNoInterpolationEffect)
{
	CBaseEntity *entity = CreateEntityByName("test_client_entity");
	ASSERT_NE(entity, nullptr);
	entity->AddEffectFlags(EF_NOINTERP);
	g_ServerGameClients.AfterClientMessagesSent();
	// Tests this one bit only; the entity's other effects are not part of the check.
	EXPECT_EQ(entity->m_fEffects & EF_NOINTERP, 0);
}
