// The network property every networked server entity embeds: the object the
// engine sees in place of the entity (IServerNetworkable). It ties the entity
// to its edict, keeps the entity's visibility record, answers whether the
// entity is in a client's potentially visible set, and can defer full-change
// notices to a timer so that an entity that changes constantly is sent in
// full only at a fixed interval.
#pragma once

#include "engine/checktransmitinfo.h"
#include "engine/iengineserver.h"
#include "game/iserverentity.h"
#include "server/core/util/timedevent.h"
#include "tier0/platform.h"

class CBaseEntity;

// Edict state flag: the edict holds a full entity.
#define FL_EDICT_FULL 0x004


class CServerNetworkProperty : public IServerNetworkable, public IEventRegisterCallback
{
public:
	CServerNetworkProperty();
	~CServerNetworkProperty() override;
	CServerNetworkProperty(const CServerNetworkProperty &) = delete;
	CServerNetworkProperty &operator=(const CServerNetworkProperty &) = delete;

	// IServerNetworkable
	IHandleEntity *GetHandleObject() const override;
	CServerClassRecord *GetNetworkClass() override;
	int GetEngineFlags() const override;
	// ORs the bits into the owner's engine flags; bits 0x80 or 0x20000
	// re-evaluate the owner's transmit state; bit 0x10000 marks the attached
	// edict's visibility information stale (edict flag 0x80).
	void AddEngineFlags(int flags) override;
	ServerEdict *GetEdictRecord() const override { return m_pEdict; }
	const char *GetClassnameText() override;
	void ReleaseEntity() override;
	int GetAreaNumber() override;
	void *GetNetworkBase() override { return nullptr; }
	CBaseEntity *GetEntityObject() override { return m_pOuter; }
	EntityVisibilityInfo *GetVisibilityInfo() override { return &m_VisibilityInfo; }

	virtual const char *GetPropertyName() { return "CServerNetworkProperty"; }

	// IEventRegisterCallback: sends a pending full change.
	void FireEvent() override;

	void Init(CBaseEntity *outer);
	// With null, asks the engine for an edict at any index. Makes the owner
	// the edict's server object (state flags 4, or 0 without an owner).
	void AttachEdict(ServerEdict *edict = nullptr);
	// Gives the edict back to the engine (clearing its server object and flags).
	void DetachEdict();

	// The edict's index in the engine's edict array, or -1 without an edict.
	// Kept from when the edict was attached: the array never moves, and the
	// transmit selection asks for it for every entity it marks.
	int EntityIndex() const { return m_iEdictIndex; }

	// Rebuilds a stale visibility record (owner's engine flag 0x10000).
	void RefreshVisibility();
	// Whether the entity lies in the visible set (refreshing a stale record
	// first): by head node with a negative cluster count, else by its clusters.
	bool IsInVisibleSet(ServerEdict *recipient, const uint8 *visibleSet, int size);
	// Whether one of the client's networked areas is connected to one of the
	// entity's areas and the entity lies in the client's visible set (on the
	// current record, no refresh).
	bool IsInClientVisibleSet(const CCheckTransmitInfo *info);
	// The visibility record as it stands (no refresh).
	const EntityVisibilityInfo &VisibilityRecord() const { return m_VisibilityInfo; }
	// Whether the current record (no refresh) lies in the visible set: by
	// head node with a negative cluster count, else by its clusters; a
	// cluster outside the set's bits is not in it.
	bool TestVisibleSet(const uint8 *visibleSet, int size)
	{
		if (m_VisibilityInfo.m_nClusterCount < 0)
			return TestHeadNode(visibleSet, size);
		const int count =
			m_VisibilityInfo.m_nClusterCount < MAX_ENTITY_CLUSTERS ? m_VisibilityInfo.m_nClusterCount : MAX_ENTITY_CLUSTERS;
		for (int i = 0; i < count; i++)
		{
			const int cluster = m_VisibilityInfo.m_Clusters[i];
			if (cluster >= 0 && (cluster >> 3) < size && (visibleSet[cluster >> 3] & (1 << (cluster & 7))))
				return true;
		}
		return false;
	}

	// Not 0: full-change notices are deferred and sent every interval; 0:
	// sent at once again.
	void SetUpdateInterval(float seconds);
	// Whether full-change notices are deferred to the timer.
	bool IsStateChangeDeferred() const { return m_Timer.m_bQueued && m_Timer.m_flInterval != 0.0f; }
	bool IsFullChangePending() const { return m_bPendingStateChange; }
	void SetFullChangePending() { m_bPendingStateChange = true; }

	// Every networked field must be sent: the pending flag while changes are
	// deferred, else the edict's flags 0x101 with its change reference's
	// serial cleared.
	void MarkFullyChanged();
	// A networked field at this byte offset of the entity changed: the
	// pending flag while changes are deferred, else the edict notes the offset.
	void NoteFieldChanged(int offset);

private:
	bool TestHeadNode(const uint8 *visibleSet, int size);

	CBaseEntity *m_pOuter;
	ServerEdict *m_pEdict;
	int m_iEdictIndex;
	EntityVisibilityInfo m_VisibilityInfo;
	// Registered with g_NetworkPropertyEventQueue while an interval is set.
	TimedEvent m_Timer;
	bool m_bPendingStateChange;
};
