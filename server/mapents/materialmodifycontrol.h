// material_modify_control (CMaterialModifyControl): changes one parameter
// of its parent's material on the clients. The server only stores the last
// command and networks it (DT_MaterialModifyControl):
// - "SetMaterialVar" <value>, "SetMaterialVarToCurrentTime": mode 1, the
//   variable "materialVar" of "materialName" takes the text;
// - "StartAnimSequence" "<start> <end> <rate> <loop>": mode 2, an animated
//   texture plays frames start..end (-1: the last) at rate frames a second;
// - "StartFloatLerp" "<start> <end> <seconds> <loop>": mode 3, the
//   variable moves from start to end over the time.
// The last two flip m_bNewAnimCommandsSemaphore so a repeat of the same
// command still restarts on the client. Fewer than four words warn and
// change nothing. The control is sent only to clients that receive its
// parent (never without one) and never crosses a level transition.
#pragma once

#include "game_shared/entity/materialmodifycontrol_shared.h"
#include "server/core/entity/baseentity.h"

class CMaterialModifyControl : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CMaterialModifyControl();

	const char *GetDeclaredClassName() override { return "CMaterialModifyControl"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CMaterialModifyControl"; }
	int DecideTransmit(const CCheckTransmitInfo *info) override;
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int GetCapabilityFlags() override;

	void InputSetMaterialVar(inputdata_t &data);
	void InputSetMaterialVarToCurrentTime(inputdata_t &data);
	void InputStartAnimSequence(inputdata_t &data);
	void InputStartFloatLerp(inputdata_t &data);

	char m_szMaterialName[MATERIAL_MODIFY_STRING_SIZE];
	char m_szMaterialVar[MATERIAL_MODIFY_STRING_SIZE];
	char m_szMaterialVarValue[MATERIAL_MODIFY_STRING_SIZE];
	int32 m_iFrameStart = -1;
	int32 m_iFrameEnd = -1;
	bool m_bWrap = false;
	float m_flFramerate = 0.0f;
	bool m_bNewAnimCommandsSemaphore = false;
	float m_flFloatLerpStartValue = 0.0f;
	float m_flFloatLerpEndValue = 0.0f;
	float m_flFloatLerpTransitionTime = 0.0f;
	int32 m_nModifyMode = MATERIAL_MODIFY_MODE_NONE;

private:
	// Stores a text in one of the three buffers (cut to fit) and tells the
	// network that the state changed: a buffer has no per-field tracking.
	void StoreText(char *buffer, const char *text);
	// The four words of a command input; false (with the warning) when
	// one is missing.
	bool SplitCommand(inputdata_t &data, const char *inputName, const char *syntax, char words[4][MATERIAL_MODIFY_STRING_SIZE]);
};
