// Track changers and train controls.
//
// "func_trackchange" (CFuncTrackChange): a rotating lift carrying a piece of
// track, and the track train standing on it, between a top and a bottom
// path_track chain when it is used. Before moving it weighs up the train
// (EvaluateTrain): a moving train, or one standing too near to leave behind
// and too far to carry, blocks it ("FuncTrackChange.Blocking"); a train on
// it is carried and takes the nearest node of the new chain on arrival;
// a train far away is left where it is. Spawn flag 8 starts it at the
// bottom, 0x10 makes it only turn.
//
// "func_trackautochange" (CFuncTrackAuto): also switches by itself when its
// train uses it, and keeps the branch that leads off it open (the node after
// the track of its target state enabled, the other disabled).
//
// "func_traincontrols" (CFuncTrainControls): an invisible brush marking where
// on a track train a player stands to drive it.
#pragma once

#include "server/mapents/plats.h"

class CFuncTrackTrain;
class CPathTrack;

#define SF_TRACK_STARTBOTTOM 0x0008
#define SF_TRACK_DONT_MOVE 0x0010

// What EvaluateTrain finds.
enum TrainCode
{
	TRAIN_SAFE = 0,
	TRAIN_BLOCKING = 1,
	TRAIN_FOLLOWING = 2,
};

class CFuncTrackChange : public CFuncPlatRot
{
public:
	typedef CFuncPlatRot BaseClass;
	DECLARE_DATADESC();

	CFuncTrackChange();

	const char *GetDeclaredClassName() override { return "CFuncTrackChange"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// No riding trigger and no automatic return.
	bool IsTogglePlat() override { return true; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void GoUp() override;
	void GoDown() override;
	void HitTop() override;
	void HitBottom() override;
	virtual void UpdateAutoTargets(int state);

	// Think: looks up both tracks and the train by name.
	void Find();
	int EvaluateTrain(CPathTrack *node);
	void CarryTrain(const QAngle &targetAngles);
	// The track where the changer stands; none while it moves.
	CPathTrack *TrackHere() const;
	CPathTrack *TopTrack() const;
	CPathTrack *BottomTrack() const;
	CFuncTrackTrain *Train() const;

	CHandle<CBaseEntity> m_trackTop;
	CHandle<CBaseEntity> m_trackBottom;
	CHandle<CBaseEntity> m_train;
	string_t m_trackTopName = nullptr;
	string_t m_trackBottomName = nullptr;
	string_t m_trainName = nullptr;
	int32 m_code = TRAIN_SAFE;
	int32 m_targetState = 0;
	int32 m_use = 0;

private:
	// The shared end of a move: the train on the arrival chain, uses again.
	void Arrive(CPathTrack *track);
};

class CFuncTrackAuto : public CFuncTrackChange
{
public:
	typedef CFuncTrackChange BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncTrackAuto"; }
	// A use without an activator counts as one that is not a train.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	void UpdateAutoTargets(int state) override;

	void TriggerTrackChange(inputdata_t &data);
};

class CFuncTrainControls : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncTrainControls"; }
	void SpawnEntity() override;
	// Think: hands its box to the track train it names.
	void Find();
};
