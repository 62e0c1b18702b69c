/*
 * Breaks a pane into a grid of shard particles and posts a tool record of the event. A network
 * update, a call through C_TempEntsSystem and a replayed record all end in Shatter, which reads
 * everything it needs from one C_TEShatterSurface. The last two paths borrow the static
 * g_TEShatterSurface and overwrite all of its fields first, so nothing carries over from an
 * earlier pane. Shatter posts the record, lights and places the shards, then sets up the emitter's
 * collision from the speeds it handed out.
 */
#include "client/effects/teshatter.h"

#include <cmath>
#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/receiveproxies.h"
#include "client/effects/effectprecache.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simple3demitter.h"
#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "client/effects/tereplay.h"
#include "client/effects/tetable.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define SHATTER_OFFSET(field) static_cast<int>(offsetof(C_TEShatterSurface, field))

TempEntityReceiveTable<14> s_Shatter;

// Fills the receive table during static initialisation. The instance must stay below s_Shatter,
// since statics of one source file are constructed in the order they are defined.
struct ShatterTable
{
	ShatterTable()
	{
		TempEntityReceiveTable<14> &t = s_Shatter;
		t.Fields({TE_PROPS_SHATTERSURFACE(TE_RECEIVE_PROP, C_TEShatterSurface)});
		t.Finish("DT_TEShatterSurface");
	}
} s_ShatterTable;

// The order matters: Shatter takes entries 0 and 1 for glass and 2 and 3 for tile.
const char *const kShardMaterials[] = {"effects/fleck_glass1", "effects/fleck_glass2", "effects/fleck_tile1",
	"effects/fleck_tile2", nullptr};
CClientEffectMaterials PrecacheEffectGlassShatter(kShardMaterials);

constexpr float kForceScale = 40.0f;
constexpr float kLightLift = 0.3f;

// Clamps before converting, because a float outside the byte's range has no defined conversion.
// The negated test also sends NaN to 0. 300 gives 255 and 4.5 gives 4.
unsigned char ByteOf(float value)
{
	if (!(value > 0.0f))
		return 0;
	return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

Color ColourOf(const unsigned char colour[3])
{
	return Color(colour[0], colour[1], colour[2], 255);
}

// A shard's life, spin, size and colours; its velocity plus a random
// offset of -25 to 25 on each axis.
void InitialiseShard(Simple3DParticle &shard, const C_TEShatterSurface &s, const Vector &velocity,
	const Vector &light)
{
	shard.m_flTimeLeft = ParticleRandomFloat(2.0f, 5.0f);
	for (int axis = 0; axis < 3; ++axis)
		shard.m_vecVelocity[axis] =
			velocity[axis] + static_cast<float>(RandomIntFull()) * (1.0f / 32767.0f) * 50.0f - 25.0f;
	// Half to one and a half times the nominal size, cut to a whole byte: a size of 3 draws 1.5 to
	// 4.5 and stores 1 to 4.
	shard.m_uchSize = ByteOf(ParticleRandomFloat(-0.5f, 0.5f) * s.m_flShardSize + s.m_flShardSize);
	shard.m_flPitch = s.m_vecAngles.x;
	shard.m_flYaw = s.m_vecAngles.y;
	shard.m_flRoll = s.m_vecAngles.z;
	shard.m_flAngSpeed = ParticleRandomFloat(-400.0f, 400.0f);
	for (int c = 0; c < 3; ++c)
	{
		// The light can exceed 1, so the product is clamped by ByteOf instead of wrapping to a
		// dark colour.
		shard.m_uchFrontColor[c] = ByteOf(s.m_uchFrontColor[c] * light[c]);
		shard.m_uchBackColor[c] = ByteOf(s.m_uchBackColor[c] * light[c]);
	}
	shard.m_uchSpare = 0;
}

void Shatter(const C_TEShatterSurface &s)
{
	// Kind 16 and these key names form a contract with ReplayShatterSurface, which is registered
	// under the same number and reads the same keys. The record is posted before the emitter is
	// made, so it goes out even when no shard can be drawn.
	if (KeyValues *record = BeginTempEntityRecord(16, "TE_ShatterSurface"))
	{
		WriteTempEntityVector(record, "origin", s.m_vecOrigin);
		WriteTempEntityVector(record, "angles", Vector(s.m_vecAngles.x, s.m_vecAngles.y, s.m_vecAngles.z));
		WriteTempEntityVector(record, "force", s.m_vecForce);
		WriteTempEntityVector(record, "forcepos", s.m_vecForcePos);
		record->WriteColor("frontcolor", ColourOf(s.m_uchFrontColor));
		record->WriteColor("backcolor", ColourOf(s.m_uchBackColor));
		record->WriteFloat("width", s.m_flWidth);
		record->WriteFloat("height", s.m_flHeight);
		record->WriteFloat("size", s.m_flShardSize);
		record->WriteInt("surfacetype", s.m_nSurfaceType);
		PostTempEntityRecord(record);
	}

	EffectRefPtr<CSimple3DEmitter> emitter = CSimple3DEmitter::Create("C_TEShatterSurface 1");
	if (!emitter)
		return;
	emitter->SetSortPosition(s.m_vecOrigin);

	Vector light = engine ? engine->GetLightForPoint(s.m_vecOrigin, true) : Vector(1.0f, 1.0f, 1.0f);
	// Moves each channel 30 percent of the way to full light, so that shards in the dark stay
	// visible: 0 becomes 0.3, 0.5 becomes 0.65 and 1 stays 1.
	for (int i = 0; i < 3; ++i)
		light[i] += (1.0f - light[i]) * kLightLift;

	const int first = s.m_nSurfaceType == 0 ? 0 : 2;
	const ParticleMaterialHandle materials[2] = {
		emitter->FindMaterial(kShardMaterials[first]), emitter->FindMaterial(kShardMaterials[first + 1])};

	const int rows = ShatterShardCount(s.m_flHeight, s.m_flShardSize);
	const int columns = ShatterShardCount(s.m_flWidth, s.m_flShardSize);
	Vector right, up;
	AnglesToVectors(s.m_vecAngles, nullptr, &right, &up);
	// From here right and up are one shard long, so adding them steps exactly one cell of the
	// grid.
	right = right * s.m_flShardSize;
	up = up * s.m_flShardSize;
	const float half = s.m_flShardSize * 0.5f;
	Vector position = s.m_vecOrigin + Vector(half, 0.0f, half);

	float lowestSpeed = 1e10f;
	float highestSpeed = 0.0f;
	for (int column = 0; column < columns; ++column)
	{
		for (int row = 0; row < rows; ++row)
		{
			const ParticleMaterialHandle material = ParticleRandomInt(0, 1) == 1 ? materials[0] : materials[1];
			Vector velocity(0.0f, 0.0f, 0.0f);
			// Three shards in four are pushed by the force; the rest start with only the random
			// offset from InitialiseShard.
			if (ParticleRandomInt(0, 3) != 0)
			{
				const Vector offset = position - s.m_vecForcePos;
				const float distanceSquared = DotProduct(offset, offset);
				// The push falls with the square of the distance: 10 units away gives 40 / 100, or
				// 0.4 of the force, while 2 units away gives ten times the force. The zero test
				// avoids a division by zero for a shard exactly at the force's point.
				velocity = distanceSquared > 0.0f ? s.m_vecForce * (kForceScale / distanceSquared) : s.m_vecForce;
			}
			auto *shard = static_cast<Simple3DParticle *>(
				emitter->AddParticleAt(sizeof(Simple3DParticle), material, position));
			// Measured before InitialiseShard adds its random offset, so the range describes the
			// push alone.
			const float speed = velocity.Length();
			lowestSpeed = std::fmin(lowestSpeed, speed);
			highestSpeed = std::fmax(highestSpeed, speed);
			// A refused shard leaves its place empty; its speed still counts.
			if (shard)
				InitialiseShard(*shard, s, velocity, light);
			position += up;
		}
		// Undoes the climb of the finished column, then moves one cell to the right.
		position = position - up * static_cast<float>(rows) + right;
	}

	Vector direction = s.m_vecForce;
	VectorNormalize(direction);
	emitter->m_ParticleCollision.Setup(s.m_vecOrigin, &direction, 0.3f, lowestSpeed, highestSpeed, 500.0f, 0.3f);
}
} // namespace

C_TEShatterSurface g_TEShatterSurface;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEShatterSurface, "CTEShatterSurface", g_TEShatterSurface, &s_Shatter.m_Table)

int ShatterShardCount(float side, float shardSize)
{
	// Written as a negated comparison so that NaN is refused along with zero and negative sizes.
	if (!(shardSize > 0.0f))
		return 0;
	const float count = side / shardSize;
	if (!(count > 0.0f))
		return 0;
	// The bound is tested while the count is still a float, since converting a huge or infinite
	// value to int is undefined. A side of 16 with shards of 3 gives 5.33, so 5 shards.
	if (count >= static_cast<float>(C_TEShatterSurface::MAX_SHARDS_PER_SIDE))
		return C_TEShatterSurface::MAX_SHARDS_PER_SIDE;
	return static_cast<int>(count);
}

void C_TEShatterSurface::PostDataUpdate(int /*updateType*/)
{
	Shatter(*this);
}

// Rebuilds the pane from its record and shatters it again. The vector and angle prefixes must
// match those written in Shatter.
void ReplayShatterSurface(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TEShatterSurface &s = g_TEShatterSurface;
	s.m_vecOrigin = ReadTempEntityVector(record, "origin");
	s.m_vecAngles = ReadTempEntityAngles(record, "angles");
	s.m_vecForce = ReadTempEntityVector(record, "force");
	s.m_vecForcePos = ReadTempEntityVector(record, "forcepos");
	s.m_flWidth = record->ReadFloat("width", 0.0f);
	s.m_flHeight = record->ReadFloat("height", 0.0f);
	s.m_flShardSize = record->ReadFloat("size", 0.0f);
	s.m_nSurfaceType = record->ReadInt("surfacetype", 0);
	const Color front = record->ReadColor("frontcolor");
	const Color back = record->ReadColor("backcolor");
	for (int c = 0; c < 3; ++c)
	{
		s.m_uchFrontColor[c] = static_cast<unsigned char>(c == 0 ? front.r() : c == 1 ? front.g() : front.b());
		s.m_uchBackColor[c] = static_cast<unsigned char>(c == 0 ? back.r() : c == 1 ? back.g() : back.b());
	}
	Shatter(s);
}

void C_TempEntsSystem::ShatterSurface(IRecipientFilter &filter, float delay, const Vector *position,
	const QAngle *angles, const Vector *force, const Vector *forcePos, float width, float height, float shardSize,
	int surfaceType, int frontRed, int frontGreen, int frontBlue, int backRed, int backGreen, int backBlue)
{
	// Returns before the shared object is touched, so a suppressed or incomplete call leaves the
	// previous pane's values in place.
	if (SuppressTempEntity(filter) || !position || !angles || !force || !forcePos)
		return;
	C_TEShatterSurface &s = g_TEShatterSurface;
	s.m_vecOrigin = *position;
	s.m_vecAngles = *angles;
	s.m_vecForce = *force;
	s.m_vecForcePos = *forcePos;
	s.m_flWidth = width;
	s.m_flHeight = height;
	s.m_flShardSize = shardSize;
	s.m_nSurfaceType = surfaceType;
	// The conversion keeps only the low eight bits, so callers should pass 0 to 255: 256 would
	// become 0.
	s.m_uchFrontColor[0] = static_cast<unsigned char>(frontRed);
	s.m_uchFrontColor[1] = static_cast<unsigned char>(frontGreen);
	s.m_uchFrontColor[2] = static_cast<unsigned char>(frontBlue);
	s.m_uchBackColor[0] = static_cast<unsigned char>(backRed);
	s.m_uchBackColor[1] = static_cast<unsigned char>(backGreen);
	s.m_uchBackColor[2] = static_cast<unsigned char>(backBlue);
	Shatter(s);
}

namespace
{
// The replays of this file's tool records, by kind.
CTempEntityReplayRegistration s_ShatterSurfaceRegistration(16, ReplayShatterSurface);
} // namespace
