// Building trace requests: the same in both libraries.
#include "engine/ienginetrace.h"

void CTraceRay::InitLine(const Vector &start, const Vector &end)
{
	m_Start = start;
	m_Delta = end - start;
	m_StartOffset.Init();
	m_Extents.Init();
	m_IsRay = 1;
	m_IsSwept = DotProduct(m_Delta, m_Delta) != 0.0f ? 1 : 0;
	m_Pad[0] = m_Pad[1] = 0;
}

void CTraceRay::InitBox(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs)
{
	m_Delta = end - start;
	m_IsSwept = DotProduct(m_Delta, m_Delta) != 0.0f ? 1 : 0;
	m_Extents = (maxs - mins) * 0.5f;
	m_IsRay = DotProduct(m_Extents, m_Extents) < 1e-6f ? 1 : 0;
	// The trace runs from the middle of the box, and the offset undoes that shift: mins (0, 0, 0)
	// and maxs (32, 32, 72) give extents (16, 16, 36), a start moved by the same and an offset of
	// (-16, -16, -36).
	Vector centre = (mins + maxs) * 0.5f;
	m_Start = start + centre;
	m_StartOffset = -centre;
	m_Pad[0] = m_Pad[1] = 0;
}
