// CPrediction: client-side prediction of the local player. Every frame the
// entity state the server last confirmed is taken and the user commands the
// server has not acknowledged yet are run through the player's think and
// the movement, so the local player (and every other predicted entity)
// stands where its own input put it. When new network data arrives the
// prediction for the acknowledged command is compared with the server's
// state; an origin difference is noted for smoothing and, with
// "cl_showerror", shown. Client-created entities the server never took over
// are released.
//
// "cl_pred_optimize": 0 restores the networked state and re-runs every
// unacknowledged command each frame; 1 continues from the last predicted
// command in a frame without new network data; 2 also reuses the stored
// results of an update that acknowledged commands without any error.
//
// The engine's globals block is saved before and restored after every pass:
// predicted times never leak into the rest of the frame. Engine thread only.
#pragma once

#include "game/iprediction.h"

class C_BaseEntity;
class C_BasePlayer;
class CMoveRecord;
class CUserCmd;
class IGameMovement;
class IMoveHelper;

// Commands run at most in one pass (one fewer than the snapshots kept).
#define MAX_PREDICTED_COMMANDS 89

class CPrediction : public IPrediction
{
public:
	CPrediction();
	~CPrediction() override = default;

	void InitPrediction() override;
	void ShutdownPrediction() override {}
	void Update(int startFrame, bool validFrame, int incomingAcknowledged, int outgoingCommand) override;
	void BeforeEntityPacket(int commandsAcknowledged, int incomingPacket) override;
	void AfterEntityPacket() override;
	bool AfterNetworkData(int commandsAcknowledged) override;
	void OnUncompressedPacket() override;
	int GetWaterLevel() override;
	void GetViewPosition(Vector &origin) override;
	void SetViewPosition(const Vector &origin) override;
	void GetViewDirection(QAngle &angles) override;
	void SetViewDirection(const QAngle &angles) override;
	void GetLocalViewDirection(QAngle &angles) override;
	void SetLocalViewDirection(const QAngle &angles) override;

	virtual const char *GetSystemName() { return "CPrediction"; }
	virtual bool IsPredicting() const { return m_bInPrediction; }
	virtual bool IsFirstPredictionOfCommand() const { return m_bFirstTimePredicted; }
	virtual int GetIncomingPacket() const { return m_nIncomingPacketNumber; }
	// One command of the player: thinks, the movement through the move
	// record, the post-think; the tick base advances.
	virtual void RunPlayerCommand(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper);
	virtual void SetupPlayerMove(C_BasePlayer *player, CUserCmd *command, IMoveHelper *moveHelper,
		CMoveRecord *record);
	virtual void FinishPlayerMove(C_BasePlayer *player, CUserCmd *command, CMoveRecord *record);
	// Before each command's move, as the server's command runner does: the
	// base velocity the previous move gathered (a water current's push)
	// joins the player's velocity, times 1 + half the frame time, and is
	// cleared. Without it the push would gather from command to command
	// until the next snapshot, and the client would run ahead of the
	// server in a current.
	static void ApplyBaseVelocity(C_BasePlayer *player, float frameTime);
	virtual void RunPrediction(bool receivedNewWorldUpdate, bool validFrame, int incomingAcknowledged,
		int outgoingCommand);

	// The view pitch the ground ahead of the player suggests: on the ground,
	// six probes 36 to 96 units ahead drop 160 units from eye height; a
	// steady slope of at least two equal whole-unit steps gives -step x
	// "cl_idealpitchscale", flat ground 0; an uneven slope, a drop (a probe
	// that hits nothing) or a probe in solid leave it as it was.
	virtual void ComputeIdealPitch(C_BasePlayer *player, const Vector &origin, const QAngle &angles,
		const Vector &viewOffset);
	float IdealPitch() const { return m_flIdealPitch; }

	// The commands the last pass ran, and the acknowledged ones summed since.
	int CommandsPredicted() const { return m_nCommandsPredicted; }
	int ServerCommandsAcknowledged() const { return m_nServerCommandsAcknowledged; }
	bool PreviousAckHadErrors() const { return m_bPreviousAckHadErrors != 0; }

	// Test hooks: the flags a pass sets, set directly.
	void SetPredicting(bool predicting) { m_bInPrediction = predicting; }
	void SetFirstPredictionOfCommand(bool first) { m_bFirstTimePredicted = first; }
	void SetIncomingPacket(int number) { m_nIncomingPacketNumber = number; }

private:
	void RestoreOriginalEntityState();
	void RestoreEntityToPredictedFrame(int slot);
	void StorePredictionResults(int slot);
	void DropAcknowledgedSnapshots(int acknowledged, int predicted);
	void ReleaseStaleClientEntities(int sequence);
	int ChooseStartCommand(bool receivedNewWorldUpdate, int incomingAcknowledged, int outgoingCommand);
	bool RunPendingCommands(bool receivedNewWorldUpdate, C_BasePlayer *player, int incomingAcknowledged,
		int outgoingCommand);
	void SimulatePredictables(int commandNumber, float currentTime, CUserCmd *command, C_BasePlayer *player);
	void EndStaleTouches();
	void RemoveAllPredictables();
	void ReinitPredictables();
	void MeasureOriginError(int commandsAcknowledged);
	void ShowPredictionList(bool withSizes);
	// Fills the prediction dump panel ("cl_pdump", "cl_pclass").
	void FillPredictionDump(int acknowledged);

	int m_hLastGround;
	bool m_bInPrediction;
	bool m_bFirstTimePredicted;
	bool m_bOldCLPredictValue;
	int m_nPreviousStartFrame;
	int m_nCommandsPredicted;
	int m_nServerCommandsAcknowledged;
	int m_bPreviousAckHadErrors;
	int m_nIncomingPacketNumber;
	float m_flIdealPitch;
};

// The client's prediction object (the game's, CZYRPrediction).
extern CPrediction *prediction;

// The movement prediction runs the local player's commands through; none
// until the client's movement is installed (the player then does not move).
extern IGameMovement *g_pGameMovement;
