// What the engine tells the server about one client when it asks which
// entities that client receives.
#pragma once

#include "engine/edict.h"
#include "tier0/platform.h"

// One bit per edict index.
class CEdictBitSet
{
public:
	enum
	{
		WORD_COUNT = MAX_EDICTS / 32
	};

	bool IsBitSet(int index) const { return (m_Words[index >> 5] & (1u << (index & 31))) != 0; }
	void Set(int index) { m_Words[index >> 5] |= 1u << (index & 31); }
	void Clear(int index) { m_Words[index >> 5] &= ~(1u << (index & 31)); }
	void ClearAll()
	{
		for (int i = 0; i < WORD_COUNT; i++)
			m_Words[i] = 0;
	}

	uint32 m_Words[WORD_COUNT];
};

#define MAX_TRANSMIT_AREAS 8

struct CCheckTransmitInfo
{
	ServerEdict *m_pClientEnt;          // the client's edict
	const uint8 *m_PVS;                 // the client's potentially visible set, one bit per cluster
	int32 m_nPVSSize;                   // its size in bytes
	CEdictBitSet *m_pTransmitEdict;     // entities the client receives
	CEdictBitSet *m_pTransmitAlways;    // entities always sent (broadcast-relay clients only), else null
	int32 m_AreasNetworked;             // number of the client's networked areas
	int32 m_Areas[MAX_TRANSMIT_AREAS];  // the client's areas
};
