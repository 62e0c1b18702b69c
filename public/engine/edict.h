// Engine records shared with the server library: the edict (one per
// networked entity, in one array the engine never moves), the per-frame
// change-tracking block, and the engine's global-variables block.
#pragma once

#include "tier0/platform.h"

class IServerNetworkable;
class IServerUnknown;
class CSaveRestoreBuffer;

// Networked entities: 2048 edicts; entity handles on the wire carry the
// 11-bit index and a 10-bit serial number.
#define MAX_EDICT_BITS 11
#define MAX_EDICTS (1 << MAX_EDICT_BITS)
#define NUM_NETWORKED_EHANDLE_SERIAL_NUMBER_BITS 10

// Edict state flags (the first word of an edict).
#define FL_EDICT_CHANGED 0x001          // a networked field changed this frame
#define FL_EDICT_FREE 0x002             // the slot holds no entity
#define FL_EDICT_ALWAYS 0x008           // transmit: always
#define FL_EDICT_DONTSEND 0x010         // transmit: never
#define FL_EDICT_PVSCHECK 0x020         // transmit: when in the client's visible set
#define FL_EDICT_TRANSMIT_MASK 0x038    // none of the three: the entity decides each time
#define FL_EDICT_DIRTY_PVS_INFORMATION 0x080
#define FL_FULL_EDICT_CHANGED 0x100     // every networked field must be sent

// One edict's list of changed field offsets for the current frame.
#define MAX_CHANGE_OFFSETS 19
#define MAX_EDICT_CHANGE_INFOS 100

struct CEdictChangeInfo
{
	uint16 m_ChangeOffsets[MAX_CHANGE_OFFSETS];
	uint16 m_nChangeOffsets;
};

// The engine's shared change-tracking block: it starts each frame's tracking
// (new serial number, no records in use); the server fills records.
struct CSharedEdictChangeInfo
{
	uint16 m_iSerialNumber;
	CEdictChangeInfo m_ChangeInfos[MAX_EDICT_CHANGE_INFOS];
	uint16 m_nChangeInfos;
};

// An edict's reference to its change record, valid under the serial number.
struct CEdictChangeRef
{
	uint16 m_iChangeInfo;
	uint16 m_iChangeInfoSerialNumber;
};

class ServerEdict
{
public:
	int32 m_fStateFlags;
	int32 m_NetworkSerialNumber;     // low 10 bits of the entity handle's serial
	IServerNetworkable *m_pNetworkable;
	IServerUnknown *m_pUnk;
	float m_flFreeTime;              // when the slot was freed (slots are reused after a delay)

	bool IsFree() const { return (m_fStateFlags & FL_EDICT_FREE) != 0; }
	int32 GetStateFlags() const { return m_fStateFlags; }
	IServerNetworkable *GetNetworkable() const { return m_pNetworkable; }
	IServerUnknown *GetUnknown() const { return m_pUnk; }

	// Records that the networked field at this byte offset of the entity
	// changed (the server library implements it over the engine's
	// change-tracking block).
	static void NoteChangedOffset(ServerEdict *edict, int offset);
};

// Level load kinds (CEngineGlobals::m_eLoadType).
enum MapLoadType_t
{
	MapLoad_NewGame = 0,
	MapLoad_LoadGame = 1,
	MapLoad_Transition = 2,
	MapLoad_Background = 3,
};

// The engine's global-variables block, handed to each library at start-up.
// It holds no hidden engine state: prediction copies and restores it whole.
struct CEngineGlobals
{
	float m_flRealTime;              // wall-clock seconds since the engine started (virtual in the host)
	int32 m_nFrameCount;
	float m_flAbsoluteFrameTime;
	float m_flCurTime;               // game time
	float m_flFrameTime;             // seconds simulated this frame
	int32 m_nMaxClients;
	int32 m_nTickCount;
	float m_flIntervalPerTick;
	float m_flInterpolationAmount;
	int32 m_nSimTicksThisFrame;
	int32 m_nNetworkProtocol;
	CSaveRestoreBuffer *m_pSaveData;
	bool m_bClient;                  // true in the client library's copy

	const char *m_pszMapName;        // current map name ("" between levels)
	int32 m_nMapVersion;
	const char *m_pszStartSpot;      // landmark of a level transition, or ""
	MapLoadType_t m_eLoadType;
	bool m_bMapLoadFailed;
	bool m_bDeathmatch;
	bool m_bCoop;
	bool m_bTeamplay;
	int32 m_nMaxEntities;
};
