// Entity handles: a 12-bit entry index of an entity list (4096 entries: 0-2047
// the networked entities, entry = edict index; 2049-4095 the others) under a
// 15-bit serial number that changes when the entry is reused. -1 is no entity.
// On the wire a handle is sent as the 11-bit edict index and 10 serial bits.
#pragma once

#include "tier0/platform.h"

#define NUM_ENT_ENTRY_BITS 12
#define NUM_ENT_ENTRIES (1 << NUM_ENT_ENTRY_BITS)
#define ENT_ENTRY_MASK (NUM_ENT_ENTRIES - 1)
#define NUM_SERIAL_NUM_BITS 15
#define SERIAL_NUM_MASK ((1 << NUM_SERIAL_NUM_BITS) - 1)
#define INVALID_EHANDLE_INDEX 0xFFFFFFFFu

class CBaseHandle
{
public:
	CBaseHandle() : m_Index(INVALID_EHANDLE_INDEX) {}
	explicit CBaseHandle(uint32 value) : m_Index(value) {}
	CBaseHandle(int entry, int serial) : m_Index(static_cast<uint32>(entry) | (static_cast<uint32>(serial) << NUM_ENT_ENTRY_BITS)) {}

	bool IsValid() const { return m_Index != INVALID_EHANDLE_INDEX; }
	int GetEntryIndex() const { return static_cast<int>(m_Index & ENT_ENTRY_MASK); }
	int GetSerialNumber() const { return static_cast<int>(m_Index >> NUM_ENT_ENTRY_BITS); }
	uint32 ToInt() const { return m_Index; }
	void Term() { m_Index = INVALID_EHANDLE_INDEX; }

	bool operator==(const CBaseHandle &other) const { return m_Index == other.m_Index; }
	bool operator!=(const CBaseHandle &other) const { return m_Index != other.m_Index; }
	bool operator<(const CBaseHandle &other) const { return m_Index < other.m_Index; }

protected:
	uint32 m_Index;
};
