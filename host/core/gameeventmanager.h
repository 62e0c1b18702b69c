// The host's game-event manager: the table of game-event definitions, read
// from key-value files.
//
// A definition file holds one or more top-level blocks (their names are free,
// by custom "gameevents"); each child block of them defines one event, named
// by the block, and each value inside it one field, named by its key, with
// its type as the value:
//
//     "gameevents"
//     {
//         "player_death"
//         {
//             "userid"    "short"
//             "weapon"    "string"
//         }
//     }
//
// Events are created by name, filled with values by key and fired; each
// fired event is noted in the host's journal (kind "event": its name, then
// its keys with their values in the order first set).
//
// Field types: "local" (kept on the server, never sent), "string", "float",
// "long" (32-bit), "short" (16-bit), "byte" (8-bit), "bool" (1 bit).
// Events fired on the server's side also go to the clients (SetClientSink,
// in the order fired). Their wire form: the event id (9 bits), then each
// field of the definition that is not "local", in definition order:
// "string" a text ended by a zero byte, "float" 32 bits, "long" 32, "short" 16 (signed), "byte" 8
// (unsigned), "bool" 1. A field the event was not given goes as its zero.
// A whole event is at most MAX_EVENT_BYTES.
//
// A definition of a known event (names compare ignoring ASCII case) replaces
// its fields and keeps its id. Bad entries (a value where an event block is
// expected, a block where a field is expected, an unknown type, an over-long
// name, too many events or fields) are reported and skipped; the rest loads.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/igameevents.h"
#include "host/core/hostapi.h"

class CBitReader;
class CBitWriter;
class CHostJournal;
class IFileSystem;
class KeyValues;

class HOST_API CGameEventManager final : public IGameEventManager
{
public:
	// Event ids travel in 9 bits.
	static constexpr int MAX_EVENT_NUMBER = 512;
	static constexpr int MAX_EVENT_NAME_LENGTH = 32;
	static constexpr int MAX_EVENT_KEYS = 64;
	// Longest text field read (a longer one cannot fit an event), and the
	// largest encoded event.
	static constexpr int MAX_EVENT_STRING_LENGTH = 1023;
	static constexpr int MAX_EVENT_BYTES = 1024;
	static constexpr int EVENT_ID_BITS = 9;
	// Largest definition file read.
	static constexpr int MAX_FILE_SIZE = 1024 * 1024;

	enum EventKeyType_t
	{
		TYPE_LOCAL = 0,
		TYPE_STRING,
		TYPE_FLOAT,
		TYPE_LONG,
		TYPE_SHORT,
		TYPE_BYTE,
		TYPE_BOOL,
		TYPE_COUNT,
	};

	struct EventKey
	{
		std::string name;
		EventKeyType_t type;
	};

	struct EventDescriptor
	{
		std::string name;
		int eventid;
		std::vector<EventKey> keys;
	};

	// One event: its definition's name and the values set, by key in the
	// order first set (a key set again keeps its place).
	class CGameEvent final : public IGameEvent
	{
	public:
		explicit CGameEvent(const std::string &name) : m_Name(name) {}
		const char *GetName() const override { return m_Name.c_str(); }
		void SetInt(const char *key, int value) override;
		void SetBool(const char *key, bool value) override { SetInt(key, value ? 1 : 0); }
		void SetString(const char *key, const char *value) override;
		int GetInt(const char *key, int defaultValue = 0) const override;
		const char *GetString(const char *key, const char *defaultValue = "") const override;
		void SetFloat(const char *key, float value) override;
		float GetFloat(const char *key, float defaultValue = 0.0f) const override;

		std::string m_Name;
		std::vector<std::pair<std::string, std::string>> m_Values;

	private:
		const std::string *Find(const char *key) const;
	};

	explicit CGameEventManager(IFileSystem *fileSystem);
	~CGameEventManager();
	CGameEventManager(const CGameEventManager &) = delete;
	CGameEventManager &operator=(const CGameEventManager &) = delete;

	// Reads a definition file through the file system; the number of events
	// it defined (0 when it cannot be read or defines none).
	int LoadEventsFromFile(const char *filename) override;
	// The same for definition text in memory (resourceName names it in messages).
	int LoadEventsFromBuffer(const char *resourceName, const char *text);
	// Forgets every definition.
	void Reset();

	IGameEvent *CreateEvent(const char *name) override;
	bool FireEvent(IGameEvent *event) override;
	void FreeEvent(IGameEvent *event) override;
	IGameEvent *DuplicateEvent(IGameEvent *event) override;
	// Server-side listeners hear FireEvent, client-side ones
	// FireEventClientSide; each in the order registered.
	bool AddListener(IGameEventListener2 *listener, const char *name, bool serverSide) override;
	void RemoveListener(IGameEventListener2 *listener) override;
	bool FindListener(IGameEventListener2 *listener, const char *name) override;
	bool FireEventClientSide(IGameEvent *event) override;
	// Hears each event fired on the server's side, before its listeners do
	// (empty: none).
	void SetClientSink(std::function<void(const CGameEvent &)> sink) { m_ClientSink = std::move(sink); }
	// The event's wire form (above); false, with a warning, for an event of
	// no definition or one past MAX_EVENT_BYTES (nothing usable is written).
	bool WriteEvent(const CGameEvent &event, CBitWriter &writer) const;
	// An event read from its wire form (null for an unknown id, a text past
	// its bound or a stream that ends early); the caller fires or frees it.
	CGameEvent *ReadEvent(CBitReader &reader) const;
	// Fired events are noted there (null: nowhere).
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }

	int GetEventCount() const { return static_cast<int>(m_Events.size()); }
	// By name (ASCII case ignored) or by id; null when unknown.
	const EventDescriptor *FindEventDescriptor(const char *name) const;
	const EventDescriptor *GetEventDescriptor(int eventid) const;
	// The field type's name in definition files; null outside the types.
	static const char *GetTypeName(int type);

private:
	struct Listener
	{
		IGameEventListener2 *listener;
		int eventid;
		bool serverSide;
	};

	// Hands the event to the listeners of one side. A listener may remove
	// itself or others while it runs: the list is walked by index anew.
	void Dispatch(CGameEvent *event, bool serverSide);
	int LoadFromKeyValues(const char *resourceName, KeyValues *root);
	bool DefineEvent(const char *resourceName, KeyValues *block);
	// An event of the name with no values: a freed one's object (its
	// values' room kept) when there is one, so that a match's events
	// allocate nothing once a few have been fired.
	CGameEvent *NewEvent(const std::string &name);
	// Takes a fired or freed event back for the next one.
	void ReleaseEvent(CGameEvent *event);

	static constexpr size_t MAX_FREE_EVENTS = 16;

	IFileSystem *m_pFileSystem;
	std::vector<EventDescriptor> m_Events;
	CHostJournal *m_pJournal = nullptr;
	std::vector<Listener> m_Listeners;
	std::function<void(const CGameEvent &)> m_ClientSink;
	std::vector<CGameEvent *> m_FreeEvents;
};
