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

// The face-driving steps the cycler shares with the flex-talk actor, on an
// entity's own targets (one a controller, MAX_FLEX_WEIGHTS of them).
// Built-in face row (0..6): every target 0, then the row's controllers the
// model has; flexnum ends on the last one found.
void ApplyBuiltInFace(CBaseFlex *flex, int row, float *targets, int32 &flexnum);
// When the next time has passed (it moves on by 0.3 to 0.5 s x 30 / the
// controller count): a random controller; at target 1 it drops to 0 and the
// answer is -1, as it is for phonemes and "upper_raiser"s; any other is
// printed ("type:name") and answered for the caller to give a target.
int PickRandomFlex(CBaseFlex *flex, float &nextTime, int32 &flexnum, float *targets);
// Moves each controller's weight a random half to quarter of the way to its
// target, held to 0..1.
void EaseFlexWeightsToTargets(CBaseFlex *flex, const float *targets);
