/*
 * Tracks voice state as 32-bit player masks plus a list of muted identities, and keeps the
 * server's copy in step. Engine talk reports set the talking bits that the icon drawing reads,
 * while user messages arrive through free hook functions that pass them to the status initialised
 * last. Mutes, state requests and the frame timer all end in UpdateServerState, which compares
 * local wishes with the server's last report. Init must run before talk reports count, and
 * destruction writes the mute list back to disk.
 */
#include "client/scenes/voicestatus.h"

#include <cstdio>
#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "game_shared/core/usermessages.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

ConVar voice_modenable("voice_modenable", "1", FCVAR_ARCHIVE, "Enable/disable voice in this mod.");
ConVar voice_clientdebug("voice_clientdebug", "0");

namespace
{
CVoiceStatus *s_pVoiceStatus = nullptr;
// The status the two user messages reach; null while none is initialised.
CVoiceStatus *s_pMessageTarget = nullptr;
// The registry the message hooks were added to (hooks are added once each).
const CUserMessages *s_pHookedRegistry = nullptr;

const char *const kBanFile = "voice_ban.dt";
const int kBanFileVersion = 1;
constexpr int kLocalSpeaker = -1;
constexpr int kLocalAcknowledge = -2;
constexpr int kMaxPlayers = 32;
// Half the icon's size, in units.
const float kIconHalfSize = 8.0f;

// The registry keeps this hook after a status is gone, so it goes through the target pointer; with
// no target the message is dropped unread.
void HookVoiceMask(CBitReader &message)
{
	if (s_pMessageTarget)
		s_pMessageTarget->HandleVoiceMaskMsg(message);
}

void HookRequestState(CBitReader &message)
{
	if (s_pMessageTarget)
		s_pMessageTarget->HandleReqStateMsg(message);
}

bool HasGameDirectory()
{
	return engine && engine->GetGameDirectory() && engine->GetGameDirectory()[0];
}

float GameTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// The ban list

int VoiceBanList::BucketOf(const char identity[IDENTITY_SIZE])
{
	int sum = 0;
	// The cast keeps each byte in 0 to 255; a signed char could make the sum, and so the bucket
	// index, negative. Thirty-two bytes of 255 sum to 8160, which lands in bucket 224.
	for (int i = 0; i < IDENTITY_SIZE; ++i)
		sum += static_cast<unsigned char>(identity[i]);
	return sum % BUCKETS;
}

void VoiceBanList::Clear()
{
	for (Entry *&head : m_Buckets)
	{
		if (!head)
			continue;
		Entry *entry = head;
		do
		{
			// The link must be read before its entry is deleted. The walk ends when it leads back
			// to the head.
			Entry *next = entry->next;
			delete entry;
			entry = next;
		} while (entry != head);
		head = nullptr;
	}
}

VoiceBanList::Entry *VoiceBanList::FindEntry(const char identity[IDENTITY_SIZE]) const
{
	Entry *head = m_Buckets[BucketOf(identity)];
	if (!head)
		return nullptr;
	Entry *entry = head;
	do
	{
		// All 32 bytes are compared, zero bytes included, since different identities can share a
		// byte sum and so a bucket.
		if (!memcmp(entry->identity, identity, IDENTITY_SIZE))
			return entry;
		entry = entry->next;
	} while (entry != head);
	return nullptr;
}

bool VoiceBanList::Find(const char identity[IDENTITY_SIZE]) const
{
	return FindEntry(identity) != nullptr;
}

void VoiceBanList::Add(const char identity[IDENTITY_SIZE])
{
	if (Find(identity))
		return;
	Entry *entry = new Entry;
	memcpy(entry->identity, identity, IDENTITY_SIZE);
	Entry *&head = m_Buckets[BucketOf(identity)];
	if (!head)
	{
		// A lone entry links to itself, so the do-while walks need no special case for one entry.
		entry->prev = entry->next = entry;
		head = entry;
		return;
	}
	// At the bucket's end: before the head.
	entry->next = head;
	// The old tail is reached through head->prev, so that link is overwritten last. Adding C to
	// the ring A, B gives B.next = C, then A.prev = C.
	entry->prev = head->prev;
	head->prev->next = entry;
	head->prev = entry;
}

void VoiceBanList::Remove(const char identity[IDENTITY_SIZE])
{
	Entry *entry = FindEntry(identity);
	if (!entry)
		return;
	Entry *&head = m_Buckets[BucketOf(identity)];
	// An entry that is its own neighbour is the last one, and the bucket must go back to null,
	// which the other methods read as empty.
	if (entry->next == entry)
		head = nullptr;
	else
	{
		entry->prev->next = entry->next;
		entry->next->prev = entry->prev;
		if (head == entry)
			head = entry->next;
	}
	delete entry;
}

void VoiceBanList::Set(const char identity[IDENTITY_SIZE], bool banned)
{
	if (banned)
		Add(identity);
	else
		Remove(identity);
}

int VoiceBanList::Count() const
{
	int count = 0;
	for (Entry *head : m_Buckets)
	{
		if (!head)
			continue;
		const Entry *entry = head;
		do
		{
			++count;
			entry = entry->next;
		} while (entry != head);
	}
	return count;
}

bool VoiceBanList::Load(IFileSystem *files, const char *fileName)
{
	// Clearing comes first, so a missing file also leaves an empty list. True means only that the
	// file was opened; a wrong version still returns true, with nothing added.
	Clear();
	FileHandle_t file = files ? files->Open(fileName, "rb") : nullptr;
	if (!file)
		return false;
	int32 version = 0;
	const unsigned int size = files->Size(file);
	// The size test also protects the unsigned subtraction below from wrapping. A 70-byte file
	// gives (70 - 4) / 32 = 2 identities, and its last 2 bytes are ignored.
	if (size >= sizeof(version) && files->Read(&version, sizeof(version), file) == sizeof(version) &&
		version == kBanFileVersion)
	{
		// As many whole identities as the bytes hold.
		const unsigned int count = (size - sizeof(version)) / IDENTITY_SIZE;
		for (unsigned int i = 0; i < count; ++i)
		{
			char identity[IDENTITY_SIZE];
			if (files->Read(identity, IDENTITY_SIZE, file) != IDENTITY_SIZE)
				break;
			// Add skips duplicates, so the list may end up shorter than the count in the file.
			Add(identity);
		}
	}
	files->Close(file);
	return true;
}

bool VoiceBanList::Save(IFileSystem *files, const char *fileName) const
{
	FileHandle_t file = files ? files->Open(fileName, "wb") : nullptr;
	if (!file)
		return false;
	const int32 version = kBanFileVersion;
	files->Write(&version, sizeof(version), file);
	for (Entry *head : m_Buckets)
	{
		if (!head)
			continue;
		const Entry *entry = head;
		do
		{
			files->Write(entry->identity, IDENTITY_SIZE, file);
			entry = entry->next;
		} while (entry != head);
	}
	files->Close(file);
	return true;
}

// ---------------------------------------------------------------------------
// The status

void CreateVoiceStatus()
{
	if (!s_pVoiceStatus)
		s_pVoiceStatus = new CVoiceStatus;
}

// Never answers null. After DestroyVoiceStatus the next call makes a fresh status, which needs
// Init again.
CVoiceStatus *GetVoiceStatus()
{
	CreateVoiceStatus();
	return s_pVoiceStatus;
}

void DestroyVoiceStatus()
{
	// The destructor saves the ban list, so the engine and the file system must still be there at
	// this point.
	delete s_pVoiceStatus;
	s_pVoiceStatus = nullptr;
}

int CVoiceStatus::Init(IVoiceStatusHelper *helper, uintp parentPanel)
{
	if (HasGameDirectory())
	{
		m_BanList.Clear();
		m_BanList.Load(g_pFullFileSystem, kBanFile);
		// Marks that the file has been consulted. Without this flag the destructor could replace a
		// stored list with one that was never loaded.
		m_bBanListLoaded = true;
	}
	// The material is looked up once, even if Init runs again; the reference taken here is held
	// until the destructor gives it back.
	if (g_pActiveMaterialSystem && !m_pTalkingIcon)
	{
		m_pTalkingIcon = g_pActiveMaterialSystem->FindMaterial("voice/icntlk_pl", "VGUI textures", true, nullptr);
		if (m_pTalkingIcon)
			m_pTalkingIcon->IncrementReferenceCount();
	}
	m_bInSelectMode = false;
	m_pHelper = helper;
	m_ParentPanel = parentPanel;
	s_pMessageTarget = this;
	// Hooks are added once per registry, and only after "VoiceMask" is registered. Until then the
	// remembered registry stays unset, so a later Init can try again.
	if (g_pUserMessageRegistry && s_pHookedRegistry != g_pUserMessageRegistry &&
		g_pUserMessageRegistry->FindUserMessageIndex("VoiceMask") >= 0)
	{
		g_pUserMessageRegistry->HookMessage("VoiceMask", HookVoiceMask);
		g_pUserMessageRegistry->HookMessage("RequestState", HookRequestState);
		s_pHookedRegistry = g_pUserMessageRegistry;
	}
	return 1;
}

CVoiceStatus::~CVoiceStatus()
{
	if (m_pTalkingIcon)
		m_pTalkingIcon->DecrementReferenceCount();
	m_pTalkingIcon = nullptr;
	// Another status may have become the target since, and its messages must keep flowing.
	if (s_pMessageTarget == this)
		s_pMessageTarget = nullptr;
	// The save must come before the Clear below, or an empty list would be written.
	if (m_bBanListLoaded && HasGameDirectory())
		m_BanList.Save(g_pFullFileSystem, kBanFile);
	m_BanList.Clear();
}

void CVoiceStatus::UpdateSpeakerStatus(int entityIndex, bool talking)
{
	if (!m_ParentPanel)
		return;
	if (voice_clientdebug.GetInt())
		Msg("CVoiceStatus::UpdateSpeakerStatus: ent %d talking = %d\n", entityIndex, talking ? 1 : 0);
	if (entityIndex >= 1 && entityIndex <= kMaxPlayers)
	{
		// Player 1 is bit 0 and player 32 is bit 31, which is why the shifted constant is
		// unsigned. Stopping clears only the talking bit; the record of who talked stays.
		const uint32 bit = 1u << (entityIndex - 1);
		if (talking)
		{
			m_TalkingPlayers |= bit;
			m_PlayersWhoTalked |= bit;
		}
		else
			m_TalkingPlayers &= ~bit;
	}
	else if (entityIndex == kLocalSpeaker)
	{
		m_bLocalPlayerTalking = talking;
		// Talking turns the setting back on, and the next UpdateServerState reports it if the
		// server's value differs.
		if (talking && engine)
			engine->ClientCmd("voice_modenable 1");
	}
	else if (entityIndex == kLocalAcknowledge)
		m_bLocalAcknowledge = talking;
}

bool CVoiceStatus::IsPlayerSpeaking(int player) const
{
	// The range test comes first because player 0 would shift by -1, which is undefined.
	return player >= 1 && player <= kMaxPlayers && (m_TalkingPlayers & (1u << (player - 1))) != 0;
}

bool CVoiceStatus::IsPlayerAudible(int player) const
{
	return player >= 1 && player <= kMaxPlayers && (m_AudiblePlayers & (1u << (player - 1))) != 0;
}

bool CVoiceStatus::IsPlayerBlocked(int player) const
{
	EnginePlayerInfo info;
	if (!engine || !engine->GetPlayerInfo(player, &info))
		return false;
	// Mutes follow the identity, not the slot, so they hold when a player returns under another
	// number.
	return m_BanList.Find(info.m_szIdentity);
}

void CVoiceStatus::SetPlayerBlockedState(int player, bool blocked)
{
	const bool debug = voice_clientdebug.GetInt() != 0;
	if (debug)
		Msg("CVoiceStatus::SetPlayerBlockedState part 1\n");
	EnginePlayerInfo info;
	if (!engine || !engine->GetPlayerInfo(player, &info))
		return;
	if (debug)
		Msg("CVoiceStatus::SetPlayerBlockedState part 2\n");
	if (!IsPlayerAudible(player))
		return;
	if (debug)
		Msg("CVoiceStatus::SetPlayerBlockedState: setting player %d ban to %d\n", player, blocked ? 1 : 0);
	m_BanList.Set(info.m_szIdentity, blocked);
	UpdateServerState(false);
}

void CVoiceStatus::EnterSelectMode()
{
	// Entering twice tells the helper once; leaving tells it every time.
	if (m_bInSelectMode)
		return;
	m_bInSelectMode = true;
	if (m_pHelper)
		m_pHelper->UpdateCursorState();
}

void CVoiceStatus::LeaveSelectMode()
{
	m_bInSelectMode = false;
	if (m_pHelper)
		m_pHelper->UpdateCursorState();
}

void CVoiceStatus::UpdateServerState(bool force)
{
	const bool debug = voice_clientdebug.GetInt() != 0;
	// Leaving here does not move the send time, so once a second has passed, Frame tries again
	// every frame until the level is up.
	if (!g_bLevelInitialized)
	{
		if (debug)
			Msg("CVoiceStatus::UpdateServerState: g_bLevelInitialized\n");
		return;
	}
	const int enable = voice_modenable.GetInt() != 0 ? 1 : 0;
	// The stored value starts at -1, which matches neither 0 nor 1, so the first update sends the
	// setting even without force.
	if (force || enable != m_nServerVoiceEnable)
	{
		m_nServerVoiceEnable = enable;
		char command[256];
		snprintf(command, sizeof(command), "VModEnable %d", enable);
		if (engine)
			engine->ServerCmd(command, true);
		if (debug)
			Msg("CVoiceStatus::UpdateServerState: Sending '%s'\n", command);
	}

	// Both masks cover only slots with player info, so a server bit for an empty slot causes no
	// resend. Muting players 1 and 3 gives binary 101, sent as "vban 5".
	uint32 localMask = 0;
	uint32 serverMask = 0;
	for (int player = 1; player <= kMaxPlayers; ++player)
	{
		EnginePlayerInfo info;
		if (!engine || !engine->GetPlayerInfo(player, &info))
			continue;
		const uint32 bit = 1u << (player - 1);
		if (m_BanList.Find(info.m_szIdentity))
			localMask |= bit;
		serverMask |= m_ServerBannedPlayers & bit;
	}
	char command[2048];
	snprintf(command, sizeof(command), "vban %x", localMask);
	// The server's mask is not changed here; only a "VoiceMask" message does that. Until one
	// confirms the mutes, each update sends them again.
	if (localMask != serverMask || force)
	{
		if (engine)
			engine->ServerCmd(command, false);
		if (debug)
			Msg("CVoiceStatus::UpdateServerState: Sending '%s'\n", command);
	}
	else if (debug)
		Msg("CVoiceStatus::UpdateServerState: no change\n");
	m_flLastStateSend = GameTime();
}

void CVoiceStatus::Frame(float)
{
	// UpdateServerState sets the time itself, so a mute or a server request also restarts the
	// one-second wait.
	if (GameTime() - m_flLastStateSend > 1.0f)
		UpdateServerState(false);
}

void CVoiceStatus::HandleVoiceMaskMsg(CBitReader &message)
{
	// The read order is the message's layout: two 32-bit masks, then one byte. It must match what
	// the server writes.
	m_AudiblePlayers = static_cast<uint32>(message.ReadLong());
	m_ServerBannedPlayers = static_cast<uint32>(message.ReadLong());
	if (voice_clientdebug.GetInt())
	{
		Msg("CVoiceStatus::HandleVoiceMaskMsg\n");
		Msg("    - m_AudiblePlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_AudiblePlayers));
		Msg("    - m_ServerBannedPlayers[%d] = %lu\n", 0, static_cast<unsigned long>(m_ServerBannedPlayers));
	}
	m_nServerVoiceEnable = message.ReadByte();
}

void CVoiceStatus::HandleReqStateMsg(CBitReader &)
{
	if (voice_clientdebug.GetInt())
		Msg("CVoiceStatus::HandleReqStateMsg\n");
	UpdateServerState(true);
}

void CVoiceStatus::DrawTalkingIcons()
{
	if (!m_pTalkingIcon || !g_pActiveMaterialSystem || !cl_entitylist)
		return;
	Vector right = ActiveViewRight();
	// With the view rolled this far, little of the right vector is horizontal: at z = 0.95 its
	// flat length is about 0.31. No icons are drawn then.
	if (right.z > 0.95f || right.z < -0.95f)
		return;
	// Flattening keeps the icons upright; they turn with the view only about the vertical axis.
	right.z = 0.0f;
	VectorNormalize(right);
	const Vector up(0.0f, 0.0f, 1.0f);
	for (int player = 1; player <= kMaxPlayers; ++player)
	{
		if (!(m_TalkingPlayers & (1u << (player - 1))))
			continue;
		IClientNetworkable *networkable = cl_entitylist->GetNetworkableAt(player);
		if (!networkable || networkable->IsDormantNow())
			continue;
		// The cast gives null for an entity that is not a player, which the next test skips.
		C_BasePlayer *entity = dynamic_cast<C_BasePlayer *>(networkable->GetUnknownObject()->GetEntityObject());
		if (!entity || entity->IsDead())
			continue;
		// This is the icon's centre. With the default offset of 35 and a half size of 8, it spans
		// 27 to 43 units above the origin.
		const Vector position = entity->GetAbsoluteOrigin() + Vector(0.0f, 0.0f, m_flHeadLabelOffset);
		g_pActiveMaterialSystem->Bind(m_pTalkingIcon);
		IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, m_pTalkingIcon);
		MeshBuilder builder;
		builder.BeginMesh(mesh, 7, 1);
		// r and u scale the half size along right and up; s and t are texture coordinates, with t
		// = 0 at the top. The corners go round the edge in order, so neighbours in the table share
		// a side.
		const struct
		{
			float r, u, s, t;
		} corners[] = {{-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
			{-1.0f, -1.0f, 0.0f, 1.0f}};
		for (const auto &corner : corners)
		{
			builder.SetColor3f(1.0f, 1.0f, 1.0f);
			builder.SetTexCoord2f(0, corner.s, corner.t);
			builder.SetPosition(position + right * (corner.r * kIconHalfSize) + up * (corner.u * kIconHalfSize));
			builder.NextVertex();
		}
		builder.FinishMesh(true);
	}
}
