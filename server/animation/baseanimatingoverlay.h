// CBaseAnimatingOverlay: an animated entity that plays extra sequences over
// its base sequence, each in one CAnimationLayer: gestures started by
// activity, sequences started by NPC code, the player animation state and
// scenes. Layers have a priority and a draw order, a weight that fades in,
// out and to removal, their own cycle, playback rate and events. They are
// blended into the server's skeleton after the base sequence; the first 15
// are sent to clients ("DT_OverlayVars").
#pragma once

#include "game_shared/animation/animationlayers.h"
#include "server/animation/baseanimating.h"
#include "server/core/save/datadesc.h"
#include "tier1/utlvector.h"

class CBaseAnimatingOverlay;

// Layer flags.
#define ANIM_LAYER_ACTIVE 0x0001
#define ANIM_LAYER_AUTOKILL 0x0002
#define ANIM_LAYER_KILLME 0x0004
#define ANIM_LAYER_DONTRESTORE 0x0008
#define ANIM_LAYER_JUSTCLEARED 0x0020

class CAnimationLayer
{
public:
	DECLARE_DATADESC_MAP()

	// A reset layer without an owner.
	CAnimationLayer();
	virtual ~CAnimationLayer() = default;
	CAnimationLayer(const CAnimationLayer &) = default;
	// Copies every field, the owner included, marking no change.
	CAnimationLayer &operator=(const CAnimationLayer &) = default;

	virtual const char *GetLayerClassName() const { return "CAnimationLayer"; }

	// Inactive with order 15, weight and cycles 0, kill rate 100, playback
	// rate 1, stamped now; looping, blend-in, blend-out and the last event
	// check are kept.
	void Reset(CBaseAnimatingOverlay *owner);
	// Advances the cycle by the interval at the owner's cycle rate of the
	// layer's sequence, wraps or holds it, and applies blend-in and blend-out.
	void AdvanceCycle(float interval, CBaseAnimatingOverlay *owner);
	// Hands the events the cycle passed to the handler.
	void DispatchEvents(CBaseAnimating *handler, CBaseAnimatingOverlay *owner);
	// Weight of an older transition entry at the time.
	float FadeOutWeight(float time) const;

	// Networked stores: a change marks the owner's state changed.
	void StoreSequence(int sequence);
	void StoreCycle(float cycle);
	void StorePrevCycle(float cycle);
	void StoreWeight(float weight);
	void StoreOrder(int order);

	bool IsActive() const { return (m_fFlags & ANIM_LAYER_ACTIVE) != 0; }
	bool IsAutokill() const { return (m_fFlags & ANIM_LAYER_AUTOKILL) != 0; }
	bool IsKillMe() const { return (m_fFlags & ANIM_LAYER_KILLME) != 0; }
	bool IsDontRestore() const { return (m_fFlags & ANIM_LAYER_DONTRESTORE) != 0; }
	bool IsJustCleared() const { return (m_fFlags & ANIM_LAYER_JUSTCLEARED) != 0; }
	void KillMe() { m_fFlags |= ANIM_LAYER_KILLME; }
	void MarkJustCleared() { m_fFlags |= ANIM_LAYER_JUSTCLEARED; }
	void ClearJustCleared() { m_fFlags &= ~ANIM_LAYER_JUSTCLEARED; }
	bool HasBlendIn() const { return m_flBlendIn != 0.0f; }
	bool HasBlendOut() const { return m_flBlendOut != 0.0f; }
	// Active, neither auto-removed nor being removed, untouched for 0.2 s.
	bool IsStale(float now) const;
	void Touch();

	int32 m_fFlags;
	bool m_bSequenceFinished;
	bool m_bLooping;
	int32 m_nSequence;
	float m_flCycle;
	float m_flPrevCycle;
	float m_flWeight;
	float m_flPlaybackRate;
	float m_flBlendIn;
	float m_flBlendOut;
	float m_flKillRate;
	float m_flKillDelay;
	float m_flLayerAnimtime;
	float m_flLayerFadeOuttime;
	int32 m_nActivity;
	int32 m_nPriority;
	int32 m_nOrder;
	float m_flLastEventCheck;
	float m_flLastAccess;
	CBaseAnimatingOverlay *m_pOwnerEntity;
};

class CBaseAnimatingOverlay : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseAnimatingOverlay"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CBaseAnimatingOverlay"; }
	void AfterRestore() override;
	void AdvanceFrame() override;
	void BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int boneMask) override;
	void FireSequenceEvents(CBaseAnimating *handler) override;

	// Starting layers.
	int AllocateLayer(int priority = 0);
	int StartLayerSequence(int sequence, int priority = 0);
	int AddGestureSequence(int sequence, bool autoRemove = true);
	int AddGestureSequenceTimed(int sequence, float duration, bool autoRemove = true);
	int AddGesture(int activity, bool autoRemove = true);
	int AddGestureTimed(int activity, float duration, bool autoRemove = true);
	void RestartGesture(int activity, bool addWhenMissing = true, bool autoRemove = true);
	void SetLayerCount(int count);

	// Finding and removing.
	int FindLayerOfActivity(int activity);
	bool HasLayerOfActivity(int activity) { return FindLayerOfActivity(activity) != -1; }
	void RemoveLayerOverTime(int index, float duration = 0.2f, float delay = 0.0f);
	void RemoveActivityLayer(int activity);
	void RemoveAllLayersOverTime();
	void ClearLayerNow(int index);

	// Changing layers.
	void SetLayerPriority(int index, int priority);
	void SetLayerCycle(int index, float cycle, float previousCycle);
	void SetLayerCurrentCycle(int index, float cycle);
	void SetLayerWeight(int index, float weight);
	void SetLayerPlaybackRate(int index, float rate);
	void SetLayerBlendIn(int index, float fraction);
	void SetLayerBlendOut(int index, float fraction);
	void SetLayerAutoRemove(int index, bool on);
	void SetLayerLooping(int index, bool on);
	void SetLayerNoRestore(int index, bool on);
	void SetLayerDuration(int index, float duration);

	// Reading layers.
	float LayerCycle(int index);
	float LayerWeight(int index);
	int LayerSequence(int index);
	int LayerActivity(int index);
	float LayerDuration(int index);
	bool IsActiveLayerIndex(int index);
	bool HasActiveLayer();
	CAnimationLayer *LayerAtClamped(int index);
	int LayerCount() const { return m_AnimOverlay.Count(); }

	CUtlVector<CAnimationLayer> m_AnimOverlay;

private:
	// The active layer at the index, or null.
	CAnimationLayer *ActiveLayer(int index);
	bool LayerDebugOn() const { return SequenceDebugOn(); }
};

DECLARE_SEND_TABLE(DT_Animationlayer)
DECLARE_SEND_TABLE(DT_OverlayVars)
DECLARE_SEND_TABLE(DT_BaseAnimatingOverlay)
