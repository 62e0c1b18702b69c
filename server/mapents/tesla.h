// point_tesla (CTesla): electric arcs. At random intervals while on, or once
// on "DoSpark", it sends its client-side entity one unreliable entity message
// describing a burst of arcs; the client draws and sounds it with the
// networked sprite and sound names. The server only schedules and
// parameterises the bursts.
//
// Arc-burst message, fields in order:
//   origin       three coordinates   absolute origin of the source entity
//   source       signed 16 bits      edict index of the source entity
//   radius       float (32 raw bits) m_flRadius
//   colour       four bytes          r, g, b, a of m_Color
//   beam count   signed 8 bits       random in [beamcount_min, beamcount_max]
//                                    (a count above 127 wraps, 130 arrives
//                                    as -126: the field is a signed byte)
//   beam width   float               random in [thick_min, thick_max]
//   lifetime     float               random in [lifetime_min, lifetime_max]
// The source is the first entity named "m_SourceEntityName", or the tesla
// itself when none is named or none has that name.
#pragma once

#include "server/core/entity/baseentity.h"

class CTesla : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CTesla();

	const char *GetDeclaredClassName() override { return "CTesla"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CTesla"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;

	void ShootArcThink();
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputDoSpark(inputdata_t &data);
	// Sends one burst, whether on or off.
	void DoSpark();

	string_t m_SourceEntityName = nullptr;
	string_t m_SoundName = nullptr;    // networked
	string_t m_iszSpriteName = nullptr; // networked; "sprites/physbeam.vmt" when none at spawn
	color32 m_Color{0, 0, 0, 0};
	float m_flRadius = 200.0f;
	float m_flThickness[2] = {5.0f, 5.0f};
	float m_flTimeVisible[2] = {0.3f, 0.55f};
	float m_flArcInterval[2] = {0.5f, 0.5f};
	int32 m_NumBeams[2] = {6, 6};
	bool m_bOn = false;

private:
	// The next think at now + a random interval while on, never when off.
	void ScheduleNextArc();
};
