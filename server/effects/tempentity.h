// Temp entities: one-shot network events. Each kind of temp entity is a
// class over CBaseTempEntity with exactly one static instance (its
// singleton), a network class of its own name and a send table "DT_TE"
// and the kind; code fills the singleton's fields and plays it back to a
// recipient filter through the engine, which encodes the fields through the
// send table during the call (the singleton may be refilled at once). Fields
// keep their last values between sends and carry no change tracking.
//
// Every singleton links itself at the head of one static list at
// construction (so the list runs from the last constructed to the first);
// the world precaches every kind once per level through the list, and the
// temp-entity tester ("te_tester", the "te" command) finds a kind in it by
// name.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "tier1/vector.h"

class CServerClassRecord;
class IRecipientFilter;

class CBaseTempEntity
{
public:
	// Stores the name (static text; none allowed) and links the instance at
	// the head of the list.
	explicit CBaseTempEntity(const char *name);
	CBaseTempEntity(const CBaseTempEntity &) = delete;
	CBaseTempEntity &operator=(const CBaseTempEntity &) = delete;

	virtual const char *GetDeclaredClassName() { return "CBaseTempEntity"; }
	virtual CServerClassRecord *GetNetworkClass();
	virtual const char *GetNetworkClassName() { return "CBaseTempEntity"; }
	virtual int NetworkClassDeclared() { return 0; }
	// Instances are static: the list is never unlinked.
	virtual ~CBaseTempEntity();
	// The tester's hook: prints the name and sends the current fields to
	// every player. Kinds fill test values first.
	virtual void RunTest(const Vector &origin, const QAngle &angles);
	// Plays the instance back to the filter's recipients after the delay.
	virtual void Create(IRecipientFilter &filter, float delay = 0.0f);
	// Loads what the kind needs (nothing in the base).
	virtual void PrecacheAssets() {}

	// The name, or "Unnamed".
	const char *DebugName() const { return m_pszName ? m_pszName : "Unnamed"; }
	CBaseTempEntity *NextInList() const { return m_pNext; }
	static CBaseTempEntity *ListHead() { return s_pTempEntities; }
	// PrecacheAssets on every instance in list order.
	static void PrecacheAll();

private:
	const char *m_pszName;
	CBaseTempEntity *m_pNext;
	static CBaseTempEntity *s_pTempEntities;
};

DECLARE_SEND_TABLE(DT_BaseTempEntity)

// In a kind's class: its declared and network class names and record.
#define DECLARE_TEMP_ENTITY_CLASS(className)                              \
	const char *GetDeclaredClassName() override { return #className; }    \
	CServerClassRecord *GetNetworkClass() override;                       \
	const char *GetNetworkClassName() override { return #className; }

// In its source: the network class record over the send table.
#define IMPLEMENT_TEMP_ENTITY_CLASS(className, tableName) \
	IMPLEMENT_SERVER_CLASS_RECORD(className, tableName)    \
	CServerClassRecord *className::GetNetworkClass() { return &g_##className##_ServerClass; }

// The point most kinds' tests place their effect at: the origin raised by
// the height, then moved the distance along the angles' forward direction
// flattened to the horizontal.
Vector TempEntityTestPoint(const Vector &origin, const QAngle &angles, float height, float distance);
// Where the decal tests place a decal: a line from the test point at height
// 24, distance 50, traced 1024 units further along the flat forward
// direction against solid brushes (nothing when it hits nothing: its end).
Vector TempEntitySurfacePoint(const Vector &origin, const QAngle &angles);

// "te_tester": replays one temp entity once a second until its lifetime ends.
class CTempEntTester : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;

	// Longest name fragment kept, and the longest name compared.
	static constexpr int MAX_FRAGMENT = 64;
	static constexpr int MAX_NAME = 128;

	const char *GetDeclaredClassName() override { return "CTempEntTester"; }
	// Not drawn; finds the first temp entity in the list whose lower-cased
	// name contains the fragment ("Couldn't find temp entity '%s'\n" and
	// removal when none) and thinks at once.
	void SpawnEntity() override;
	// Runs the temp entity's test, again in a second, removed at expiry.
	void RunThink() override;

	// Both texts must be given ("Usage:  te <lifetime> <entname>\n"); the
	// lifetime is clamped to 1 .. 1000 seconds. The tester, or none.
	static CTempEntTester *CreateTester(const Vector &origin, const QAngle &angles, const char *lifetime,
		const char *name);

	CBaseTempEntity *m_pCurrent;
	float m_flLifeTime;             // the game time it expires at
	char m_szClass[MAX_FRAGMENT];   // the lower-cased fragment
};
