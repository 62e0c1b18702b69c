// point_commentary_node (CPointCommentaryNode): the marker of one piece of
// developer commentary, a small model ("models/extras/info_speech.mdl" when
// the map names none) that spins while the local player aims at it. Use on
// it (through the commentary system's command hook) or "StartCommentary"
// starts it: it networks as active with its sound names, speakers, start
// time and its number among the commentary file's nodes, fires
// "OnCommentaryStarted", and runs its "precommands" on the player's client;
// the client sends "commentary_finishnode" when the sound ends, which stops
// it ("postcommands", then "OnCommentaryStopped").
//
// The commands come from a map file: each line (or ';'-separated part) is
// sent as one command, and the host's own commands "quit", "exec", "bind"
// and "screenshot" are refused with a warning.
//
// A node with a "viewtarget" turns the player's view towards it; with a
// "viewposition" the view glides there within 2 s on an invisible carrier
// entity (the player's weapon holstered, movement blocked) and glides back
// when the node stops, as long as it played and at most 2 s.
// "StartUnstoppableCommentary" plays a node the use key cannot stop.
// Nodes answer ray tests only while the commentary system looks for the
// node under the crosshair.
#pragma once

#include "server/animation/baseanimating.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"

// Splits node commands into single commands (on new lines and on ';'
// outside quotes) and sends each allowed one, with "\n", to the player's
// client; a host command is refused with a warning. Answers how many it sent.
int CommentaryNode_SendCommands(CBasePlayer *player, const char *commands);

class CPointCommentaryNode : public CBaseAnimating
{
public:
	typedef CBaseAnimating BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CPointCommentaryNode"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPointCommentaryNode"; }
	bool RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace) override;
	int RecomputeTransmitState() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;

	void BeginPlayback();
	void EndPlayback(bool blendOut);
	void ResetAfterPlayback();
	void StopIfPlaying();
	void AbortImmediately();
	void ToggleByPlayer();
	void SetAimedAt(bool aimedAt);
	void ApplyDisabled(bool disabled);
	bool ControlsView();
	bool BlocksMovement();
	void AssignNodeNumber(int number);
	bool IsUnstoppable() const { return m_bUnstoppable; }
	bool PreventsChangesWhileMoving() const { return m_bPreventChangesWhileMoving; }
	bool IsActive() const { return m_bActive; }

	void SpinThink();
	void UpdateViewThink();
	void UpdateViewPostThink();

	void InputStartCommentary(inputdata_t &data);
	void InputStartUnstoppableCommentary(inputdata_t &data);
	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);

	string_t m_iszPreCommands;
	string_t m_iszPostCommands;
	string_t m_iszCommentaryFile;
	string_t m_iszCommentaryFileNoHDR;
	string_t m_iszViewTarget;
	CHandle<CBaseEntity> m_hViewTarget;
	string_t m_iszViewPosition;
	CHandle<CBaseEntity> m_hViewPosition;
	CHandle<CBaseEntity> m_hViewPositionMover;
	bool m_bPreventMovement;
	bool m_bUnderCrosshair;
	bool m_bUnstoppable;
	float m_flFinishedTime;
	Vector m_vecFinishOrigin;
	QAngle m_vecOriginalAngles;
	QAngle m_vecFinishAngles;
	bool m_bActive;
	float m_flStartTime;
	string_t m_iszSpeakers;
	int m_iNodeNumber;
	int m_iNodeNumberMax;
	bool m_bPreventChangesWhileMoving;
	bool m_bDisabled;
	CBaseEntityOutput m_pOnCommentaryStarted;
	CBaseEntityOutput m_pOnCommentaryStopped;
};
