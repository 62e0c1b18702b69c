// The networked particle script, C_EnvParticleScript ("CEnvParticleScript",
// table "DT_EnvParticleScript"): an animated model that is never drawn,
// whose sequence's animation events glue sprites to its attachments. Event
// 6002 "<attachment> <sprite material>" makes a sprite on the attachment;
// 6003 "<attachment>" removes every sprite on it. Each frame the sprites
// follow their attachments, their offsets from the entity's origin scaled by
// m_flSequenceScale. A new sequence from the server removes every sprite.
//
// A sprite's size (half its width) is its material's "$spritesize", 100
// without one; the largest seen is the binding's cull radius. Event options
// are read as words of at most 255 characters; an attachment the model lacks
// (the look-up answers below 1) and unreadable options are ignored.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/effects/particleeffect.h"

class C_EnvParticleScript : public C_BaseAnimating, public IParticleEffect
{
public:
	typedef C_BaseAnimating BaseClass;
	// The animation events this class handles.
	static constexpr int kEventCreateSprite = 6002;
	static constexpr int kEventDestroySprites = 6003;
	// A sprite material without "$spritesize" gives sprites this size.
	static constexpr float kDefaultSpriteSize = 100.0f;

	// One sprite: the header, then its attachment (-1: to be removed) and
	// size.
	struct ScriptParticle : ParticleHeader
	{
		int m_iAttachment;
		float m_flSize;
	};

	C_EnvParticleScript() = default;
	~C_EnvParticleScript() override;

	const char *GetDeclaredClassName() override { return "C_EnvParticleScript"; }
	const char *GetNetworkClassName() override { return "C_EnvParticleScript"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void BeforeDataChange(int updateType) override;
	// The creating update attaches the binding to the particle manager; any
	// update with a new sequence removes every sprite.
	void OnDataChanged(int updateType) override;
	void OnAnimEvent(const Vector &origin, const QAngle &angles, int event, const char *options) override;

	// Never drawn as a model; its sprites draw through the binding.
	bool WantsToBeDrawn() override { return true; }
	int DrawModelNow(int flags) override { return 0; }
	int GetBlendAmount() const override { return 0; }

	// IParticleEffect
	bool IsSimulating() const override { return m_bRunParticles; }
	void SetSimulating(bool simulating) override { m_bRunParticles = simulating; }
	void StepParticles(ParticleSimulateCursor *cursor) override;
	void DrawParticles(ParticleRenderCursor *cursor) override;
	const Vector &GetSortPosition() override { return GetAbsoluteOrigin(); }
	const char *GetDebugName() override { return "C_EnvParticleScript"; }

	// A sprite of the material on the attachment.
	void CreateSprite(const char *attachmentName, const char *spriteName);
	// Marks every sprite on the attachment for removal at the next step.
	void DestroySprites(const char *attachmentName);
	// Marks every sprite for removal.
	void DestroyAllSprites();

	float m_flSequenceScale = 1.0f; // networked

	int m_nSequenceBeforeUpdate = -1;
	float m_flLargestSpriteSize = 0.0f;
	bool m_bRunParticles = true;
	CParticleEffectBinding m_ParticleEffect;

private:
	// The attachment's world position, scaled about the origin.
	Vector SpritePosition(int attachment);
};
