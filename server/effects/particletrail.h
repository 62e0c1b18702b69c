// A trail of particles of one material that follows an entity
// ("env_particle_trail", CEntityParticleTrail), described to the clients by
// an EntityParticleTrailInfo_t. Code asks for a trail with AttachTrail and
// lets go with DetachTrail; owners asking for the same material on the same
// entity share one trail, which counts them. When the last owner lets go, or
// the followed entity is deleted, the trail retires: it stops following and
// removes itself after its particle lifetime, so the last particles die out.
// A client that receives a trail also receives its constraint entity.
#pragma once

#include "game_shared/save/datadesc.h"
#include "server/effects/baseparticleentity.h"

class CEntityParticleTrail;

// The trail's description. Map keys "ParticleTrailMaterial",
// "ParticleTrailLifetime" (seconds a particle lives), "ParticleTrailStartSize"
// and "ParticleTrailEndSize" (units), accepted by any entity that embeds the
// record in its own description. Sent as "DT_EntityParticleTrailInfo" (the
// three floats raw; the material travels as the trail's material index).
class EntityParticleTrailInfo_t
{
public:
	DECLARE_DATADESC_MAP()

	virtual const char *GetClassName() const { return "EntityParticleTrailInfo_t"; }
	// Change notices: nothing in a standalone record; inside a trail they
	// report one field of the trail or its whole network state.
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~EntityParticleTrailInfo_t() = default;

	// Each setter reports a change only when the value differs.
	void SetLifetime(float seconds);
	void SetStartSize(float size);
	void SetEndSize(float size);

	string_t m_strMaterialName = nullptr;
	float m_flLifetime = 4.0f;
	float m_flStartSize = 2.0f;
	float m_flEndSize = 3.0f;
};

// The record as a trail holds it: its notices go to the trail.
class CTrailInfoInEntity : public EntityParticleTrailInfo_t
{
public:
	void NetworkStateChanged(void *field) override;
	void NetworkStateChanged() override;
};

class CEntityParticleTrail : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEntityParticleTrail"; }
	const char *GetNetworkClassName() override { return "CEntityParticleTrail"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override {}
	void PrepareForRemoval() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	// Event 1 (the followed entity is being deleted) retires the trail.
	void OnSystemEvent(CBaseEntity *watched, int eventType, void *params) override;

	// The target's trail of the description's material (an existing one
	// gains a user, a retiring one found among the target's children is
	// taken back), or a new one with one user; none when none can be made.
	static CEntityParticleTrail *AttachTrail(CBaseEntity *target, const EntityParticleTrailInfo_t &info,
		CBaseEntity *constraint);
	// Every trail of the target with the description's material loses a
	// user; one left without users retires.
	static void DetachTrail(CBaseEntity *target, const EntityParticleTrailInfo_t &info);

	void AddUser();
	void ReleaseUser();
	void AttachTo(CBaseEntity *target);
	void Retire();

	int32 m_iMaterialName = 0;
	CTrailInfoInEntity m_Info;
	CHandle<CBaseEntity> m_hConstraintEntity;
	int m_nRefCount = 0;  // not saved
};

DECLARE_SEND_TABLE(DT_EntityParticleTrailInfo)
DECLARE_SEND_TABLE(DT_EntityParticleTrail)
