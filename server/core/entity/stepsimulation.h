// The step-simulation record of an entity of the step move type: where it
// stood at its last main think and where it will stand at the next, so that
// the origin and angles sent to clients can be interpolated tick by tick
// between the two. Kept outside the entity as its data object of type
// DATAOBJECT_STEPSIMULATION (entitydataobjects.h); a new record is all zero.
#pragma once

#include "tier0/platform.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

// One recorded step: the tick, the stepped origin and the stepped rotation.
struct StepSimulationStep
{
	int32 m_nTickCount;
	Vector m_vecOrigin;
	Quaternion m_qRotation;
};

struct StepSimulationData
{
	uint8 m_bOriginActive;   // the network origin is interpolated
	uint8 m_bAnglesActive;   // the network angles are interpolated
	StepSimulationStep m_Previous;       // the step before the current one (tick 0: none yet)
	StepSimulationStep m_Current;        // the step recorded at the last main think
	StepSimulationStep m_Discontinuity;  // a planned jump (RecordStepDiscontinuity)
	StepSimulationStep m_Next;           // where the entity stands until its next main think
	QAngle m_angNextRotation;            // the next step's angles
	int32 m_nLastProcessTickCount;       // the tick the network values were last computed for
	Vector m_vecNetworkOrigin;           // the interpolated origin sent to clients
	QAngle m_angNetworkAngles;           // the interpolated angles sent to clients
};

