// The server's own description records and operations: think contexts and
// response contexts with their save/restore operations, and outputs. The records, flags and macros every
// description uses are in game_shared/save/datadesc.h.
#pragma once

#include "game_shared/save/datadesc.h"
#include "game_shared/save/utlvectordataops.h"

// One think context of an entity.
struct thinkfunc_t
{
	BASEPTR m_pfnThink;              // the context's think function
	string_t m_iszContext;           // the context name
	int32 m_nNextThinkTick;          // tick of the next think
	int32 m_nLastThinkTick;

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();
};

// One response context of an entity.
struct ResponseContext_t
{
	string_t m_iszName;
	string_t m_iszValue;
	float m_fExpirationTime;         // game time; 0 means it never expires

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();
};

// The library's instances.
ISaveRestoreOps *GetThinkContextsSaveDataOps();      // CThinkContextsSaveDataOps: an entity's think contexts
ISaveRestoreOps *GetResponseContextsSaveDataOps();   // CUtlVectorDataOps<ResponseContext_t>
ISaveRestoreOps *GetThinkFuncVectorSaveDataOps();    // CUtlVectorDataOps<thinkfunc_t>
// A CUtlVector<CHandle<CBaseEntity>>: the count as one integer, then, when
// not 0, one block "elems" of that many handles. A saved count above 1024
// restores an empty vector (a bad save cannot ask for a huge allocation).
ISaveRestoreOps *GetHandleVectorSaveDataOps();

// An output: a saved CBaseEntityOutput field that map keys connect.
#define DEFINE_OUTPUT(name, outputName) \
	DEFINE_FIELD_FULL(name, FIELD_CUSTOM, 1, FDESC_SAVE | FDESC_KEY | FDESC_OUTPUT, outputName, GetEventsSaveDataOps(), nullptr, 0)
// The output operations (an output's own machinery provides them).
ISaveRestoreOps *GetEventsSaveDataOps();
