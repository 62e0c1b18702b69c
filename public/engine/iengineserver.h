// The server-side engine: edicts, entity memory, change tracking, server
// commands, client information.
#pragma once

#include "engine/inetchannelinfo.h"
#include "engine/edict.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

#define ENGINE_SERVER_INTERFACE_VERSION "VEngineServer021"

class CBitWriter;
class CEdictBitSet;
class IRecipientFilter;
class CServerClassRecord;
class ICollideable;
class IScratchPad3D;
struct SendPropTable;
struct Plane;

// An entity's visibility record, filled by the engine (124 bytes): the
// visibility clusters and areas the entity touches.
#define MAX_ENTITY_CLUSTERS 24
struct EntityVisibilityInfo
{
	int32 m_nClusterCount;                      // negative: too many clusters, test the head node instead
	int32 m_Clusters[MAX_ENTITY_CLUSTERS];
	int32 m_nHeadNode;
	int32 m_nAreaNum;
	int32 m_nAreaNum2;                          // 0 when none
	uint8 m_EngineData[12];                     // the engine's own
};
static_assert(sizeof(EntityVisibilityInfo) == 124, "the engine's 124-byte visibility record");


// The parameters of a terrain modification (64 bytes); the engine reads
// them, the server's player clearance only the radius.
struct TerrainModParams
{
	Vector m_vCenter;        //  0 where the change is centred
	Vector m_vNormal;        // 12 the direction it pushes
	int32 m_Flags;           // 24 TMOD_FLAG_ bits
	float m_flRadius;        // 28 how far it reaches
	Vector m_vecMin;         // 32 the box of a box-shaped change
	Vector m_vecMax;         // 44
	float m_flStrength;      // 56 how far the terrain moves
	float m_flMorphTime;     // 60
};

// Terrain modification flags: pull toward the normal.
#define TMOD_FLAG_SUCKTONORMAL 0x1

// Terrain modification kinds.
#define TMOD_SPHERE 0
#define TMOD_SUCKTONORMAL 1
#define TMOD_AABB 2

class IEngineServer
{
public:
	// Edicts. Index 0 is the world; the array never moves.
	virtual int IndexOfEdict(const ServerEdict *edict) = 0;     // -1 for null or outside the array
	virtual ServerEdict *PEntityOfEntIndex(int index) = 0;      // null outside the array
	virtual int GetEntityCount() = 0;                          // edicts in use

	// Entity memory: zero-filled blocks owned by the engine, never moved.
	virtual void *AllocEntityMemory(size_t size) = 0;
	virtual void FreeEntityMemory(void *memory) = 0;

	// Change tracking: the shared block, and one edict's reference into it.
	virtual CSharedEdictChangeInfo *GetSharedEdictChangeInfo() = 0;
	virtual CEdictChangeRef *GetEdictChangeInfo(ServerEdict *edict) = 0;
	// Tells the engine an edict's state flags changed (transmit state).
	virtual void NotifyEdictFlagsChange(int index) = 0;

	virtual bool IsDedicatedServer() = 0;

	// A free edict at the given index (-1: any free one); null when none is free.
	virtual ServerEdict *CreateEdict(int forceIndex) = 0;
	// Gives an edict back to the engine.
	virtual void RemoveEdict(ServerEdict *edict) = 0;
	// Rebuilds an entity's visibility record from its edict's position and bounds.
	virtual void BuildEntityClusterList(ServerEdict *edict, EntityVisibilityInfo *info) = 0;
	// Whether any leaf under the head node lies in the visible-set bits.
	virtual bool CheckHeadnodeVisible(int headNode, const uint8 *visibleSet, int size) = 0;
	// Whether two areas are connected through open area portals.
	virtual bool CheckAreasConnected(int area1, int area2) = 0;
	// The clients whose visible set (audible false) or audible set (true)
	// holds the point: bit n of the 256 bits for client index n + 1.
	virtual void GetClientsInSet(bool audible, const Vector &origin, uint32 *clientBits) = 0;

	// The words of the console command that is running (its run callback
	// reads them here): the count (0 outside a command), one word ("" outside
	// 0..count-1; word 0 is the command's name), and the text after the name.
	virtual int Cmd_Argc() = 0;
	virtual const char *Cmd_Argv(int index) = 0;
	virtual const char *Cmd_Args() = 0;

	// The engine's script tokenizer: the next token of the text into token
	// (at most maxLength - 1 characters), the answer the text after it, or
	// null at the end with an empty token. Blanks and "//" comments separate
	// tokens; a quoted text is one token; each of { } ( ) ' : is a token of
	// its own.
	virtual const char *ParseFile(const char *data, char *token, int maxLength) = 0;

	// Appends text to the server's log output.
	virtual void LogPrint(const char *text) = 0;
	// Prints text on line `position` of the on-screen notify area (a
	// developer display refreshed each frame); nothing in an engine without
	// one.
	virtual void Con_NPrintf(int position, const char *format, ...) __attribute__((format(printf, 3, 4))) {}

	// Save memory: count zero-filled elements of size bytes (null when none
	// can be had), and giving it back.
	virtual void *SaveAllocMemory(size_t count, size_t size) = 0;
	virtual void SaveFreeMemory(void *memory) = 0;

	// The engine's clock in seconds (tier0's platform clock), for measuring
	// how long work takes; game time is the globals' current time.
	virtual double Time() { return Plat_FloatTime(); }

	// Model precache table: the model's index (added when new; the world's
	// brush models "*n" have theirs already); -1 for an empty name or a full table.
	virtual int PrecacheModel(const char *name, bool preload) = 0;
	// Whether the model path is in the precache table.
	virtual bool IsModelPrecached(const char *name) = 0;

	// Levels. The bodies here answer as an engine without the operation does.
	// Appends text to the server's command buffer.
	virtual void ServerCommand(const char *text) {}
	// Runs the server's command buffer now.
	virtual void ServerExecute() {}
	// Whether a map of that name can be loaded.
	virtual bool IsMapValid(const char *mapName) { return false; }
	// The game directory, as the file system's names start from it (at most
	// size - 1 characters and the terminator).
	virtual void GetGameDir(char *buffer, int size)
	{
		if (buffer && size > 1)
		{
			buffer[0] = '.';
			buffer[1] = '\0';
		}
		else if (buffer && size == 1)
			buffer[0] = '\0';
	}
	// Asks for a level change at the end of the frame (landmark none: a new
	// level of the same game).
	virtual void ChangeLevel(const char *mapName, const char *landmarkName) {}
	// Loads the saved state of a level; false when there is none to load.
	virtual bool LoadGameState(const char *mapName, bool createPlayers) { return false; }
	// Brings the entities that cross a level transition over from the old level.
	virtual void LoadAdjacentEnts(const char *oldLevel, const char *landmarkName) {}
	// A one-way transition: the saved states of the levels left behind are
	// dropped once the client has loaded.
	virtual void ClearSaveDirAfterClientLoad() {}
	// Runs the text on the client's console (a command line of its own).
	virtual void ClientCommand(ServerEdict *edict, const char *text) {}
	// Whether the map was started in developer commentary mode (not 0: yes).
	virtual int IsInCommentaryMode() { return 0; }
	// Locks (true) or unlocks the networked string tables against additions;
	// answers the lock state it replaced.
	virtual bool LockNetworkStringTables(bool lock) { return false; }
	// Drops every saved level state of the current game (a new level unit).
	virtual void ClearSaveDir() {}
	// Whether the engine runs in the map editor's edit mode.
	virtual bool IsInEditMode() { return false; }
	// Compares the modification times of two game files: *compare is
	// negative when the first is older, 0 when they are as old, positive
	// when it is newer; false (compare untouched) when either is missing.
	virtual bool CompareFileTime(const char *fileA, const char *fileB, int *compare) { return false; }
	// The current map's entity text.
	virtual const char *GetMapEntitiesString() { return ""; }
	// Entities are being re-created: freed edicts may be handed out again at once.
	virtual void AllowImmediateEdictReuse() {}

	// Visible sets (one bit per visibility cluster) and area portals. The
	// bodies here answer as an engine without visibility data does.
	// The cluster holding the point; -1 for none.
	virtual int GetClusterForOrigin(const Vector &origin) { return -1; }
	// Fills the buffer (size bytes) with the clusters the cluster sees; the
	// byte length of a whole set.
	virtual int GetPVSForCluster(int cluster, int size, uint8 *visibleSet) { return 0; }
	// Empties the buffer (size bytes) and makes it the set AddOriginToPVS fills.
	virtual void ResetPVS(uint8 *visibleSet, int size) {}
	// Adds what the point's cluster sees to the set being built.
	virtual void AddOriginToPVS(const Vector &origin) {}
	// The client sees the world from the view entity's edict (from its own
	// with its own edict or none).
	virtual void SetView(const ServerEdict *client, const ServerEdict *viewEntity) {}
	// The client's crosshair points this far off its view (degrees); 0, 0
	// centres it.
	virtual void CrosshairAngle(const ServerEdict *client, float pitch, float yaw) {}
	// The open (not 0) or closed state of count area portals by number.
	virtual void SetAreaPortalStates(const int *portalNumbers, const int *isOpen, int count) {}
	// One area portal's open (not 0) or closed state for the whole level.
	virtual void SetAreaPortalState(int portalNumber, int isOpen) {}
	// The plane of an area portal as a viewer at the point sees it (its
	// normal facing the viewer's side); false when there is none to give.
	virtual bool GetAreaPortalPlane(const Vector &viewOrigin, int portalNumber, Plane *plane) { return false; }
	// The area holding the point; 0 for none.
	virtual int GetArea(const Vector &origin) { return 0; }
	// The area bits of an area (one bit per area, bit n of byte n / 8): the
	// areas joined to it through open portals. Fills size bytes; answers
	// how many it filled.
	virtual int GetAreaBits(int area, uint8 *bits, int size)
	{
		for (int i = 0; i < size; ++i)
			bits[i] = 0;
		return size;
	}

	// A connected client's setting ("cl_updaterate", "cl_interp", ...) by its
	// client index (1 .. max clients, the index of its edict); "" for an
	// unknown client or setting.
	virtual const char *GetClientConVarValue(int clientIndex, const char *name) { return ""; }

	// User and entity messages: one open at a time; the engine owns the
	// payload's bit writer (null: nothing can be sent). A user message of a
	// registry index to the filter's recipients.
	virtual CBitWriter *UserMessageBegin(IRecipientFilter *filter, int messageType) { return nullptr; }
	// A message to one entity's client-side object: its edict index, its network class, reliable or not.
	virtual CBitWriter *EntityMessageBegin(int entityIndex, CServerClassRecord *serverClass, bool reliable) { return nullptr; }
	// Ends the open message and sends it.
	virtual void MessageEnd() {}

	// Clients. The user id the engine gave the client of the edict (-1 for
	// an edict without a client), and its network identifier ("" then).
	virtual int GetPlayerUserId(const ServerEdict *edict) { return -1; }
	virtual const char *GetPlayerNetworkIDString(const ServerEdict *edict) { return ""; }
	// The network channel of a client index (1 .. max clients); null for a
	// slot without a connected client.
	virtual INetChannelInfo *GetPlayerNetInfo(int clientIndex) { return nullptr; }
	// The entities the client (0-based: entity index - 1) was sent in its
	// last update; null when it has not been sent one.
	virtual const CEdictBitSet *GetEntityTransmitBitsForClient(int clientIndex) { return nullptr; }
	// Connects a fake client (a bot) of that name; its edict, or null when
	// none could be connected.
	virtual ServerEdict *CreateFakeClient(const char *name) { return nullptr; }
	// Whether the point, or any part of the box, lies in a cluster whose bit
	// the visible set holds.
	virtual bool CheckOriginInPVS(const Vector &origin, const uint8 *visibleSet, int size) { return false; }
	virtual bool CheckBoxInPVS(const Vector &mins, const Vector &maxs, const uint8 *visibleSet, int size) { return false; }
	// Deforms the map's displacement terrain.
	virtual void ApplyTerrainMod(int type, const TerrainModParams &params) {}
	// Decal precache: the decal's index (added when new; -1 for a decal the
	// engine does not know), and whether it is in the table.
	virtual int PrecacheDecal(const char *name, bool preload) { return -1; }
	virtual bool IsDecalPrecached(const char *name) { return false; }

	// Sentences (the engine's sentence file, read once on request). Names are
	// given without their leading '!'. The index of a sentence or of a group
	// of sentences; -1 when there is none.
	virtual void PrecacheSentenceFile(const char *fileName) {}
	virtual int SentenceIndexFromName(const char *name) { return -1; }
	virtual int SentenceGroupIndexFromName(const char *groupName) { return -1; }
	// The name of the sentence of an index (without the '!'); "" when there
	// is none.
	virtual const char *SentenceNameFromIndex(int index) { return ""; }
	// The seconds the sentence of the index lasts when spoken; 0 when there
	// is none.
	virtual float SentenceLength(int index) { return 0.0f; }
	// Picks a sentence of the group at random and writes its name, with a
	// leading '!', into the buffer; the sentence index, or -1 (empty buffer)
	// when the group has none.
	virtual int SentenceGroupPick(int groupIndex, char *name, int size)
	{
		if (name && size > 0)
			name[0] = '\0';
		return -1;
	}
	// Picks the sentence number sentenceIndex of the group (reset: from the
	// group's first again) and writes its name as above; the number of the
	// sentence to pick next (wrapping to 0 after the last), or -1 when the
	// group has none.
	virtual int SentenceGroupPickSequential(int groupIndex, char *name, int size, int sentenceIndex, bool reset)
	{
		if (name && size > 0)
			name[0] = '\0';
		return -1;
	}
	// Plays a sound at a fixed point (no entity channel) for every client:
	// a raw wave, or a sentence written "!<index>"; delay as the sound time.
	virtual void EmitAmbientSound(int entityIndex, const Vector &origin, const char *sample, float volume,
		int soundLevel, int flags, int pitch, float delay)
	{
	}
	// Sets a light style's animation text (letters 'a' to 'z').
	virtual void LightStyle(int style, const char *text) {}
	// A permanent decal on the world (entity 0) or a brush entity, at a point
	// local to that entity.
	virtual void StaticDecal(const Vector &origin, int decalIndex, int entityIndex, int modelIndex, bool lowPriority) {}
	// Sends a temp entity to the recipients after the delay: the engine
	// encodes the object's fields through the send table during the call, so
	// the object may be refilled as soon as the call returns.
	virtual void PlaybackTempEntity(IRecipientFilter &filter, float delay, const void *sender,
		const SendPropTable *sendTable, int classID)
	{
	}

	// A solid entity moved from previousOrigin (null: in place): the engine checks what triggers it touches now.
	virtual void SolidMoved(ServerEdict *edict, ICollideable *collideable, const Vector *previousOrigin, bool testSurroundingBoundsOnly) {}
	// A trigger moved: the engine checks what solid entities it touches now.
	virtual void TriggerMoved(ServerEdict *edict, bool testSurroundingBoundsOnly) {}

	// Draws the world's geometry into a debug scratch pad (flags: the
	// engine's own; 0 draws the whole world); nothing in an engine without
	// the operation.
	virtual void DrawMapToScratchPad(IScratchPad3D *pad, unsigned long flags) {}

protected:
	~IEngineServer() = default;
};
