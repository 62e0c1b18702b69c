// CBaseParticleEntity: the server half of an effect whose particles the
// clients simulate and draw ("CBaseParticleEntity", table
// "DT_BaseParticleEntity", the entity table alone). Not drawn: sent to no
// client; in the 3-D sky box: to every client; else to the clients that may
// see it. Every scheduled main think removes it, so scheduling a think is
// how its lifetime ends.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

class CBaseParticleEntity : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CBaseParticleEntity"; }
	const char *GetNetworkClassName() override { return "CBaseParticleEntity"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;
	void RunThink() override { RemoveMe(); }

	// Rides on the entity (bone-merged, at its origin); none stops riding.
	void AttachAndFollow(CBaseEntity *followed);
	// Removes the entity the given seconds from now; -1 never (cancelling a
	// removal already due).
	void ScheduleRemoval(float seconds);
};

DECLARE_SEND_TABLE(DT_BaseParticleEntity)
