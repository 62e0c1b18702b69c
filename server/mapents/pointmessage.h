// point_message (CMessageEntity): a text ("message") drawn as a debug
// overlay at the entity while the single player's eyes are within "radius"
// units of it. "developeronly" draws it only while "developer" is on;
// spawn flag 1 starts it disabled ("Enable"/"Disable"). A list of all
// message entities, filled at level start, is drawn once a frame in the
// server's overlay pass (MessageEntities_Draw).
#pragma once

#include "server/core/entity/pointentity.h"

#define SF_MESSAGE_DISABLED 0x1

class CMessageEntity : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMessageEntity"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void RunThink() override;
	void PrepareForRemoval() override;

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	int32 m_radius = 0;
	string_t m_messageText = nullptr;
	bool m_bDeveloperOnly = false;
	bool m_drawText = false;
	bool m_bEnabled = false;
};

// Draws the text of every enabled message entity whose player is near, for
// one frame; forgets entities that are gone.
void MessageEntities_Draw();
