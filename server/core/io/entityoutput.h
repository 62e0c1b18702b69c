// Entity outputs and their connections.
//
// An output is a named event of an entity (a described field with the output
// flag, such as "OnUser1"). Map text, or a running game through "AddOutput",
// connects it to inputs of other entities with a connection text of five
// comma-separated fields:
//	target,input,parameter,delay,times to fire
// Firing the output posts one event per connection to the entity event
// queue, which delivers each to the entities the target selects.
//
// This file also holds what an input handler receives (inputdata_t) and the
// small value list of logic entities that collect values from several
// inputs.
#pragma once

#include "server/core/io/variant.h"
#include "game_shared/core/gamestringpool.h"
#include "server/core/save/datadesc.h"
#include "tier0/platform.h"

class CBaseEntity;
class ISave;
class IRestore;

// What an input handler receives.
struct inputdata_t
{
	CBaseEntity *pActivator;   // may be none
	CBaseEntity *pCaller;      // may be none
	variant_t value;
	int32 nOutputID;           // identity stamp of the connection that fired the input

	// The value as the type a handler needs; 0 (false) for a value of
	// another type.
	float ValueAsFloat() const { return value.FieldType() == FIELD_FLOAT ? value.Float() : 0.0f; }
	bool ValueAsBool() const { return value.FieldType() == FIELD_BOOLEAN && value.Bool(); }
};

// One connection of an output. Connections live in the library's connection
// pool ("g_EntityListPool"); every construction takes the next identity
// stamp (the first connection made gets 1).
class CEventAction
{
public:
	// Parses the connection text (null or empty gives every field its
	// default). Parsing never fails: each field keeps at most 255
	// characters, missing fields are empty and text after the fifth field is
	// ignored. No blanks are trimmed.
	explicit CEventAction(const char *connectionText = nullptr);

	static void *operator new(size_t size) noexcept;
	static void operator delete(void *memory);

	string_t m_iTarget;        // target name (or classname); none when empty
	string_t m_iTargetInput;   // input to call; "Use" when the field is empty
	string_t m_iParameter;     // replaces the fired value; none when empty
	float m_flDelay;           // seconds between firing and delivery
	int32 m_nTimesToFire;      // remaining fires; -1 without limit
	int32 m_iIDStamp;          // identity of the connection
	CEventAction *m_pNext;     // next connection of the same output

	DECLARE_DATADESC_MAP()
};

// An output: its last value and its connections (the newest first). The
// output owns its connections and gives them back to the pool when it is
// destroyed.
class CBaseEntityOutput
{
public:
	CBaseEntityOutput() : m_ActionList(nullptr) {}
	~CBaseEntityOutput();
	CBaseEntityOutput(const CBaseEntityOutput &) = delete;
	CBaseEntityOutput &operator=(const CBaseEntityOutput &) = delete;

	// Makes a connection from the text and puts it at the head, so an
	// output's connections fire in the reverse of the order they were added.
	void AddConnectionText(const char *connectionText);
	// Puts an existing connection at the head (the output takes it over).
	void AddAction(CEventAction *action);

	// Queues one event per connection, head first: a connection with a
	// parameter sends that parameter as a string after its own delay; one
	// without sends the value after its delay plus the extra delay. A
	// connection whose count of fires runs out is removed.
	void Fire(variant_t value, CBaseEntity *activator, CBaseEntity *caller, float extraDelay = 0.0f);
	// Fire with an empty value.
	void FireWithoutValue(CBaseEntity *activator, CBaseEntity *caller, float extraDelay = 0.0f);

	// The largest connection delay; 0 without connections.
	float LongestDelay() const;
	int ActionCount() const;
	bool HasActions() const { return m_ActionList != nullptr; }
	// Gives every connection back to the pool; the output is left empty.
	void FreeActions();

	// The output's value block "Value", then each connection, head first, as
	// a block "EntityOutput". A failing write stops the remaining
	// connections; the result says whether everything was written.
	bool WriteToSave(ISave &save);
	// Reads the "Value" block, empties the list and reads `actionCount`
	// connections, appending each so that the saved order comes back. A
	// failing read stops (what was read stays); the result says whether all
	// were read.
	bool ReadFromSave(IRestore &restore, int actionCount);

	variant_t m_Value;
	CEventAction *m_ActionList;

	DECLARE_DATADESC_MAP()
};

// An output with a float value: Set stores the value and fires it at once;
// the value stays readable (and is saved with the output).
class FloatEntityOutput : public CBaseEntityOutput
{
public:
	void Set(float value, CBaseEntity *activator, CBaseEntity *caller)
	{
		m_Value.AssignFloat(value);
		Fire(m_Value, activator, caller);
	}
	float Get() const { return m_Value.Float(); }
};

// The same for an integer, a vector and a colour.
class IntEntityOutput : public CBaseEntityOutput
{
public:
	void Set(int value, CBaseEntity *activator, CBaseEntity *caller)
	{
		m_Value.AssignInt(value);
		Fire(m_Value, activator, caller);
	}
	int Get() const { return m_Value.Int(); }
};

class VectorEntityOutput : public CBaseEntityOutput
{
public:
	void Set(const Vector &value, CBaseEntity *activator, CBaseEntity *caller)
	{
		m_Value.AssignVector(value);
		Fire(m_Value, activator, caller);
	}
	Vector Get() const { return m_Value.VectorValue(); }
};

class ColorEntityOutput : public CBaseEntityOutput
{
public:
	void Set(color32 value, CBaseEntity *activator, CBaseEntity *caller)
	{
		m_Value.AssignColor(value.r, value.g, value.b, value.a);
		Fire(m_Value, activator, caller);
	}
	color32 Get() const { return m_Value.Color32(); }
};

// Values collected from several inputs: one item per sending connection.
class CMultiInputValueList
{
public:
	CMultiInputValueList() : m_pHead(nullptr) {}
	~CMultiInputValueList();
	CMultiInputValueList(const CMultiInputValueList &) = delete;
	CMultiInputValueList &operator=(const CMultiInputValueList &) = delete;

	struct Item
	{
		variant_t value;
		int32 outputID;
		Item *pNext;
	};

	// Replaces the value of the item of that output identity, or puts a new
	// item at the head.
	void AddValue(const variant_t &value, int outputID);
	// Gives every item back to the pool.
	void Purge();

	Item *m_pHead;
};

// The operations of output fields (CEventsSaveDataOps): per output, the
// connection count as one integer and the output's blocks; map keys that
// name an output add a connection.
ISaveRestoreOps *GetEventsSaveDataOps();

// The library's connection pool and identity counter, for inspection.
int EntityListPoolCount();
int32 CurrentEventActionStamp();
