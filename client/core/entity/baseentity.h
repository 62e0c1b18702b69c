// C_BaseEntity: every client entity, networked or client-only. What is here
// is what the client entity list relies on (its handle, its faces, its
// capability flags); the entity's data model, lifetime and network updates
// come with the entity base itself, which derives the remaining operations.
#pragma once

#include "game/icliententity.h"

// Capability flag of client entities that a saved game keeps although the
// server does not send them (client ragdolls).
#define FCAP_SAVE_NON_NETWORKABLE 0x00000400

class C_BaseEntity : public IClientEntity
{
public:
	C_BaseEntity() = default;
	C_BaseEntity(const C_BaseEntity &) = delete;
	C_BaseEntity &operator=(const C_BaseEntity &) = delete;

	// IHandleEntity: the entity list sets the handle.
	void SetEntityHandle(const CBaseHandle &handle) override { m_RefEHandle = handle; }
	const CBaseHandle &GetEntityHandle() const override { return m_RefEHandle; }

	// IClientUnknown: an entity is all of its faces.
	IClientNetworkable *GetNetworkObject() override { return this; }
	IClientRenderable *GetRenderObject() override { return this; }
	IClientEntity *GetClientEntityObject() override { return this; }
	C_BaseEntity *GetEntityObject() override { return this; }
	IClientThinkable *GetThinkObject() override { return this; }

	// Destroys the entity (its networkable and thinkable faces both release
	// it this way).
	void ReleaseObject() override = 0;

	// FCAP_ bits.
	virtual int GetCapabilityFlags() const { return 0; }

protected:
	CBaseHandle m_RefEHandle;
};
