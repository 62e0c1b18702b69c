/*
 * Fills a box with smoke sprites held in a lattice of cells and keeps them trading places. The
 * creating update sizes and allocates the lattice, then StartEffect attaches the binding and fills
 * the cells. After that UpdateEffect moves the density and the swaps, StepParticles spins the
 * sprites and DrawParticles draws them, all three stopping at a current density of 0. The cell
 * array and its three dimensions are shared by these steps: dimensions of 0 make the loops over
 * cells do nothing, which is how a failed build or a detach is expressed.
 */
#include "client/world/funcsmokevolume.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/particlemgr.h"
#include "engine/contents.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game_shared/util/traces.h"
#include "tier1/gammatables.h"
#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_SmokeVolumeProps[12];
ReceivePropTable s_SmokeVolumeTable;

#define SMOKE_OFFSET(field) static_cast<int>(offsetof(C_FuncSmokeVolume, field))

// A colour travels as one integer whose bytes from the top are red, green,
// blue and alpha; it is stored as those four bytes.
void ReceiveProxyIntToColour(const ReceiveProxyData *data, void *, void *out)
{
	// The value is made unsigned so that a red of 128 or more, which sets the sign bit, still
	// shifts down cleanly. 0x11223344 is stored as 0x11, 0x22, 0x33, 0x44 whatever the machine's
	// byte order.
	const uint32 value = static_cast<uint32>(data->m_Value.m_Int);
	unsigned char *bytes = static_cast<unsigned char *>(out);
	bytes[0] = static_cast<unsigned char>(value >> 24);
	bytes[1] = static_cast<unsigned char>(value >> 16);
	bytes[2] = static_cast<unsigned char>(value >> 8);
	bytes[3] = static_cast<unsigned char>(value);
}

// Its constructor runs during static initialisation, so the object has to be defined after the
// array and table it fills.
struct SmokeVolumeTables
{
	SmokeVolumeTables()
	{
		ReceiveProp *p = s_SmokeVolumeProps;
		int n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseParticleEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_Color1", SMOKE_OFFSET(m_Color1), 4, 0, ReceiveProxyIntToColour);
		MakeReceivePropInteger(p[n++], "m_Color2", SMOKE_OFFSET(m_Color2), 4, 0, ReceiveProxyIntToColour);
		MakeReceivePropString(p[n++], "m_MaterialName", SMOKE_OFFSET(m_MaterialName),
			static_cast<int>(sizeof(C_FuncSmokeVolume::m_MaterialName)));
		MakeReceivePropFloatDefault(p[n++], "m_ParticleDrawWidth", SMOKE_OFFSET(m_ParticleDrawWidth), 4);
		MakeReceivePropFloatDefault(p[n++], "m_ParticleSpacingDistance", SMOKE_OFFSET(m_ParticleSpacingDistance), 4);
		MakeReceivePropFloatDefault(p[n++], "m_DensityRampSpeed", SMOKE_OFFSET(m_DensityRampSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_RotationSpeed", SMOKE_OFFSET(m_RotationSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_MovementSpeed", SMOKE_OFFSET(m_MovementSpeed), 4);
		MakeReceivePropFloatDefault(p[n++], "m_Density", SMOKE_OFFSET(m_Density), 4);
		MakeReceivePropInteger(p[n++], "m_spawnflags", SMOKE_OFFSET(m_spawnflags), 4);
		// The collision box arrives with the base entity's table.
		s_SmokeVolumeTable.Setup(p, n, "DT_FuncSmokeVolume");
	}
} s_SmokeVolumeTables;

CClientClassRecord s_SmokeVolumeClass("CFuncSmokeVolume", CreateNetworkedEntityOf<C_FuncSmokeVolume>, nullptr,
	&s_SmokeVolumeTable);

// One full-range draw of the engine's stream (0..32767).
float UnitDraw()
{
	// Both ends can come up: a draw of 0 gives 0.0 and a draw of 32767 gives exactly 1.0.
	return static_cast<float>(RandomIntFull()) / 32767.0f;
}

unsigned char BlendByte(unsigned char from, unsigned char to, float t)
{
	// The fraction is cut off, not rounded: 100 to 201 at t 0.5 is 150.5 and gives 150. With t
	// within 0..1 the result lies between the two bytes, so the conversion cannot overflow.
	return static_cast<unsigned char>(static_cast<float>(from) + (static_cast<float>(to) - from) * t);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_FuncSmokeVolume, s_SmokeVolumeClass, s_SmokeVolumeTable)

C_FuncSmokeVolume::C_FuncSmokeVolume() = default;

C_FuncSmokeVolume::~C_FuncSmokeVolume()
{
	// The manager pointer is set only after a successful attach and cleared by OnDetached, so an
	// effect that never started or has already gone is not detached here.
	if (m_pParticleMgr)
		m_pParticleMgr->DetachEffect(&m_EffectBinding);
	delete[] m_pCells;
	m_pCells = nullptr;
}

int C_FuncSmokeVolume::LatticeCells(float size, float spacing)
{
	// Adding a half and truncating rounds to nearest: size 100 with spacing 30 gives 3.83, so 3
	// cells, while size 10 gives 0.83, so none.
	const float cells = size / spacing + 0.5f;
	// Written so that a value that is not a number gives no cells.
	if (!(spacing > 0.0f) || !(cells >= 1.0f))
		return 0;
	// The limit is applied while the value is still a float, because converting one too large for
	// an int is undefined.
	if (cells >= static_cast<float>(kMaxCells))
		return kMaxCells;
	return static_cast<int>(cells);
}

void C_FuncSmokeVolume::OnDataChanged(int updateType)
{
	for (int i = 0; i < 3; ++i)
	{
		m_vColor1[i] = m_Color1[i] * (1.0f / 255.0f);
		m_vColor2[i] = m_Color2[i] * (1.0f / 255.0f);
	}
	// Both radii must be set before the creating branch: BuildLattice reads the spacing radius,
	// and FillLattice uses both to place the cells and fade them near walls.
	m_ParticleRadius = m_ParticleDrawWidth * 0.5f;
	m_SpacingRadius = m_ParticleSpacingDistance * 0.5f;
	m_EffectBinding.SetRenderMargin(m_ParticleRadius);
	if (updateType == DATA_UPDATE_CREATED)
	{
		// A new volume starts at its full density; the ramp only acts on later changes. The
		// lattice has to exist before StartEffect, which fills it.
		m_CurrentDensity = m_Density;
		BuildLattice();
		static_cast<IPrototypeAppEffect *>(this)->StartEffect(ParticleMgr(), nullptr);
	}
	BaseClass::OnDataChanged(updateType);
}

void C_FuncSmokeVolume::BuildLattice()
{
	const Vector size = GetBoxMaxs() - GetBoxMins();
	const float spacing = m_SpacingRadius * 2.0f;
	m_nx = LatticeCells(size.x, spacing);
	m_ny = LatticeCells(size.y, spacing);
	m_nz = LatticeCells(size.z, spacing);
	delete[] m_pCells;
	m_pCells = nullptr;
	// The whole lattice is held to the cell limit too.
	const long long cells = static_cast<long long>(m_nx) * m_ny * m_nz;
	// The product is taken in 64 bits because three axes at the limit would overflow an int. A
	// lattice over the limit is dropped whole, not trimmed: 10 by 10 by 700 is 70000 cells, so
	// none is built.
	if (cells <= 0 || cells > kMaxCells)
	{
		m_nx = m_ny = m_nz = 0;
		return;
	}
	// The trailing parentheses zero the cells, so one that FillLattice skips has a null sprite.
	m_pCells = new (std::nothrow) SmokeVolumeCell[cells]();
	if (!m_pCells)
		m_nx = m_ny = m_nz = 0;
}

Vector C_FuncSmokeVolume::CellPosition(int index) const
{
	// Undoes CellIndex, with x running fastest: in a lattice 4 wide and 3 deep, index 17 is x 1, y
	// 1, z 1. The dimensions must not be 0 here.
	const int x = index % m_nx;
	const int y = (index / m_nx) % m_ny;
	const int z = index / (m_nx * m_ny);
	// Centres sit at odd multiples of half the spacing: with spacing 20, x 2 lies 50 units from
	// the low side of the box.
	return GetBoxMins() + Vector(static_cast<float>(2 * x + 1), static_cast<float>(2 * y + 1),
							  static_cast<float>(2 * z + 1)) * m_SpacingRadius;
}

void C_FuncSmokeVolume::StartEffect(CParticleMgr *manager, void *)
{
	if (!manager || !manager->AttachEffect(&m_EffectBinding, this))
		return;
	m_pParticleMgr = manager;
	m_MaterialHandle = manager->FindMaterial(m_MaterialName);
	FillLattice();
}

void C_FuncSmokeVolume::FillLattice()
{
	static const Vector kDirections[6] = {Vector(1, 0, 0), Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0),
		Vector(0, 0, 1), Vector(0, 0, -1)};
	for (int x = 0; x < m_nx; ++x)
	{
		for (int y = 0; y < m_ny; ++y)
		{
			for (int z = 0; z < m_nz; ++z)
			{
				const int index = CellIndex(x, y, z);
				SmokeVolumeCell &cell = m_pCells[index];
				const Vector position = CellPosition(index);
				// A cell in solid space keeps its zeroed state, including a partner of 0 instead
				// of -1. That is harmless because users of a cell test its sprite before its
				// partner.
				if (enginetrace && (enginetrace->GetPointContents(position) & CONTENTS_SOLID))
					continue;

				auto *sprite = static_cast<SmokeVolumeParticle *>(
					m_EffectBinding.NewParticle(sizeof(SmokeVolumeParticle), m_MaterialHandle));
				if (sprite)
				{
					sprite->m_Pos = position;
					sprite->m_ColourBlend = static_cast<unsigned char>(RandomIntFull() * 255 / 32767);
					sprite->m_flSpinRate = UnitDraw() * 2.0f - 1.0f;
					sprite->m_flAngle = -m_RotationSpeed + UnitDraw() * 2.0f * m_RotationSpeed;
					sprite->m_flAlpha = 1.0f;
				}

				const Vector light = engine ? engine->GetLightForPoint(position, true) : Vector(1, 1, 1);
				for (int i = 0; i < 3; ++i)
					cell.m_Light[i] = static_cast<unsigned char>(LinearToGammaTable(light[i]));

				cell.m_flFade = 1.0f;
				for (const Vector &direction : kDirections)
				{
					CTraceResult trace;
					UTIL_TraceLineIgnore(position, position + direction * kWallTestDistance, MASK_SOLID_BRUSHONLY, nullptr,
						0, &trace);
					if (!(trace.m_flFraction < 1.0f))
						continue;
					// The distance is measured to the plane of the wall that was hit, not along
					// the trace. Behind the plane the fade becomes 0 and stays there, since later
					// walls only multiply it.
					const float d = DotProduct(trace.m_Plane.normal, position) - trace.m_Plane.dist;
					if (d < 0.0f)
						cell.m_flFade = 0.0f;
					else if (d < m_ParticleRadius)
					{
						// Each near wall multiplies in the cube of its relative distance: at
						// radius 50, a wall 25 units off gives 0.125 and two such walls give about
						// 0.016.
						const float f = d / m_ParticleRadius;
						cell.m_flFade *= f * f * f;
					}
				}
				if (sprite)
				{
					sprite->m_flAlpha = cell.m_flFade;
					for (int i = 0; i < 3; ++i)
						sprite->m_Light[i] = cell.m_Light[i];
				}
				cell.m_pSprite = sprite;
				cell.m_iPartner = -1;
			}
		}
	}
}

void C_FuncSmokeVolume::UpdateEffect(float frameTime)
{
	const Vector origin = GetAbsoluteOrigin();
	const QAngle &angles = GetAbsoluteAngles();
	const Vector angleVector(angles.x, angles.y, angles.z);
	const Vector lastAngles(m_vLastAngles.x, m_vLastAngles.y, m_vLastAngles.z);
	// The remembered origin and angles change only when the bounds are rebuilt, so slow drift adds
	// up until it passes the tolerance. The margin covers sprites centred near the edge of the
	// box.
	if (m_bBoundsDirty || !VectorsWithinTolerance(origin, m_vLastOrigin, 0.1f) ||
		!VectorsWithinTolerance(angleVector, lastAngles, 0.1f))
	{
		m_bBoundsDirty = false;
		m_vLastOrigin = origin;
		m_vLastAngles = angles;
		Vector mins, maxs;
		CollisionProp()->LocalBoxToWorldBox(GetBoxMins(), GetBoxMaxs(), &mins, &maxs);
		const Vector margin(m_ParticleRadius, m_ParticleRadius, m_ParticleRadius);
		m_EffectBinding.SetBounds(mins - margin, maxs + margin, true);
	}

	// Density ramp: towards m_Density, never past it.
	const float step = frameTime * m_DensityRampSpeed;
	// Clamping makes the density land exactly on its target, which the tests against exactly 0
	// rely on. Going from 1 to 0 at a ramp speed of 0.5 takes about two seconds.
	if (m_CurrentDensity < m_Density)
		m_CurrentDensity = std::fmin(m_CurrentDensity + step, m_Density);
	else if (m_CurrentDensity > m_Density)
		m_CurrentDensity = std::fmax(m_CurrentDensity - step, m_Density);
	if (m_CurrentDensity == 0.0f)
		return;

	// The longest swap is roughly the time to cross one spacing: spacing 20 at speed 9.9 gives 2
	// seconds, and the shortest is half that. The added 0.1 keeps a speed of 0 from dividing by
	// zero.
	const float maxDuration = m_ParticleSpacingDistance / (m_MovementSpeed + 0.1f);
	const float minDuration = maxDuration * 0.5f;
	if (!std::isfinite(maxDuration) || !std::isfinite(minDuration))
		return;

	const int count = CellCount();
	for (int i = 0; i < count; ++i)
	{
		SmokeVolumeCell &cell = m_pCells[i];
		if (!cell.m_pSprite)
			continue;
		// Both cells of a pair point at each other, so only the lower index steps the swap;
		// otherwise its time would advance twice a frame. A pair made in this pass first moves on
		// the next frame.
		if (cell.m_iPartner == -1)
			FindPartner(i, minDuration, maxDuration);
		else if (cell.m_iPartner > i)
			StepSwap(i, frameTime);
	}
}

void C_FuncSmokeVolume::FindPartner(int index, float minDuration, float maxDuration)
{
	static const int kOffsets[3] = {-1, 0, 1};
	SmokeVolumeCell &cell = m_pCells[index];
	// A sprite that has just finished a swap still carries its last blended values, so the idle
	// cell puts its own fade and light back.
	cell.m_pSprite->m_flAlpha = cell.m_flFade;
	for (int i = 0; i < 3; ++i)
		cell.m_pSprite->m_Light[i] = cell.m_Light[i];

	const int x = index % m_nx;
	const int y = (index / m_nx) % m_ny;
	const int z = index / (m_nx * m_ny);
	const int r1 = RandomIntFull(), r2 = RandomIntFull(), r3 = RandomIntFull();
	for (int a = 0; a < 3; ++a)
	{
		for (int b = 0; b < 3; ++b)
		{
			for (int c = 0; c < 3; ++c)
			{
				// The three draws rotate the order in which offsets are tried, so the first idle
				// neighbour found varies. With r1 at 7, dx runs 0, 1, -1. Diagonal neighbours
				// count too.
				const int dx = kOffsets[(a + r1) % 3], dy = kOffsets[(b + r2) % 3], dz = kOffsets[(c + r3) % 3];
				if (dx == 0 && dy == 0 && dz == 0)
					continue;
				const int nx = x + dx, ny = y + dy, nz = z + dz;
				if (nx < 0 || nx >= m_nx || ny < 0 || ny >= m_ny || nz < 0 || nz >= m_nz)
					continue;
				const int other = CellIndex(nx, ny, nz);
				SmokeVolumeCell &partner = m_pCells[other];
				if (!partner.m_pSprite || partner.m_iPartner != -1)
					continue;
				cell.m_iPartner = other;
				partner.m_iPartner = index;
				cell.m_flElapsed = partner.m_flElapsed = 0.0f;
				const float duration = minDuration + UnitDraw() * (maxDuration - minDuration);
				cell.m_flDuration = partner.m_flDuration = duration;
				return;
			}
		}
	}
}

void C_FuncSmokeVolume::StepSwap(int index, float frameTime)
{
	SmokeVolumeCell &cell = m_pCells[index];
	SmokeVolumeCell &partner = m_pCells[cell.m_iPartner];
	partner.m_flElapsed += frameTime;
	cell.m_flElapsed = partner.m_flElapsed;
	SmokeVolumeParticle *a = cell.m_pSprite;
	SmokeVolumeParticle *b = partner.m_pSprite;
	// Both positions are worked out before the partner indices are cleared below, since an index
	// of -1 has no position.
	const Vector pa = CellPosition(index);
	const Vector pb = CellPosition(cell.m_iPartner);
	// On completion the sprites change owners as well as places, so each cell again holds the
	// sprite at its centre. Testing this first also keeps a duration of 0 from reaching the
	// division below.
	if (cell.m_flElapsed >= cell.m_flDuration)
	{
		partner.m_iPartner = -1;
		cell.m_iPartner = -1;
		a->m_Pos = pb;
		b->m_Pos = pa;
		cell.m_pSprite = b;
		partner.m_pSprite = a;
		return;
	}
	// f eases from 1 to 0 while g goes from 0 to 1. A quarter of the way through, g is about 0.15,
	// so sprite a has covered 15% of the path and b the same share from the other end.
	const float f = (std::cos(static_cast<float>(M_PI) * cell.m_flElapsed / cell.m_flDuration) + 1.0f) * 0.5f;
	const float g = 1.0f - f;
	a->m_flAlpha = cell.m_flFade + (partner.m_flFade - cell.m_flFade) * g;
	b->m_flAlpha = cell.m_flFade + (partner.m_flFade - cell.m_flFade) * f;
	for (int i = 0; i < 3; ++i)
	{
		a->m_Light[i] = BlendByte(cell.m_Light[i], partner.m_Light[i], g);
		b->m_Light[i] = BlendByte(cell.m_Light[i], partner.m_Light[i], f);
	}
	a->m_Pos = pa + (pb - pa) * g;
	b->m_Pos = pa + (pb - pa) * f;
}

void C_FuncSmokeVolume::StepParticles(ParticleSimulateCursor *cursor)
{
	if (m_CurrentDensity == 0.0f)
		return;
	// Converts degrees to radians for this frame: 90 degrees a second over 0.1 seconds is about
	// 0.157, which each sprite scales by its own spin rate.
	const float turn = m_RotationSpeed * cursor->m_flFrameTime * static_cast<float>(M_PI) / 180.0f;
	for (auto *p = static_cast<SmokeVolumeParticle *>(cursor->GetFirst()); p;
		 p = static_cast<SmokeVolumeParticle *>(cursor->GetNext()))
	{
		cursor->m_pNextParticle = p->m_pNext;
		p->m_flAngle += p->m_flSpinRate * turn;
	}
}

void C_FuncSmokeVolume::SpriteColour(const SmokeVolumeParticle &sprite, Vector &colour, float &alpha) const
{
	alpha = sprite.m_flAlpha * m_CurrentDensity;
	const Vector base = m_vColor1 + (m_vColor2 - m_vColor1) * (sprite.m_ColourBlend * 0.0039200312f);
	for (int i = 0; i < 3; ++i)
	{
		const float light = sprite.m_Light[i] / 255.0f;
		// Added light can pass 1, so it is clamped: 0.8 with light 0.5 gives 1, where multiplying
		// gives 0.4. The product needs no clamp because both factors lie within 0..1.
		if (m_spawnflags & 1)
			colour[i] = std::fmin(std::fmax(base[i] + light, 0.0f), 1.0f);
		else
			colour[i] = base[i] * light;
	}
}

float C_FuncSmokeVolume::DistanceFade(float depth)
{
	if (depth > 30.0f)
		return 1.0f;
	// Rises linearly between the two depths: 20 gives 0.5.
	if (depth > 10.0f)
		return (depth - 10.0f) * 0.05f;
	return 0.0f;
}

void C_FuncSmokeVolume::DrawParticles(ParticleRenderCursor *cursor)
{
	if (m_CurrentDensity == 0.0f)
		return;
	const Matrix4x4 &modelView = m_pParticleMgr ? m_pParticleMgr->m_mModelView : Matrix4x4();
	for (auto *p = static_cast<SmokeVolumeParticle *>(cursor->GetFirst()); p;)
	{
		Vector colour;
		float alpha;
		SpriteColour(*p, colour, alpha);
		Vector view;
		ModelViewTransform(modelView, p->m_Pos, view);
		// View space looks down negative z, so the depth passed to the fade is -view.z; anything
		// behind the viewer gets an alpha of 0.
		DrawRotatedParticleQuad(cursor->GetDrawContext(), view, colour, alpha * DistanceFade(-view.z), m_ParticleRadius,
			p->m_flAngle);
		p = static_cast<SmokeVolumeParticle *>(cursor->GetNext(1.0f));
	}
}

void C_FuncSmokeVolume::OnDetached()
{
	// With the dimensions at 0 no later pass reaches the cells' sprite pointers. The array itself
	// stays allocated until the destructor or another build frees it.
	m_nx = m_ny = m_nz = 0;
	m_pParticleMgr = nullptr;
}
