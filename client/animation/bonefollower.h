// C_BoneFollower: an invisible entity that stands for one physics solid of
// another model ("DT_BoneFollower": the model and the solid's number); it is
// drawn only while "vcollide_wireframe" shows collision models.
#pragma once

#include "client/core/entity/baseentity.h"

class C_BoneFollower : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_BoneFollower"; }
	const char *GetNetworkClassName() override { return "C_BoneFollower"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	bool WantsToBeDrawn() override;
	// The solid's box at the entity's placement, in (0, 255, 255, 0), through
	// the engine's debug overlay; nothing without the model's collision data
	// or that solid. Answers 1.
	int DrawModelNow(int flags) override;

	int m_modelIndex = 0;
	int m_solidIndex = 0;
};
