// C_InfoLightingRelative: a point entity that lets a model be lit as if it
// stood elsewhere: the model's lighting is offset by this entity's placement
// relative to its landmark ("DT_InfoLightingRelative").
#pragma once

#include "client/core/entity/baseentity.h"

class C_InfoLightingRelative : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_InfoLightingRelative"; }
	const char *GetNetworkClassName() override { return "C_InfoLightingRelative"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// This entity's transform times the inverse of its landmark's; the
	// identity when the landmark is gone.
	void GetLightingOffsetMatrix(Matrix3x4 &offset);

	CBaseHandle m_hLightingLandmark;
};
