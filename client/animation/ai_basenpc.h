// C_AI_BaseNPC: the client side of non-player characters ("DT_AI_BaseNPC"):
// whether it moves and avoids, the pose and frame it died in, whether its
// corpse fades and its ragdoll matters, and the speed-modifier area it
// spreads around itself.
#pragma once

#include "client/animation/basecombatcharacter.h"

class C_AI_BaseNPC : public C_BaseCombatCharacter
{
public:
	typedef C_BaseCombatCharacter BaseClass;

	const char *GetDeclaredClassName() override { return "C_AI_BaseNPC"; }
	const char *GetNetworkClassName() override { return "C_AI_BaseNPC"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	bool IsNonPlayerCharacter() const override { return true; }
	// A dead NPC's ragdoll is handed to ragdoll retirement only when its
	// corpse fades; its importance is the server's.
	bool SpareQueryY() override { return m_bFadeCorpse; }
	// What stops it: the monster clip (0x20000) too, unless it lies
	// ragdolled.
	unsigned int GetSolidMask() override { return IsRagdolled() ? 0x0200400Bu : 0x0202400Bu; }
	bool IsImportantRagdoll() override { return m_bImportanRagdoll; }
	// The bones at the time, in the death pose when the server chose one.
	bool SetupBonesAtTimeForced(Matrix3x4 *out, float time) override;
	// The animating entity's update; an active speed modifier thinks every
	// frame.
	void OnDataChanged(int updateType) override;

	bool m_bPerformAvoidance = false;
	bool m_bIsMoving = false;
	bool m_bFadeCorpse = false;
	int m_iDeathPose = 0;
	int m_iDeathFrame = 0;
	int m_iSpeedModRadius = 0;
	int m_iSpeedModSpeed = 0;
	bool m_bSpeedModActive = false;
	bool m_bImportanRagdoll = false;
};
