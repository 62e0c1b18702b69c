// The networked fish, C_Fish ("CFish", table "DT_CFish"): the server picks
// where each fish wants to be; the client swims a smoothed copy towards that
// point with a spring, flicks the tail when pulled hard, and when the fish
// dies floats it belly-up to the surface with a gentle bob. What is drawn is
// the client's position, not the received one.
//
// The table carries no base table: target x and y arrive relative to the
// pool's centre (which comes first in the table), z and the water level are
// absolute. A fish that dies at the water's surface (no depth to rise
// through) counts as risen: its roll is the full death roll at once.
#pragma once

#include "client/animation/baseanimating.h"

struct ReceiveProxyData;

class C_Fish : public C_BaseAnimating
{
public:
	typedef C_BaseAnimating BaseClass;
	static constexpr int kDriftHistory = 20;

	// The table carries no sequence: a fish plays its model's first one
	// (the zeroed start of entity memory), so its bones can be set up and
	// the host draws it.
	C_Fish() { m_nSequence = 0; }

	const char *GetDeclaredClassName() override { return "C_Fish"; }
	const char *GetNetworkClassName() override { return "C_Fish"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// Clears the swimming state, draws a floatiness and thinks every frame.
	void SpawnEntity() override;
	// The creating update only: the fish starts at its target, still.
	void OnDataChanged(int updateType) override;
	// One swimming step of the frame time.
	void RunClientThink() override;

	// The pool-relative proxies of m_x and m_y (public for the table and the
	// tests).
	static void ReceivePoolX(const ReceiveProxyData *data, void *object, void *out);
	static void ReceivePoolY(const ReceiveProxyData *data, void *object, void *out);

	Vector TargetPosition() const { return Vector(m_x, m_y, m_z); }

	// Networked (with the base's model index and life state).
	Vector m_poolOrigin{0.0f, 0.0f, 0.0f};
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_z = 0.0f;
	float m_angle = 0.0f; // target yaw
	float m_waterLevel = 0.0f;

	Vector m_vecDrawPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDrawVel{0.0f, 0.0f, 0.0f};
	QAngle m_angDraw{0.0f, 0.0f, 0.0f};
	QAngle m_angTarget{0.0f, 0.0f, 0.0f};
	int m_iDeathPhase = 0; // 0 alive, 1 dying, 2 dead
	float m_flDeathZ = 0.0f;
	float m_flDeathRoll = 0.0f;
	float m_flFloatiness = 0.0f;
	// The tail flick's countdown: its length and the time it ends (-1: none).
	struct Countdown
	{
		float m_flDuration = 0.0f;
		float m_flEndTime = -1.0f;
	} m_tTailFlick;
	float m_flFlickPhase = 0.0f;
	float m_flFlickSpeed = 0.0f;
	bool m_bHasTarget = false;
	// Recent distances between the drawn and the target position.
	float m_flDriftHistory[kDriftHistory] = {};
	int m_iDriftIndex = 0;
	int m_nDriftCount = 0;
	float m_flDriftAverage = 0.0f;

private:
	void RecordDrift(float error);
};
