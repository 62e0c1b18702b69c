// C_TEShatterSurface: a breakable pane of glass or tiled surface that
// shatters on the client into a grid of tumbling, colliding shards (3-D
// particles of one emitter), lit by the light at the pane and thrown by the
// breaking force: a shard at the force's point gets the whole force, others
// force x 40 / distance², one in four none. Rows and columns are the pane's
// height and width over the shard size, truncated; a shard size that is not
// above 0 makes none, and each count is held to MAX_SHARDS_PER_SIDE. The
// grid stops at the first shard the emitter refuses.
// Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

class IRecipientFilter;
class KeyValues;

class C_TEShatterSurface : public C_BaseTempEntity
{
public:
	static constexpr int MAX_SHARDS_PER_SIDE = 256;

	const char *GetDeclaredClassName() override { return "C_TEShatterSurface"; }
	const char *GetNetworkClassName() override { return "C_TEShatterSurface"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};   // the corner the grid starts at
	QAngle m_vecAngles{0.0f, 0.0f, 0.0f};
	Vector m_vecForce{0.0f, 0.0f, 0.0f};
	Vector m_vecForcePos{0.0f, 0.0f, 0.0f};
	float m_flWidth = 16.0f;
	float m_flHeight = 16.0f;
	float m_flShardSize = 3.0f;
	int32 m_nSurfaceType = 0;               // 0 glass, else tile
	unsigned char m_uchFrontColor[3] = {255, 255, 255};
	unsigned char m_uchBackColor[3] = {255, 255, 255};
};

extern C_TEShatterSurface g_TEShatterSurface;

// Whole shards along a side of the pane: side / shard size, truncated, held
// to 0 .. MAX_SHARDS_PER_SIDE (0 for a shard size not above 0).
int ShatterShardCount(float side, float shardSize);

// Replay of the "TempEntity" tool record of kind 16.
void ReplayShatterSurface(KeyValues *record, IRecipientFilter &filter);
