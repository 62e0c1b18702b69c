// The animation-event registry: the library's one table between event names
// ("AE_NPC_LEFTFOOT") and event numbers, with type bits for each.
//
// Numbers are signed 32-bit: -1 is no event; 0 to 30 are the shared events
// (the table in animeventregistry.cpp); private events are names that models
// use and the shared list does not hold, numbered from the highest number
// registered so far plus one (31 after a level's reset and the shared
// registration) with type bits AE_TYPE_SERVER. Names compare ignoring case;
// the registry keeps its own copies. It stores and returns the type bits and
// tests none of them.
//
// Per level, with the activity registry: ResetAnimEventNumbering when the
// world entity is built, FreeAnimEventRegistry then RegisterSharedAnimEvents
// when it precaches, FreeAnimEventRegistry when it goes. Every free moves
// AnimEventListVersion on (model data compare their resolved events with it).
//
// Engine thread only; no locks.
#pragma once

#include "tier0/platform.h"

// The number of shared events (numbers 0 .. SHARED_ANIM_EVENT_COUNT - 1).
#define SHARED_ANIM_EVENT_COUNT 31

// One registered name.
struct AnimEventEntry
{
	int32 m_nNumber;
	int32 m_nType;             // type bits
	uint16 m_hName;            // the name's index in the registry's name dictionary
	int16 m_nPrivate;          // 1 private, 0 shared
};

// The highest number back to 0; the entries stay.
void ResetAnimEventNumbering();
// Empties the registry and moves AnimEventListVersion on; the highest number stays.
void FreeAnimEventRegistry();
// Registers the 31 shared events with their numbers and type bits, in order.
void RegisterSharedAnimEvents();
// False (without a message) when the name or the number is registered
// already; otherwise adds the entry.
bool RegisterSharedAnimEvent(const char *name, int number, int32 type);
// The private number of a name: the existing one, or the highest number plus
// one for a new name (type bits AE_TYPE_SERVER); -1 with the warning
// "***\nShared<->Private Event collision!\n***\n" for a shared name.
int RegisterPrivateAnimEvent(const char *name);
// Adds an entry without checks; a greater number becomes the highest.
AnimEventEntry *AddAnimEventEntry(const char *name, int number, bool isPrivate, int32 type);
// The number of a name (case ignored), -1 when unknown.
int AnimEventNumberOfName(const char *name);
// The registry's copy of the name of the first entry with the number, or null.
const char *AnimEventNameOfNumber(int number);
// The type bits of the first entry with the number, -1 when none has it.
int32 AnimEventTypeOfNumber(int number);
// The version model data compare their resolved events against.
int32 AnimEventListVersion();
