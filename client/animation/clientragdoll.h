// Client ragdolls: the stored ragdoll pose a model blends back out of, the
// client-only ragdoll entity C_ClientRagdoll (fading out when retired, then
// released by its next think) and the retirement list that fades the oldest
// client ragdolls beyond the limit.
#pragma once

#include "client/animation/baseanimating.h"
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
	C_ClientRagdoll();
	~C_ClientRagdoll() override;
	C_ClientRagdoll(const C_ClientRagdoll &) = delete;
	C_ClientRagdoll &operator=(const C_ClientRagdoll &) = delete;

	const char *GetDeclaredClassName() override { return "C_ClientRagdoll"; }
	// Releases a ragdoll marked for release; fades one that is fading
	// ("g_ragdoll_fadespeed" alpha units a second, "g_ragdoll_lvfadespeed" in
	// low violence), marking it for release when the alpha reaches 0.
	void RunClientThink() override;
	// Retirement: starts fading and thinks every frame.
	void SUB_Remove();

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
};

// The client's retirement list: ragdolls in the order they were last
// touched; beyond the limit the oldest are faded out (C_ClientRagdoll::SUB_Remove).
class CRagdollLRURetirement
{
public:
	// Moves the ragdoll to the newest end.
	void TouchRagdoll(C_ClientRagdoll *ragdoll, bool important);
	void RemoveRagdoll(C_ClientRagdoll *ragdoll);
	// Fades the oldest ragdolls until at most the limit remain.
	void RetireOverflow();
	// -1 lets "g_ragdoll_maxcount" decide.
	void SetMaxRagdollCount(int count) { m_iMaxRagdolls = count; }
	int CurrentLimit() const;
	int Count() const { return m_LRU.Count(); }
	// Low-violence mode fades ragdolls at "g_ragdoll_lvfadespeed".
	void SetLowViolence(bool on) { m_bLowViolence = on; }
	bool IsLowViolence() const { return m_bLowViolence; }

private:
	bool m_bLowViolence = false;
	CUtlVector<C_ClientRagdoll *> m_LRU; // oldest first
	int m_iMaxRagdolls = -1;
};

CRagdollLRURetirement &ClientRagdollLRU();
