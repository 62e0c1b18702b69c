// Developer test entities, made by the Test_* console commands (all cheats)
// or by classname; no normal map places them.
//
//   handle_test (CHandleTest)       networks a handle to a handle_dummy and
//                                   a flag; while the flag is on it also
//                                   sends the dummy, so the client sees the
//                                   handle resolve or not ("Test_EHandle").
//   handle_dummy (CHandleDummy)     the entity the handle names.
//   test_proxytoggle                networks m_WithProxy inside a sub-table
//   (CTest_ProxyToggle_Networkable) that a proxy withholds from every client
//                                   while the switch
//                                   "Test_ProxyToggle_EnableProxy" is 0.
//   test_traceline (CTestTraceline) keeps spinning while "traceline_spin" is
//                                   non-zero.
//
// Missing arguments are reported through tier0's Error from the server's own
// console; a client's command (a typo while cheats are on) gets the text
// printed to that client and changes nothing, so a client cannot stop the
// server.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"

class CHandleTest : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CHandleTest"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CHandleTest"; }
	// Sent to every client, through its own marking (the full check).
	int RecomputeTransmitState() override;
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	// Marks itself and, while m_bSendHandle is on, the entity of the handle.
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;

	CHandle<CBaseEntity> m_Handle;
	bool m_bSendHandle = false;
};

class CHandleDummy : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	const char *GetDeclaredClassName() override { return "CHandleDummy"; }
};

class CTest_ProxyToggle_Networkable : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	CTest_ProxyToggle_Networkable();
	~CTest_ProxyToggle_Networkable() override;

	const char *GetDeclaredClassName() override { return "CTest_ProxyToggle_Networkable"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CTest_ProxyToggle_Networkable"; }
	int RecomputeTransmitState() override;
	// Stores and reports a change only when the value differs.
	void SetWithProxy(int value);

	int32 m_WithProxy = 1241;
};

class CTestTraceline : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTestTraceline"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CTestTraceline"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	void Spin();
};

// The proxy switch (1 at start: the sub-table is sent).
int TestProxyToggleSwitch();
// The most recently created proxy-toggle entity, none after its removal.
CTest_ProxyToggle_Networkable *TestProxyToggleEntity();

// A random point in the world's bounds (the zero vector without a world),
// and putting an entity there when a one-slot server has a player.
Vector RandomWorldPoint();
void MoveToRandomWorldPoint(CBaseEntity *entity);

// The random-entity spawner's creators: each returns a new entity or none.
typedef CBaseEntity *(*RandomEntityCreatorFn)();
// Adds a creator at load; "Test_InitRandomEntitySpawner" copies the list.
void RegisterRandomEntityCreator(RandomEntityCreatorFn creator);
