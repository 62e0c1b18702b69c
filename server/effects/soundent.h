// The AI sound list: the sounds (and scents) non-player characters can
// notice, each a point, a radius (its volume, in world units), a type and an
// expiry time. One entity ("soundent", CSoundEnt) holds a fixed pool of
// MAX_WORLD_SOUNDS records threaded into a free list and an active list by
// 16-bit links (-1 ends a list), and expires them in its think every 0.1 s.
// At spawn one record is reserved, and never expires, for each client slot:
// the client of entity index n owns record n - 1.
//
// The world entity creates the list while it precaches a level; the server
// forgets it when the level unloads. A saved list replaces the one the level
// made; a saved list whose links leave 0 .. 63 / -1, loop, or join the two
// lists is reported and the pool starts afresh.
//
// "ai_sound" (CAISound) lets a map add sounds by input.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"

#define MAX_WORLD_SOUNDS 64

// Sound kinds (the low 20 bits of a type) and scents.
#define SOUND_NONE 0
#define SOUND_COMBAT 0x1
#define SOUND_WORLD 0x2
#define SOUND_PLAYER 0x4
#define SOUND_DANGER 0x8
#define SOUND_BULLET_IMPACT 0x10
#define SOUND_CARCASS 0x20
#define SOUND_MEAT 0x40
#define SOUND_GARBAGE 0x80
#define SOUND_THUMPER 0x100
#define SOUND_BUGBAIT 0x200
#define SOUND_PHYSICS_DANGER 0x400
#define SOUND_DANGER_SNIPERONLY 0x800
#define SOUND_MOVE_AWAY 0x1000
#define SOUND_PLAYER_VEHICLE 0x2000
#define SOUND_KIND_MASK 0xFFFFF
// Context bits: listeners turn to the owner of a danger sound, or of any sound.
#define SOUND_CONTEXT_REACT_TO_SOURCE 0x100000
#define SOUND_CONTEXT_EXPLOSION 0x2000000
#define SOUND_CONTEXT_FROM_OWNER 0x1000000

// The lists CountSoundsInList counts.
#define SOUNDLISTTYPE_FREE 1
#define SOUNDLISTTYPE_ACTIVE 2

// One sound record.
class CSound
{
public:
	DECLARE_DATADESC_MAP()

	// Origin zero, type and volume 0; the record keeps its place in its list.
	void Reset();
	// Whether the kind is one of the sounds (not a scent), and whether the
	// whole type is a scent.
	bool IsSoundKind() const;
	bool IsScentKind() const;
	// True when made without an owner, else whether the owner still exists.
	bool HasValidOwner() const;
	// Where a listener turns: the owner's origin for the kinds and contexts
	// that ask for it while the owner exists, else the sound's origin.
	Vector GetReactionOrigin() const;

	CHandle<CBaseEntity> m_hOwner;
	CHandle<CBaseEntity> m_hTarget;
	int32 m_iVolume;               // audible radius in world units
	float m_flOcclusionScale;      // share of the radius heard when occluded
	int32 m_iType;
	int32 m_iNextAudible;          // the characters' own lists of heard sounds
	float m_flExpireTime;          // game time
	int16 m_iNext;                 // next record of its list; -1 at the end
	bool m_bNoExpirationTime;
	int32 m_ownerChannelIndex;     // 0: none
	Vector m_vecOrigin;
	bool m_bHasOwner;
};

class CSoundEnt : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CSoundEnt"; }
	// Not solid; a fresh pool; the first expiry pass 1 s later.
	void SpawnEntity() override;
	void PrecacheAssets() override {}
	// Never crosses a level transition.
	int GetCapabilityFlags() override;
	// A saved list takes the place of the one the level made at its start
	// as soon as it is read (that one is deleted at once), so that a level
	// still waiting for its first client to end the restore holds one list;
	// its saved links are checked then.
	int RestoreState(IRestore &restore) override;
	// Replaces the current list (removed) as the current one, after
	// checking the saved links.
	void AfterRestore() override;
	// The expiry pass.
	void RunThink() override;

	// Records a sound: nothing without a list; with a channel other than 0 a
	// record of the same owner and channel is reused. A full pool drops it
	// ("Free Sound List is full!\n", "Could not AllocSound() for
	// InsertSound() (Game DLL)\n").
	static void InsertSound(int type, const Vector &origin, int volume, float duration, CBaseEntity *owner = nullptr,
		int channel = 0, CBaseEntity *target = nullptr);
	// The record of an index; none without a list or for an index outside
	// 0 .. 63 ("SoundPointerForIndex() - Index too large!\n", "... Index < 0!\n").
	static CSound *SoundPointerForIndex(int index);
	// The heads of the lists; -1 without a list.
	static int ActiveListHead();
	static int FreeListHead();
	// The record reserved for a client's player edict.
	static int ClientReservedSoundIndex(ServerEdict *edict);
	static int CountSoundsInList(int listType);
	// The nearest active record of exactly that type whose owner is valid and
	// whose radius reaches the position; none when there is none.
	static CSound *FindNearestSoundOfType(int type, const Vector &position);
	// Creates the "soundent" entity owned by the world and makes it the
	// current list ("**COULD NOT CREATE SOUNDENT**\n" when it cannot).
	static bool CreateGlobalInstance();
	static void ForgetGlobalInstance();
	// The current list entity; none outside a level.
	static CSoundEnt *GlobalInstance();

	// Empties the pool: every record free, in order, then the clients'
	// records reserved.
	void InitializeSoundList();
	// Whether the saved links make two proper lists.
	bool ListsAreWellFormed() const;

	int32 m_iFreeSound;
	int32 m_iActiveSound;
	int32 m_cLastActiveSounds;
	CSound m_SoundPool[MAX_WORLD_SOUNDS];

private:
	int AllocSound();
	int AllocSoundForChannel(int channel, CBaseEntity *owner);
	void ReleaseSound(int previous, int index);
	void DrawSound(const CSound &sound);
};

// "ai_sound": a point that records sounds by input.
class CAISound : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CAISound();
	const char *GetDeclaredClassName() override { return "CAISound"; }

	// Records m_iSoundType with the input's integer as the radius.
	void InputInsertSound(inputdata_t &data);
	// Records m_iSoundType with m_iSoundContext, radius m_iVolume.
	void InputEmitAISound(inputdata_t &data);

	int32 m_iSoundType;
	int32 m_iSoundContext;
	int32 m_iVolume;
	float m_flDuration;
	string_t m_iszProxyEntityName;

private:
	// The proxy's origin, or this entity's.
	Vector SoundOrigin();
};
