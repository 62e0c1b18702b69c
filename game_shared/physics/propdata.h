// Prop data: the settings that decide how props and breakable brushes take
// damage and break. "scripts/propdata.txt" holds named base sections (which
// a model's "prop_data" block or a breakable brush names as its base) and the
// "BreakableModels" table of generic chunk models by chunk type. The one
// CPropData (g_PropDataSystem) of each library reads the file again at every
// level start and applies sections to entities through
// IBreakableWithPropData. The server and the client read the file alike; the
// client's health goes through the entity's health setter, and it looks the
// chunk models up instead of precaching them.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game/gamestring.h"
#include "tier1/convar.h"
#include "tier1/utlvector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
class KeyValues;

// What applying prop data found.
enum PropDataParseResult
{
	PARSE_SUCCEEDED = 0,
	PARSE_SUCCEEDED_ALLOWED_STATIC = 1, // the model may also serve a static prop
	PARSE_FAILED_NO_DATA = 2,           // no file loaded, or no "prop_data" block
	PARSE_FAILED_BAD_DATA = 3,          // the entity takes no prop data, or a base is missing
};

// Multiplayer break modes ("multiplayer_break").
enum MultiplayerBreak_t
{
	MULTIPLAYER_BREAK_DEFAULT = 0,
	MULTIPLAYER_BREAK_SERVERSIDE = 1,
	MULTIPLAYER_BREAK_CLIENTSIDE = 2,
	MULTIPLAYER_BREAK_BOTH = 3,
};

// The interaction bits, in the order of their rows.
enum propdata_interactions_t
{
	PROPINTER_PHYSGUN_WORLD_STICK = 0,
	PROPINTER_PHYSGUN_FIRST_BREAK,
	PROPINTER_PHYSGUN_FIRST_PAINT,
	PROPINTER_PHYSGUN_FIRST_IMPALE,
	PROPINTER_PHYSGUN_LAUNCH_SPIN_NONE,
	PROPINTER_PHYSGUN_LAUNCH_SPIN_Z,
	PROPINTER_PHYSGUN_BREAK_EXPLODE,
	PROPINTER_PHYSGUN_DAMAGE_NONE,
	PROPINTER_FIRE_FLAMMABLE,
	PROPINTER_FIRE_EXPLOSIVE_RESIST,
	PROPINTER_FIRE_IGNITE_HALFHEALTH,
	PROPINTER_PHYSGUN_CREATE_FLARE,
	PROPINTER_NUM_INTERACTIONS,
};

// How prop data reaches an entity; the entity holds the fields behind it.
class IBreakableWithPropData
{
public:
	virtual void SetDmgModBullet(float value) = 0;
	virtual void SetDmgModClub(float value) = 0;
	virtual void SetDmgModExplosive(float value) = 0;
	virtual float GetDmgModBullet() = 0;
	virtual float GetDmgModClub() = 0;
	virtual float GetDmgModExplosive() = 0;
	virtual void SetExplodeRadius(float value) = 0;
	virtual void SetExplodeDamage(float value) = 0;
	virtual float GetExplodeRadius() = 0;
	virtual float GetExplodeDamage() = 0;
	virtual void SetPhysicsDamageTable(string_t name) = 0;
	virtual string_t GetPhysicsDamageTable() = 0;
	virtual void SetBreakableModel(string_t name) = 0;
	virtual string_t GetBreakableModel() = 0;
	virtual void SetBreakableSkin(int skin) = 0;
	virtual int GetBreakableSkin() = 0;
	virtual void SetBreakableCount(int count) = 0;
	virtual int GetBreakableCount() = 0;
	virtual void SetMaxBreakableSize(int size) = 0;
	virtual int GetMaxBreakableSize() = 0;
	virtual void SetPropDataBlocksLOS(bool blocks) = 0;
	virtual void SetPropDataIsAIWalkable(bool walkable) = 0;
	virtual void SetInteraction(int interaction) = 0;
	virtual bool HasInteraction(int interaction) = 0;
	virtual void SetPhysicsMode(int mode) = 0;
	virtual int GetPhysicsMode() = 0;
	virtual void SetMultiplayerBreakMode(int mode) = 0;
	virtual int GetMultiplayerBreakMode() = 0;
	virtual void SetBasePropData(string_t name) = 0;
	virtual string_t GetBasePropData() = 0;

protected:
	~IBreakableWithPropData() = default;
};

// The plain accessors of IBreakableWithPropData, for a class that keeps the
// fields under their usual names: the damage modifiers and the explosion's
// radius and damage (BREAKABLE_PROP_DAMAGE_ACCESSORS), and the damage table
// and the break pieces' model, skin, count and size
// (BREAKABLE_PROP_PIECE_ACCESSORS).
#define BREAKABLE_PROP_DAMAGE_ACCESSORS()                                                  \
	void SetDmgModBullet(float value) override { m_flDmgModBullet = value; }               \
	void SetDmgModClub(float value) override { m_flDmgModClub = value; }                   \
	void SetDmgModExplosive(float value) override { m_flDmgModExplosive = value; }         \
	float GetDmgModBullet() override { return m_flDmgModBullet; }                          \
	float GetDmgModClub() override { return m_flDmgModClub; }                              \
	float GetDmgModExplosive() override { return m_flDmgModExplosive; }                    \
	void SetExplodeRadius(float value) override { m_explodeRadius = value; }               \
	void SetExplodeDamage(float value) override { m_explodeDamage = value; }               \
	float GetExplodeRadius() override { return m_explodeRadius; }                          \
	float GetExplodeDamage() override { return m_explodeDamage; }
#define BREAKABLE_PROP_PIECE_ACCESSORS()                                                   \
	void SetPhysicsDamageTable(string_t name) override { m_iszPhysicsDamageTableName = name; } \
	string_t GetPhysicsDamageTable() override { return m_iszPhysicsDamageTableName; }      \
	void SetBreakableModel(string_t name) override { m_iszBreakableModel = name; }         \
	string_t GetBreakableModel() override { return m_iszBreakableModel; }                  \
	void SetBreakableSkin(int skin) override { m_iBreakableSkin = skin; }                  \
	int GetBreakableSkin() override { return m_iBreakableSkin; }                           \
	void SetBreakableCount(int count) override { m_iBreakableCount = count; }              \
	int GetBreakableCount() override { return m_iBreakableCount; }                         \
	void SetMaxBreakableSize(int size) override { m_iMaxBreakableSize = size; }            \
	int GetMaxBreakableSize() override { return m_iMaxBreakableSize; }

// A chunk type of "BreakableModels": its name and model paths in file order.
struct ChunkType
{
	string_t m_iszName;
	CUtlVector<string_t> m_Models;
};

class CPropData : public CAutoGameSystem
{
public:
	CPropData();
	~CPropData() override;

	// Empties the chunk list and reads the file again.
	void OnLevelLoadBeforeEntities() override;
	// Deletes the tree; the chunk list stays until the next level start.
	void OnLevelUnloadAfterEntities() override;

	// Reads "scripts/propdata.txt" and builds the chunk list, precaching
	// every chunk model. A file that cannot be read leaves no tree.
	void LoadPropDataFile();

	// Applies a section to the entity: its base first, then its keys; the
	// interaction bits come from the blocks of the interaction source. No
	// section: no prop data.
	PropDataParseResult ParsePropSection(CBaseEntity *entity, KeyValues *section, KeyValues *interactionSource);
	// Applies the file's base section of that name.
	PropDataParseResult ParsePropBase(CBaseEntity *entity, const char *baseName);

	// A model of the first chunk type whose name begins with the type name,
	// among its first largestSize + 1 models (-1: any); none when no file was
	// loaded, no type matches, or the type has no models.
	const char *PickChunkModel(const char *typeName, int largestSize = -1);

	bool IsLoaded() const { return m_bPropDataLoaded; }
	const CUtlVector<ChunkType> &ChunkTypes() const { return m_BreakableChunks; }

private:
	PropDataParseResult ParseSection(CBaseEntity *entity, KeyValues *section, KeyValues *interactionSource, int depth);
	PropDataParseResult ParseBase(CBaseEntity *entity, const char *baseName, int depth);
	void ClearChunks();

	bool m_bPropDataLoaded = false;
	KeyValues *m_pKVPropData = nullptr;
	CUtlVector<ChunkType> m_BreakableChunks;
};

extern CPropData g_PropDataSystem;

// "sv_pushaway_clientside_size": the edge length of the automatic physics
// mode test.
extern ConVar sv_pushaway_clientside_size;

// The multiplayer physics mode of a prop whose mode is automatic: 3 for a box
// smaller than the pushaway cube, else 2 below mass 8, else 1.
int AutoMultiplayerPhysicsMode(float x, float y, float z, float mass);

// Physics mode, mass and sleep state of a physics entity that clients may
// simulate themselves. Modes: 0 automatic, 1 server, 2 client-side push
// away, 3 client only.
class IMultiplayerPhysics
{
public:
	virtual int GetMultiplayerPhysicsMode() = 0;
	virtual float GetMass() = 0;
	virtual bool IsAsleep() = 0;

protected:
	~IMultiplayerPhysics() = default;
};

enum
{
	PHYSICS_MULTIPLAYER_AUTODETECT = 0,
	PHYSICS_MULTIPLAYER_SOLID = 1,
	PHYSICS_MULTIPLAYER_NON_SOLID = 2,
	PHYSICS_MULTIPLAYER_CLIENTSIDE = 3,
};
