// Client ragdolls: the stored ragdoll pose a model blends back out of, the
// client-only ragdoll entity C_ClientRagdoll (fading out when retired, then
// released by its next think) and the retirement list that fades the oldest
// client ragdolls beyond the limit.
#pragma once

#include "client/animation/baseanimating.h"
#include "game_shared/core/gamesystem.h"
#include "tier1/convar.h"
#include "tier1/quaternion.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#define RAGDOLL_MAX_STORED_BONES 128

// A ragdoll's last pose, each bone relative to its parent.
struct RagdollInfo_t
{
	bool m_bActive;
	float m_flSaveTime;
	int m_nNumBones;
	Vector m_rgBonePos[RAGDOLL_MAX_STORED_BONES];
	Quaternion m_rgBoneQuaternion[RAGDOLL_MAX_STORED_BONES];
};

// The last step of bone setup: within 0.2 s of storing, the animated pose of
// boneCount bones starts from the stored one and reaches the animation at
// 0.2 s (w = 5 x elapsed); later the stored pose is dropped. Nothing for an
// inactive pose.
void BlendFromRagdollPose(RagdollInfo_t &pose, int boneCount, Vector *positions, Quaternion *rotations, float time);

class C_ClientRagdoll : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	DECLARE_DATADESC()
	DECLARE_PREDICTION_DESC()

	// The class map's factory makes one with an empty ragdoll object (a
	// restore fills it); SpawnClientRagdoll makes one without.
	explicit C_ClientRagdoll(bool withRagdoll = true);
	~C_ClientRagdoll() override;
	C_ClientRagdoll(const C_ClientRagdoll &) = delete;
	C_ClientRagdoll &operator=(const C_ClientRagdoll &) = delete;

	const char *GetDeclaredClassName() override { return "C_ClientRagdoll"; }
	bool IsClientRagdoll() const override { return true; }
	// A saved game keeps the ragdoll's physics objects whole.
	bool WantsPhysicsSaved() const override { return true; }
	// Saved games keep client ragdolls.
	int GetCapabilityFlags() const override { return BaseClass::GetCapabilityFlags() | FCAP_SAVE_NON_NETWORKABLE; }
	// After a restore: the ragdoll is rebuilt from its saved elements (one
	// without elements is released at its next think), joins the leaf system,
	// the retirement and this tick's ragdolls, and the entity is placed at it.
	void UpdatePartitionEntry() override;
	// Releases a ragdoll marked for release; animates the joint friction;
	// fades one that is fading ("g_ragdoll_fadespeed" alpha units a second,
	// "g_ragdoll_lvfadespeed" in low violence), marking it for release when
	// the alpha reaches 0.
	void RunClientThink() override;
	// Retirement: starts fading and thinks every frame.
	void SUB_Remove() override;
	// A hit pushes the ragdoll's physics object: a blast (damage type 64) at
	// its centre with 500 x the ray, anything else at the hit point with a
	// force of 4000 along it.
	void ApplyImpactTrace(CTraceResult *trace, int damageType, const char *customImpactName) override;
	// A ragdoll's face shows no expression.
	void BuildFlexWeights(int flexCount, float *weights) override;
	IVisibilityNotifier *GetVisibilityNotifier() override { return &m_VisibilityNotifier; }
	// Releases an effect entity on the ragdoll with it.
	void ReleaseObject() override;

	bool m_bFadeOut = false;
	bool m_bImportant = false;
	float m_flEffectTime = 0.0f;
	int m_iCurrentFriction = 0;
	int m_iMinFriction = 0;
	int m_iMaxFriction = 0;
	float m_flFrictionModTime = 0.0f;
	float m_flFrictionTime = 0.0f;
	int m_iFrictionAnimState = -1;
	bool m_bReleaseRagdoll = false;
	bool m_bFadingOut = false;
	float m_flScaleEnd[10] = {};
	float m_flScaleTimeStart[10] = {};
	float m_flScaleTimeEnd[10] = {};

private:
	// Entering the visible set brings the shadow back; leaving drops it.
	class CVisibilityNotifier : public IVisibilityNotifier
	{
	public:
		explicit CVisibilityNotifier(C_ClientRagdoll *owner) : m_pOwner(owner) {}
		void VisibilityChanged(bool inVisibleSet) override;

	private:
		C_ClientRagdoll *m_pOwner;
	};
	void AnimateFriction();
	CVisibilityNotifier m_VisibilityNotifier{this};
};

// The client's ragdoll retirement: every client ragdoll in one of two lists,
// oldest first. Beyond "g_ragdoll_important_maxcount" an important one
// removes the oldest important at once (a stale oldest entry is freed as
// well); each frame the normal list is
// brought to its limit (the maximum, or "g_ragdoll_maxcount"; 0 in reduced
// violence): first at most one ragdoll that may go now, else every oldest
// one without a flame or dissolve effect.
class CRagdollLRURetirement : public CAutoGameSystemPerFrame
{
public:
	explicit CRagdollLRURetirement(const char *name) : CAutoGameSystemPerFrame(name) {}

	// The maximum back to -1 and both lists emptied.
	void OnLevelLoadBeforeEntities() override;
	void FrameUpdate(float frameTime) override { RetireExcess(); }
	// The same update outside the frame loop (no frame time is needed).
	void UpdateWithoutFrameTime() { RetireExcess(); }
	void AddOrRefreshRagdoll(C_ClientRagdoll *ragdoll, bool important);
	void RetireExcess();
	// In reduced violence always; never with an effect on it; otherwise when
	// its box is outside the view's potentially visible area or culled by
	// the view ("g_debug_ragdoll_removal" draws each such decision for 5 s).
	bool ShouldRetireRagdollNow(C_ClientRagdoll *ragdoll);
	// -1 lets "g_ragdoll_maxcount" decide.
	void SetMaxRagdollCount(int count) { m_iMaxRagdolls = count; }
	int CurrentLimit() const;
	int Count() const { return m_LRU.Count(); }
	int ImportantCount() const { return m_LRUImportant.Count(); }
	int SimulatingCount() const { return m_iSimulatingRagdollCount; }
	int RagdollCount() const { return m_iRagdollCount; }
	// Reduced-violence mode removes ragdolls at once.
	void SetLowViolence(bool on) { m_bLowViolence = on; }
	bool IsLowViolence() const { return m_bLowViolence; }

private:
	CUtlVector<CBaseHandle> m_LRU;          // oldest first
	CUtlVector<CBaseHandle> m_LRUImportant; // oldest first
	int m_iMaxRagdolls = -1;
	int m_iSimulatingRagdollCount = 0;
	int m_iRagdollCount = 0;
	bool m_bLowViolence = false;
};

CRagdollLRURetirement &ClientRagdollLRU();

// Reduced violence for the level (before its entities arrive): on unless
// every blood and gib setting is on, but off for the maps whose story needs
// their ragdolls ("ep1_citadel_02", "ep1_citadel_02b" and "ep1_citadel_03"
// with "zu2_episodic", else "d3_citadel_03", "d3_citadel_04",
// "d3_citadel_05" and "d3_breen_01"; names in any case).
void UpdateReducedViolenceForMap(const char *mapName);
extern ConVar zu2_episodic;
