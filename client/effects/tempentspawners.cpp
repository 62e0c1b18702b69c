// The temp-entity manager's spawners: shells, break pieces, bubbles,
// sprites of many kinds, the flare glow and client physics props. Each
// allocates through AllocTent or AllocPriorityTent and sets the entity's
// fields; a refused allocation ends the operation (or its loop). Counts,
// sizes and positions come from the network: every float is clamped before
// it becomes an integer.
#include <algorithm>
#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/localtempentity.h"
#include "client/effects/tempents.h"
#include "client/physics/physpropclientside.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

// Read on each EjectShell call, so a change takes effect with the next shell. EjectCaliberShell
// does not consult it.
ConVar cl_ejectbrass("cl_ejectbrass", "1", 0);
// Read once per break. It also caps a count given by the caller, and a value of 0 or less means no
// pieces.
ConVar func_break_max_pieces("func_break_max_pieces", "15", FCVAR_ARCHIVE | FCVAR_REPLICATED);

namespace
{
// Render modes and effects of the entity framework.
constexpr int kRenderNormal = 0;
constexpr int kRenderTransTexture = 2;
constexpr int kRenderGlow = 3;
constexpr int kRenderTransAdd = 5;
constexpr int kRenderTransAlpha = 4;
constexpr int kRenderFxNoDissipation = 14;
constexpr int kRenderFxClampMinScale = 19;
// Bounce codes of the shells.
constexpr int kBounceShell = 32;
constexpr int kBounceShotgunShell = 128;

// A float from the network as an int: NaN is 0, the rest is clamped to
// the int range before the conversion (which is undefined beyond it).
int ClampToInt(float value)
{
	// This test has to come first: comparisons with NaN are false, so the clamp would hand NaN
	// through to the conversion.
	if (std::isnan(value))
		return 0;
	// The low end, -2^31, is exact as a float. INT_MAX is not: it would round up to 2^31, which no
	// longer fits an int.
	constexpr float kLow = -2147483648.0f;
	constexpr float kHigh = 2147483520.0f; // the largest float below 2^31
	return static_cast<int>(std::clamp(value, kLow, kHigh));
}

// Null without the model interface. A spawner that got a model from here may therefore use
// modelinfoclient directly afterwards, as several below do.
const EngineModel *ModelOf(int index)
{
	return modelinfoclient ? modelinfoclient->GetModel(index) : nullptr;
}

// The fallback of 1 makes "count - 1" a valid last frame of 0.
int FrameCountOf(const EngineModel *model)
{
	return modelinfoclient ? modelinfoclient->GetModelFrameCount(model) : 1;
}

int RandomFrame(const EngineModel *model)
{
	return RandomInt(0, FrameCountOf(model) - 1);
}

// One bubble's common fields: wave motion based at its x and y, rising at a
// random speed, a random frame, additive white.
void StyleBubble(C_LocalTempEntity *bubble, const EngineModel *model, float speed, float *rise)
{
	// Adds to the flags AllocTent prepared instead of replacing them. The entity must already
	// stand at its starting point, because the centre of the wave is read from its origin.
	bubble->m_nTentFlags |= TENT_WAVE;
	const Vector &origin = bubble->GetAbsoluteOrigin();
	bubble->m_flWaveBaseX = origin.x;
	bubble->m_flWaveBaseY = origin.y;
	// The heading is a whole number of radians, so there are seven of them. 0 sends the bubble
	// along +x, 3 almost straight along -x.
	const float angle = static_cast<float>(RandomInt(-3, 3));
	// The climb speed goes back through rise because the callers divide by it to find the
	// lifetime. At 80 or more it cannot be zero.
	const float z = static_cast<float>(RandomInt(80, 140));
	bubble->m_vecTentVelocity.Init(cosf(angle) * speed, sinf(angle) * speed, z);
	bubble->m_flFrame = static_cast<float>(RandomFrame(model));
	bubble->m_nRenderMode = kRenderTransAlpha;
	bubble->SetRenderColour(255, 255, 255, 192);
	*rise = z;
}
} // namespace

void CTempEnts::EjectShell(const Vector &position, const QAngle &angles, const QAngle &gunAngles, int shellType)
{
	// The range test guards the index into the three-entry model table below.
	if (cl_ejectbrass.GetInt() == 0 || shellType < 0 || shellType > 2)
		return;
	const EngineModel *model = m_pShellModels[shellType];
	if (!model)
		return;
	C_LocalTempEntity *shell = AllocTent(position, model);
	if (!shell)
		return;
	shell->m_nTentFlags |= TENT_FADE | TENT_HITWORLD | TENT_SPIN | TENT_GRAVITY;
	shell->m_nBounceSound = shellType == 2 ? kBounceShotgunShell : kBounceShell;
	shell->m_nBody = 0;
	shell->m_angSpin.Init(RandomFloat(-1024.0f, 1024.0f), RandomFloat(-1024.0f, 1024.0f),
		RandomFloat(-1024.0f, 1024.0f));
	shell->SetAbsoluteAngles(gunAngles);
	shell->m_nRenderMode = kRenderNormal;
	shell->m_nBaseAlpha = 255;

	const float pitch = (angles.x * static_cast<float>(M_PI / 180.0));
	const float yaw = (angles.y * static_cast<float>(M_PI / 180.0));
	const float speed = RandomFloat(150.0f, 200.0f);
	const float zJitter = RandomFloat(0.0f, 64.0f);
	const float yJitter = RandomFloat(-64.0f, 64.0f);
	const float xJitter = RandomFloat(-64.0f, 64.0f);
	// A positive pitch points down, hence the minus sign on z. With pitch 0, yaw 90 and speed 150
	// the shell gets about 150 on y, up to 64 either way on x and y, and 0 to 64 upwards.
	shell->m_vecTentVelocity.Init(xJitter + speed * cosf(pitch) * cosf(yaw),
		yJitter + speed * cosf(pitch) * sinf(yaw), zJitter - speed * sinf(pitch));
	// The shell expires one to two seconds from now, so casings thrown together do not all vanish
	// in the same frame.
	shell->m_flDieTime = Now() + 1.0f + RandomFloat(0.0f, 1.0f);
}

void CTempEnts::EjectCaliberShell(const Vector &position, const QAngle &angles, int speed, int caliberType,
	C_BasePlayer *owner)
{
	// Calibre 0 and any unknown calibre keep these defaults, so the slot stays within the
	// six-entry table whatever the caller sends.
	int slot = 0;
	int bounce = 2048;
	switch (caliberType)
	{
	case 1:
		slot = 1;
		break;
	case 2:
		slot = 2;
		bounce = 4096;
		break;
	case 3:
	case 4:
	case 5:
		slot = caliberType;
		bounce = 1024;
		break;
	default:
		break;
	}
	const EngineModel *model = m_pCaliberShellModels[slot];
	if (!model)
		return;

	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	// Most of the speed goes forward: a speed of 100 gives 120 to 280 along the view, with at most
	// 20 sideways and 10 up or down.
	Vector velocity = right * RandomFloat(-20.0f, 20.0f) + up * RandomFloat(-10.0f, 10.0f) +
					  forward * (static_cast<float>(speed) * RandomFloat(1.2f, 2.8f));
	// Adding the owner's own motion keeps the shell from being left behind by a moving player.
	if (owner)
		velocity += owner->CurrentAbsVelocity();

	C_LocalTempEntity *shell = AllocTent(position, model);
	if (!shell)
		return;
	shell->SetAbsoluteAngles(owner ? owner->GetEyeOrientation() : QAngle(0.0f, 0.0f, 0.0f));
	shell->m_vecTentVelocity = velocity;
	// These codes name no bounce sound: calibre shells bounce silently.
	shell->m_nBounceSound = bounce;
	shell->m_nBody = 0;
	// A plain assignment, so flags set by AllocTent are dropped here, unlike in EjectShell, which
	// adds to them.
	shell->m_nTentFlags = TENT_REGROUPONHIT | TENT_HITALL | TENT_BOUNCESOUND | TENT_FADE | TENT_SPIN | TENT_GRAVITY;
	shell->m_angSpin.Init(RandomFloat(-256.0f, 256.0f), RandomFloat(-256.0f, 256.0f), 0.0f);
	shell->m_nRenderMode = kRenderNormal;
	shell->m_nBaseAlpha = 255;
	shell->m_flDieTime = Now() + 10.0f;

	bool firstPerson = false;
	C_BaseEntity *ownerEntity = owner;
	// Someone watching through another player's eyes sees that player's weapon, so the shell is
	// tied to the watched player. A target that is not a player leaves no owner, yet the shell
	// still counts as first person.
	if (owner && owner->GetObserverModeValue() == OBS_MODE_IN_EYE)
	{
		C_BaseEntity *target = owner->GetSpectatedTarget();
		ownerEntity = target && target->IsPlayerClass() ? target : nullptr;
		firstPerson = true;
	}
	// Index 0 stands for no owner. The field is a short, so the index is narrowed.
	shell->m_nAttachedClient = static_cast<short>(ownerEntity ? ownerEntity->EntityIndex() : 0);
	// Shells of the local player, or of the player being watched from inside, are put in the view
	// model group so that they are drawn with the weapon.
	if (firstPerson || (ownerEntity && ownerEntity == C_BasePlayer::LocalPlayer()))
		shell->m_nTentRenderGroup = RENDER_GROUP_VIEW_MODEL_OPAQUE;
}

C_LocalTempEntity *CTempEnts::SpawnModelTent(const EngineModel *model, const Vector &origin, const QAngle &angles,
	const Vector &velocity, float lifetime, int flags)
{
	C_LocalTempEntity *entity = AllocTent(origin, model);
	if (!entity)
		return nullptr;
	entity->SetAbsoluteAngles(angles);
	// The caller's flags are added to the prepared ones. The spin below is filled in whether or
	// not the flags include TENT_SPIN.
	entity->m_nTentFlags |= flags;
	entity->m_nBody = 0;
	entity->m_angSpin.Init(RandomFloat(-255.0f, 255.0f), RandomFloat(-255.0f, 255.0f), RandomFloat(-255.0f, 255.0f));
	entity->m_nRenderMode = kRenderNormal;
	entity->m_nBaseAlpha = 255;
	entity->m_vecTentVelocity = velocity;
	entity->m_flDieTime = Now() + lifetime;
	return entity;
}

void CTempEnts::SpawnBreakPieces(const Vector &position, const QAngle &angles, const Vector &size,
	const Vector &direction, float randomness, float lifetime, int count, int modelIndex, unsigned char breakFlags)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
		return;
	const int frameCount = FrameCountOf(model);
	const int maxPieces = func_break_max_pieces.GetInt();
	if (count == 0)
	{
		// The faces' area in units of 432; a size from the network may make
		// it huge or NaN, so it is limited before it becomes an int.
		const float area = (size.x * size.y + size.y * size.z + size.z * size.x) / 432.0f;
		// A cube of 24 units gives 3 * 576 / 432 = 4 pieces; one of 48 gives 16, which the default
		// limit cuts to 15. A NaN area passes through the minimum, becomes 0 in ClampToInt and
		// ends the break below.
		count = ClampToInt(std::min(area, static_cast<float>(std::max(maxPieces, 0))));
	}
	count = std::min(count, maxPieces);
	// Also catches a negative count from the caller and a limit of 0 or less.
	if (count < 1)
		return;

	Matrix3x4 transform;
	// Built once for all pieces; it turns the offsets inside the box by the object's angles and
	// moves them to its position.
	AnglesOriginToMatrix3x4(angles, position, transform);
	const bool sprite = modelinfoclient->GetModelType(model) == MODEL_TYPE_SPRITE;
	// Sign extension makes the code negative whenever bit 0x80 is set: 0x81 becomes -127, while
	// 0x21 stays 33.
	const int bounce = static_cast<signed char>(breakFlags);
	for (int i = 0; i < count; ++i)
	{
		// Half the size to either side of the centre, so position is the middle of the box and not
		// a corner.
		const Vector local(RandomFloat(-0.5f, 0.5f) * size.x, RandomFloat(-0.5f, 0.5f) * size.y,
			RandomFloat(-0.5f, 0.5f) * size.z);
		Vector world;
		TransformPoint3x4(local, transform, world);
		C_LocalTempEntity *piece = AllocTent(world, model);
		// Pieces made before a refusal stay and live out their time.
		if (!piece)
			return;
		piece->m_nBounceSound = bounce;
		// The count means frames for a sprite and body variants for a model, so the random pick
		// goes into a different field for each.
		if (sprite)
			piece->m_flFrame = static_cast<float>(RandomInt(0, frameCount - 1));
		else
			piece->m_nBody = RandomInt(0, frameCount - 1);
		piece->m_nTentFlags |= TENT_FADE | TENT_HITWORLD | TENT_HALFGRAVITY;
		// 200 of 256 draws, about 78 percent, make a piece spin; the others keep a fixed
		// orientation.
		if (RandomInt(0, 255) < 200)
		{
			piece->m_nTentFlags |= TENT_SPIN;
			piece->m_angSpin.Init(RandomFloat(-256.0f, 255.0f), RandomFloat(-256.0f, 255.0f),
				RandomFloat(-256.0f, 255.0f));
		}
		// The draw comes before the bit test, so the random sequence advances equally with or
		// without the smoke bit. With the bit, about 39 percent of the pieces get a trail.
		if (RandomInt(0, 255) < 100 && (breakFlags & 0x10))
			piece->m_nTentFlags |= TENT_SMOKETRAIL;
		// Either bit gives translucent pieces. The alpha is written twice because the current and
		// the base alpha are separate fields, and both should start at 128.
		if (breakFlags & (0x01 | 0x20))
		{
			piece->m_nRenderMode = kRenderTransTexture;
			piece->SetRenderAlpha(128);
			piece->m_nBaseAlpha = 128;
			piece->m_flBounceScale = 0.3f;
		}
		else
		{
			piece->m_nRenderMode = kRenderNormal;
			piece->m_nBaseAlpha = 255;
		}
		// The upward part is only ever raised for a positive randomness, while x and y vary both
		// ways. A randomness of 0 gives all pieces exactly the given direction.
		const float z = direction.z + RandomFloat(0.0f, randomness);
		const float y = direction.y + RandomFloat(-randomness, randomness);
		const float x = direction.x + RandomFloat(-randomness, randomness);
		piece->m_vecTentVelocity.Init(x, y, z);
		piece->m_pfnCustomDraw = &C_LocalTempEntity::DrawLitByGroup;
		piece->m_flDieTime = Now() + lifetime + RandomFloat(0.0f, 1.0f);
		// Without bit 0x80 each piece opens its own group: after group 7, three pieces get 8, 9
		// and 10. With it the number stands still and all three join group 7.
		if (!(breakFlags & 0x80))
			++g_nTentLightingGroup;
		// Appending after the increment keeps the list in rising group order. The entry holds a
		// bare pointer and does not own the piece.
		g_TentLightingGroups.AddToTail(TentLightingGroup{g_nTentLightingGroup, piece});
	}
}

void CTempEnts::SpawnBubbleBox(const Vector &mins, const Vector &maxs, float height, int modelIndex, int count,
	float speed)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
		return;
	for (int i = 0; i < count; ++i)
	{
		// Bounds are clamped before the draw, so positions fall on whole units and huge network
		// values cannot break the conversion.
		const Vector position(static_cast<float>(RandomInt(ClampToInt(mins.x), ClampToInt(maxs.x))),
			static_cast<float>(RandomInt(ClampToInt(mins.y), ClampToInt(maxs.y))),
			static_cast<float>(RandomInt(ClampToInt(mins.z), ClampToInt(maxs.z))));
		C_LocalTempEntity *bubble = AllocTent(position, model);
		if (!bubble)
			return;
		float rise;
		StyleBubble(bubble, model, speed, &rise);
		// The time left is the remaining climb divided by the speed. With height 100, a start 20
		// above the floor and a rise of 80 that is 1 second, less 0.1, so the bubble goes 8 units
		// below the top.
		bubble->m_flDieTime = Now() + (height - (position.z - mins.z)) / rise - 0.1f;
		bubble->m_flSpriteScale = 1.0f / RandomFloat(4.0f, 16.0f);
	}
}

void CTempEnts::SpawnBubbleLine(const Vector &start, const Vector &end, float waterHeight, int modelIndex,
	int count, float speed)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
		return;
	for (int i = 0; i < count; ++i)
	{
		const Vector position = start + (end - start) * RandomFloat(0.0f, 1.0f);
		C_LocalTempEntity *bubble = AllocTent(position, model);
		if (!bubble)
			return;
		float rise;
		StyleBubble(bubble, model, speed, &rise);
		// waterHeight is a world z, not a height above the start. Water at 200, a bubble at 60 and
		// a rise of 140 give 0.9 seconds; a bubble starting at or above the water gets a time
		// already past.
		bubble->m_flDieTime = Now() + (waterHeight - position.z) / rise - 0.1f;
		bubble->m_flSpriteScale = 1.0f / RandomFloat(4.0f, 8.0f);
	}
}

void CTempEnts::SpawnFizz(const C_BaseEntity *entity, int modelIndex, int density, int current)
{
	const EngineModel *bubbleModel = ModelOf(modelIndex);
	if (!entity || !entity->GetModelPointer() || !bubbleModel)
		return;
	Vector mins, maxs;
	modelinfoclient->GetModelRenderBounds(entity->GetModelPointer(), mins, maxs);
	// The sides are made whole for the random draw below, whereas the height stays a float because
	// it is just divided.
	const int width = ClampToInt(maxs.x - mins.x);
	const int depth = ClampToInt(maxs.y - mins.y);
	const float height = maxs.z - mins.z;
	// The entity's yaw sets the direction of the flow, and a negative current reverses it.
	const float yaw = entity->GetLocalOrientation().y * static_cast<float>(M_PI / 180.0);
	const float vx = cosf(yaw) * static_cast<float>(current);
	const float vy = sinf(yaw) * static_cast<float>(current);
	// The bound is inclusive: density 0 makes one bubble, density 10 eleven, a negative one none.
	// The wide counter lets the loop end even for the largest int.
	for (long long i = 0; i <= density; ++i)
	{
		// A width below 1 draws 0 (as RandomInt(0, width - 1) would, without
		// the overflow at the bottom of the range).
		const Vector position(mins.x + static_cast<float>(RandomInt(0, std::max(width, 1) - 1)),
			mins.y + static_cast<float>(RandomInt(0, std::max(depth, 1) - 1)), mins.z);
		C_LocalTempEntity *bubble = AllocTent(position, bubbleModel);
		if (!bubble)
			return;
		float rise;
		StyleBubble(bubble, bubbleModel, 0.0f, &rise);
		// Must follow StyleBubble, whose sideways speed of 0 is replaced by the current; its climb
		// speed is kept.
		bubble->m_vecTentVelocity.Init(vx, vy, rise);
		// All bubbles start at the bottom, so the full height counts: 128 units at a rise of 128
		// last 0.9 seconds.
		bubble->m_flDieTime = Now() + height / rise - 0.1f;
		bubble->m_flSpriteScale = 1.0f / RandomFloat(2.0f, 5.0f);
		// Raises the alpha of 192 that StyleBubble has just set, so it has to come after it.
		bubble->SetRenderAlpha(255);
	}
}

void CTempEnts::SpawnBloodSprite(const Vector &origin, int red, int green, int blue, int alpha, int modelIndex,
	int secondModelIndex, float size)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
		return;
	// Blood takes the priority path, so on a full list it displaces the oldest low-priority entity
	// instead of being refused at once.
	C_LocalTempEntity *blood = AllocPriorityTent(origin, model);
	if (!blood)
		return;
	const int frameCount = FrameCountOf(model);
	blood->m_nRenderMode = kRenderTransTexture;
	blood->m_nRenderFX = kRenderFxClampMinScale;
	// The two factors are 1/25 and 1/35: a size of 10 gives a scale between about 0.29 and 0.4.
	blood->m_flSpriteScale = RandomFloat(size * 0.04f, size * 0.028571429f);
	blood->m_nTentFlags = TENT_ANIMATE;
	blood->SetRenderColour(static_cast<uint8>(red), static_cast<uint8>(green), static_cast<uint8>(blue),
		static_cast<uint8>(alpha));
	blood->m_nBaseAlpha = alpha;
	blood->m_vecTentVelocity.Init(0.0f, 0.0f, 0.0f);
	// The rate grows with the number of frames, so the animation takes a quarter of a second
	// whatever its length: 20 frames run at 80 a second.
	blood->m_flFrameRate = static_cast<float>(frameCount) * 4.0f;
	blood->m_flFrame = 0.0f;
	blood->m_flBounceScale = 0.0f;
	blood->m_flDieTime = Now() + static_cast<float>(frameCount) / blood->m_flFrameRate;
	blood->m_flLastFrame = static_cast<float>(frameCount - 1);
	QAngle angles = blood->GetAbsoluteAngles();
	angles.z = static_cast<float>(RandomInt(0, 360));
	blood->SetAbsoluteAngles(angles);
}

void CTempEnts::SpawnRicochetSprite(const Vector &position, const EngineModel *model, float duration, float scale)
{
	C_LocalTempEntity *ricochet = AllocTent(position, model);
	if (!ricochet)
		return;
	ricochet->m_nRenderMode = kRenderGlow;
	ricochet->m_nRenderFX = kRenderFxNoDissipation;
	ricochet->SetRenderAlpha(200);
	ricochet->m_nBaseAlpha = 200;
	ricochet->m_flSpriteScale = scale;
	ricochet->m_nTentFlags = TENT_FADE;
	ricochet->m_vecTentVelocity.Init(0.0f, 0.0f, 0.0f);
	ricochet->m_flFadeRate = 8.0f;
	ricochet->m_flDieTime = Now();
	ricochet->m_flFrame = 0.0f;
	QAngle angles = ricochet->GetAbsoluteAngles();
	// Turned in steps of 45 degrees, from 0 to 315, so repeated hits do not look alike.
	angles.z = static_cast<float>(45 * RandomInt(0, 7));
	ricochet->SetAbsoluteAngles(angles);
}

// Restyles an entity that already exists and accepts null, so the result of a spawner can be
// passed on untested.
void CTempEnts::StyleExplosionSprite(C_LocalTempEntity *entity, float scale, int explosionFlags)
{
	if (!entity)
		return;
	// Bit 0x1 wins: the sprite is then opaque and bit 0x10 is not looked at. Otherwise 0x10 picks
	// alpha blending over additive.
	if (explosionFlags & 0x1)
	{
		entity->m_nRenderMode = kRenderNormal;
		entity->SetRenderAlpha(255);
	}
	else
	{
		entity->m_nRenderMode = (explosionFlags & 0x10) ? kRenderTransAlpha : kRenderTransAdd;
		entity->SetRenderAlpha(180);
	}
	if (explosionFlags & 0x20)
	{
		QAngle angles = entity->GetAbsoluteAngles();
		angles.z = static_cast<float>(RandomInt(0, 360));
		entity->SetAbsoluteAngles(angles);
	}
	entity->m_nRenderFX = 0;
	entity->m_vecTentVelocity.Init(0.0f, 0.0f, 8.0f);
	entity->SetRenderColour(255, 255, 255);
	// The lift is relative to the current place, so styling the same entity twice would raise it
	// by 20 units.
	Vector origin = entity->GetAbsoluteOrigin();
	origin.z += 10.0f;
	entity->SetAbsoluteOrigin(origin);
	entity->m_flSpriteScale = scale;
}

void CTempEnts::StyleSmokeSprite(C_LocalTempEntity *entity, float scale)
{
	if (!entity)
		return;
	entity->m_nRenderMode = kRenderTransAlpha;
	entity->m_nRenderFX = 0;
	entity->m_vecTentVelocity.Init(0.0f, 0.0f, 30.0f);
	const uint8 grey = static_cast<uint8>(RandomInt(20, 35));
	entity->SetRenderColour(grey, grey, grey, 255);
	Vector origin = entity->GetAbsoluteOrigin();
	origin.z += 20.0f;
	entity->SetAbsoluteOrigin(origin);
	entity->m_flSpriteScale = scale;
	// Replaces all earlier flags, including the TENT_ANIMATE that SpawnAnimatedSprite sets.
	entity->m_nTentFlags = TENT_WIND;
}

C_LocalTempEntity *CTempEnts::SpawnAnimatedSprite(const Vector &position, int spriteModelIndex, float frameRate)
{
	// While the game is paused the frame time is 0 and no sprite is made, so callers must expect
	// null here as well as for a bad model or a refused allocation.
	if (!gpGlobals || gpGlobals->m_flFrameTime == 0.0f)
		return nullptr;
	const EngineModel *model = spriteModelIndex ? ModelOf(spriteModelIndex) : nullptr;
	if (!model || modelinfoclient->GetModelType(model) != MODEL_TYPE_SPRITE)
	{
		DevWarning(1, "No Sprite %d!\n", spriteModelIndex);
		return nullptr;
	}
	C_LocalTempEntity *sprite = AllocTent(position, model);
	if (!sprite)
		return nullptr;
	const int frameCount = FrameCountOf(model);
	sprite->m_nTentFlags |= TENT_ANIMATE;
	sprite->m_flSpriteScale = 1.0f;
	sprite->m_flLastFrame = static_cast<float>(frameCount - 1);
	// The replacement for 0 also protects the division below. 15 frames at the default rate of 10
	// last 1.5 seconds.
	sprite->m_flFrameRate = frameRate == 0.0f ? 10.0f : frameRate;
	sprite->m_flFrame = 0.0f;
	sprite->m_flDieTime = Now() + static_cast<float>(frameCount) / sprite->m_flFrameRate;
	sprite->SetAbsoluteOrigin(position);
	return sprite;
}

C_LocalTempEntity *CTempEnts::SpawnSpriteTent(const Vector &position, const Vector &direction, float scale,
	int modelIndex, int renderMode, int renderEffect, float alpha, float lifetime, int flags, const Vector &normal)
{
	// Index 0 means no sprite was asked for and returns quietly; any other index without a model
	// prints a warning.
	if (modelIndex == 0)
		return nullptr;
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return nullptr;
	}
	C_LocalTempEntity *sprite = AllocTent(position, model);
	if (!sprite)
		return nullptr;
	const int frameCount = FrameCountOf(model);
	// alpha runs from 0 to 1: 0.5 becomes 127, and 1.2 gives 306, which is limited to 255.
	// Clamping before the cast keeps such a value from wrapping to 50.
	const uint8 alphaByte = static_cast<uint8>(std::clamp(ClampToInt(alpha * 255.0f), 0, 255));
	sprite->m_flLastFrame = static_cast<float>(frameCount - 1);
	sprite->m_flFrameRate = 10.0f;
	sprite->m_nRenderMode = static_cast<unsigned char>(renderMode);
	sprite->m_nRenderFX = static_cast<unsigned char>(renderEffect);
	sprite->m_flSpriteScale = scale;
	sprite->m_nBaseAlpha = alphaByte;
	sprite->m_vecNormal = normal;
	sprite->SetRenderColour(255, 255, 255, alphaByte);
	sprite->m_nTentFlags |= flags;
	sprite->m_vecTentVelocity = direction;
	sprite->SetAbsoluteOrigin(position);
	// A lifetime of 0 means play once and stay a second longer: 20 frames give 3 seconds. The 0.1
	// is the inverse of the frame rate of 10 set above, so the two must change together.
	sprite->m_flDieTime =
		lifetime == 0.0f ? Now() + static_cast<float>(frameCount) * 0.1f + 1.0f : Now() + lifetime;
	sprite->m_flFrame = 0.0f;
	return sprite;
}

void CTempEnts::SpawnSpriteSpray(const Vector &position, const Vector &direction, int modelIndex, int count,
	int speed, int spread)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	// spread is in hundredths: 40 gives 0.4 on x and y and 0.6 upwards. The upward part is limited
	// to 1, which a spread of 67 or more reaches.
	const float noise = static_cast<float>(spread) * 0.01f;
	const float zNoise = std::min(1.0f, noise * 1.5f);
	const float fastest = static_cast<float>(speed);
	for (int i = 0; i < count; ++i)
	{
		C_LocalTempEntity *sprite = AllocTent(position, model);
		if (!sprite)
			return;
		sprite->m_nRenderMode = kRenderTransAlpha;
		sprite->SetRenderColour(255, 255, 255, 255);
		sprite->m_nTentFlags |= TENT_HALFGRAVITY | TENT_FADE;
		sprite->m_nBaseAlpha = 255;
		sprite->m_nRenderFX = kRenderFxNoDissipation;
		sprite->m_flSpriteScale = 0.5f;
		sprite->m_flFadeRate = 2.0f;
		const float x = direction.x + RandomFloat(-noise, noise);
		const float y = direction.y + RandomFloat(-noise, noise);
		const float z = direction.z + RandomFloat(0.0f, zNoise);
		// One random factor scales all three axes, so it changes the speed but not the heading.
		// direction is not normalised, so its length counts too: speed 100 with a unit vector
		// gives roughly 80 to 120.
		sprite->m_vecTentVelocity = Vector(x, y, z) * RandomFloat(fastest * 0.8f, fastest * 1.2f);
		sprite->SetAbsoluteOrigin(position);
		sprite->m_flDieTime = Now() + 0.35f;
		sprite->m_flFrame = static_cast<float>(RandomFrame(model));
	}
}

void CTempEnts::SpawnSpriteLine(const Vector &start, const Vector &end, int modelIndex, int count, float lifetime,
	float size, float amplitude, int renderAmount, float speed)
{
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	const Vector delta = end - start;
	Vector dir = delta;
	VectorNormalize(dir);
	const int frameCount = FrameCountOf(model);
	for (int i = 0; i < count; ++i)
	{
		// The separate case for the first sprite avoids 0 / 0 when count is 1. A count of 5 places
		// them at 0, 1/4, 1/2, 3/4 and 1 of the line, so both ends are covered.
		const Vector position =
			i == 0 ? start : start + delta * (static_cast<float>(i) / static_cast<float>(count - 1));
		C_LocalTempEntity *sprite = AllocTent(position, model);
		if (!sprite)
			return;
		sprite->m_nTentFlags |= TENT_CYCLE | TENT_FADE | TENT_HITWORLD | TENT_HALFGRAVITY;
		const Vector jitter(static_cast<float>(RandomInt(-127, 128)), static_cast<float>(RandomInt(-127, 128)),
			static_cast<float>(RandomInt(-127, 128)));
		// The jitter is about 128 at most, so dividing by 256 makes amplitude the full width of
		// the scatter: 100 moves each axis by up to 50 either way.
		sprite->m_vecTentVelocity = dir * speed + jitter * (amplitude / 256.0f);
		sprite->SetAbsoluteOrigin(position);
		sprite->m_flSpriteScale = size;
		sprite->m_nRenderMode = kRenderGlow;
		sprite->m_nRenderFX = kRenderFxNoDissipation;
		sprite->m_nBaseAlpha = renderAmount;
		sprite->SetRenderColour(255, 255, 255);
		sprite->m_flFrame = static_cast<float>(RandomInt(0, frameCount - 1));
		sprite->m_flLastFrame = static_cast<float>(frameCount - 1);
		// Up to four extra seconds let the line thin out instead of disappearing all at once.
		sprite->m_flDieTime = Now() + lifetime + RandomFloat(0.0f, 4.0f);
	}
}

void CTempEnts::SpawnFlareGlow(const Vector &position)
{
	const EngineModel *model = engine ? engine->LoadModel("sprites/animglow01.vmt", false) : nullptr;
	if (!model)
		return;
	C_LocalTempEntity *glow = AllocTent(position, model);
	if (!glow)
		return;
	const int frameCount = FrameCountOf(model);
	glow->m_flLastFrame = static_cast<float>(frameCount - 1);
	glow->m_nRenderMode = kRenderGlow;
	glow->m_nRenderFX = kRenderFxNoDissipation;
	glow->m_nBaseAlpha = 255;
	glow->m_flFrameRate = 1.0f;
	glow->m_flFrame = static_cast<float>(RandomInt(0, frameCount - 1));
	glow->m_flSpriteScale = 1.0f;
	glow->SetAbsoluteOrigin(position);
	// At 60 frames a second a frame takes about 0.017 seconds, so the glow has expired by the next
	// one; a lasting glow needs a fresh call each frame.
	glow->m_flDieTime = Now() + 0.01f;
}

void CTempEnts::PhysicsProp(int modelIndex, int skin, const Vector &position, const QAngle &angles,
	const Vector &velocity, int flags, int effectFlags)
{
	// The prop exists before the model is checked, so each failure path below has to release it or
	// it would stay behind.
	C_PhysPropClientside *prop = CreateClientSidePropChecked(false);
	if (!prop)
		return;
	const EngineModel *model = ModelOf(modelIndex);
	if (!model)
	{
		DevMsg("CTempEnts::PhysicsProp: model index %i not found\n", modelIndex);
		prop->ReleaseObject();
		return;
	}
	prop->SetModelNameString(MakePooledString(modelinfoclient->GetModelName(model)));
	prop->m_nSkin = skin;
	prop->SetAbsoluteOrigin(position);
	prop->SetAbsoluteAngles(angles);
	prop->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	prop->SetEffectFlags(effectFlags);
	// Model name, placement and physics mode are set before this call. The physics object is
	// tested as well, because the velocity below is applied to it directly.
	if (!prop->Initialize() || !prop->PhysicsObject())
	{
		prop->ReleaseObject();
		return;
	}
	// The null leaves the spin unset; the caller supplies just the linear velocity.
	prop->PhysicsObject()->SetVelocity(&velocity, nullptr);
	if (flags & 0x1)
	{
		prop->SetHealthValue(0);
		prop->BreakApart();
	}
}
