// "generic_actor" and "cycler_actor": characters without game AI of their
// own, for level designers to place and for testing faces.
//
// A generic actor stands, hears nothing, turns at 90 degrees a second and
// plays scenes. Its model gives its box (the player hull for the player,
// holo and blackout models; the human hull otherwise; a blackout model is
// not solid) and, with both the "eyes" and "forward" attachments, head
// turning and eyes that follow the view target. The map key "hull_name"
// names the hull it navigates as (the human hull when unset or unknown).
//
// A flex-talk actor ("cycler_actor") is a generic actor whose face the
// console drives whenever its scene events would run (so only with the two
// attachments) and it has no scene events: "flex_expression" "+n" shows one
// of seven built-in faces (n from 0 to 6; another n changes nothing), a list
// of controller names joined by "+" raises them, "-" clears all, "?" lists
// the controllers, "" or "+" flexes at random; "flex_talk" -1 speaks the next
// numbered sentence of the map key "Sentence", -2 and -3 hold and release
// the eyes, -4 looks at player 1 for "flex_looktime" seconds, -5 makes a
// random look target that is not a player.
#pragma once

#include "server/ai/ai_baseactor.h"

class CGenericActor : public CAI_BaseActor
{
public:
	typedef CAI_BaseActor BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGenericActor"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	int GetRelationshipClass() override { return 0; }
	int GetSoundInterests() override { return 0; }
	float DefaultYawSpeed() override { return 90.0f; }

	string_t m_strHullName = nullptr;
};

class CFlextalkActor : public CGenericActor
{
public:
	typedef CGenericActor BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFlextalkActor"; }
	void RunSceneEvents() override;

	// The console's face commands ("flex_expression"), applied to the
	// targets.
	void ApplyExpressionText(const char *text);
	// A random controller's target now and then.
	void RandomFlex();
	// A target for the controller (0.5 to 1): the others of its type drop to
	// 0 and its right_/left_ partner follows within 0.2.
	void PickFlexTarget(int controller);
	// The console's "flex_talk" commands.
	void Talk();

	float m_flextime = 0.0f;
	int m_flexnum = 0;
	float m_flextarget[MAX_FLEX_WEIGHTS] = {};
	float m_blinktime = 0.0f;
	float m_looktime = 0.0f;
	Vector m_lookTarget{0.0f, 0.0f, 0.0f};
	float m_speaktime = 0.0f;
	int m_istalking = 0;
	int m_phoneme = 0;
	string_t m_iszSentence = nullptr;
	int m_sentence = 0;
};
