/*
 * Writes single particles as quads into the mesh of a batch draw. The three writers follow one
 * path: reject a nearly clear particle or a missing mesh, round the colour to bytes, look up the
 * texture rectangle, then write four corners. They share one corner order, (-,-), (-,+), (+,+),
 * (+,-) before rotation, with the v maximum on the low y side. None of them begins or ends the
 * mesh, so the caller must have it open with room for four more vertices.
 */
#include "client/effects/effecthelpers.h"

#include <cmath>

#include "client/effects/particleeffectbinding.h"
#include "client/world/meshbuilder.h"

namespace
{
void WriteVertex(MeshBuilder *builder, float x, float y, float z, uint8 r, uint8 g, uint8 b, uint8 a, float u,
	float v)
{
	builder->SetPosition3f(x, y, z);
	builder->SetColor4ub(r, g, b, a);
	builder->SetTexCoord2f(0, u, v);
	builder->NextVertex();
}

// The rectangle of the particle being written: (u min, v min, u max, v max).
void SubRectangle(const ParticleDrawContext *context, float &a, float &b, float &c, float &d)
{
	const ParticleMaterialHandle entry = context->m_pSubTexture;
	// Without a material record the quad shows the whole texture, 0 to 1 both ways.
	if (!entry)
	{
		a = b = 0.0f;
		c = d = 1.0f;
		return;
	}
	a = entry->m_flUMin;
	b = entry->m_flVMin;
	c = entry->m_flUMax;
	d = entry->m_flVMax;
}
} // namespace

void DrawRotatedParticleQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour,
	float alpha, float radius, float angle)
{
	// The negated >= rejects a NaN alpha too.
	if (!(alpha >= 0.001f) || !context || !context->m_pMeshBuilder)
		return;
	MeshBuilder *builder = context->m_pMeshBuilder;
	const uint8 r = RoundParticleColourByte(colour.x * 254.9f);
	const uint8 g = RoundParticleColourByte(colour.y * 254.9f);
	const uint8 bl = RoundParticleColourByte(colour.z * 254.9f);
	const uint8 al = RoundParticleColourByte(alpha * 254.9f);
	const float s = sinf(angle);
	const float co = cosf(angle);
	const float x = viewPosition.x, y = viewPosition.y, z = viewPosition.z;
	float a, b, c, d;
	SubRectangle(context, a, b, c, d);
	// Each corner is the unrotated one turned by the angle: the first lies at (-radius, -radius)
	// from the centre at angle 0 and at (radius, -radius) after a quarter turn. So radius is half
	// the side, not the distance to a corner.
	WriteVertex(builder, x + radius * (s - co), y + radius * (-s - co), z, r, g, bl, al, a, d);
	WriteVertex(builder, x + radius * (-co - s), y + radius * (co - s), z, r, g, bl, al, a, b);
	WriteVertex(builder, x + radius * (co - s), y + radius * (s + co), z, r, g, bl, al, c, b);
	WriteVertex(builder, x + radius * (s + co), y + radius * (s - co), z, r, g, bl, al, c, d);
}

void DrawLitRotatedQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour, float alpha,
	float size, const Vector &normal, float angle)
{
	// An alpha of 0.5 rounds up to byte 1, so a quad that passes is not written with zero alpha.
	if (!(alpha >= 0.5f) || !context || !context->m_pMeshBuilder)
		return;
	MeshBuilder *builder = context->m_pMeshBuilder;
	const uint8 r = RoundParticleColourByte(colour.x);
	const uint8 g = RoundParticleColourByte(colour.y);
	const uint8 bl = RoundParticleColourByte(colour.z);
	const uint8 al = RoundParticleColourByte(alpha);
	float s, co;
	sincosf(angle, &s, &co);
	const float x = viewPosition.x, y = viewPosition.y, z = viewPosition.z;
	const float h = size;
	float a, b, c, d;
	SubRectangle(context, a, b, c, d);
	const float corners[4][4] = {{x + h * (s - co), y + h * (-s - co), a, d}, {x + h * (-s - co), y + h * (co - s), a, b},
		{x + h * (co - s), y + h * (s + co), c, b}, {x + h * (s + co), y + h * (s - co), c, d}};
	for (const auto &corner : corners)
		builder->WriteVertex(corner[0], corner[1], z, r, g, bl, al, corner[2], corner[3], &normal);
}

void DrawFlatParticleQuad(ParticleDrawContext *context, const Vector &viewPosition, const Vector &colour,
	float alpha, float halfSize)
{
	if (!(alpha >= 0.5f) || !context || !context->m_pMeshBuilder)
		return;
	MeshBuilder *builder = context->m_pMeshBuilder;
	const uint8 r = RoundParticleColourByte(colour.x);
	const uint8 g = RoundParticleColourByte(colour.y);
	const uint8 bl = RoundParticleColourByte(colour.z);
	const uint8 al = RoundParticleColourByte(alpha);
	const float x = viewPosition.x, y = viewPosition.y, z = viewPosition.z;
	const float h = halfSize;
	float a, b, c, d;
	SubRectangle(context, a, b, c, d);
	WriteVertex(builder, x - h, y - h, z, r, g, bl, al, a, d);
	WriteVertex(builder, x - h, y + h, z, r, g, bl, al, a, b);
	WriteVertex(builder, x + h, y + h, z, r, g, bl, al, c, b);
	WriteVertex(builder, x + h, y - h, z, r, g, bl, al, c, d);
}

unsigned char RoundParticleColourByte(float value)
{
	// The range is settled before the cast, as converting NaN or a value too large for an int is
	// undefined. NaN fails this comparison and gives 0.
	if (!(value > 0.0f))
		return 0;
	if (value >= 255.0f)
		return 255;
	return static_cast<unsigned char>(static_cast<int>(value + 0.5f));
}

bool VectorsWithinTolerance(const Vector &a, const Vector &b, float tolerance)
{
	// This tests a box, not a distance: with tolerance 1, points 1 apart on all three axes pass. A
	// NaN component gives false.
	return fabsf(a.x - b.x) <= tolerance && fabsf(a.y - b.y) <= tolerance && fabsf(a.z - b.z) <= tolerance;
}
