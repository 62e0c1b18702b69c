// C_BaseTempEntity: the base of every temp-entity receiver. A temp entity is
// a one-shot networked event: it has a network class and a receive table
// but no entity index, no lifetime and no place in the client entity list.
// Each receiver class has one static object; its class record carries no
// create function and an event-create function that answers that object's
// networkable. The engine writes the received properties into the object
// (GetNetworkDataBase) and calls PostDataUpdate, which plays the effect at
// once. Every receiver object links itself at the head of the class list
// when it is built (so the list runs from the last built to the first).
//
// Declaring a receiver (one static object, its record and table):
//
//	class C_TEThing : public C_BaseTempEntity { ... PostDataUpdate ... };
//	C_TEThing g_TEThing;  // fills the table in its constructor or earlier
//	IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEThing, "CTEThing", g_TEThing, &table)
//
// Engine main client thread only.
#pragma once

#include "game/icliententity.h"
#include "tier1/vector.h"

class CClientClassRecord;
class KeyValues;
struct ReceivePropTable;

class C_BaseTempEntity : public IClientUnknown, public IClientNetworkable
{
public:
	C_BaseTempEntity();
	// Leaves the class list (a deleted dynamic temp entity must not stay on
	// it for the next precache walk).
	~C_BaseTempEntity() override;
	C_BaseTempEntity(const C_BaseTempEntity &) = delete;
	C_BaseTempEntity &operator=(const C_BaseTempEntity &) = delete;

	// IHandleEntity: a temp entity has no entity handle; setting one does
	// nothing and the handle it answers is always invalid.
	void SetEntityHandle(const CBaseHandle &) override {}
	const CBaseHandle &GetEntityHandle() const override;

	// IClientUnknown: only the networkable face.
	ICollideable *GetCollisionObject() override { return nullptr; }
	IClientNetworkable *GetNetworkObject() override { return this; }
	IClientRenderable *GetRenderObject() override { return nullptr; }
	IClientEntity *GetClientEntityObject() override { return nullptr; }
	C_BaseEntity *GetEntityObject() override { return nullptr; }
	IClientThinkable *GetThinkObject() override { return nullptr; }

	virtual const char *GetDeclaredClassName() { return "C_BaseTempEntity"; }
	virtual int NetworkClassDeclared() { return 0; }
	virtual const char *GetNetworkClassName() { return "C_BaseTempEntity"; }
	// A hook no receiver overrides.
	virtual void OnNetworkHook(int) {}
	// Pushes the object at the head of the dynamic list; true.
	virtual bool JoinDynamicList(int entityIndex, int serialNumber);
	virtual void PrecacheAssets() {}
	// A dynamic temp entity that answers true is deleted by the prune pass.
	virtual bool ReadyForRemoval() { return false; }
	virtual bool AcceptsProjectedTextures(int) { return false; }

	// IClientNetworkable: nothing happens in the base; the receivers play
	// their effect in PostDataUpdate.
	IClientUnknown *GetUnknownObject() override { return this; }
	void ReleaseObject() override {}
	CClientClassRecord *GetNetworkClass() override;
	// "DT_BaseTempEntity": no properties.
	static ReceivePropTable *GetReceiveTable();
	void NotifyTransmitState(int) override {}
	void BeforeDataChange(int) override {}
	void OnDataChanged(int) override {}
	void BeforeDataUpdate(int) override {}
	void PostDataUpdate(int) override {}
	bool IsDormantNow() override { return false; }
	int GetEntityIndex() const override { return 0; }
	void ReceiveEntityMessage(int, CBitReader &) override {}
	// The receive tables write the received fields into the object itself.
	void *GetNetworkDataBase() override { return this; }

	// The class list, from the last receiver built to the first.
	static C_BaseTempEntity *GetClassList();
	C_BaseTempEntity *GetNextClass() const { return m_pNextClass; }
	// Precaches every receiver (library start-up).
	static void PrecacheAllTempEntities();

	// The dynamic list, newest first.
	static C_BaseTempEntity *GetDynamicList();
	C_BaseTempEntity *GetNextDynamic() const { return m_pNextDynamic; }
	// Deletes every dynamic temp entity (level start, library shutdown).
	static void ClearDynamicList();
	// Deletes the dynamic temp entities ready for removal and relinks the
	// others (their order is not kept). Once a frame.
	static void PruneDynamicList();
	// The create function of "CBaseTempEntity": a new object on the dynamic
	// list; null when it cannot be allocated.
	static IClientNetworkable *CreateDynamic(int entityIndex, int serialNumber);

private:
	C_BaseTempEntity *m_pNextClass;
	C_BaseTempEntity *m_pNextDynamic = nullptr;
};

// The record a played temp entity posts to the tools while they record: a
// "TempEntity" tree with "te" (the kind code), "name" and "time" (the current
// time) written; the caller adds the kind's own keys and posts it. None
// while the tools do not record.
KeyValues *BeginTempEntityRecord(int kind, const char *name);
// Posts the record with no tool handle and destroys it; nothing for none.
void PostTempEntityRecord(KeyValues *record);
// Writes a vector as three float keys "<prefix>x", "<prefix>y", "<prefix>z".
void WriteTempEntityVector(KeyValues *record, const char *prefix, const Vector &value);

// A receiver's class record: no create function, an event-create function
// that answers the networkable of the class's one static object; the class
// answers that record and its own names.
#define IMPLEMENT_CLIENT_TEMP_ENTITY(className, networkName, instance, table)                                   \
	namespace                                                                                                 \
	{                                                                                                         \
	IClientNetworkable *className##_CreateEvent() { return static_cast<IClientNetworkable *>(&(instance)); } \
	CClientClassRecord s_##className##_Record(networkName, nullptr, className##_CreateEvent, table);          \
	}                                                                                                         \
	CClientClassRecord *className::GetNetworkClass() { return &s_##className##_Record; }
