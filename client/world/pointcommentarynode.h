// C_PointCommentaryNode ("CPointCommentaryNode", table
// "DT_PointCommentaryNode"): the client half of a developer-commentary node.
// The server decides which node plays and from when; the client follows
// m_bActive. When a node starts (with a local player) it plays the node's
// sound to the local player only, from m_flStartTime so that a node joined
// late plays from the right point, shows it as a commentary caption when
// captions are on (or the language is not English), and hands the node to the
// "CHudCommentary" panel. A node without a sound is finished at once with
// "commentary_finishnode\n" to the server. When a node stops, its sound goes
// and the panel lets go of it (a panel showing another node is left alone).
// Rays never hit a node on the client. A node restored while active loses its
// sound and starts again at its next update.
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/entity/ehandle.h"

class CSoundPatch;

// The longest sound name and speakers text the node receives, terminator
// included.
constexpr int COMMENTARY_FILE_LENGTH = 260;
constexpr int COMMENTARY_SPEAKERS_LENGTH = 256;

class C_PointCommentaryNode : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	DECLARE_DATADESC()

	C_PointCommentaryNode();
	~C_PointCommentaryNode() override;

	const char *GetDeclaredClassName() override { return "C_PointCommentaryNode"; }
	const char *GetNetworkClassName() override { return "C_PointCommentaryNode"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	void BeforeDataChange(int updateType) override;
	void OnDataChanged(int updateType) override;
	bool RayTestCollision(const CTraceRay &, unsigned int, CTraceResult &) override { return false; }
	// Runs after a restore: an active node drops its sound and replays its
	// start at the next update.
	void UpdatePartitionEntry() override;
	// The sound goes with the node.
	void PrepareForRemoval() override;

	CSoundPatch *CommentarySound() const { return m_sndCommentary; }

	bool m_bActive = false;
	float m_flStartTime = 0.0f;
	char m_iszCommentaryFile[COMMENTARY_FILE_LENGTH] = {};
	char m_iszCommentaryFileNoHDR[COMMENTARY_FILE_LENGTH] = {};
	char m_iszSpeakers[COMMENTARY_SPEAKERS_LENGTH] = {};
	int m_iNodeNumber = 0;
	int m_iNodeNumberMax = 0;
	CHandle<C_BaseEntity> m_hViewPosition;

	bool m_bWasActive = false;
	CSoundPatch *m_sndCommentary = nullptr;
	bool m_bReplayAfterRestore = false;

private:
	void StartCommentary();
	void DestroySound();
};
