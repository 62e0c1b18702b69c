// Saved-game records the engine and the game libraries share: the memory
// block of one save or level transition (CSaveRestoreBuffer) with its game
// information (SaveRestoreGameInfo) and entity table (entitytable_t).
//
// Contract: each game library makes its buffers (IServerGameDLL::
// InitSaveData, IBaseClientDLL::InitSaveData) from the engine's save memory
// and attaches the symbol array and the entity table, also from save memory;
// the engine frees all three.
// The engine reads and writes the fields only: it fills the data area and the
// symbol slots from a saved file, positions the buffer (m_nUsedSize and
// m_pCurrentData move together), keeps the map name and the level
// connections of the game information, and writes the used part of the data
// area and the non-empty symbol slots back to a file. The operations of the
// buffer are the game libraries' (game_shared/save); the engine never calls
// them. Field order and types are fixed: both sides compile this layout.
#pragma once

#include "engine/basehandle.h"
#include "game/gamestring.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client library keeps the same records for its own saved-game blocks;
// its compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
class ServerEdict;

// Slots of the symbol table in every buffer the server library creates.
#define SAVERESTORE_SYMBOL_COUNT 4095
// Level connections the game information keeps.
#define MAX_LEVEL_CONNECTIONS 16

// entitytable_t flag bits.
#define FENTTABLE_PLAYER 0x80000000u
#define FENTTABLE_REMOVED 0x40000000u
#define FENTTABLE_GLOBAL 0x10000000u
#define FENTTABLE_LEVELMASK 0x0000FFFFu

// One entity of a saved game. Entity references are saved as `id`.
struct entitytable_t
{
	int32 id;                    // the record's number (its position in the table)
	int32 edictindex;            // edict slot the entity requires: 0 world, 1..max clients players, -1 any
	int32 saveentityindex;       // the engine's index of the entity's edict when saved
	int32 restoreentityindex;    // the engine's index of the recreated entity's edict, -1 when none
	CBaseHandle hEnt;            // the saved entity while saving, the recreated one after a restore
	int32 location;              // position in the data where the entity's field sets begin
	int32 size;                  // bytes of the entity's field sets; 0 when not saved
	int32 flags;                 // FENTTABLE_* and the level-connection bits
	string_t classname;
	string_t globalname;         // null when the entity is not global
	Vector landmarkModelSpace;   // lower corner of a brush model's bounds, else (0, 0, 0)
	string_t modelname;          // never filled by this library

	// -1 for the numbers, zero from `location` on; the handle is set separately.
	void Clear()
	{
		id = -1;
		edictindex = -1;
		saveentityindex = -1;
		restoreentityindex = -1;
		location = 0;
		size = 0;
		flags = 0;
		classname = nullptr;
		globalname = nullptr;
		landmarkModelSpace = Vector(0.0f, 0.0f, 0.0f);
		modelname = nullptr;
	}
};

// One level connection: the other map, the landmark both share, the
// landmark's edict on this map and its absolute origin. Names are at most 31
// characters and a terminator.
struct levellist_t
{
	char mapName[32];
	char landmarkName[32];
	ServerEdict *pentLandmark;
	Vector vecLandmarkOrigin;
};

// The game information of a buffer, shared with the engine.
struct SaveRestoreGameInfo
{
	int32 levelConnectionCount;                             // used level connections
	levellist_t levelConnections[MAX_LEVEL_CONNECTIONS];    // kept by the level-change entities and the engine
	int32 fUseLandmark;                                     // non-zero: positions are stored landmark-relative
	uint8 engineData[20];                                   // the engine's
	Vector vecLandmarkOffset;                               // subtracted from positions when written, added when read
	float time;                                             // base time: server time when the buffer was made
	char szCurrentMapName[36];                              // map the data came from (kept by the engine)
	Vector modelSpaceOffset;                                // non-zero only while a global entity is merged
	int32 tableCount;                                       // entity table records
	entitytable_t *pTable;                                  // the entity table
	CBaseEntity *pCurrentEntity;                            // entity whose fields are being written or read

	// The base time, the entity table's size, the record of an index (the
	// caller keeps the index within the table) and the entity being written
	// or read (none outside that work).
	float BaseTime() const { return time; }
	int EntityCount() const { return tableCount; }
	entitytable_t *EntityRecord(int index) { return &pTable[index]; }
	void SetCurrentEntity(CBaseEntity *entity) { pCurrentEntity = entity; }

	int NumEntities() const { return tableCount; }
	entitytable_t *GetEntityInfo(int index) { return (index >= 0 && index < tableCount) ? &pTable[index] : nullptr; }
	// The landmark offset while the use-landmark flag is set, else zero.
	Vector GetLandmark() const { return fUseLandmark ? vecLandmarkOffset : Vector(0.0f, 0.0f, 0.0f); }
};

// The memory block of one save: header, game information, then the data
// area, in one allocation from the engine's save memory. The engine writes the
// data area and the symbol table to the saved file and frees both.
class CSaveRestoreBuffer
{
public:
	char *m_pBaseData;          // first byte of the data area
	char *m_pCurrentData;       // m_pBaseData + m_nUsedSize, but where a write or read that did not fit began
	int32 m_nUsedSize;          // write or read position from the base
	int32 m_nBufferSize;        // bytes of the data area
	int32 m_nSymbolCount;       // slots of the symbol table
	const char **m_pSymbols;    // the slots; null is an empty slot
	SaveRestoreGameInfo m_GameInfo;

	// The symbol of the text, entering the pointer into the table when the
	// text is absent. When every slot holds another text: Warning
	// "CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!" and -1, which
	// no record can carry (callers treat it as a failure).
	int TokenHash(const char *text);
	// The slot's text; null for an empty slot; "<<illegal>>" outside the table.
	const char *StringFromSymbol(int symbol) const;
	// The hash the symbol table starts its search from: for each byte (taken
	// as a signed 8-bit value), the hash rotated right by 4 bits, XOR the
	// byte. "" gives 0, "a" 0x61, "abc" 0x41000065.
	static uint32 HashToken(const char *text);

	// Appends count bytes; on a shortfall: Warning "Save/Restore overflow!\n",
	// the position at the end, nothing written, false.
	bool WriteBytes(const void *source, int count);
	// Takes count bytes into the destination (none: skips). False at the end
	// of the data (silently) or on a shortfall (moves to the end, silently:
	// the readers report it).
	bool ReadBytes(void *destination, int count);
	// Advances without copying: silent at the end; "Restore underflow!\n" and
	// to the end on a shortfall. False when the bytes were not there.
	bool SkipBytes(int count);

	int GetPosition() const { return m_nUsedSize; }
	// Moves to 0 <= position < buffer size (true); any other value changes
	// nothing (false).
	bool SetPosition(int position);
	// Bytes from the position to the end of the data.
	int BytesAvailable() const { return m_nBufferSize - m_nUsedSize; }
	bool IsAtEnd() const { return m_nUsedSize >= m_nBufferSize; }
	// Returns to a position taken earlier, the end of the data included.
	void ReturnToPosition(int position);
	// Moves back by the count, never before the start of the data.
	void StepBack(int count);

	SaveRestoreGameInfo *GetGameSaveRestoreInfo() { return &m_GameInfo; }
};

