/*
 * Builds the list of player indices a message or sound goes to, together with its delivery and
 * prediction flags. The adders go through AddPlayer, which refuses duplicates and, once the
 * prediction rules are on, players whose client already shows the effect; on the client it accepts
 * the local player alone. Copying bypasses these tests and appends the indices as they are. On the
 * server, CPASAttenuationFilter first gathers the players in the hearing set and then drops those
 * beyond the audible distance.
 */
#include "game_shared/util/recipientfilter.h"

#include "game_shared/util/predictionsystem.h"
#include "sharedutil.h"
#include "tier1/mathlib.h"

namespace
{
IPredictionSystem g_RecipientFilterPrediction;

#ifdef CLIENT_DLL
// Whether a command is being predicted again: the prediction systems hold
// back what was played the first time.
bool EventsSuppressed()
{
	// A positive suspension count reads as suppressed here, whatever the flag holds.
	return g_RecipientFilterPrediction.m_nFilteringSuspended > 0 || g_RecipientFilterPrediction.m_bEventsSuppressed;
}
#else
// Client slots of the engine's client set.
constexpr int kClientSetBits = 256;
// The audible distance of a sound at attenuation 1.
constexpr float kEarshotAtUnitAttenuation = 2000.0f;

// The entity index of a player's edict; -1 without one.
int PlayerIndexOf(CBaseEntity *player)
{
	return player && player->GetEdict() ? engine->IndexOfEdict(player->GetEdict()) : -1;
}

int MaxClients()
{
	// Zero before the globals exist, so the loops from 1 to MaxClients() do nothing.
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

bool ClientBitSet(const uint32 *clientBits, int bit)
{
	// Bit 37, for example, is in word 37 >> 5 = 1 at position 37 & 31 = 5.
	return (clientBits[bit >> 5] & (1u << (bit & 31))) != 0;
}
#endif
} // namespace

IPredictionSystem &CRecipientFilter::PredictionSystem()
{
	return g_RecipientFilterPrediction;
}

CRecipientFilter::CRecipientFilter()
	: m_bSendReliably(false), m_bInitialMessage(false), m_PlayerIndices(m_InlineIndices, INLINE_RECIPIENTS),
	  m_bPredictionRulesOn(false), m_bSkipPredictionCull(false)
{
}

CRecipientFilter::~CRecipientFilter() = default;

// Delegating first ties the list to this object's own inline array; the assignment then copies the
// elements, so the two filters share no buffer.
CRecipientFilter::CRecipientFilter(const CRecipientFilter &other) : CRecipientFilter()
{
	*this = other;
}

CRecipientFilter &CRecipientFilter::operator=(const CRecipientFilter &other)
{
	// Without this test a self-assignment would empty the list before reading it.
	if (this != &other)
	{
		ClearAll();
		CopyRecipientsFrom(other);
	}
	return *this;
}

void CRecipientFilter::AppendIndex(int index)
{
	CUtlMemory<int> &memory = m_PlayerIndices.Memory();
	// The inline array is external memory to the list, which cannot grow it. A full one is
	// therefore converted to allocated memory first; after that this test stays false and
	// AddToTail grows the list itself.
	if (m_PlayerIndices.Count() == memory.NumAllocated() && memory.IsExternallyAllocated())
		memory.ConvertToGrowableMemory(0);
	m_PlayerIndices.AddToTail(index);
}

int CRecipientFilter::RecipientAt(int slot) const
{
	if (slot < 0 || slot >= m_PlayerIndices.Count())
		return -1;
	return m_PlayerIndices[slot];
}

void CRecipientFilter::ClearAll()
{
	m_bSendReliably = false;
	m_bInitialMessage = false;
	m_bPredictionRulesOn = false;
	m_bSkipPredictionCull = false;
	m_PlayerIndices.RemoveAll();
}

// Appends to whatever is already listed and does not look for duplicates, so a caller that wants
// an exact copy clears first, as operator= does.
void CRecipientFilter::CopyRecipientsFrom(const CRecipientFilter &other)
{
	m_bSendReliably = other.m_bSendReliably;
	m_bInitialMessage = other.m_bInitialMessage;
	m_bPredictionRulesOn = other.m_bPredictionRulesOn;
	m_bSkipPredictionCull = other.m_bSkipPredictionCull;
	for (int i = 0; i < other.RecipientCount(); ++i)
		AppendIndex(other.RecipientAt(i));
}

// The interface offers only the two delivery flags, so this filter's prediction flags keep their
// values.
void CRecipientFilter::CopyRecipientsFrom(const IRecipientFilter &other)
{
	m_bSendReliably = other.SendsReliably();
	m_bInitialMessage = other.IsInitialMessage();
	for (int i = 0; i < other.RecipientCount(); ++i)
		AppendIndex(other.RecipientAt(i));
}

#ifdef CLIENT_DLL
void CRecipientFilter::AddPlayer(C_BaseEntity *player)
{
	if (!player)
		return;
	// Tested on each add, so while events are suppressed none of the adders can put the local
	// player back.
	if (m_bPredictionRulesOn && EventsSuppressed())
		return;
	const int index = player->GetEntityIndex();
	if (m_PlayerIndices.Find(index) != -1)
		return;
	if (player == C_BasePlayer::LocalPlayer())
		AppendIndex(index);
}

void CRecipientFilter::RemovePlayer(C_BaseEntity *player)
{
	if (player)
		m_PlayerIndices.FindAndRemove(player->GetEntityIndex());
}

void CRecipientFilter::AddEveryPlayer()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	// Returning before RemoveAll keeps the existing list when there is no local player.
	if (!local)
		return;
	m_PlayerIndices.RemoveAll();
	AddPlayer(local);
}

// The position does not matter, because a client filter addresses at most its own player.
void CRecipientFilter::AddPlayersSeeing(const Vector &)
{
	AddEveryPlayer();
}

void CRecipientFilter::AddPlayersHearing(const Vector &)
{
	AddEveryPlayer();
}

void CRecipientFilter::AddPlayersInClientSet(const uint32 *entityBits)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!local || !entityBits)
		return;
	const int index = local->GetEntityIndex();
	// Bits are numbered by entity index here: player 3 is bit 3, whereas the server's client sets
	// use bit 2.
	if (index >= 0 && (entityBits[index >> 5] & (1u << (index & 31))) != 0)
		AddPlayer(local);
}

void CRecipientFilter::ApplyPredictionRules()
{
	// Outside prediction the flag stays off, so a later call can still turn the rules on.
	if (m_bPredictionRulesOn || !prediction || !prediction->IsPredicting())
		return;
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	if (!local)
		return;
	m_bPredictionRulesOn = true;
	// AddPlayer only guards later additions; a local player listed before the rules came on has to
	// be removed here.
	if (m_PlayerIndices.Count() > 0 && EventsSuppressed())
		RemovePlayer(local);
}

CLocalPlayerFilter::CLocalPlayerFilter()
{
	if (C_BasePlayer *local = C_BasePlayer::LocalPlayer())
		AddPlayer(local);
}

CPASAttenuationFilter::CPASAttenuationFilter(C_BaseEntity *entity, float)
{
	if (entity)
		AddPlayersHearing(entity->GetAbsoluteOrigin());
}
#else
void CRecipientFilter::AddPlayer(CBaseEntity *player)
{
	const int index = PlayerIndexOf(player);
	// Turns away -1, which stands for a null player or one without an edict, and index 0, since
	// player indices start at 1.
	if (index < 1)
		return;
	if (m_bPredictionRulesOn && player == g_RecipientFilterPrediction.GetPredictingPlayer())
		return;
	if (m_PlayerIndices.Find(index) == -1)
		AppendIndex(index);
}

void CRecipientFilter::RemovePlayer(CBaseEntity *player)
{
	// For a null player the index is -1, which AddPlayer never stores.
	m_PlayerIndices.FindAndRemove(PlayerIndexOf(player));
}

void CRecipientFilter::AddEveryPlayer()
{
	m_PlayerIndices.RemoveAll();
	for (int i = 1; i <= MaxClients(); ++i)
	{
		if (CBaseEntity *player = UTIL_PlayerAtIndex(i))
			AddPlayer(player);
	}
}

void CRecipientFilter::AddTeamMembers(CTeam *team)
{
	// The team is tested in the loop condition, so a null team adds nobody.
	for (int i = 0; team && i < team->GetNumPlayers(); ++i)
	{
		if (CBasePlayer *player = team->PlayerAt(i))
			AddPlayer(player);
	}
}

void CRecipientFilter::RemoveTeamMembers(CTeam *team)
{
	for (int i = 0; team && i < team->GetNumPlayers(); ++i)
	{
		if (CBasePlayer *player = team->PlayerAt(i))
			RemovePlayer(player);
	}
}

void CRecipientFilter::AddPlayersSeeing(const Vector &origin)
{
	// With a single client the engine is not asked: that player is added wherever the origin lies.
	if (MaxClients() == 1)
	{
		AddEveryPlayer();
		return;
	}
	uint32 clientBits[kClientSetBits / 32];
	engine->GetClientsInSet(false, origin, clientBits);
	AddPlayersInClientSet(clientBits);
}

void CRecipientFilter::AddPlayersHearing(const Vector &origin)
{
	if (MaxClients() == 1)
	{
		AddEveryPlayer();
		return;
	}
	// 256 bits take eight words; they start uninitialised and rely on the engine call to fill
	// them.
	uint32 clientBits[kClientSetBits / 32];
	// The first argument selects the set: true for hearing, false for seeing.
	engine->GetClientsInSet(true, origin, clientBits);
	AddPlayersInClientSet(clientBits);
}

void CRecipientFilter::RemovePlayersSeeing(const Vector &origin)
{
	// The sole client counts as seeing every origin, matching AddPlayersSeeing, so the list is
	// simply emptied.
	if (MaxClients() == 1)
	{
		m_PlayerIndices.RemoveAll();
		return;
	}
	uint32 clientBits[kClientSetBits / 32];
	engine->GetClientsInSet(false, origin, clientBits);
	RemovePlayersInClientSet(clientBits);
}

void CRecipientFilter::AddPlayersInClientSet(const uint32 *clientBits)
{
	// Bit n stands for player index n + 1: bit 0 is player 1, and the last bit tried, 254, is
	// player 255.
	for (int bit = 0; bit < kClientSetBits - 1; ++bit)
	{
		if (!ClientBitSet(clientBits, bit))
			continue;
		if (CBaseEntity *player = UTIL_PlayerAtIndex(bit + 1))
			AddPlayer(player);
	}
}

void CRecipientFilter::RemovePlayersInClientSet(const uint32 *clientBits)
{
	for (int bit = 0; bit < kClientSetBits - 1; ++bit)
	{
		if (!ClientBitSet(clientBits, bit))
			continue;
		if (CBaseEntity *player = UTIL_PlayerAtIndex(bit + 1))
			RemovePlayer(player);
	}
}

void CRecipientFilter::ApplyPredictionRules()
{
	if (m_bPredictionRulesOn)
		return;
	// Set even when nobody is predicting, because AddPlayer looks up the predicting player afresh
	// on each later call.
	m_bPredictionRulesOn = true;
	CBaseEntity *host = g_RecipientFilterPrediction.GetPredictingPlayer();
	if (m_PlayerIndices.Count() > 0 && host && host->IsPlayerClass())
		RemovePlayer(host);
}

CTeamRecipientFilter::CTeamRecipientFilter(int team, bool reliable)
{
	if (reliable)
		UseReliableStream();
	for (int i = 1; i <= MaxClients(); ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (player && player->TeamNumber() == team)
			AddPlayer(player);
	}
}

// ---------------------------------------------------------------------------
// Audible distance.

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, float attenuation)
{
	// The entity is dereferenced at once, so the server's entity constructors need a non-null one.
	Fill(entity->GetSoundOrigin(), attenuation);
}

CPASAttenuationFilter::CPASAttenuationFilter(const Vector &origin, float attenuation)
{
	Fill(origin, attenuation);
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, int soundLevel)
{
	Fill(entity->GetSoundOrigin(), AttenuationForSoundLevel(soundLevel));
}

CPASAttenuationFilter::CPASAttenuationFilter(const Vector &origin, int soundLevel)
{
	Fill(origin, AttenuationForSoundLevel(soundLevel));
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, const char *soundName)
{
	Fill(entity->GetSoundOrigin(), AttenuationForSoundLevel(CBaseEntity::LookupSoundLevel(soundName)));
}

CPASAttenuationFilter::CPASAttenuationFilter(CBaseEntity *entity, const char *soundName, int &soundHandle)
{
	Fill(entity->GetSoundOrigin(), AttenuationForSoundLevel(CBaseEntity::LookupSoundLevel(soundName, &soundHandle)));
}

// The order matters: the distance test can only trim players that the hearing set has already
// supplied.
void CPASAttenuationFilter::Fill(const Vector &origin, float attenuation)
{
	AddPlayersHearing(origin);
	RemoveOutOfEarshot(origin, attenuation);
}

float CPASAttenuationFilter::AttenuationForSoundLevel(int soundLevel)
{
	// Level 75 gives 20 / 25 = 0.8, audible to 2000 / 0.8 = 2500 units. Levels up to 50 would make
	// the divisor zero or negative, so they take the fixed 4.0, which reaches 500 units.
	if (soundLevel > 50)
		return 20.0f / static_cast<float>(soundLevel - 50);
	return 4.0f;
}

void CPASAttenuationFilter::RemoveOutOfEarshot(const Vector &origin, float attenuation)
{
	// An attenuation of zero or less means no distance limit, and leaving here also keeps the
	// division below from dividing by zero.
	if (MaxClients() == 1 || attenuation <= 0.0f)
		return;
	const float maxDistance = kEarshotAtUnitAttenuation / attenuation;
	// Runs backwards because Remove shifts the later elements down; those slots have already been
	// checked.
	for (int i = m_PlayerIndices.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *player = EntityFromIndex(m_PlayerIndices[i]);
		// An index that does not resolve to a player is left in the list.
		if (!player || !player->IsPlayerClass())
			continue;
		const Vector delta = player->GetHearingPoint() - origin;
		// A player exactly at the limit stays.
		if (MathSqrt(DotProduct(delta, delta)) > maxDistance)
			m_PlayerIndices.Remove(i);
	}
}
#endif
