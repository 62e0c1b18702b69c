#include "client/animation/clientragdoll.h"

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "engine/edict.h"
#include "tier1/convar.h"

namespace
{
ConVar g_ragdoll_fadespeed("g_ragdoll_fadespeed", "600", 0);
ConVar g_ragdoll_lvfadespeed("g_ragdoll_lvfadespeed", "100", 0);
ConVar g_ragdoll_maxcount("g_ragdoll_maxcount", "8", FCVAR_REPLICATED);

CClassMapRegistration<C_ClientRagdoll> s_ClientRagdollFactory("client_ragdoll", "C_ClientRagdoll");

constexpr int kRenderTransTexture = 4;
constexpr float kThinkAlways = -1293.0f;
} // namespace

void BlendFromRagdollPose(RagdollInfo_t &pose, int boneCount, Vector *positions, Quaternion *rotations, float time)
{
	if (!pose.m_bActive)
		return;
	const float elapsed = time - pose.m_flSaveTime;
	if (elapsed > 0.2f)
	{
		pose.m_bActive = false;
		return;
	}
	float w = 5.0f * elapsed;
	w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
	const int count = boneCount < pose.m_nNumBones ? boneCount : pose.m_nNumBones;
	for (int i = 0; i < count && i < RAGDOLL_MAX_STORED_BONES; i++)
	{
		positions[i] = pose.m_rgBonePos[i] + (positions[i] - pose.m_rgBonePos[i]) * w;
		Quaternion blended;
		QuaternionSlerp(pose.m_rgBoneQuaternion[i], rotations[i], w, blended);
		rotations[i] = blended;
	}
}

C_ClientRagdoll::C_ClientRagdoll() = default;

C_ClientRagdoll::~C_ClientRagdoll()
{
	ClientRagdollLRU().RemoveRagdoll(this);
}

void C_ClientRagdoll::RunClientThink()
{
	if (m_bReleaseRagdoll)
	{
		ReleaseObject();
		return;
	}
	if (!m_bFadingOut)
		return;
	const int speed = ClientRagdollLRU().IsLowViolence() ? g_ragdoll_lvfadespeed.GetInt() : g_ragdoll_fadespeed.GetInt();
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	m_nRenderMode = kRenderTransTexture;
	float alpha = static_cast<float>(m_clrRender >> 24) - static_cast<float>(speed) * frameTime;
	const int value = alpha > 0.0f ? static_cast<int>(alpha) : 0;
	m_clrRender = (m_clrRender & 0x00FFFFFFu) | (static_cast<uint32>(value > 255 ? 255 : value) << 24);
	if (value == 0)
		m_bReleaseRagdoll = true;
}

void C_ClientRagdoll::SUB_Remove()
{
	m_bFadingOut = true;
	ScheduleClientThink(kThinkAlways);
}

void CRagdollLRURetirement::TouchRagdoll(C_ClientRagdoll *ragdoll, bool important)
{
	if (!ragdoll)
		return;
	m_LRU.FindAndRemove(ragdoll);
	m_LRU.AddToTail(ragdoll);
}

void CRagdollLRURetirement::RemoveRagdoll(C_ClientRagdoll *ragdoll)
{
	m_LRU.FindAndRemove(ragdoll);
}

int CRagdollLRURetirement::CurrentLimit() const
{
	return m_iMaxRagdolls >= 0 ? m_iMaxRagdolls : g_ragdoll_maxcount.GetInt();
}

void CRagdollLRURetirement::RetireOverflow()
{
	const int limit = CurrentLimit() < 0 ? 0 : CurrentLimit();
	while (m_LRU.Count() > limit)
	{
		C_ClientRagdoll *oldest = m_LRU[0];
		m_LRU.Remove(0);
		oldest->SUB_Remove();
	}
}

CRagdollLRURetirement &ClientRagdollLRU()
{
	static CRagdollLRURetirement s_LRU;
	return s_LRU;
}
