// The flex cycler ("cycler_flex"): a developer entity that shows a model's
// facial flex controllers. It plays the model's sequences, drives the
// controllers at random or as "flex_expression" says ("+N" a built-in row,
// "1" all, "^" a wave, names to raise, "-" none, "?" list them), blinks,
// glances around or at the player, and speaks numbered sentences
// ("flex_talk"). A hit switches it to the next sequence.
#pragma once

#include "server/animation/baseflex.h"

class ConVar;
extern ConVar flex_expression;
extern ConVar flex_talk;

class CGenericFlexCycler : public CBaseFlex
{
public:
	typedef CBaseFlex BaseClass;
	DECLARE_DATADESC();

	CGenericFlexCycler();

	const char *GetDeclaredClassName() override { return "CGenericFlexCycler"; }
	void SpawnEntity() override;
	int GetCapabilityFlags() override { return BaseClass::GetCapabilityFlags() | 0x10; }
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// A cycler neither decays its weights nor plays scene events.
	void RunSceneEvents() override {}
	virtual bool SpareQuery() { return false; }

	void CyclerThink();
	void PickFlexTarget(int controller);

	float m_flextime;
	int32 m_flexnum;
	float m_flextarget[MAX_FLEX_WEIGHTS];
	float m_blinktime;
	float m_looktime;
	Vector m_lookTarget;
	float m_speaktime;
	int32 m_istalking;
	int32 m_phoneme;
	string_t m_iszSentence;
	int32 m_sentence;

private:
	void ApplyExpressionText(const char *text);
	void RandomFlex();
	void Talk();
	void LookAround();
};

// The 30 controller names of the built-in expressions, and their rows.
extern const char *const g_FlexCyclerNames[30];
extern const float g_FlexCyclerRows[7][30];
