// Composite shapes drawn into a scratch pad (scratchpad3d.h): boxes, wire
// spheres, solid shaded arrows, and a two-dimensional graph of values over
// time laid out on a plane in space. Each only calls the pad's recording
// operations; with the pad's auto-flush on every call reaches the file.
#pragma once

#include "game_shared/util/scratchpad3d.h"
#include "tier1/utlvector.h"

// The twelve edges of the box as lines, alpha 1.
void ScratchPadDrawBox(IScratchPad3D *pad, const Vector &mins, const Vector &maxs, const Vector &colour);
// A wire sphere of count rings of count points; count must be at least 2 (a
// smaller count draws nothing).
void ScratchPadDrawSphere(IScratchPad3D *pad, const Vector &centre, float radius, const Vector &colour, int count);
// A solid arrow (a cylinder shaft and a cone head, lit from (-1, -1, -1))
// from start along direction for length; the head takes headFraction of it.
void ScratchPadDrawArrow(IScratchPad3D *pad, const Vector &start, const Vector &direction, const Vector &colour,
	float length, float shaftRadius, float headRadius, int shaftSides, int headSides, float headFraction);
// The arrow with shaft radius length/15, head radius length/5, four sides
// each and a head of 0.3 of the length.
void ScratchPadDrawArrowSimple(IScratchPad3D *pad, const Vector &start, const Vector &direction,
	const Vector &colour, float length);

// A graph of values over time: a sample (t, v) lies at
// (v - value origin) x units per value x value axis +
// (t - time origin) x units per second x time axis.
// The axes grow as samples exceed what was drawn; a time label ("time: %.2f")
// with a white tick line is drawn every label interval.
class ScratchPadGraph
{
public:
	ScratchPadGraph() = default;

	void ScratchPadGraphInit(IScratchPad3D *pad, const Vector &timeAxis, float unitsPerSecond,
		const Vector &timeAxisColour, float timeOrigin, float secondsPerTimeLabel, const Vector &valueAxis,
		float unitsPerValue, const Vector &valueAxisColour, float valueOrigin);
	// A new line in that colour (no point yet); its index.
	int ScratchPadGraphAddLine(const Vector &colour);
	// Grows the axes, then joins the line's last point to the new one (the
	// first sample of a line draws no segment).
	void ScratchPadGraphAddSample(int line, float time, float value);
	void ScratchPadGraphAddVerticalLine(float time, float lowValue, float highValue, const ScratchPadColor &colour);

	// Where a sample lies in space.
	Vector SamplePosition(float time, float value) const;

private:
	struct CLineInfo
	{
		bool m_bFirst = true;
		float m_flLastTime = 0.0f;
		float m_flLastValue = 0.0f;
		Vector m_vColor{0.0f, 0.0f, 0.0f};
	};

	void UpdateTicksAndStuff(float time, float value);

	IScratchPad3D *m_pPad = nullptr;
	CUtlVector<CLineInfo> m_LineInfos;
	Vector m_vTimeAxis{1.0f, 0.0f, 0.0f};
	float m_flXUnitsPerSecond = 1.0f;
	Vector m_vValueAxis{0.0f, 0.0f, 1.0f};
	float m_flYUnitsPerValue = 1.0f;
	float m_flTimeLabelEveryNSeconds = 1.0f;
	int m_nTimeLabelsDrawn = 0;
	Vector m_vTimeLineColor{0.0f, 0.0f, 0.0f};
	Vector m_vValueLineColor{0.0f, 0.0f, 0.0f};
	float m_flTimeOrigin = 0.0f;
	float m_flValueOrigin = 0.0f;
	float m_flHighestValue = 0.0f;
	float m_flHighestTime = 0.0f;
};
