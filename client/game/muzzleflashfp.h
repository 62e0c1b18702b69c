// CZYR_MuzzleflashFP ("muzzleflashfp", also "muzzleflash_fp"): the modelled
// flash at the muzzle of the first-person weapon. A client-only entity owned
// by the game's view model, which points it at its muzzle attachment; each
// shot adds one flash instance (at most five at once, a sixth replaces the
// oldest). Each instance shrinks linearly from its scale and is gone at half
// its lifetime or after its second drawn pass; each pass draws the flash model
// "models/effect/fpmf/fpmf01.mdl" additively at the muzzle, skin 2 through
// the override materials "effects/nmf_01", "_02", "_03" in turn. It is drawn
// with the view model (the translucent view-model group). Engine thread
// only.
#pragma once

#include "client/animation/baseanimating.h"

class CZYR_MuzzleflashFP : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;

	static constexpr int kMaxFlashes = 5;

	struct FlashInstance
	{
		bool m_bActive = false;
		float m_flBaseScale = 0.0f;
		float m_flCurrentScale = 0.0f;
		float m_flStartTime = 0.0f;
		float m_flEndTime = 0.0f;
		int m_nSkin = 0;
		float m_flRotation = 0.0f;
		int m_nDrawCount = 0;
	};

	const char *GetDeclaredClassName() override { return "CZYR_MuzzleflashFP"; }
	const char *GetNetworkClassName() override { return "CZYR_MuzzleflashFP"; }

	// Loads the flash model; with it, an owner and an index of 0 or more the
	// entity becomes a client-only additive flash model at that attachment.
	virtual void InitFlash(C_BaseEntity *owner, int attachmentIndex);
	// Draws each active instance as one pass at the owner's attachment.
	virtual void DrawFlashes();
	// Retires drawn-twice and half-lived instances; shrinks the rest.
	virtual void UpdateFlashes();
	// Takes the first free instance, else the one added first.
	virtual void AddFlash(float baseScale, float rotation, float lifetime, int skin);
	virtual void ClearFlashes();
	virtual void SetAttachmentIndex(int index) { m_nAttachmentIndex = index; }
	virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
	virtual bool IsEnabled() { return m_bEnabled; }

	int ChooseRenderGroup() override;
	// Updates and draws the flashes while enabled; always reports a draw.
	int DrawModelNow(int flags) override;

	const EngineModel *m_pFlashModel = nullptr;
	int m_nAttachmentIndex = 0;
	bool m_bEnabled = false;
	int m_nMaterialCycle = 0;
	FlashInstance m_Flashes[kMaxFlashes];
};

// Makes the flash of a view model ("muzzleflashfp" from the class map), its
// owner, placed at the owner and entered in the leaf system; none (with
// "classname %s used to create wrong class type\n") when the class map
// makes something else.
CZYR_MuzzleflashFP *CreateMuzzleflashFP(C_BaseEntity *owner, int attachmentIndex);
