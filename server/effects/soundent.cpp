/*
 * Keeps a fixed pool of sound records that game code adds to and searches by point, radius and
 * type. Records move between a free list and an active list through index links: an insertion
 * takes the head of the free list, and the repeating think pass gives back records that have
 * expired or lost their owner. Static calls such as InsertSound reach the pool through one global
 * handle and do nothing while it is empty. CreateGlobalInstance sets that handle, and a restored
 * entity takes it over and checks its saved links. The ai_sound entity turns map inputs into
 * insertions.
 */
#include "server/effects/soundent.h"

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/world.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// 1 prints and draws every sound, 2 only those with the danger bit. Any value other than 0 also
// prints the list counts during the think pass.
ConVar displaysoundlist("displaysoundlist", "0");

REGISTER_ENTITY_FACTORY(soundent, CSoundEnt);
REGISTER_ENTITY_FACTORY(ai_sound, CAISound);

namespace
{
// A handle rather than a pointer, so it reads as null once the entity is gone and the static calls
// can test for that.
CHandle<CSoundEnt> g_hSoundEnt;

// Seconds between expiry passes, and before the first.
constexpr float kExpiryInterval = 0.1f;
constexpr float kFirstExpiry = 1.0f;
// The share of the radius an inserted sound is heard at when occluded.
constexpr float kOcclusionScale = 0.5f;
// Nearest-sound searches start at this squared distance.
constexpr float kFarthestSoundDistanceSqr = 268435456.0f;
// Debug lines: yellow, red for danger, blue for the occluded radius.
constexpr float kDebugLineLife = 0.1f;
// How long an ai_sound lasts unless its map says otherwise.
constexpr float kDefaultAISoundDuration = 0.3f;

CSoundEnt *Current()
{
	return g_hSoundEnt.Get();
}

bool IsDangerous(int type)
{
	return (type & SOUND_DANGER) != 0;
}

bool ShowsSound(int type)
{
	const int mode = displaysoundlist.GetInt();
	return mode == 1 || (mode == 2 && IsDangerous(type));
}
} // namespace

// The links are pool indices, not pointers, so they can be saved as they are and still join the
// same records after a load.
BEGIN_SIMPLE_DATADESC(CSound)
	DEFINE_FIELD(m_hOwner, FIELD_EHANDLE),
	DEFINE_FIELD(m_iVolume, FIELD_INTEGER),
	DEFINE_FIELD(m_flOcclusionScale, FIELD_FLOAT),
	DEFINE_FIELD(m_iType, FIELD_INTEGER),
	DEFINE_FIELD(m_flExpireTime, FIELD_TIME),
	DEFINE_FIELD(m_iNext, FIELD_SHORT),
	DEFINE_FIELD(m_bNoExpirationTime, FIELD_BOOLEAN),
	DEFINE_FIELD(m_ownerChannelIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_vecOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_bHasOwner, FIELD_BOOLEAN),
END_DATADESC()

BEGIN_DATADESC(CSoundEnt)
	DEFINE_FIELD(m_iFreeSound, FIELD_INTEGER),
	DEFINE_FIELD(m_iActiveSound, FIELD_INTEGER),
	DEFINE_FIELD(m_cLastActiveSounds, FIELD_INTEGER),
	DEFINE_FIELD_FULL(m_SoundPool, FIELD_EMBEDDED, MAX_WORLD_SOUNDS, FDESC_SAVE, nullptr, nullptr,
		CSound::BuildDataDescMap(), static_cast<int32>(sizeof(CSound))),
END_DATADESC()

BEGIN_DATADESC(CAISound)
	DEFINE_KEYFIELD(m_iSoundType, FIELD_INTEGER, "soundtype"),
	DEFINE_KEYFIELD(m_iSoundContext, FIELD_INTEGER, "soundcontext"),
	DEFINE_KEYFIELD(m_iVolume, FIELD_INTEGER, "volume"),
	DEFINE_KEYFIELD(m_flDuration, FIELD_FLOAT, "duration"),
	DEFINE_KEYFIELD(m_iszProxyEntityName, FIELD_STRING, "locationproxy"),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "InsertSound", InputInsertSound),
	DEFINE_INPUTFUNC(FIELD_VOID, "EmitAISound", InputEmitAISound),
END_DATADESC()

// ---------------------------------------------------------------------------
// Records.

void CSound::Reset()
{
	// The link, the expiry time and the owner are left alone, so a record can be reset without
	// breaking the list it is in.
	m_vecOrigin = Vector(0.0f, 0.0f, 0.0f);
	m_iType = 0;
	m_iVolume = 0;
}

bool CSound::IsSoundKind() const
{
	// The mask strips the context bits first: 0x1000008 becomes 0x8 and counts as danger. Two
	// kinds combined, such as 0x9, match no case and give false.
	switch (m_iType & SOUND_KIND_MASK)
	{
	case SOUND_COMBAT:
	case SOUND_WORLD:
	case SOUND_PLAYER:
	case SOUND_DANGER:
	case SOUND_BULLET_IMPACT:
	case SOUND_THUMPER:
	case SOUND_BUGBAIT:
	case SOUND_PHYSICS_DANGER:
	case SOUND_DANGER_SNIPERONLY:
	case SOUND_MOVE_AWAY:
	case SOUND_PLAYER_VEHICLE:
		return true;
	default:
		return false;
	}
}

bool CSound::IsScentKind() const
{
	// Compares the whole type, so a scent that carries a context bit, such as 0x1000020, is not
	// recognised.
	return m_iType == SOUND_CARCASS || m_iType == SOUND_MEAT || m_iType == SOUND_GARBAGE;
}

bool CSound::HasValidOwner() const
{
	// An empty handle alone cannot tell a sound made without an owner from one whose owner is
	// gone. m_bHasOwner remembers which it was.
	return !m_bHasOwner || m_hOwner.Get() != nullptr;
}

Vector CSound::GetReactionOrigin() const
{
	CBaseEntity *owner = m_hOwner.Get();
	// These two kinds are compared whole, so they match only without context bits. With such bits
	// the test below decides.
	if ((m_iType == SOUND_BULLET_IMPACT || m_iType == SOUND_PHYSICS_DANGER) && owner)
		return owner->CurrentAbsOrigin();
	// Type 0x100008 (danger, react to source) turns listeners to the owner, while 0x100001 (combat
	// with the same context) keeps the sound's own origin.
	const bool fromOwner = (m_iType & SOUND_CONTEXT_FROM_OWNER) ||
		((m_iType & SOUND_DANGER) && (m_iType & SOUND_CONTEXT_REACT_TO_SOURCE));
	if (fromOwner && owner)
		return owner->CurrentAbsOrigin();
	return m_vecOrigin;
}

// ---------------------------------------------------------------------------
// The list entity.

void CSoundEnt::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_NONE);
	InitializeSoundList();
	ScheduleThink(gpGlobals->m_flCurTime + kFirstExpiry);
}

int CSoundEnt::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

int CSoundEnt::RestoreState(IRestore &restore)
{
	// The base restore has to come first, because it fills in the links that are checked below. If
	// it fails, the current list stays in place.
	const int status = BaseClass::RestoreState(restore);
	if (!status)
		return status;
	CSoundEnt *current = Current();
	if (current && current != this)
		UTIL_DeleteEntityNow(current);
	g_hSoundEnt = this;
	if (!ListsAreWellFormed())
	{
		Warning("CSoundEnt: the saved sound list is damaged; it starts afresh\n");
		InitializeSoundList();
	}
	return status;
}

void CSoundEnt::AfterRestore()
{
	BaseClass::AfterRestore();
	CSoundEnt *current = Current();
	if (current && current != this)
		UTIL_RemoveEntity(current);
	g_hSoundEnt = this;
	if (!ListsAreWellFormed())
	{
		Warning("CSoundEnt: the saved sound list is damaged; it starts afresh\n");
		InitializeSoundList();
	}
}

bool CSoundEnt::ListsAreWellFormed() const
{
	// Needs no particular order and does not ask that every record be listed. Marking visited
	// records also ends the walk on a loop: 3, 5, 3 fails at the second 3, so at most 64 records
	// are followed.
	bool seen[MAX_WORLD_SOUNDS] = {};
	for (int head : {m_iFreeSound, m_iActiveSound})
	{
		// Every record is in at most one list, once: a loop or a record
		// reached from both heads is seen twice.
		for (int index = head; index != -1; index = m_SoundPool[index].m_iNext)
		{
			// The range test comes first, since a saved index outside the pool must not be used to
			// read seen.
			if (index < 0 || index >= MAX_WORLD_SOUNDS || seen[index])
				return false;
			seen[index] = true;
		}
	}
	return true;
}

// Threads the whole pool into the free list in index order, then takes one record per client. That
// order is what ClientReservedSoundIndex relies on: with 4 clients, records 0 to 3 are taken, the
// active list reads 3, 2, 1, 0, and the free list starts at 4.
void CSoundEnt::InitializeSoundList()
{
	m_iFreeSound = 0;
	m_iActiveSound = -1;
	for (int i = 0; i < MAX_WORLD_SOUNDS; i++)
	{
		CSound &sound = m_SoundPool[i];
		sound.Reset();
		sound.m_flOcclusionScale = 0.0f;
		sound.m_flExpireTime = 0.0f;
		sound.m_bNoExpirationTime = false;
		sound.m_iNextAudible = 0;
		sound.m_iNext = static_cast<int16>(i + 1 < MAX_WORLD_SOUNDS ? i + 1 : -1);
	}

	const int clients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	for (int i = 0; i < clients; i++)
	{
		const int index = AllocSound();
		if (index == -1)
		{
			DevMsg("Could not AllocSound() for Client Reserve! (DLL)\n");
			break;
		}
		// The flag keeps the think pass from expiring the record, whose expiry time of 0 has
		// already passed.
		m_SoundPool[index].m_bNoExpirationTime = true;
	}
}

// Moves the head of the free list to the head of the active list, so the newest sound comes first.
// Returns -1 when nothing is free. The caller must fill the record, which still holds its former
// values.
int CSoundEnt::AllocSound()
{
	const int index = m_iFreeSound;
	if (index == -1)
	{
		Msg("Free Sound List is full!\n");
		return -1;
	}
	// The free list has to move on before the next line overwrites this link.
	m_iFreeSound = m_SoundPool[index].m_iNext;
	m_SoundPool[index].m_iNext = static_cast<int16>(m_iActiveSound);
	m_iActiveSound = index;
	return index;
}

// Looks for an active record with the same channel and owner, so that a repeated sound replaces
// its earlier one instead of using up the pool. A reused record keeps its place in the list.
int CSoundEnt::AllocSoundForChannel(int channel, CBaseEntity *owner)
{
	for (int index = m_iActiveSound; index != -1; index = m_SoundPool[index].m_iNext)
	{
		const CSound &sound = m_SoundPool[index];
		if (sound.m_ownerChannelIndex != channel)
			continue;
		// Without an owner: a record without one, or whose owner is gone.
		if (sound.m_hOwner.Get() == owner)
			return index;
	}
	return AllocSound();
}

// The caller passes the active record just before this one, or -1 when it is the head. The active
// list is closed up first, because the link is then reused for the free list.
void CSoundEnt::ReleaseSound(int previous, int index)
{
	if (previous == -1)
		m_iActiveSound = m_SoundPool[index].m_iNext;
	else
		m_SoundPool[previous].m_iNext = m_SoundPool[index].m_iNext;
	m_SoundPool[index].m_iNext = static_cast<int16>(m_iFreeSound);
	m_iFreeSound = index;
}

void CSoundEnt::InsertSound(int type, const Vector &origin, int volume, float duration, CBaseEntity *owner,
	int channel, CBaseEntity *target)
{
	CSoundEnt *list = Current();
	if (!list)
		return;
	const int index = channel != 0 ? list->AllocSoundForChannel(channel, owner) : list->AllocSound();
	if (index == -1)
	{
		DevMsg("Could not AllocSound() for InsertSound() (Game DLL)\n");
		return;
	}
	CSound &sound = list->m_SoundPool[index];
	sound.m_vecOrigin = origin;
	sound.m_iType = type;
	sound.m_iVolume = volume;
	sound.m_flOcclusionScale = kOcclusionScale;
	// A duration of 0 is gone at the next expiry pass, since a time equal to the current one
	// counts as expired.
	sound.m_flExpireTime = gpGlobals->m_flCurTime + duration;
	sound.m_bNoExpirationTime = false;
	sound.m_hOwner = owner;
	sound.m_hTarget = target;
	sound.m_ownerChannelIndex = channel;
	// Set on every insertion, because a reused record may hold the flag of an earlier sound.
	sound.m_bHasOwner = owner != nullptr;

	if (displaysoundlist.GetInt() == 1)
		Msg("  Added Sound! Type:%d  Duration:%f\n", type, static_cast<double>(duration));
	if (displaysoundlist.GetInt() == 2 && IsDangerous(type))
		Msg("  Added Danger Sound! Duration:%f\n", static_cast<double>(duration));
}

void CSoundEnt::RunThink()
{
	ScheduleThink(gpGlobals->m_flCurTime + kExpiryInterval);
	int previous = -1;
	int index = m_iActiveSound;
	while (index != -1)
	{
		CSound &sound = m_SoundPool[index];
		// Read before a release, which points this link into the free list. Following it
		// afterwards would walk the free records.
		const int next = sound.m_iNext;
		const bool expired = sound.m_flExpireTime <= gpGlobals->m_flCurTime && !sound.m_bNoExpirationTime;
		// The second test also frees records that never expire, once the owner they were given is
		// gone.
		if (expired || !sound.HasValidOwner())
		{
			ReleaseSound(previous, index);
			// The released record still holds its type, as a release changes only links.
			if (displaysoundlist.GetInt() == 1)
				Msg("  Removed Sound: %d\n", sound.m_iType);
			if (displaysoundlist.GetInt() == 2 && IsDangerous(sound.m_iType))
				Msg("  Removed Danger Sound: %d\n", sound.m_iType);
		}
		else
		{
			if (ShowsSound(sound.m_iType))
				DrawSound(sound);
			if (displaysoundlist.GetInt() != 0)
			{
				const int active = CountSoundsInList(SOUNDLISTTYPE_ACTIVE);
				// Printed once for each surviving sound. The last number is the change since the
				// previous print, so it is 0 until a count differs.
				DevMsg(2, "Soundlist: %d / %d  (%d)\n", active, CountSoundsInList(SOUNDLISTTYPE_FREE),
					active - m_cLastActiveSounds);
				m_cLastActiveSounds = active;
			}
			// Moves on only past a record that stays. After a release the previous record is
			// unchanged, and its link already leads to the next one.
			previous = index;
		}
		index = next;
	}
}

// Draws a six-armed cross whose arms are as long as the radius, and a shorter one for the occluded
// radius: volume 200 at scale 0.5 gives arms of 200 and 100.
void CSoundEnt::DrawSound(const CSound &sound)
{
	Vector forward, right, up;
	GetDirectionVectors(&forward, &right, &up);
	const bool danger = IsDangerous(sound.m_iType);
	const float volume = static_cast<float>(sound.m_iVolume);
	for (const Vector &axis : {forward, right, up})
	{
		DebugDraw::Line(sound.m_vecOrigin, sound.m_vecOrigin + axis * volume, 255, danger ? 0 : 255, 0, false,
			kDebugLineLife);
		DebugDraw::Line(sound.m_vecOrigin, sound.m_vecOrigin - axis * volume, 255, danger ? 0 : 255, 0, false,
			kDebugLineLife);
	}
	// At a scale of 1 both crosses would coincide.
	if (sound.m_flOcclusionScale == 1.0f)
		return;
	const float occluded = volume * sound.m_flOcclusionScale;
	for (const Vector &axis : {forward, right, up})
	{
		DebugDraw::Line(sound.m_vecOrigin, sound.m_vecOrigin + axis * occluded, 0, 150, 255, false, kDebugLineLife);
		DebugDraw::Line(sound.m_vecOrigin, sound.m_vecOrigin - axis * occluded, 0, 150, 255, false, kDebugLineLife);
	}
}

// Does not check which list the record is in, so a free record is returned as well. The pointer
// leads into the list entity and must not outlive it.
CSound *CSoundEnt::SoundPointerForIndex(int index)
{
	CSoundEnt *list = Current();
	if (!list)
		return nullptr;
	if (index >= MAX_WORLD_SOUNDS)
	{
		Msg("SoundPointerForIndex() - Index too large!\n");
		return nullptr;
	}
	if (index < 0)
	{
		Msg("SoundPointerForIndex() - Index < 0!\n");
		return nullptr;
	}
	return &list->m_SoundPool[index];
}

int CSoundEnt::ActiveListHead()
{
	CSoundEnt *list = Current();
	return list ? list->m_iActiveSound : -1;
}

int CSoundEnt::FreeListHead()
{
	CSoundEnt *list = Current();
	return list ? list->m_iFreeSound : -1;
}

int CSoundEnt::ClientReservedSoundIndex(ServerEdict *edict)
{
	// Entity index 1 gives record 0. Without an engine the result is -1, which
	// SoundPointerForIndex turns down.
	return engine ? engine->IndexOfEdict(edict) - 1 : -1;
}

int CSoundEnt::CountSoundsInList(int listType)
{
	CSoundEnt *list = Current();
	if (listType != SOUNDLISTTYPE_FREE && listType != SOUNDLISTTYPE_ACTIVE)
	{
		Msg("Unknown Sound List Type!\n");
		return 0;
	}
	if (!list)
		return 0;
	int count = 0;
	// A list is never longer than the pool; the bound guards a damaged one.
	for (int index = listType == SOUNDLISTTYPE_FREE ? list->m_iFreeSound : list->m_iActiveSound;
		 index >= 0 && index < MAX_WORLD_SOUNDS && count <= MAX_WORLD_SOUNDS; index = list->m_SoundPool[index].m_iNext)
		count++;
	return count;
}

// Compares squared distances, which avoids square roots. On a tie the record met first, the more
// recently allocated one, is kept.
CSound *CSoundEnt::FindNearestSoundOfType(int type, const Vector &position)
{
	CSoundEnt *list = Current();
	if (!list)
		return nullptr;
	CSound *nearest = nullptr;
	float nearestDistanceSqr = kFarthestSoundDistanceSqr;
	for (int index = list->m_iActiveSound; index != -1; index = list->m_SoundPool[index].m_iNext)
	{
		CSound &sound = list->m_SoundPool[index];
		// The whole type must match: a search for 0x8 passes over 0x1000008.
		if (sound.m_iType != type || !sound.HasValidOwner())
			continue;
		const Vector offset = sound.m_vecOrigin - position;
		const float distanceSqr = DotProduct(offset, offset);
		const float volume = static_cast<float>(sound.m_iVolume);
		// The start value is 16384 squared, so a sound that far away or farther is not found,
		// however large its volume.
		if (distanceSqr <= volume * volume && distanceSqr < nearestDistanceSqr)
		{
			nearest = &sound;
			nearestDistanceSqr = distanceSqr;
		}
	}
	return nearest;
}

bool CSoundEnt::CreateGlobalInstance()
{
	CBaseEntity *entity =
		CBaseEntity::CreateSpawned("soundent", Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), CurrentWorldEntity());
	// The cast relies on the factory above, which ties the name "soundent" to CSoundEnt. A null
	// entity stays null and is reported below.
	CSoundEnt *list = static_cast<CSoundEnt *>(entity);
	if (!list)
	{
		Warning("**COULD NOT CREATE SOUNDENT**\n");
		return false;
	}
	g_hSoundEnt = list;
	list->AddEngineFlags(EFL_HAS_PLAYER_CHILD);
	return true;
}

void CSoundEnt::ForgetGlobalInstance()
{
	// Clears only the handle; the entity itself is not removed here.
	g_hSoundEnt = nullptr;
}

CSoundEnt *CSoundEnt::GlobalInstance()
{
	return Current();
}

// ---------------------------------------------------------------------------
// ai_sound.

CAISound::CAISound() : m_flDuration(kDefaultAISoundDuration)
{
}

// Looks the proxy up at each input, so a sound follows a proxy that has moved or been renamed
// since the last one.
Vector CAISound::SoundOrigin()
{
	if (!m_iszProxyEntityName)
		return CurrentAbsOrigin();
	CBaseEntity *proxy = gEntList.FindEntityNamed(nullptr, m_iszProxyEntityName);
	if (proxy)
		return proxy->CurrentAbsOrigin();
	DevWarning("Warning- ai_sound cannot find proxy entity named '%s'. Using self.\n", m_iszProxyEntityName);
	return CurrentAbsOrigin();
}

void CAISound::InputInsertSound(inputdata_t &data)
{
	// An input value that is not an integer gives a radius of 0.
	const int volume = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	// This entity is the owner, so removing it ends its sounds at the next pass. No channel is
	// given, so each input takes a new record.
	CSoundEnt::InsertSound(m_iSoundType, SoundOrigin(), volume, m_flDuration, this);
}

void CAISound::InputEmitAISound(inputdata_t &data)
{
	// Kind and context are joined into one type: 0x8 with 0x1000000 is stored as 0x1000008.
	CSoundEnt::InsertSound(m_iSoundType | m_iSoundContext, SoundOrigin(), m_iVolume, m_flDuration, this);
}
