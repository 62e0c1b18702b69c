// C_BaseParticleEntity: the base of every client entity whose look is a
// particle effect (network class "CBaseParticleEntity", receive table
// "DT_BaseParticleEntity"). It is a client entity and at the same time a
// particle effect: the particle manager simulates and draws it through its
// binding, while the entity itself is never drawn as a model. Derived
// classes supply the particles; the base only keeps the simulating flag,
// sorts by its top move parent's origin and removes itself when its expiry
// think comes.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/effects/particleeffect.h"

class C_BaseParticleEntity : public C_BaseEntity, public IParticleEffect
{
public:
	typedef C_BaseEntity BaseClass;

	C_BaseParticleEntity() = default;
	// While the tools record, a recorded effect posts
	// "ParticleSystem_Destroy" with its "id"; the binding then detaches.
	~C_BaseParticleEntity() override;

	static ReceivePropTable *GetReceiveTable();
	const char *GetDeclaredClassName() override { return "CBaseParticleEntity"; }
	int NetworkClassDeclared() override { return 0; }
	const char *GetNetworkClassName() override { return "C_BaseParticleEntity"; }
	CClientClassRecord *GetNetworkClass() override;
	// "CBaseParticleEntity": no fields of its own, chained to the base's.
	DataDescMap *GetPredictionDescription() override;
	void SetupHookA() override {}
	bool WantsToBeDrawn() override { return false; }
	// The expiry: the entity removes itself (prediction's removal marks
	// first when it is predicted).
	void RunThink() override;

	// IParticleEffect
	bool IsSimulating() const override { return m_bSimulating; }
	void SetSimulating(bool simulating) override { m_bSimulating = simulating; }
	void StepParticles(ParticleSimulateCursor *cursor) override {}
	void DrawParticles(ParticleRenderCursor *cursor) override {}
	// The absolute origin of the top of the move-parent chain.
	const Vector &GetSortPosition() override;

	// -1: never (the think is cleared); else the entity removes itself at
	// the first think at or after the current time plus the seconds.
	void ExpireAfter(float seconds);
	// Follows the entity, bone-merged, at its origin (local position zero).
	void AttachTo(C_BaseEntity *entity);
	// Where a follower stands on the followed entity: at the attachment of
	// that number (above 0) of its renderable, else at its own placement.
	static void FollowAttachmentPlacement(C_BaseEntity *followed, int attachment, Vector &origin, QAngle &angles);

	CParticleEffectBinding m_EffectBinding;
	int m_iToolEffectId = -1;
	bool m_bSimulating = true;
};
