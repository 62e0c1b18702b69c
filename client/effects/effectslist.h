// The client-side effect list: short-lived, self-drawing effects that are no
// entities (lines, quads, cubes). Effect code queues an entry at any time;
// each effects pass of the view draws every entry once and deletes those
// that report they are finished. A fixed table of 256 entries: a full list
// refuses an entry with the developer warning "No room for effect %s\n" and
// deletes the refused entry (the caller handed it over). Removal moves the
// last entry into the hole; the draw pass walks from the end so that moved
// entries are never drawn twice. Main client thread only.
//
// Also here: the flag that says whether effects may be made now, and the
// bullet near-miss sound with its rate limiter (CBulletWhizTimer).
#pragma once

#include "client/core/clienteffectprecache.h"
#include "tier1/vector.h"

class CClientSideEffect
{
public:
	// The name is kept, not copied.
	explicit CClientSideEffect(const char *name) : m_pszName(name), m_bActive(true) {}
	virtual ~CClientSideEffect() = default;
	CClientSideEffect(const CClientSideEffect &) = delete;
	CClientSideEffect &operator=(const CClientSideEffect &) = delete;

	// Advances by the frame time and draws.
	virtual void RenderFrame(double frameTime) = 0;
	virtual const char *GetEffectName() { return m_pszName; }
	virtual bool IsStillActive() { return m_bActive; }
	// Called by the list just before it deletes the entry.
	virtual void ReleaseEffect() { m_bActive = false; }

protected:
	const char *m_pszName;
	bool m_bActive;
};

class IEffectsList
{
public:
	virtual ~IEffectsList() = default;
	// Takes the entry (null: nothing).
	virtual void QueueEffect(CClientSideEffect *effect) = 0;
	virtual void DrawEffects(double frameTime) = 0;
	virtual void ClearEffects() = 0;
};

class CEffectsList final : public IEffectsList
{
public:
	static constexpr int MAX_EFFECTS = 256;

	CEffectsList() = default;
	// Library unload leaves the entries alone.
	~CEffectsList() override = default;

	void QueueEffect(CClientSideEffect *effect) override;
	void DrawEffects(double frameTime) override;
	void ClearEffects() override;
	// Releases and deletes the entry at the index; the last one takes its
	// slot.
	void RemoveEffectAt(int index);
	int Count() const { return m_nEffects; }
	// The entry at the index (null outside 0..Count() - 1).
	CClientSideEffect *EffectAt(int index) const
	{
		return index >= 0 && index < m_nEffects ? m_pEffects[index] : nullptr;
	}

private:
	int m_nEffects = 0;
	CClientSideEffect *m_pEffects[MAX_EFFECTS] = {};
};

// The client's one list.
extern IEffectsList *clienteffects;

// Set at each frame's start, cleared after each effects pass.
void SetEffectCreationAllowed(bool allowed);
bool IsEffectCreationAllowed();

// Another shooter's bullet from start to end at `speed` units a second: a
// travelling "effects/spark" line of 64..128 units (nothing below 256
// units), whose tail reaches the end as it dies; with `whiz`, the near-miss
// sound of kind 1 at any distance.
void FX_Tracer(const Vector &start, const Vector &end, int speed, bool whiz);
// The local player's own bullet: a static "effects/spark" line named
// "Tracer" lasting 0.01 s, starting 16 units behind to 72 ahead of the start
// and covering 0.1..0.6 of the way (nothing below 256 units); no sound.
void FX_PlayerTracer(const Vector &start, const Vector &end);

// A near-miss sound of a bullet from start to end for the local player:
// kind 1 "Bullets.DefaultNearmiss" (24 units), 2 "Bullets.GunshipNearmiss"
// and 4 "Bullets.StriderNearmiss" (72), 16 "Underwater.BulletImpact" (48);
// any other kind plays nothing. At most one per 0.1 s (0.3-0.6 s after kind
// 16), client-wide.
void FX_TracerWhizSound(const Vector &start, const Vector &end, int kind);
// The earliest game time of the next near-miss sound (0 at each level's
// load).
float NextBulletWhizTime();

// The tracer materials ("effects/spark", "effects/gunshiptracer",
// "effects/bluespark"), held while a level runs: registered with the
// client-effect precache system at load. A missing material (or the error
// material) is skipped.
class PrecacheEffectsTest final : public CClientEffect
{
public:
	static constexpr int MATERIAL_COUNT = 3;
	static const char *const MATERIAL_NAMES[MATERIAL_COUNT];

	void Cache(bool precache) override;
};
