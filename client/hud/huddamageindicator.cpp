/*
 * Turns "Damage" user messages into HUD animation sequences and paints the colours those sequences
 * animate. InitElement hooks the static HandleDamageMessage, which finds the element through gHUD
 * and passes the message to HandleDamage; that picks a name with DamageAngle and SequenceFor and
 * starts it on the viewport's animator. Message handling and painting share no call: they meet in
 * the five colour members, which the constructor declares as animation variables. The alphas of
 * those colours decide whether WantsToDraw lets the element draw and which shape DrawWedge gives
 * the sides.
 */
#include "client/hud/huddamageindicator.h"

#include <algorithm>
#include <cmath>

#include "client/core/clientmode.h"
#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/hud/hud.h"
#include "client/hud/zhudnumericdisplay.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game_shared/core/usermessages.h"
#include "game_shared/entity/takedamageinfo.h"
#include "panels/animationcontroller.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/messagemap.h"
#include "tier1/appsystems.h"
#include "tier1/bitbuf.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

DECLARE_HUDELEMENT(CHudDamageIndicator);

namespace
{
// One rule of the table below: a sequence and the conditions a hit must meet for it. A zero in
// bits, angleMin, angleMax or damageClass means that condition is not tested.
struct DamageAnimation
{
	const char *name;
	int bits;
	float angleMin, angleMax;
	int damageClass;
};
// SequenceFor takes the first row that fits, so the order is part of the logic: damage kinds stand
// before directions, and class 2 rows before those for either class. A class 2 hit at 180 degrees
// gets "HudTakeDamageHigh" because that row stands above "HudTakeDamageBehind". The last row has
// no condition and catches the rest, such as a class 1 hit at 10 degrees, so it must stay last.
const DamageAnimation kDamageAnimations[] = {
	{"HudTakeDamageDrown", DMG_DROWN, 0, 0, 0},
	{"HudTakeDamagePoison", DMG_POISON, 0, 0, 0},
	{"HudTakeDamageBurn", DMG_BURN, 0, 0, 0},
	{"HudTakeDamageRadiation", DMG_RADIATION, 0, 0, 0},
	{"HudTakeDamageRadiation", DMG_ACID, 0, 0, 0},
	{"HudTakeDamageHighLeft", 0, 45, 135, 2},
	{"HudTakeDamageHighRight", 0, 225, 315, 2},
	{"HudTakeDamageHigh", 0, 0, 0, 2},
	{"HudTakeDamageLeft", 0, 45, 135, 0},
	{"HudTakeDamageRight", 0, 225, 315, 0},
	{"HudTakeDamageBehind", 0, 135, 225, 0},
	{"HudTakeDamageFront", 0, 0, 0, 0},
};

void PlayHudSequence(const char *name)
{
	if (!ActiveClientMode)
		return;
	if (vgui::AnimationController *animator = ActiveClientMode->GetViewportAnimator())
		animator->PlaySequence(name);
}
} // namespace

CHudDamageIndicator::CHudDamageIndicator(const char *elementName)
	: CHudElement(elementName), vgui::Panel(zhud::ViewportPanel(), "HudDamageIndicator")
{
	using C = CHudDamageIndicator;
	// The initialiser of a function-local static runs once, at the first construction, so a second
	// instance does not add the class's variables again.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CHudDamageIndicator", "Panel", &C::StaticClassName);
		vgui::DeclarePanelAnimClass("CHudDamageIndicator", "Panel", &C::StaticClassName);
		const vgui::PanelAnimVarEntry entries[] = {
			{"dmg_xpos", "m_flDmgX", "proportional_float", "10", ZHUD_MEMBER_ACCESSOR(C, m_flDmgX)},
			{"dmg_ypos", "m_flDmgY", "proportional_float", "80", ZHUD_MEMBER_ACCESSOR(C, m_flDmgY)},
			{"dmg_wide", "m_flDmgWide", "proportional_float", "30", ZHUD_MEMBER_ACCESSOR(C, m_flDmgWide)},
			{"dmg_tall1", "m_flDmgTall1", "proportional_float", "300", ZHUD_MEMBER_ACCESSOR(C, m_flDmgTall1)},
			{"dmg_tall2", "m_flDmgTall2", "proportional_float", "240", ZHUD_MEMBER_ACCESSOR(C, m_flDmgTall2)},
			{"DmgColorLeft", "m_DmgColorLeft", "Color", "255 0 0 0", ZHUD_MEMBER_ACCESSOR(C, m_DmgColorLeft)},
			{"DmgColorRight", "m_DmgColorRight", "Color", "255 0 0 0", ZHUD_MEMBER_ACCESSOR(C, m_DmgColorRight)},
			{"DmgHighColorLeft", "m_DmgHighColorLeft", "Color", "255 0 0 0",
				ZHUD_MEMBER_ACCESSOR(C, m_DmgHighColorLeft)},
			{"DmgHighColorRight", "m_DmgHighColorRight", "Color", "255 0 0 0",
				ZHUD_MEMBER_ACCESSOR(C, m_DmgHighColorRight)},
			{"DmgFullscreenColor", "m_DmgFullscreenColor", "Color", "255 0 0 0",
				ZHUD_MEMBER_ACCESSOR(C, m_DmgFullscreenColor)},
		};
		for (const vgui::PanelAnimVarEntry &entry : entries)
			vgui::AddPanelAnimVar("CHudDamageIndicator", entry);
		return true;
	}();
	(void)s_Declared;
	SetHideFlags(8);
	if (g_pActiveMaterialSystem)
	{
		// The element holds its own reference to the material for its whole life; the destructor
		// gives it back.
		m_pWhiteAdditive = g_pActiveMaterialSystem->FindMaterial("vgui/white_additive", "VGUI textures", true, nullptr);
		if (m_pWhiteAdditive)
			m_pWhiteAdditive->IncrementReferenceCount();
	}
}

CHudDamageIndicator::~CHudDamageIndicator()
{
	if (m_pWhiteAdditive)
		m_pWhiteAdditive->DecrementReferenceCount();
}

vgui::PanelMessageMap *CHudDamageIndicator::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CHudDamageIndicator");
	return s_pMap;
}

vgui::PanelAnimVarMap *CHudDamageIndicator::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CHudDamageIndicator");
	return s_pMap;
}

void CHudDamageIndicator::InitElement()
{
	if (g_pUserMessageRegistry && g_pUserMessageRegistry->FindUserMessageIndex("Damage") >= 0)
		g_pUserMessageRegistry->HookMessage("Damage", &CHudDamageIndicator::HandleDamageMessage);
}

void CHudDamageIndicator::ResetElement()
{
	// Red, green and blue stay as they are; zero alphas alone make WantsToDraw answer false until
	// a sequence raises one again.
	for (Color *colour : {&m_DmgColorLeft, &m_DmgColorRight, &m_DmgHighColorLeft, &m_DmgHighColorRight,
			 &m_DmgFullscreenColor})
		colour->SetColor(colour->r(), colour->g(), colour->b(), 0);
}

bool CHudDamageIndicator::WantsToDraw()
{
	if (!CHudElement::WantsToDraw())
		return false;
	return m_DmgColorLeft.a() || m_DmgColorRight.a() || m_DmgHighColorLeft.a() || m_DmgHighColorRight.a() ||
		   m_DmgFullscreenColor.a();
}

void CHudDamageIndicator::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Panel::ApplyScheme(scheme);
	SetPaintBackgroundFlag(false);
	// The panel has to span the screen, since PaintContents takes the size of the tint and the
	// position of the right-hand wedge from its extent.
	Resize(QueryScreenWidth(), QueryScreenHeight());
}

void CHudDamageIndicator::HandleDamageMessage(CBitReader &message)
{
	// The hook is a static function without an object, so the element is looked up for each
	// message. A missing element or one of another class makes the cast null, and the message is
	// dropped.
	if (auto *element = dynamic_cast<CHudDamageIndicator *>(gHUD.FindHudElement("CHudDamageIndicator")))
		element->HandleDamage(message);
}

const char *CHudDamageIndicator::SequenceFor(int damageBits, float angle, int damageClass)
{
	for (const DamageAnimation &row : kDamageAnimations)
	{
		// One shared bit is enough, so a hit of several kinds takes the kind whose row comes
		// first.
		if (row.bits && !(row.bits & damageBits))
			continue;
		// Both ends of the range belong to it: a class 1 hit at exactly 135 degrees fits the left
		// and the behind row, and the left one wins by standing first.
		if (row.angleMin != 0.0f && !(angle >= row.angleMin))
			continue;
		if (row.angleMax != 0.0f && !(angle <= row.angleMax))
			continue;
		if (row.damageClass && row.damageClass != damageClass)
			continue;
		return row.name;
	}
	return nullptr;
}

float CHudDamageIndicator::DamageAngle(const Vector &delta, const QAngle &viewAngles)
{
	Vector forward;
	AnglesToVectors(viewAngles, &forward, nullptr, nullptr);
	// With the height removed and the length restored, looking up or down does not change the
	// angle; the height of delta drops out as well.
	forward.z = 0.0f;
	VectorNormalize(forward);
	const float side = -forward.y * delta.x + forward.x * delta.y;
	const float front = DotProduct(forward, delta);
	// The negative factors turn the result by half a circle and adding pi brings it into 0 to 360.
	// For a source straight to the left, side is 1 and front 0: atan2 gives -pi/2, plus pi is
	// pi/2, which is 90 degrees. For one behind, front is -1, atan2 gives 0 and the result is 180.
	return static_cast<float>((std::atan2(side * -360.0f, front * -360.0f) + M_PI) * 57.29577951308232);
}

const char *CHudDamageIndicator::HandleDamage(CBitReader &message)
{
	// The reads must follow the order in which the message was written, and all of them come
	// before the first return.
	const int armour = message.ReadByte();
	const int damageTaken = message.ReadByte();
	const int damageBits = message.ReadLong();
	Vector from;
	from.x = message.ReadFloat();
	from.y = message.ReadFloat();
	from.z = message.ReadFloat();

	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return nullptr;
	const char *sequence = nullptr;
	if (player->m_iHealth <= 0)
	{
		sequence = "HudPlayerDeath";
	}
	else
	{
		// A zero position means the damage has no source to point at. Drowning passes all the
		// same, because its row matches by kind before an angle is looked at.
		if (from == Vector(0.0f, 0.0f, 0.0f) && !(damageBits & DMG_DROWN))
			return nullptr;
		Vector delta = from - PrimaryViewOrigin();
		VectorNormalize(delta);
		// With the suit on, 25 points are still class 1 and 26 are class 2; without it, every hit
		// is class 2.
		const int damageClass = damageTaken > 25 || !player->m_Local.m_bWearingSuit ? 2 : 1;
		if (damageTaken < 1 && armour < 1)
			return nullptr;
		sequence = SequenceFor(damageBits, DamageAngle(delta, PrimaryViewAngles()), damageClass);
	}
	if (sequence)
		PlayHudSequence(sequence);
	// The name is returned even if there was no animator to play it.
	return sequence;
}

void CHudDamageIndicator::DrawQuad(const int (*corners)[2], const Color &colour, const int *alphaFactor,
	const float (*uv)[2])
{
	if (!g_pActiveMaterialSystem || !m_pWhiteAdditive)
		return;
	g_pActiveMaterialSystem->Bind(m_pWhiteAdditive);
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, m_pWhiteAdditive);
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (int i = 0; i < 4; ++i)
	{
		// The factors are 0 or 1, so the product stays within a byte. Corners with 0 are
		// transparent, and the blend between corners gives the wedge its fade.
		builder.SetColor4ub(colour.r(), colour.g(), colour.b(), static_cast<uint8>(colour.a() * alphaFactor[i]));
		builder.SetTexCoord2f(0, uv[i][0], uv[i][1]);
		builder.SetPosition3f(static_cast<float>(corners[i][0]), static_cast<float>(corners[i][1]), 0.0f);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

void CHudDamageIndicator::DrawWedge(int side, int w, int h)
{
	// One test over both sides chooses the shape, so the left and right wedges change together
	// even if only one side's heavy colour shows.
	const bool high = m_DmgHighColorRight.a() > m_DmgColorRight.a() || m_DmgHighColorLeft.a() > m_DmgColorLeft.a();
	int x1, x2, y0, y1, y2, y3;
	int factor[4];
	if (high)
	{
		x1 = 0;
		x2 = static_cast<int>(static_cast<float>(w) * 0.5f);
		y0 = y1 = 0;
		y2 = y3 = h;
		// The wash is strongest at the screen edge and fades out towards the centre; the wedge
		// below does the reverse, clear at its outer side and full at its inner one.
		const int f[4] = {1, 0, 0, 1};
		std::copy(f, f + 4, factor);
	}
	else
	{
		// The inner side is shorter by this much at each end. With y 80 and heights 300 and 240
		// the inset is 30: the outer side runs from 80 to 380, the inner one from 110 to 350,
		// which is 240 tall.
		const int inset = static_cast<int>((m_flDmgTall1 - m_flDmgTall2) * 0.5f);
		x1 = static_cast<int>(m_flDmgX);
		x2 = static_cast<int>(m_flDmgWide + m_flDmgX);
		y0 = static_cast<int>(m_flDmgY);
		y1 = static_cast<int>(static_cast<float>(inset) + m_flDmgY);
		y2 = static_cast<int>(m_flDmgTall1 + m_flDmgY - static_cast<float>(inset));
		y3 = static_cast<int>(m_flDmgTall1 + m_flDmgY);
		const int f[4] = {0, 1, 1, 0};
		std::copy(f, f + 4, factor);
	}
	if (side == 0)
	{
		const int corners[4][2] = {{x1, y0}, {x2, y1}, {x2, y2}, {x1, y3}};
		const int factors[4] = {factor[0], factor[1], factor[2], factor[3]};
		const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
		DrawQuad(corners, high ? m_DmgHighColorLeft : m_DmgColorLeft, factors, uv);
		return;
	}
	x1 = w - x1;
	x2 = w - x2;
	// Mirroring x would reverse the winding, so the corners are listed the other way round to keep
	// it. The factors and texture coordinates must be reordered with them, or the fade would land
	// on the wrong corners.
	const int corners[4][2] = {{x1, y0}, {x1, y3}, {x2, y2}, {x2, y1}};
	const int factors[4] = {factor[0], factor[3], factor[2], factor[1]};
	const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
	DrawQuad(corners, high ? m_DmgHighColorRight : m_DmgColorRight, factors, uv);
}

void CHudDamageIndicator::PaintContents()
{
	int w = 0, h = 0;
	GetExtent(w, h);
	const int corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
	const int factors[4] = {1, 1, 1, 1};
	const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	DrawQuad(corners, m_DmgFullscreenColor, factors, uv);
	DrawWedge(0, w, h);
	DrawWedge(1, w, h);
}
