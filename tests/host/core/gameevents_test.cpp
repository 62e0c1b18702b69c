/*
 * Checks CGameEventManager in three stages: loading event definitions from text, handing fired
 * events to listeners and the journal, and carrying events through a bit stream. The usual path is
 * LoadEventsFromBuffer or LoadEventsFromFile, then CreateEvent, some Set calls, and FireEvent or
 * FreeEvent. Firing or freeing gives the event back to the manager, so the tests do not touch it
 * afterwards. Bad input is expected to cost no more than the entry it sits in, and the exact
 * warnings are compared.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
using Manager = CGameEventManager;

// "name:type name:type ..." of an event; "<none>" when it is not defined.
// Names in lower case: a key name keeps the casing the process's key-value
// symbols first saw it in (another test's "Text" makes "text" read "Text"),
// and event keys are found without regard to case.
std::string Fields(const Manager &manager, const char *event)
{
	const Manager::EventDescriptor *descriptor = manager.FindEventDescriptor(event);
	if (!descriptor)
		return "<none>";
	std::string text;
	// Keys are listed in the order of the definition, so comparing this text checks order and
	// types along with the names.
	for (const Manager::EventKey &key : descriptor->keys)
	{
		std::string name = key.name;
		for (char &c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		text += (text.empty() ? "" : " ") + name + ":" + Manager::GetTypeName(key.type);
	}
	return text;
}
} // namespace

// The game's content files define the events the built code fires and
// listens to, with the fields it sets, and load without a complaint.
TEST(GameEventFiles, DefineTheEventsTheGameUses)
{
	CEngineHost host;
	Manager &events = host.GetGameEvents();
	CSpewCapture spew;
	EXPECT_GT(events.LoadEventsFromFile("resource/gameevents.res"), 0);
	EXPECT_GT(events.LoadEventsFromFile("resource/ModEvents.res"), 0);
	EXPECT_GT(events.LoadEventsFromFile("resource/hltvevents.res"), 0);
	// One capture spans the three loads, so a single warning from any of the files fails the test.
	EXPECT_EQ(spew.Text(), "");

	struct Case
	{
		const char *event;
		const char *fields;
	} cases[] = {
		{"player_death", "userid:short attacker:short killer:short victim:short weapon:string icon:byte priority:short"},
		{"player_hurt", "userid:short health:short attacker:short priority:short"},
		{"player_team", "userid:short team:byte oldteam:byte disconnect:bool"},
		{"server_cvar", "cvarname:string cvarvalue:string"},
		{"break_prop", "userid:short entindex:long"},
		{"nav_blocked", "area:long blocked:bool"},
		{"round_start", ""},
		{"game_round_restart", ""},
		{"hltv_fixed", "posx:long posy:long posz:long theta:short phi:short target:short fov:float"},
		{"hltv_chase", "target1:short target2:short distance:short theta:short phi:short ineye:bool"},
		{"hltv_rank_entity", "index:short rank:float target:short"},
		{"hltv_chat", "text:string"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Fields(events, c.event), c.fields) << c.event;
	// For these it is enough that a definition exists; their fields are not compared.
	for (const char *listened : {"hltv_status", "hltv_cameraman", "hltv_rank_camera", "player_connect",
			 "player_disconnect", "player_info", "player_activate", "player_changename", "round_end", "game_newmap",
			 "server_spawn"})
		EXPECT_NE(events.FindEventDescriptor(listened), nullptr) << listened;
	// Ids are dense and stable.
	for (int id = 0; id < events.GetEventCount(); ++id)
		EXPECT_EQ(events.GetEventDescriptor(id)->eventid, id);
	// Valid ids run from 0 to the count less one, so the count itself and -1 both give null.
	EXPECT_EQ(events.GetEventDescriptor(events.GetEventCount()), nullptr);
	EXPECT_EQ(events.GetEventDescriptor(-1), nullptr);
}

TEST(GameEventManager, BadEntriesAreReportedAndSkippedTheRestLoads)
{
	// Loading from a buffer needs no host, so a null one will do here.
	Manager events(nullptr);
	CSpewCapture spew;
	const int loaded = events.LoadEventsFromBuffer("test.res", R"(
		"gameevents"
		{
			"good"        { "a" "short" "b" "STRING" }
			"not_a_block" "short"
			"fields"      { "ok" "bool" "weird" "double" "nested" { } "ok" "long" "this_field_name_is_far_too_long_x" "byte" }
			"this_event_name_is_far_too_long_x" { }
		}
		"more" { "second_root" { "x" "local" } }
	)");
	// The three are "good", "fields" and "second_root". An event with bad fields still counts and
	// keeps its good ones, while an entry that is no block or has too long a name does not count.
	// A second top-level block such as "more" is read like the first.
	EXPECT_EQ(loaded, 3);
	EXPECT_EQ(Fields(events, "good"), "a:short b:string");
	EXPECT_EQ(Fields(events, "GOOD"), "a:short b:string");
	// The first definition of a repeated field wins, so "ok" stays a bool and does not become a
	// long.
	EXPECT_EQ(Fields(events, "fields"), "ok:bool");
	EXPECT_EQ(Fields(events, "second_root"), "x:local");
	EXPECT_EQ(Fields(events, "not_a_block"), "<none>");
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		"test.res: \"not_a_block\" is not an event block, skipped\n"
		"test.res: event \"fields\": field \"weird\" has unknown type \"double\", skipped\n"
		"test.res: event \"fields\": \"nested\" is not a field, skipped\n"
		"test.res: event \"fields\": field \"ok\" defined twice, the second skipped\n"
		"test.res: event \"fields\": field name \"this_field_name_is_far_too_long_x\" is empty or longer than 31 "
		"characters, skipped\n"
		"test.res: event name \"this_event_name_is_far_too_long_x\" is empty or longer than 31 characters, "
		"skipped\n");
}

TEST(GameEventManager, RedefinitionReplacesFieldsAndKeepsTheId)
{
	Manager events(nullptr);
	EXPECT_EQ(events.LoadEventsFromBuffer("a.res", "\"e\" { \"first\" { \"x\" \"long\" } \"second\" { } }"), 2);
	const int id = events.FindEventDescriptor("first")->eventid;
	// The result counts the definitions read, not new events: 1 here, although the event count
	// stays at 2.
	EXPECT_EQ(events.LoadEventsFromBuffer("b.res", "\"e\" { \"FIRST\" { \"y\" \"float\" } }"), 1);
	EXPECT_EQ(events.GetEventCount(), 2);
	EXPECT_EQ(events.FindEventDescriptor("first")->eventid, id);
	// The new field list replaces the old one and is not merged with it, so "x" is gone.
	EXPECT_EQ(Fields(events, "first"), "y:float");
	events.Reset();
	EXPECT_EQ(events.GetEventCount(), 0);
}

TEST(GameEventManager, LimitsOnEventsAndFieldsHold)
{
	Manager events(nullptr);
	std::string text = "\"e\" {";
	// The "<=" makes one event too many: with a limit of 512 the names run from "ev0" to "ev512",
	// and the last is the one skipped.
	for (int i = 0; i <= Manager::MAX_EVENT_NUMBER; ++i)
		text += " \"ev" + std::to_string(i) + "\" { }";
	text += " }";
	CSpewCapture spew;
	EXPECT_EQ(events.LoadEventsFromBuffer("many.res", text.c_str()), Manager::MAX_EVENT_NUMBER);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "many.res: more than 512 game events, \"ev512\" skipped\n");

	// A manager of its own, because the first one is full and would refuse the event itself.
	Manager wide(nullptr);
	text = "\"e\" { \"wide\" {";
	for (int i = 0; i <= Manager::MAX_EVENT_KEYS; ++i)
		text += " \"k" + std::to_string(i) + "\" \"byte\"";
	text += " } }";
	spew.Clear();
	// The event loads with its first 64 fields, "k0" to "k63"; too many fields do not cost the
	// whole event.
	EXPECT_EQ(wide.LoadEventsFromBuffer("wide.res", text.c_str()), 1);
	EXPECT_EQ(wide.FindEventDescriptor("wide")->keys.size(), static_cast<size_t>(Manager::MAX_EVENT_KEYS));
	EXPECT_EQ(spew.Text(SPEW_WARNING), "wide.res: event \"wide\": more than 64 fields, \"k64\" skipped\n");
}

TEST(GameEventManager, UnreadableFilesAndBrokenTextLoadWhatTheyCan)
{
	CTempDir game;
	// The text ends inside the second event, with neither its block nor the outer one closed.
	ASSERT_TRUE(WriteTextFile(game / "resource/broken.res", "\"e\" { \"kept\" { \"a\" \"byte\" } \"cut\" { \"b\" "));
	CEngineHost host(game.Path().c_str());
	Manager &events = host.GetGameEvents();
	CSpewCapture spew;
	EXPECT_EQ(events.LoadEventsFromFile("resource/missing.res"), 0);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Game events file \"resource/missing.res\" could not be read\n");
	EXPECT_EQ(events.LoadEventsFromFile(nullptr), 0);
	// At least one: the complete event before the break must load, and whether the cut one counts
	// is left open.
	EXPECT_GE(events.LoadEventsFromFile("resource/broken.res"), 1);
	EXPECT_EQ(Fields(events, "kept"), "a:byte");
	EXPECT_EQ(host.GetFileSystem().GetOpenFileCount(), 0);
}

// Fired events reach the journal with their keys in the order first set;
// an event without a definition cannot be made.
TEST(GameEventFiring, FiredEventsAreJournaled)
{
	CEngineHost host;
	Manager &events = host.GetGameEvents();
	EXPECT_EQ(events.LoadEventsFromBuffer("test", "\"e\" { \"player_spawn\" { \"userid\" \"short\" } }"), 1);
	// Without a definition there is no event to fire, so CreateEvent answers null and callers have
	// to check for it.
	EXPECT_EQ(events.CreateEvent("no_such_event"), nullptr);
	EXPECT_FALSE(events.FireEvent(nullptr));
	IGameEvent *event = events.CreateEvent("PLAYER_SPAWN");
	ASSERT_NE(event, nullptr);
	event->SetInt("userid", 7);
	// The definition has no "disconnect", yet the event keeps the value and the journal shows it.
	// Definitions do not limit what can be set.
	event->SetBool("disconnect", true);
	// Setting a key again changes its value but not its place: the journal lists "userid" with 8,
	// still before "disconnect".
	event->SetInt("userid", 8);
	EXPECT_EQ(event->GetInt("userid"), 8);
	EXPECT_EQ(event->GetInt("missing", -3), -3);
	EXPECT_STREQ(event->GetString("disconnect"), "1");
	EXPECT_TRUE(events.FireEvent(event));
	IGameEvent *unfired = events.CreateEvent("player_spawn");
	// Freed without firing, so it leaves no entry; that is why the journal holds exactly one.
	events.FreeEvent(unfired);

	const auto &entries = host.GetJournal().Entries();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].m_Kind, "event");
	const std::vector<std::pair<std::string, std::string>> expected = {
		{"name", "player_spawn"}, {"userid", "8"}, {"disconnect", "1"}};
	EXPECT_EQ(entries[0].m_Fields, expected);
}

// A fired or freed event's object serves the next event made: it carries
// the new event's name and none of the old one's values.
TEST(GameEventFiring, ANewEventStartsEmptyWhateverWasFiredBefore)
{
	CEngineHost host;
	Manager &events = host.GetGameEvents();
	ASSERT_EQ(events.LoadEventsFromBuffer("test",
				  "\"e\" { \"player_spawn\" { \"userid\" \"short\" } \"a_rather_long_event_name\" { \"text\" \"string\" } }"),
		2);
	// Several rounds, so that later events are made from objects that have already been fired or
	// freed.
	for (int round = 0; round < 3; ++round)
	{
		IGameEvent *spawn = events.CreateEvent("player_spawn");
		ASSERT_NE(spawn, nullptr);
		EXPECT_EQ(spawn->GetInt("userid", -1), -1) << round;
		spawn->SetInt("userid", 7 + round);
		// Not a field of "player_spawn" but one that the other event reads below, so a value left
		// over in a reused object would show there. The length forces the string to allocate its
		// own memory.
		spawn->SetString("text", "a value long enough to live outside the string");
		EXPECT_TRUE(events.FireEvent(spawn));
		IGameEvent *named = events.CreateEvent("A_RATHER_LONG_EVENT_NAME");
		ASSERT_NE(named, nullptr);
		// The name comes from the definition, not from the spelling passed to CreateEvent.
		EXPECT_STREQ(named->GetName(), "a_rather_long_event_name");
		EXPECT_STREQ(named->GetString("text", "none"), "none") << round;
		EXPECT_EQ(named->GetInt("userid", -1), -1) << round;
		events.FreeEvent(named);
	}
	const auto &entries = host.GetJournal().Entries();
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[2].Field("name"), "player_spawn");
	// The last round set 7 + 2.
	EXPECT_EQ(entries[2].Field("userid"), "9");
}

namespace
{
// Notes each event it hears; may remove a listener when it does.
class CNotingListener final : public IGameEventListener2
{
public:
	// Keeps the tag's pointer and a reference to the log without copying them, so both must
	// outlive the listener.
	CNotingListener(const char *tag, std::string &log) : m_pTag(tag), m_Log(log) {}
	void FireGameEvent(IGameEvent *event) override
	{
		// Adds for example "c1:ping=2 ". An event without an "x" adds "c1:ping= ".
		m_Log += std::string(m_pTag) + ":" + event->GetName() + "=" + event->GetString("x") + " ";
		// The removal happens while the manager is still handing out this event, which is the case
		// the removal tests are after.
		if (m_pRemoveOnFire)
			m_pManager->RemoveListener(m_pRemoveOnFire);
	}
	const char *m_pTag;
	std::string &m_Log;
	// Has to be set whenever m_pRemoveOnFire is, since it is used without a check.
	CGameEventManager *m_pManager = nullptr;
	IGameEventListener2 *m_pRemoveOnFire = nullptr;
};
} // namespace

TEST(GameEventListeners, EachSideHearsItsOwnFiringInRegistrationOrder)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("e.res", "\"e\" { \"ping\" { \"x\" \"string\" } \"pong\" { } }"), 2);
	std::string log;
	CNotingListener server("s", log);
	CNotingListener first("c1", log);
	CNotingListener second("c2", log);
	// The last argument picks the side: true listens to FireEvent, false to FireEventClientSide.
	EXPECT_TRUE(events.AddListener(&server, "ping", true));
	// Registered before "first" on purpose, so the log's c2 before c1 follows registration and not
	// the order in which the objects were declared.
	EXPECT_TRUE(events.AddListener(&second, "PING", false));  // names ignore case
	EXPECT_TRUE(events.AddListener(&first, "ping", false));
	EXPECT_TRUE(events.AddListener(&first, "ping", false));  // once only
	EXPECT_FALSE(events.AddListener(&first, "nosuch", false));
	EXPECT_FALSE(events.AddListener(nullptr, "ping", false));
	EXPECT_TRUE(events.FindListener(&first, "ping"));
	EXPECT_FALSE(events.FindListener(&first, "pong"));

	IGameEvent *event = events.CreateEvent("ping");
	event->SetString("x", "1");
	EXPECT_TRUE(events.FireEvent(event));
	event = events.CreateEvent("ping");
	event->SetString("x", "2");
	EXPECT_TRUE(events.FireEventClientSide(event));
	// An event nobody listens to still counts as fired; false is for a null event.
	EXPECT_TRUE(events.FireEventClientSide(events.CreateEvent("pong")));
	EXPECT_FALSE(events.FireEventClientSide(nullptr));
	EXPECT_EQ(log, "s:ping=1 c2:ping=2 c1:ping=2 ");

	// A listener that removes a later one during the handing out: the later
	// one hears nothing more, and nothing is heard after RemoveListener.
	log.clear();
	second.m_pManager = &events;
	second.m_pRemoveOnFire = &first;
	// "second" is called first and removes "first", which is still waiting for this same event and
	// must be passed over.
	EXPECT_TRUE(events.FireEventClientSide(events.CreateEvent("ping")));
	EXPECT_EQ(log, "c2:ping= ");
	events.RemoveListener(&second);
	log.clear();
	EXPECT_TRUE(events.FireEventClientSide(events.CreateEvent("ping")));
	EXPECT_EQ(log, "");
	EXPECT_FALSE(events.FindListener(&second, "ping"));
}

// However many listeners an event has, each hears it once, in registration
// order, and one removed by an earlier listener hears nothing.
TEST(GameEventListeners, ManyListenersHearInOrder)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("e.res", "\"e\" { \"ping\" { \"x\" \"string\" } }"), 1);
	std::string log;
	std::vector<std::string> tags;
	// All the tags are in place before any listener takes a c_str pointer, because a growing
	// vector may move its strings and leave such pointers dangling.
	for (int i = 0; i < 70; ++i)
		tags.push_back(std::to_string(i));
	// Held through pointers so that a listener's address, which the manager keeps, stays the same
	// while the vector grows.
	std::vector<std::unique_ptr<CNotingListener>> listeners;
	std::string expected;
	for (const std::string &tag : tags)
	{
		listeners.push_back(std::make_unique<CNotingListener>(tag.c_str(), log));
		ASSERT_TRUE(events.AddListener(listeners.back().get(), "ping", false));
		// Listener 40 removes listener 50 during the firing, so 50 is the one tag missing from the
		// log.
		if (tag != "50")
			expected += tag + ":ping= ";
	}
	listeners[40]->m_pManager = &events;
	listeners[40]->m_pRemoveOnFire = listeners[50].get();
	EXPECT_TRUE(events.FireEventClientSide(events.CreateEvent("ping")));
	EXPECT_EQ(log, expected);
}

// The wire form carries each field by its definition's type (a "local" one
// stays behind, a short and a byte wrap as their widths do, a float keeps its
// bits); unknown ids, texts past their bound and streams that end early read
// as nothing.
TEST(GameEventWire, EventsCrossAsTheirDefinitionsTypeThem)
{
	CGameEventManager events(nullptr);
	// Ids follow the order of definition: "wire_first" gets 0 and "wire_shot" gets 1, which the
	// stream written by hand at the end relies on.
	ASSERT_EQ(events.LoadEventsFromBuffer("e.res",
				  "\"e\" { \"wire_first\" { } \"wire_shot\" { \"wire_who\" \"string\" \"wire_secret\" \"local\" \"wire_fov\" \"float\" "
				  "\"wire_long\" \"long\" \"wire_short\" \"short\" \"wire_byte\" \"byte\" \"wire_bool\" \"bool\" } }"),
		2);
	IGameEvent *event = events.CreateEvent("wire_shot");
	event->SetString("wire_who", "alice");
	event->SetString("wire_secret", "kept");
	event->SetFloat("wire_fov", 73.125f);
	event->SetInt("wire_long", -100000);
	event->SetInt("wire_short", 40000);
	event->SetInt("wire_byte", 300);
	event->SetBool("wire_bool", true);
	uint8 bytes[2048];
	CBitWriter writer(bytes, sizeof(bytes));
	// WriteEvent takes the manager's own event class, while CreateEvent returns the interface;
	// hence the cast.
	ASSERT_TRUE(events.WriteEvent(*static_cast<CGameEventManager::CGameEvent *>(event), writer));
	// An unset field goes as its zero.
	IGameEvent *bare = events.CreateEvent("wire_shot");
	ASSERT_TRUE(events.WriteEvent(*static_cast<CGameEventManager::CGameEvent *>(bare), writer));
	events.FreeEvent(bare);
	events.FreeEvent(event);

	// The reader is told how many bits were written, so reading past them counts as the end of the
	// stream and not as zeros from the rest of the buffer.
	CBitReader reader(bytes, sizeof(bytes), writer.m_iCurBit);
	CGameEventManager::CGameEvent *read = events.ReadEvent(reader);
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->GetName(), "wire_shot");
	EXPECT_STREQ(read->GetString("wire_who"), "alice");
	// Never sent, so the reader's own default comes back.
	EXPECT_STREQ(read->GetString("wire_secret", "none"), "none");
	EXPECT_EQ(read->GetFloat("wire_fov"), 73.125f);
	EXPECT_EQ(read->GetInt("wire_long"), -100000);
	// The low 16 bits of 40000 are read back as signed, giving -25536. The byte is unsigned: 300
	// keeps its low 8 bits, 44.
	EXPECT_EQ(read->GetInt("wire_short"), 40000 - 65536);
	EXPECT_EQ(read->GetInt("wire_byte"), 300 - 256);
	EXPECT_EQ(read->GetInt("wire_bool"), 1);
	events.FreeEvent(read);
	// The second event follows directly in the same stream, so this works only if the first read
	// consumed exactly its own bits.
	read = events.ReadEvent(reader);
	ASSERT_NE(read, nullptr);
	// An unset field arrives as a real empty text or zero, so the defaults passed here are not
	// used. That differs from the "local" field, which is absent.
	EXPECT_STREQ(read->GetString("wire_who", "none"), "");
	EXPECT_EQ(read->GetFloat("wire_fov", -1.0f), 0.0f);
	events.FreeEvent(read);
	EXPECT_EQ(reader.m_iCurBit, writer.m_iCurBit);

	CSpewCapture spew;
	// An id without a definition, and a stream that ends inside the fields.
	uint8 badId[2] = {0xFF, 0x01};
	CBitReader unknown(badId, sizeof(badId));
	EXPECT_EQ(events.ReadEvent(unknown), nullptr);
	// Ends 8 bits after the id, inside the first text.
	CBitReader cut(bytes, sizeof(bytes), CGameEventManager::EVENT_ID_BITS + 8);
	EXPECT_EQ(events.ReadEvent(cut), nullptr);
	// An event past its bytes is not written; a text longer than any event
	// could hold is refused when read.
	for (const size_t length : {size_t{1000}, size_t{1020}})
	{
		// With 1000 characters the event fits. With 1020, the float's four bytes and the short's
		// two already bring it to 1026, past the limit of 1024. The buffer holds 2048 bytes, so
		// the refusal comes from the event limit and not from lack of room.
		event = events.CreateEvent("wire_shot");
		event->SetString("wire_who", std::string(length, 'w').c_str());
		CBitWriter longWriter(bytes, sizeof(bytes));
		EXPECT_EQ(events.WriteEvent(*static_cast<CGameEventManager::CGameEvent *>(event), longWriter), length == 1000);
		events.FreeEvent(event);
	}
	// One warning in all, for the event that was too large to write. The unknown id and the cut
	// stream were turned down without a word.
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Game event \"wire_shot\" is larger than 1024 bytes and is not sent\n");
	// Built by hand, because WriteEvent would refuse so long a text; 1 is the id of "wire_shot".
	CBitWriter raw(bytes, sizeof(bytes));
	raw.WriteUBits(1, CGameEventManager::EVENT_ID_BITS);
	raw.WriteText(std::string(2000, 'w').c_str());
	CBitReader rawReader(bytes, sizeof(bytes), raw.m_iCurBit);
	EXPECT_EQ(events.ReadEvent(rawReader), nullptr);
}

// Events fired on the server's side reach the client sink before their
// listeners, in the order fired; client-side firing does not.
TEST(GameEventWire, ServerFiringFeedsTheClientSinkInOrder)
{
	CGameEventManager events(nullptr);
	ASSERT_EQ(events.LoadEventsFromBuffer("e.res", "\"e\" { \"ping\" { \"x\" \"string\" } }"), 1);
	std::string log;
	CNotingListener server("s", log);
	ASSERT_TRUE(events.AddListener(&server, "ping", true));
	// The sink receives the event by reference while it is being fired and copies out what it
	// needs.
	events.SetClientSink([&log](const CGameEventManager::CGameEvent &event) {
		log += std::string("sink:") + event.GetString("x") + " ";
	});
	for (const char *x : {"1", "2"})
	{
		IGameEvent *event = events.CreateEvent("ping");
		event->SetString("x", x);
		events.FireEvent(event);
	}
	// Leaves no trace in the log: the sink is not fed by client-side firing, and the one listener
	// is registered for the server's side.
	events.FireEventClientSide(events.CreateEvent("ping"));
	// Each event reaches the sink and then its listener before the next one is fired, so the two
	// kinds of entry alternate.
	EXPECT_EQ(log, "sink:1 s:ping=1 sink:2 s:ping=2 ");
}
