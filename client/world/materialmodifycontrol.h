// C_MaterialModifyControl ("CMaterialModifyControl", table
// "DT_MaterialModifyControl"): an invisible entity the server parents to
// another to change how that entity's materials look. It only carries the
// settings; the proxies a material names do the work when the parent is
// drawn, applying every control among the parent's children in child order:
// - "MaterialModify": mode 1 sets a variable of the control's material from
//   text (only on that material, never from empty text); mode 3 moves a float
//   variable of the drawn material from the start value to the end value
//   (both truncated to integers) over the transition time, restarting at
//   every new command; mode 2 does nothing here (this proxy reads no
//   animation keys, so it has no frame variables: frame animation is the
//   "MaterialModifyAnimated" proxy's).
// - "MaterialModifyAnimated": plays the whole animated texture (the
//   animation keys' rate and wrap) until a control hands it a frame range,
//   rate and wrap with a new command, then plays that range from then on.
// The server signals a new command by toggling m_bNewAnimCommandsSemaphore.
#pragma once

#include "client/animation/animatedtextureproxy.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/entity/materialmodifycontrol_shared.h"

class IMaterial;

class C_MaterialModifyControl : public C_BaseEntity
{
public:
	typedef C_BaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "C_MaterialModifyControl"; }
	const char *GetNetworkClassName() override { return "C_MaterialModifyControl"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// The class record every control answers (GetNetworkClass).
	static CClientClassRecord *NetworkClass();

	void BeforeDataChange(int updateType) override;
	void OnDataChanged(int updateType) override;
	bool WantsToBeDrawn() override { return false; }

	// Whether a new command waits, and its consumption by a proxy.
	bool HasNewAnimationCommands() const { return m_bHasNewAnimationCommands; }
	void ClearAnimationCommands() { m_bHasNewAnimationCommands = false; }
	IMaterial *GetMaterial() const { return m_pMaterial; }

	char m_szMaterialName[MATERIAL_MODIFY_STRING_SIZE] = {};
	char m_szMaterialVar[MATERIAL_MODIFY_STRING_SIZE] = {};
	char m_szMaterialVarValue[MATERIAL_MODIFY_STRING_SIZE] = {};
	int m_iFrameStart = 0;
	int m_iFrameEnd = 0;
	bool m_bWrap = false;
	float m_flFramerate = 0.0f;
	bool m_bNewAnimCommandsSemaphore = false;
	float m_flFloatLerpStartValue = 0.0f;
	float m_flFloatLerpEndValue = 0.0f;
	float m_flFloatLerpTransitionTime = 0.0f;
	bool m_bFloatLerpWrap = false;
	int m_nModifyMode = 0;

	IMaterial *m_pMaterial = nullptr;
	bool m_bHasNewAnimationCommands = false;
	bool m_bOldAnimCommandsSemaphore = false;
	float m_flAnimationStartTime = 0.0f;
};

// The frame-range animation both proxies share.
class CMaterialModifyAnimatedProxy : public CBaseAnimatedTextureProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;
	// The drawn entity's animation start time; 0 without one.
	float AnimationStartTime(void *boundObject) override;
	// Tells the drawn entity that the animation wrapped.
	void AnimationWrapped(void *boundObject) override;

	IMaterial *m_pMaterial = nullptr;
	int m_iFrameStart = -1;
	int m_iFrameEnd = -1;
	bool m_bReachedEnd = false;
	float m_flStartTime = 0.0f;
	bool m_bCustomWrap = false;
	float m_flCustomFramerate = 0.0f;

protected:
	// Takes a control's range, rate and wrap when it has a new command.
	void TakeCommand(C_MaterialModifyControl *control);
	// One bind's frame for the current range (entity: the drawn one, found
	// from the bound object once a bind).
	void AnimateFrames(void *boundObject, C_BaseEntity *entity);
	static float StartTimeOf(C_BaseEntity *entity);
};

class CMaterialModifyProxy : public CMaterialModifyAnimatedProxy
{
public:
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBind(void *boundObject) override;

	int m_flStartValue = -1;
	int m_flEndValue = -1;
	float m_flTransitionTime = 0.0f;
	float m_flLerpStartTime = 0.0f;
	IMaterialVar *m_pMaterialVar = nullptr;

private:
	void SetVariable(C_MaterialModifyControl *control);
	void FloatLerp(C_MaterialModifyControl *control);
	// The drawn material's variable of that name; null when it has none.
	IMaterialVar *LerpVariable(const char *name);
	IMaterialVar *m_pLerpVariable = nullptr;
	char m_szLerpVariableName[MATERIAL_MODIFY_STRING_SIZE] = {};
};
