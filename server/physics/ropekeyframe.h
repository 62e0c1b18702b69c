// Rope segments between two entities, simulated and drawn by the clients.
//
// A mapper builds a rope as a chain of point entities: a "move_rope", then
// "keyframe_rope" points, each naming the next with "NextKey"; every point is
// the segment from itself to the point it names. Code makes ropes between any
// two entities with CreateBetween, or hanging from one with CreateHanging.
// The rope keeps its end entities always sent (through their transmit-state
// owner counters), refreshes its bounds and length when an end moves, breaks
// on damage when breakable, and forwards "SetForce" pushes to the clients
// along its chain (stopping when the chain comes back to where it started).
//
// The networked length (15 bits signed) and slack (12 bits signed) are
// clamped to what their fields carry, with a warning, rather than wrapping.
#pragma once

#include "game_shared/physics/ropeflags.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/entity/positionwatcher.h"

// Spawn flag: the length follows the ends.
#define SF_ROPE_RESIZE 0x0001

class CRopeKeyframe : public CBaseEntity, public IPositionWatcher
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CRopeKeyframe();
	~CRopeKeyframe() override;
	void PrepareForRemoval() override;

	const char *GetDeclaredClassName() override { return "CRopeKeyframe"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CRopeKeyframe"; }
	int RecomputeTransmitState() override;
	void MarkForTransmit(CCheckTransmitInfo *info, bool always) override;
	void PrecacheAssets() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	void ActivateOnLevelStart() override;
	void AttachToParent(CBaseEntity *parent, int attachment) override;
	int GetCapabilityFlags() override;
	int ApplyDamage(const CTakeDamageInfo &info) override;
	// An end moved: the bounds, and with ROPE_RESIZE the length, follow.
	void PositionChanged(CBaseEntity *entity) override;

	static CRopeKeyframe *CreateBetween(CBaseEntity *start, CBaseEntity *end, int startAttachment, int endAttachment,
		int width, const char *material, int segments);
	static CRopeKeyframe *CreateHanging(CBaseEntity *start, int startAttachment, int length, int width,
		const char *material, int segments, bool initialHang);
	// Sends the clients' effect "ShakeRopes" around the centre.
	static void ShakeRopes(const Vector &centre, float radius, float magnitude);

	// Sets the length and slack so that the rope sags the distance below its
	// lower end; false unless both ends exist.
	bool HangBy(float hangDistance);
	void AttachStart(CBaseEntity *entity, int attachment);
	void AttachEnd(CBaseEntity *entity, int attachment);
	// The start lets go, and so do the ends of the ropes that lead here.
	bool BreakRope();
	// Sets the segments (clamped to 2..10).
	void AssignSegments(int segments);
	void AssignMaterial(const char *material);

	void InputSetScrollSpeed(inputdata_t &data);
	void InputSetForce(inputdata_t &data);
	void InputBreak(inputdata_t &data);

	int32 m_RopeFlags;
	string_t m_iNextLinkName = nullptr;
	int32 m_Slack = 0;
	float m_Width = 2.0f;
	float m_TextureScale = 4.0f;
	int32 m_nSegments = 5;
	string_t m_strRopeMaterialModel = nullptr;
	int32 m_iRopeMaterialModel = -1;
	int32 m_Subdiv = 2;
	int32 m_RopeLength = 20;
	int32 m_fLockedPoints;
	bool m_bCreatedFromMapFile = true;
	float m_flScrollSpeed = 0.0f;
	bool m_bStartPointValid = false;
	bool m_bEndPointValid = false;
	CHandle<CBaseEntity> m_hStartPoint;
	CHandle<CBaseEntity> m_hEndPoint;
	int16 m_iStartAttachment = 0;
	int16 m_iEndAttachment = 0;

private:
	void Init();
	void RecomputeLength();
	void RefreshBounds(bool force);
	void WatchEnds();
	void UpdateEndValidity();
	bool EndPosition(CBaseEntity *entity, int attachment, Vector &position);
	void StoreLength(int length);
	void StoreSlack(int slack);
	static void ReleaseTransmitOwner(CBaseEntity *entity);
	static void ClaimTransmitOwner(CBaseEntity *entity);
};
