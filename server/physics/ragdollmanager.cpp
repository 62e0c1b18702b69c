/*
 * Limits how many ragdolls stay in the level by fading out old ones. TouchRagdoll enters a ragdoll
 * in one of two lists in s_RagdollLRU, oldest at the head; the important list is trimmed right
 * there, the other by RetireOverflow after the entities have thought. The game_ragdoll_manager
 * entity supplies the level's own limit: its count goes to s_RagdollLRU on activation and on each
 * input, and to the clients as a network variable. The lists hold handles, so an entry whose
 * ragdoll has been removed elsewhere reads as null.
 */
#include "server/physics/ragdollmanager.h"

#include <cstddef>

#include "engine/edict.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/physics/ragdoll.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(game_ragdoll_manager, CRagdollManager);

ConVar g_ragdoll_maxcount("g_ragdoll_maxcount", "8", FCVAR_REPLICATED);
ConVar g_ragdoll_important_maxcount("g_ragdoll_important_maxcount", "2", FCVAR_REPLICATED);
ConVar g_debug_ragdoll_removal("g_debug_ragdoll_removal", "0", FCVAR_REPLICATED | FCVAR_CHEAT);

CRagdollLRURetirement s_RagdollLRU("CRagdollLRURetirement");

namespace
{
// What the 6-bit signed network field carries.
constexpr int kMinNetworkCount = -32;
constexpr int kMaxNetworkCount = 31;
constexpr float kDebugLineTime = 5.0f;

void DrawRemovalLine(CBaseEntity *ragdoll, int r, int g, int b)
{
	if (!g_debug_ragdoll_removal.GetInt())
		return;
	const Vector origin = ragdoll->CurrentAbsOrigin();
	DebugDraw::Line(origin, origin + Vector(0.0f, 0.0f, 64.0f), r, g, b, true, kDebugLineTime);
}
}  // namespace

// ---------------------------------------------------------------------------
// CRagdollLRURetirement
// ---------------------------------------------------------------------------

void CRagdollLRURetirement::OnLevelLoadBeforeEntities()
{
	// Clearing the override here, before the entities load, keeps one level's limit from reaching
	// the next; a manager in the new level sets it again on activation.
	m_iMaxRagdolls = -1;
	m_LRU.RemoveAll();
	m_LRUImportantRagdolls.RemoveAll();
}

void CRagdollLRURetirement::FrameUpdatePostEntityThink()
{
	RetireOverflow(0.0f);
}

int CRagdollLRURetirement::CurrentLimit() const
{
	if (RagdollLowViolenceState())
		return 0;
	return m_iMaxRagdolls != -1 ? m_iMaxRagdolls : g_ragdoll_maxcount.GetInt();
}

void CRagdollLRURetirement::TouchRagdoll(CBaseEntity *ragdoll, bool important)
{
	if (important)
	{
		m_LRUImportantRagdolls.AddToTail(CHandle<CBaseEntity>(ragdoll));
		if (m_LRUImportantRagdolls.Count() > g_ragdoll_important_maxcount.GetInt())
		{
			const int head = m_LRUImportantRagdolls.Head();
			if (CBaseEntity *oldest = m_LRUImportantRagdolls.Element(head).Get())
			{
				oldest->BeginFadeOut(0.0f, true);
				m_LRUImportantRagdolls.Remove(head);
			}
		}
		return;
	}

	// Taking out an earlier entry before adding at the tail keeps each ragdoll in this list once
	// and orders the list by last use.
	for (int i = m_LRU.Head(); i != m_LRU.InvalidIndex(); i = m_LRU.Next(i))
	{
		if (m_LRU.Element(i).Get() == ragdoll)
		{
			m_LRU.Remove(i);
			break;
		}
	}
	m_LRU.AddToTail(CHandle<CBaseEntity>(ragdoll));
}

bool CRagdollLRURetirement::ShouldRetireRagdoll(CBaseEntity *ragdoll)
{
	if (RagdollLowViolenceState())
		return true;

	Vector mins, maxs;
	ragdoll->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	if (!UTIL_FindClientInBox(mins, maxs))
	{
		DrawRemovalLine(ragdoll, 0, 255, 0);
		return true;
	}
	// With no single-player host nothing below holds the ragdoll back, and it may go although a
	// client was found.
	CBasePlayer *host = UTIL_SinglePlayerHost();
	if (host && host->EntityInViewCone(ragdoll))
		return false;
	DrawRemovalLine(ragdoll, 0, 0, 255);
	return true;
}

void CRagdollLRURetirement::RetireOverflow(float)
{
	const int limit = CurrentLimit();

	// First pass: drop stale entries, and retire at most one ragdoll that
	// may go now (unseen, in the usual case).
	for (int i = m_LRU.Head(); i != m_LRU.InvalidIndex();)
	{
		const int next = m_LRU.Next(i);
		CBaseEntity *ragdoll = m_LRU.Element(i).Get();
		if (!ragdoll)
		{
			m_LRU.Remove(i);
		}
		else if (m_LRU.Count() > limit && ShouldRetireRagdoll(ragdoll))
		{
			ragdoll->BeginFadeOut(0.0f, true);
			m_LRU.Remove(i);
			// At most one goes per call here: with a limit of 8 and 10 entries, the first that may
			// go leaves 9, and the next frame deals with the ninth. Returning also skips the
			// second pass, which would take visible ragdolls at once.
			return;
		}
		i = next;
	}

	// Second pass: still too many and none could go unseen: retire the oldest,
	// visible or not, but leave burning and dissolving ones their effect.
	for (int i = m_LRU.Head(); i != m_LRU.InvalidIndex() && m_LRU.Count() > limit;)
	{
		const int next = m_LRU.Next(i);
		CBaseEntity *ragdoll = m_LRU.Element(i).Get();
		// Ragdolls passed over here stay in the list and are still counted, so it can remain above
		// the limit after this pass.
		if (ragdoll && !ragdoll->m_hEffectEntity.Get())
		{
			ragdoll->BeginFadeOut(0.0f, true);
			m_LRU.Remove(i);
		}
		i = next;
	}
}

// ---------------------------------------------------------------------------
// game_ragdoll_manager
// ---------------------------------------------------------------------------

#define RAGDOLL_MANAGER_OFFSET(field) static_cast<int>(offsetof(CRagdollManager, field))

// The 4-byte field is sent in 6 bits with no flags set; kMinNetworkCount and kMaxNetworkCount must
// be changed along with this width.
BEGIN_SEND_TABLE(DT_RagdollManager)
	MakeSendPropInteger("m_iMaxRagdollCount", RAGDOLL_MANAGER_OFFSET(m_iMaxRagdollCount), 4, 6, 0),
END_SEND_TABLE(DT_RagdollManager)

IMPLEMENT_SERVER_CLASS_RECORD(CRagdollManager, DT_RagdollManager)

CServerClassRecord *CRagdollManager::GetNetworkClass()
{
	return &g_CRagdollManager_ServerClass;
}

BEGIN_DATADESC(CRagdollManager)
	DEFINE_KEYFIELD(m_iMaxRagdollCount, FIELD_INTEGER, "MaxRagdollCount"),
	DEFINE_KEYFIELD(m_bSaveImportant, FIELD_BOOLEAN, "SaveImportant"),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetMaxRagdollCount", InputSetMaxRagdollCount),
END_DATADESC()

bool CRagdollManager::ApplyKeyValue(const char *key, const char *value)
{
	// The base class goes first so that the range check sees the number already stored in the
	// field: 50 then becomes 31, and -40 becomes -32.
	const bool handled = BaseClass::ApplyKeyValue(key, value);
	if (handled && key && !V_CompareNoCase(key, "MaxRagdollCount"))
	{
		// The count travels in 6 signed bits: 50 would arrive as -14.
		if (m_iMaxRagdollCount < kMinNetworkCount || m_iMaxRagdollCount > kMaxNetworkCount)
		{
			const int clamped = m_iMaxRagdollCount < kMinNetworkCount ? kMinNetworkCount : kMaxNetworkCount;
			Warning("game_ragdoll_manager: MaxRagdollCount %d does not fit its network field: clamped to %d\n",
				m_iMaxRagdollCount, clamped);
			m_iMaxRagdollCount = clamped;
		}
	}
	return handled;
}

int CRagdollManager::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CRagdollManager::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// With the default of -1 the console variable goes on deciding. If a level has several
	// managers, the last to activate wins.
	s_RagdollLRU.SetMaxRagdollCount(m_iMaxRagdollCount);
}

void CRagdollManager::StoreMaxRagdollCount(int count)
{
	// An input that repeats the current count marks no change, so it causes no network update.
	if (count != m_iMaxRagdollCount)
		NoteNetworkVarChanged(&m_iMaxRagdollCount);
	m_iMaxRagdollCount = count;
}

void CRagdollManager::InputSetMaxRagdollCount(inputdata_t &data)
{
	const int count = data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0;
	StoreMaxRagdollCount(count);
	s_RagdollLRU.SetMaxRagdollCount(count);
}
