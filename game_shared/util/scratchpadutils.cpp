/*
 * Composes shapes from the pad's line, polygon, text and render-state calls. The box and sphere
 * are line work; the arrow is made of polygons whose shading is worked out here, so the pad
 * receives finished colours. Only the graph keeps state between calls: ScratchPadGraphInit sets
 * axes and scales, ScratchPadGraphAddLine hands out an index, and ScratchPadGraphAddSample grows
 * the axes before joining the new point to the line's previous one. It remembers how far axes and
 * ticks already reach, so each growth adds just the missing stretch.
 */
#include "game_shared/util/scratchpadutils.h"

#include <cmath>
#include <cstdio>

#include "tier1/mathlib.h"

namespace
{
const ScratchPadColor kWhite(1.0f, 1.0f, 1.0f);

void Line(IScratchPad3D *pad, const Vector &a, const Vector &b, const ScratchPadColor &colour)
{
	pad->ScratchPadDrawLine(ScratchPadVertex(a, colour), ScratchPadVertex(b, colour));
}

Vector ScratchCross(const Vector &a, const Vector &b)
{
	return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const Vector &a, const Vector &b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector comes back as zero instead of dividing by zero.
Vector Unit(const Vector &v)
{
	const float length = sqrtf(Dot(v, v));
	return length > 0.0f ? v * (1.0f / length) : Vector(0.0f, 0.0f, 0.0f);
}

// Colour of a face with that outward normal, lit from lightDir.
ScratchPadColor Shade(const Vector &colour, const Vector &normal, const Vector &lightDir)
{
	const Vector dark = colour * 0.25f;
	// A normal opposite to lightDir gives factor 1 and the full colour; one along lightDir gives 0
	// and a quarter of it. A side-on or zero normal gives 0.5, so a channel of 1.0 becomes 0.25 +
	// 0.75 * 0.5 = 0.625.
	const float factor = (1.0f - Dot(Unit(normal), lightDir)) * 0.5f;
	return ScratchPadColor(dark + (colour - dark) * factor);
}

void Polygon(IScratchPad3D *pad, const Vector *points, int count, const ScratchPadColor &colour)
{
	ScratchPadVertexList list(points, count, colour);
	pad->ScratchPadDrawPolygon(list);
}
} // namespace

void ScratchPadDrawBox(IScratchPad3D *pad, const Vector &mins, const Vector &maxs, const Vector &colour)
{
	const ScratchPadColor c(colour);
	auto corner = [&](int i) {
		return Vector((i & 1) ? maxs.x : mins.x, (i & 2) ? maxs.y : mins.y, (i & 4) ? maxs.z : mins.z);
	};
	for (int i = 0; i < 8; ++i)
	{
		for (int bit = 1; bit < 8; bit <<= 1)
		{
			// Bits 1, 2 and 4 of the index choose max over min on x, y and z. Joining a corner
			// only to those with one more bit set visits each edge once: 8 * 3 / 2 = 12 lines.
			if (!(i & bit))
				Line(pad, corner(i), corner(i | bit), c);
		}
	}
}

void ScratchPadDrawSphere(IScratchPad3D *pad, const Vector &centre, float radius, const Vector &colour, int count)
{
	// The angles divide by count - 1.
	if (count < 2)
		return;
	const ScratchPadColor c(colour);
	const float pi = 3.14159265358979f;
	CUtlVector<Vector> previous;
	CUtlVector<Vector> ring;
	previous.SetCount(count);
	ring.SetCount(count);
	for (int i = 0; i < count; ++i)
	{
		// Both pole rings are included: count 5 gives 0, 45, 90, 135 and 180 degrees.
		const float theta = static_cast<float>(i) * pi / static_cast<float>(count - 1);
		for (int j = 0; j < count; ++j)
		{
			const float phi = static_cast<float>(j) * 2.0f * pi / static_cast<float>(count - 1);
			// The poles are set directly because sinf of a rounded pi is not exactly zero, which
			// would leave the last ring slightly open.
			if (i == 0)
				ring[j] = centre + Vector(0.0f, 0.0f, radius);
			else if (i == count - 1)
				ring[j] = centre - Vector(0.0f, 0.0f, radius);
			else
				ring[j] = centre + Vector(sinf(theta) * cosf(phi), sinf(theta) * sinf(phi), cosf(theta)) * radius;
			if (i > 0)
				Line(pad, ring[j], previous[j], c);
		}
		// A pole ring is a single repeated point, so it gets no loop of its own.
		if (i > 0 && i < count - 1)
		{
			for (int j = 0; j < count; ++j)
				Line(pad, ring[j], ring[(j + 1) % count], c);
		}
		// Must follow the drawing above, which still needs the ring before this one.
		previous.CopyArray(ring.Base(), ring.Count());
	}
}

void ScratchPadDrawArrow(IScratchPad3D *pad, const Vector &start, const Vector &direction, const Vector &colour,
	float length, float shaftRadius, float headRadius, int shaftSides, int headSides, float headFraction)
{
	// A zero direction makes axis, side and up all zero, collapsing the whole arrow onto start.
	const Vector axis = Unit(direction);
	const Vector shaftEnd = start + axis * (length * (1.0f - headFraction));
	const Vector tip = start + axis * length;
	const Vector lightDir = Unit(Vector(-1.0f, -1.0f, -1.0f));

	// Two unit vectors across the axis.
	Vector side = fabsf(axis.z) < 0.9f ? ScratchCross(axis, Vector(0.0f, 0.0f, 1.0f)) : ScratchCross(axis, Vector(1.0f, 0.0f, 0.0f));
	// Switching the reference from z to x once the axis is within 0.1 of vertical keeps the cross
	// product well away from zero, so this normalisation is sound for any unit axis.
	side = Unit(side);
	const Vector up = ScratchCross(side, axis);
	// Point k of a regular polygon around base. Numbering starts one step round: with 4 sides, k =
	// 0 lies at 90 degrees, along up, and k = 3 at 360, along side. Faces and caps share these
	// points, so their edges meet.
	auto rim = [&](const Vector &base, float radius, int k, int sides) {
		const float angle = static_cast<float>(k + 1) * 2.0f * 3.14159265358979f / static_cast<float>(sides);
		return base + (side * cosf(angle) + up * sinf(angle)) * radius;
	};

	// Recorded ahead of the polygons they apply to, and not restored afterwards: later shapes in
	// the pad inherit fill mode 1.
	pad->ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 1);
	pad->ScratchPadSetRenderState(SCRATCHPAD_RS_ZRANGE, 1);

	if (shaftSides >= 3)
	{
		CUtlVector<Vector> back;
		CUtlVector<Vector> front;
		for (int k = 0; k < shaftSides; ++k)
		{
			const Vector a0 = rim(start, shaftRadius, k, shaftSides);
			const Vector a1 = rim(start, shaftRadius, (k + 1) % shaftSides, shaftSides);
			const Vector b0 = rim(shaftEnd, shaftRadius, k, shaftSides);
			const Vector b1 = rim(shaftEnd, shaftRadius, (k + 1) % shaftSides, shaftSides);
			const Vector face[4] = {a0, b0, b1, a1};
			// From the centre of the shaft's end to the middle of the face's edge, hence outward;
			// Shade normalises it.
			const Vector normal = ((a0 + a1) * 0.5f) - start;
			Polygon(pad, face, 4, Shade(colour, normal, lightDir));
			back.AddToTail(a0);
			front.AddToTail(b0);
		}
		// End caps: the back facing against the axis, the front along it.
		CUtlVector<Vector> backReversed;
		// Reversing the order gives this cap the opposite winding to the front one, as the two
		// face opposite ways.
		for (int k = back.Count() - 1; k >= 0; --k)
			backReversed.AddToTail(back[k]);
		Polygon(pad, backReversed.Base(), backReversed.Count(), Shade(colour, axis * -1.0f, lightDir));
		Polygon(pad, front.Base(), front.Count(), Shade(colour, axis, lightDir));
	}

	if (headSides >= 3)
	{
		CUtlVector<Vector> base;
		for (int k = 0; k < headSides; ++k)
		{
			const Vector a0 = rim(shaftEnd, headRadius, k, headSides);
			const Vector a1 = rim(shaftEnd, headRadius, (k + 1) % headSides, headSides);
			const Vector face[3] = {a0, tip, a1};
			const Vector normal = ScratchCross(tip - a0, a1 - a0);
			// The cross product's sign depends on the winding, so it is flipped whenever it points
			// inward, towards the axis.
			Polygon(pad, face, 3, Shade(colour, Dot(normal, a0 - shaftEnd) < 0.0f ? normal * -1.0f : normal, lightDir));
			base.AddToTail(a0);
		}
		CUtlVector<Vector> baseReversed;
		for (int k = base.Count() - 1; k >= 0; --k)
			baseReversed.AddToTail(base[k]);
		Polygon(pad, baseReversed.Base(), baseReversed.Count(), Shade(colour, axis * -1.0f, lightDir));
	}
}

void ScratchPadDrawArrowSimple(IScratchPad3D *pad, const Vector &start, const Vector &direction,
	const Vector &colour, float length)
{
	// A length of 15 gives shaft radius 1, head radius 3, a shaft 10.5 long and a head of 4.5.
	ScratchPadDrawArrow(pad, start, direction, colour, length, length / 15.0f, 0.2f * length, 4, 4, 0.3f);
}

// ---------------------------------------------------------------------------
// Graph

void ScratchPadGraph::ScratchPadGraphInit(IScratchPad3D *pad, const Vector &timeAxis, float unitsPerSecond,
	const Vector &timeAxisColour, float timeOrigin, float secondsPerTimeLabel, const Vector &valueAxis,
	float unitsPerValue, const Vector &valueAxisColour, float valueOrigin)
{
	m_pPad = pad;
	m_vTimeAxis = timeAxis;
	m_flXUnitsPerSecond = unitsPerSecond;
	m_vTimeLineColor = timeAxisColour;
	m_flTimeOrigin = timeOrigin;
	m_flTimeLabelEveryNSeconds = secondsPerTimeLabel;
	m_vValueAxis = valueAxis;
	m_flYUnitsPerValue = unitsPerValue;
	m_vValueLineColor = valueAxisColour;
	m_flValueOrigin = valueOrigin;
	// Starting the high marks at the origins gives both axes zero length until a larger sample
	// arrives. Indices handed out before this call are void once the lines are removed.
	m_nTimeLabelsDrawn = 0;
	m_flHighestTime = timeOrigin;
	m_flHighestValue = valueOrigin;
	m_LineInfos.RemoveAll();
}

int ScratchPadGraph::ScratchPadGraphAddLine(const Vector &colour)
{
	CLineInfo info;
	info.m_vColor = colour;
	return m_LineInfos.AddToTail(info);
}

// A sample at both origins maps to (0, 0, 0). With value origin 10 and 2 units per value, 15 lies
// 10 units along the value axis, provided that axis is a unit vector.
Vector ScratchPadGraph::SamplePosition(float time, float value) const
{
	return m_vValueAxis * ((value - m_flValueOrigin) * m_flYUnitsPerValue) +
		   m_vTimeAxis * ((time - m_flTimeOrigin) * m_flXUnitsPerSecond);
}

// Extends axes and ticks to cover a sample. Growth is only upwards: times or values below the
// marks leave the axes alone. The value mark must rise before new labels are added, since their
// ticks are drawn up to it.
void ScratchPadGraph::UpdateTicksAndStuff(float time, float value)
{
	if (!m_pPad)
		return;
	if (time > m_flHighestTime)
	{
		Line(m_pPad, SamplePosition(m_flHighestTime, m_flValueOrigin), SamplePosition(time, m_flValueOrigin),
			ScratchPadColor(m_vTimeLineColor));
		m_flHighestTime = time;
	}
	if (value > m_flHighestValue)
	{
		Line(m_pPad, SamplePosition(m_flTimeOrigin, m_flHighestValue), SamplePosition(m_flTimeOrigin, value),
			ScratchPadColor(m_vValueLineColor));
		// Existing ticks get only the piece between the old and new tops, so this has to run
		// before the mark is updated.
		for (int i = 0; i < m_nTimeLabelsDrawn; ++i)
		{
			const float labelTime = static_cast<float>(i) * m_flTimeLabelEveryNSeconds + m_flTimeOrigin;
			Line(m_pPad, SamplePosition(labelTime, value), SamplePosition(labelTime, m_flHighestValue), kWhite);
		}
		m_flHighestValue = value;
	}
	// A non-positive interval would never stop adding labels.
	if (!(m_flTimeLabelEveryNSeconds > 0.0f))
		return;
	// Labels run up to half an interval ahead. With interval 1 and origin 0, time 2.2 gives
	// ceil(2.7) = 3 labels (0, 1, 2), and 2.6 gives ceil(3.1) = 4. A jump in time fills in the
	// skipped labels.
	const float wanted = ceilf((time - m_flTimeOrigin) / m_flTimeLabelEveryNSeconds + 0.5f);
	while (static_cast<float>(m_nTimeLabelsDrawn) < wanted)
	{
		// Computed from the index rather than summed, so rounding errors do not build up.
		const float labelTime = static_cast<float>(m_nTimeLabelsDrawn) * m_flTimeLabelEveryNSeconds + m_flTimeOrigin;
		char text[64];
		snprintf(text, sizeof(text), "time: %.2f", labelTime);
		ScratchPadTextParams params;
		// The 5 is in value units, so its distance in space scales with units per value.
		params.m_vPos = SamplePosition(labelTime, m_flValueOrigin - 5.0f);
		params.m_flLetterWidth = 3.0f;
		m_pPad->ScratchPadDrawText(text, params);
		Line(m_pPad, SamplePosition(labelTime, m_flValueOrigin), SamplePosition(labelTime, m_flHighestValue), kWhite);
		++m_nTimeLabelsDrawn;
	}
}

void ScratchPadGraph::ScratchPadGraphAddSample(int line, float time, float value)
{
	// A bad index is dropped before the axes can grow.
	if (line < 0 || line >= m_LineInfos.Count())
		return;
	UpdateTicksAndStuff(time, value);
	CLineInfo &info = m_LineInfos[line];
	if (!info.m_bFirst && m_pPad)
	{
		Line(m_pPad, SamplePosition(info.m_flLastTime, info.m_flLastValue), SamplePosition(time, value),
			ScratchPadColor(info.m_vColor));
	}
	info.m_flLastTime = time;
	info.m_flLastValue = value;
	info.m_bFirst = false;
}

// Leaves the axes and high marks as they are, even when the line reaches beyond them.
void ScratchPadGraph::ScratchPadGraphAddVerticalLine(float time, float lowValue, float highValue,
	const ScratchPadColor &colour)
{
	if (m_pPad)
		Line(m_pPad, SamplePosition(time, lowValue), SamplePosition(time, highValue), colour);
}
